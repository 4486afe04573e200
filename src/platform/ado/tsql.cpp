// Minimal translation: table hints removed and a leading TOP n turned into a limit.
#include "platform/ado/tsql.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace ado::tsql {

std::vector<Statement> TranslateBatch(const QString& tsql, const SchemaInfo&) {
    QString s = tsql;
    static const QRegularExpression nolock(QStringLiteral("\\bwith\\s*\\(\\s*nolock\\s*\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    s.remove(nolock);
    static const QRegularExpression top(QStringLiteral("^\\s*select\\s+top\\s+(\\d+)\\s+"),
                                        QRegularExpression::CaseInsensitiveOption);
    auto m = top.match(s);
    if (m.hasMatch()) {
        s = QStringLiteral("select ") + s.mid(m.capturedEnd()) + QStringLiteral(" limit ") + m.captured(1);
    }
    Statement st;
    st.sql = s;
    st.source = tsql;
    return {st};
}

void RegisterFunctions(sqlite3* db) {
    sqlite3_create_collation(db, kCollation, SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 auto trim = [](const char* p, int n) {
                                     while (n > 0 && p[n - 1] == ' ') --n;
                                     return n;
                                 };
                                 n1 = trim(static_cast<const char*>(a), n1);
                                 n2 = trim(static_cast<const char*>(b), n2);
                                 int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b),
                                                          n1 < n2 ? n1 : n2);
                                 return r != 0 ? r : n1 - n2;
                             });
}

std::optional<QDateTime> ParseSuiteDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss.zzz",
                          "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

QString ToStoredDate(const QDateTime& value) {
    return value.toString(value.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace ado::tsql
