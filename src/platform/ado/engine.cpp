/*
 * Picks and builds the engine behind a connection, and reads and writes connection-string values.
 * CreateEngine asks the process-wide override first, then takes the embedded maker when the
 * "server" attribute names a (localdb) server and the ODBC maker otherwise, raising
 * adErrProviderNotFound when that maker is null. RaiseFirst and Errors::Item turn an error
 * collection into a vb::VbError. ParseConnectionString maps lower-case, space-free keys to values,
 * the first occurrence winning; QuoteConnectionValue braces any value that parser would otherwise
 * split, cut or trim.
 */
#include "platform/ado/engine.h"

namespace ado {
namespace {

// A function-local static: one override for the whole process, built on first use.
EngineFactory& overrideFactory() {
    static EngineFactory f;
    return f;
}

}  // namespace

// "(LocalDB)\\app" and " (localdb) " match; "localdb" without parentheses does not.
bool IsEmbeddedServer(const QString& server) {
    const QString s = server.trimmed().toLower();
    return s == QLatin1String("(localdb)") || s.startsWith(QLatin1String("(localdb)\\"));
}

std::unique_ptr<Engine> CreateEngine(const ConnectionSettings& settings) {
    if (overrideFactory()) {
        // A null answer from the override falls through to the normal choice below.
        if (auto e = overrideFactory()(settings)) return e;
    }
    EngineMaker make = kProgramEngines.odbc;
    if (IsEmbeddedServer(settings.attributes.value(QStringLiteral("server"))))
        make = kProgramEngines.embedded ? kProgramEngines.embedded->make : nullptr;
    if (make) return make();
    throw vb::VbError(vb::adErrProviderNotFound, QStringLiteral("Provider cannot be found. It may not be properly installed."),
                      QStringLiteral("ADODB.Connection"));
}

void SetEngineOverride(EngineFactory factory) { overrideFactory() = std::move(factory); }

void RaiseFirst(const Errors& errors) {
    if (errors.isEmpty()) throw vb::VbError(vb::E_FAIL, QStringLiteral("Unspecified error"));
    const Error& e = errors.Item(0);
    throw vb::VbError(e.Number, e.Description, e.Source);
}

const Error& Errors::Item(int index) const {
    if (index < 0 || index >= items_.size())
        throw vb::VbError(vb::adErrItemNotFound,
                          QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
                          QStringLiteral("ADODB.Errors"));
    return items_.at(index);
}

// Example: "Data Base = {a;b}}c} ; x" gives "database" -> "a;b}c"; the fragment "x" has no '=' and
// is dropped.
QMap<QString, QString> ParseConnectionString(const QString& cs) {
    QMap<QString, QString> out;
    int i = 0;
    const int n = cs.size();
    while (i < n) {
        // key
        int eq = cs.indexOf(QLatin1Char('='), i);
        int semi = cs.indexOf(QLatin1Char(';'), i);
        // No '=' before the next ';' (or none at all): the fragment is skipped, and with no ';'
        // left the parse ends.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a fragment without "=": skip it
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        QString key = cs.mid(i, eq - i).trimmed().toLower();
        key.remove(QLatin1Char(' '));
        i = eq + 1;
        while (i < n && cs[i] == QLatin1Char(' ')) ++i;
        QString value;
        // A value quoted with ", ' or { keeps its ';' and '='; an unclosed quote takes the rest of
        // the string.
        if (i < n && (cs[i] == QLatin1Char('"') || cs[i] == QLatin1Char('\'') || cs[i] == QLatin1Char('{'))) {
            const QChar open = cs[i];
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            ++i;
            while (i < n) {
                if (cs[i] == close) {
                    if (i + 1 < n && cs[i + 1] == close) {  // doubled closer stands for itself
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += cs[i++];
            }
            while (i < n && cs[i] != QLatin1Char(';')) ++i;  // ignore anything up to the separator
        } else {
            int end = cs.indexOf(QLatin1Char(';'), i);
            if (end < 0) end = n;
            // An unquoted value runs to the next ';' and may hold '=': "pwd=a=b" gives "a=b".
            value = cs.mid(i, end - i).trimmed();
            i = end;
        }
        if (i < n && cs[i] == QLatin1Char(';')) ++i;
        // The first occurrence of a key wins; an empty key is never stored.
        if (!key.isEmpty() && !out.contains(key)) out.insert(key, value);
    }
    return out;
}

QString QuoteConnectionValue(const QString& value) {
    // Quoting is needed when the parser would treat a character specially, or would trim a leading
    // or trailing space.
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\'')) || value.contains(QLatin1Char('{')) ||
                       value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs) return value;
    QString v = value;
    // Only '}' is doubled inside braces: "a}b" becomes "{a}}b}", which ParseConnectionString reads
    // back as "a}b".
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

}  // namespace ado
