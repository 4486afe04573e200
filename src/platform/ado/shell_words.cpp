/*
 * Wraps one argument in single quotes so a POSIX shell reads it literally.
 */
#include "platform/ado/shell_words.h"

namespace ado {

QString ShellQuoted(const QString& word) {
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace ado
