#pragma once
// The words of a command that the program or its tools advise the operator to
// run: each argument quoted for a POSIX shell, so that the command pasted into
// one runs as written, whatever the names hold.
#include <QString>

namespace ado {

// `word` between single quotes, each single quote in it written as '\''.
QString ShellQuoted(const QString& word);

}  // namespace ado
