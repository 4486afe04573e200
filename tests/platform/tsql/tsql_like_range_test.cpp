// A LIKE whose pattern begins with plain letters searches the column's index over
// the range of texts that can match, and still returns exactly what the LIKE
// alone returns.
#include "platform/tsql/tsql_fixture.h"

#include <gtest/gtest.h>

namespace {

using tsqltest::RawDatabase;
using tsqltest::Rows;

QString Translated(RawDatabase& db, const QString& tsql) {
    return ado::tsql::TranslateBatch(tsql, db).front().sql;
}

QString Plan(RawDatabase& db, const QString& tsql) {
    QString plan;
    for (const QStringList& row : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + Translated(db, tsql)))
        plan += row.value(3) + QLatin1Char('\n');
    return plan;
}

class LikeRange : public ::testing::Test {
protected:
    void SetUp() override {
        db.run(QStringLiteral("CREATE TABLE N (id int NOT NULL PRIMARY KEY, v varchar(20) NULL, n int NULL)"));
        db.run(QStringLiteral("CREATE INDEX IX_N_v ON N (v)"));
        QStringList values = {"abc",  "ABC",     "abcd", "Abcé",  "abc  ", "ab",   "ab c",  "abd",    "abb",
                             "ábc",  "Ábcd",    "a",    "",      " abc",  "año",  "AÑO 2", "ano",    "Ñandú",
                             "ñ",    "zzz",     "a_c",  "a%c",   "a[c",   "abc\xF4\x8F\xBF\xBD"};
        // Every Latin letter and sign, inside and at the end of a text.
        for (char16_t c = 0x20; c < 0x250; ++c) {
            if (c >= 0x7F && c < 0xA0) continue;
            values << QStringLiteral("x") + QChar(c) + QStringLiteral("y") << QStringLiteral("x") + QChar(c);
        }
        int id = 0;
        for (const QString& v : values) {
            QString text = v;
            db.run(QStringLiteral("INSERT INTO N (id, v, n) VALUES (%1, N'%2', %1)")
                       .arg(++id)
                       .arg(text.replace(QLatin1Char('\''), QLatin1String("''"))));
        }
        db.run(QStringLiteral("INSERT INTO N (id, v, n) VALUES (0, NULL, NULL)"));
    }

    // The rows the LIKE alone selects (SQLite text, no translation).
    Rows LikeAlone(const QString& pattern) {
        QString p = pattern;
        return db.query(QStringLiteral("SELECT id FROM N WHERE v LIKE '%1' ORDER BY id")
                            .arg(p.replace(QLatin1Char('\''), QLatin1String("''"))));
    }
    Rows Through(const QString& pattern) {
        QString p = pattern;
        return db.run(QStringLiteral("SELECT id FROM N WHERE v LIKE N'%1' ORDER BY id")
                          .arg(p.replace(QLatin1Char('\''), QLatin1String("''"))))
            .rows;
    }

    RawDatabase db;
};

TEST_F(LikeRange, ReturnsWhatTheLikeAloneReturns) {
    QStringList patterns = {"abc%", "ABC%", "abc", "ab%", "ab %", "ab c%", "Ab_%", "ab[cd]%", "abc%d%", "á%",
                            "Á%",   "año%", "AÑO%", "ano%", "ñ%",   "Ñandú", "a%",  "a_c%",   "a[%]c", "z%",
                            "abc%\xF4\x8F\xBF\xBD", "x%"};
    for (char16_t c = 0x20; c < 0x250; ++c) {
        if ((c >= 0x7F && c < 0xA0) || c == u'%' || c == u'_' || c == u'[') continue;
        patterns << QStringLiteral("x") + QChar(c) + QStringLiteral("%");
    }
    for (const QString& pattern : patterns) {
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(Through(pattern), LikeAlone(pattern));
    }
    // Some of them select rows at all.
    EXPECT_EQ(Through(QStringLiteral("abc%")).size(), 6);
}

TEST_F(LikeRange, APlainHeadSearchesTheIndex) {
    const QString plan = Plan(db, QStringLiteral("SELECT id FROM N WHERE v like 'ab%' ORDER BY v"));
    EXPECT_TRUE(plan.contains(QStringLiteral("INDEX IX_N_v (v>? AND v<?)"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
}

TEST_F(LikeRange, OtherLikesAreLeftAsWritten) {
    const char* const statements[] = {
        "SELECT id FROM N WHERE v NOT LIKE 'ab%'",         // the range would not hold
        "SELECT id FROM N WHERE v LIKE 'ab!%%' ESCAPE '!'", // the head depends on the escape
        "SELECT id FROM N WHERE v LIKE '%ab%'",             // no head
        "SELECT id FROM N WHERE v LIKE '_b%'",
        "SELECT id FROM N WHERE v LIKE '[ab]%'",
        "SELECT id FROM N WHERE n LIKE '12%'",              // a number column: no text order
        "SELECT id FROM N WHERE v LIKE v",                  // no literal pattern
        "SELECT id FROM N WHERE 'abc' LIKE 'a%'",           // no column
    };
    for (const char* s : statements) {
        const QString tsql = QString::fromLatin1(s);
        EXPECT_FALSE(Translated(db, tsql).contains(QStringLiteral("tsql_like_bound"))) << s;
    }
    // A negated predicate over the range still negates the LIKE.
    EXPECT_EQ(db.run(QStringLiteral("SELECT count(*) FROM N WHERE NOT (v LIKE 'abc%')")).rows,
              db.query(QStringLiteral("SELECT count(*) FROM N WHERE NOT (v LIKE 'abc%')")));
}

}  // namespace
