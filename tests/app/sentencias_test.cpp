/*
 * Tests the SQL statement builder, whose functions all share the global pair list gCampos.
 * AgregarCampoValor turns a value into a literal by its type code and appends a column/value pair,
 * clearing the list first when its reset flag is set. AgregarCampoSegunTipo does the same, but
 * picks the literal from the column's type in a recordset. ArmarSentenciaSQL joins the pairs into
 * an INSERT or UPDATE and appends it to a statement list, and ArmarInsertValues appends the column
 * and value lists to a head the caller supplies. The fixture clears gCampos around each test and
 * restores the regional settings, which the number tests change.
 */
#include "app/sentencias.h"
#include "app/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "platform/ado/ado.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

class StatementBuilder : public ::testing::Test {
protected:
    void SetUp() override { ModGlobal::testing::ResetGlobalsSentencias(); }
    void TearDown() override {
        ModGlobal::testing::ResetGlobalsSentencias();
        vb::testing::ResetRegionalSettings();
    }

    // Adds the pairs (the first one with the reset flag) and builds one statement.
    static QString Build(const QList<std::pair<QString, QString>>& pairs, bool update, QString& condition,
                         const QString& type = QStringLiteral("@")) {
        // The first pair carries the reset flag, so pairs left by an earlier call are dropped
        // before these are added.
        bool first = true;
        for (const auto& [column, value] : pairs) {
            QString v = value;
            AgregarCampoValor(column, v, type, first);
            first = false;
        }
        // The list starts with one empty entry, and ArmarSentenciaSQL appends the statement
        // followed by another empty entry, so the statement is at index 1.
        QStringList list{QString()};
        // The last argument false makes the build reset gCampos afterwards. The condition is
        // passed by reference because an UPDATE may rewrite it.
        ArmarSentenciaSQL(gCampos, list, QStringLiteral("T"), update, condition, false);
        return list.at(1);
    }
};

// The value is taken by reference: "O'Brien" loses its apostrophe in the caller's own variable,
// and type code "'" then quotes it, giving 'OBrien'.
TEST_F(StatementBuilder, ApostrophesAreRemovedFromTheValueAndFromTheCallersVariable) {
    QString value = QStringLiteral("O'Brien");
    AgregarCampoValor(QStringLiteral("Nombre"), value, QStringLiteral("'"), true);
    EXPECT_EQ(value, QStringLiteral("OBrien"));
    ASSERT_EQ(gCampos.size(), 1);
    EXPECT_EQ(gCampos[0].Campo, QStringLiteral("Nombre"));
    EXPECT_EQ(gCampos[0].Valor, QStringLiteral("'OBrien'"));

    // A value made only of apostrophes is emptied, and the empty value, once quoted, is two
    // apostrophes.
    QString quoteOnly = QStringLiteral("''");
    AgregarCampoValor(QStringLiteral("X"), quoteOnly, QStringLiteral("'"), false);
    EXPECT_EQ(gCampos[1].Valor, QStringLiteral("''"));
}

// NULL in any letter case becomes the keyword Null whatever the type code. Otherwise "'" quotes
// the value and keeps its spaces, while "@" and an empty code write it as given. "NULLS" stays
// text, so only the whole value is matched.
TEST_F(StatementBuilder, ValuesBecomeLiteralsByTypeCodeAndNullBecomesTheKeyword) {
    struct Case {
        const char* value;
        const char* type;
        const char* literal;
    };
    const Case cases[] = {
        {"NULL", "'", "Null"},   {"null", "@", "Null"},    {"Null", "x", "Null"},   {"abc", "'", "'abc'"},
        {" a b ", "'", "' a b '"}, {"12.5", "@", "12.5"},  {"7", "@", "7"},         {"getdate()", "", "getdate()"},
        {"", "'", "''"},         {"NULLS", "'", "'NULLS'"},
    };
    for (const Case& c : cases) {
        QString value = QString::fromUtf8(c.value);
        AgregarCampoValor(QStringLiteral("c"), value, QString::fromUtf8(c.type), true);
        EXPECT_EQ(gCampos.last().Valor, QString::fromUtf8(c.literal)) << c.value << " / " << c.type;
    }
}

// With a comma as decimal separator "1234,5" is read, and with a point "1234.5" is read; both give
// the literal 1234.5.
TEST_F(StatementBuilder, NumbersAreWrittenWithAPointUnderBothDecimalSeparators) {
    for (QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        vb::RegionalSettings regional;
        regional.decimalSeparator = decimal;
        // The thousands separator is set to the other character, so the two separators never
        // coincide.
        regional.thousandsSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
        QString value = QStringLiteral("1234") + decimal + QStringLiteral("5");
        AgregarCampoValor(QStringLiteral("Importe"), value, QStringLiteral("@"), true);
        EXPECT_EQ(gCampos[0].Valor, QStringLiteral("1234.5")) << QString(decimal).toStdString();
    }
}

// A number the builder cannot read is refused and adds nothing; it is never
// written as 0. A blank one is 0, as before.
TEST_F(StatementBuilder, ANumberThatCannotBeReadIsRefusedNotWrittenAsZero) {
    // With a comma decimal separator, a blank value gives 0, "12,5" gives 12.5 and "null" gives
    // the keyword. Letters, trailing letters, two commas and an exponent are refused with error
    // number 13.
    const struct {
        const char* value;
        const char* literal;  // nullptr: refused
    } cases[] = {
        {"", "0"}, {"  ", "0"}, {"12,5", "12.5"}, {"-3", "-3"}, {"null", "Null"},
        {"abc", nullptr}, {"12abc", nullptr}, {"1,2,3", nullptr}, {"1e3", nullptr},
    };
    vb::RegionalSettings regional;
    regional.decimalSeparator = QLatin1Char(',');
    regional.thousandsSeparator = QLatin1Char('.');
    vb::RegionalSettings::Set(regional);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // An Id pair is added first with the reset flag, so a test can see that a refused value
        // leaves exactly one pair behind.
        QString first = QStringLiteral("1");
        AgregarCampoValor(QStringLiteral("Id"), first, QStringLiteral("@"), true);
        QString value = QString::fromUtf8(c.value);
        if (c.literal) {
            AgregarCampoValor(QStringLiteral("Importe"), value, QStringLiteral("@"), false);
            ASSERT_EQ(gCampos.size(), 2);
            EXPECT_EQ(gCampos[1].Valor, QString::fromUtf8(c.literal));
            continue;
        }
        // A refused value throws vb::VbError. If the call returns instead, the failure message
        // shows what was written.
        try {
            AgregarCampoValor(QStringLiteral("Importe"), value, QStringLiteral("@"), false);
            ADD_FAILURE() << "written as " << gCampos.last().Valor.toStdString();
        } catch (const vb::VbError& error) {
            EXPECT_EQ(error.Number, 13);
        }
        EXPECT_EQ(gCampos.size(), 1) << "nothing is added";
    }
}

// Columns and values are joined by commas only: the pairs a=1, b=2, c=3 give (a,b,c) VALUES
// (1,2,3).
TEST_F(StatementBuilder, InsertJoinsColumnsAndValuesWithoutBlanks) {
    QString condition;
    EXPECT_EQ(Build({{"a", "1"}, {"b", "2"}, {"c", "3"}}, false, condition),
              QStringLiteral("INSERT INTO T (a,b,c) VALUES (1,2,3)"));
}

// A condition without WHERE gets " WHERE " put in front, both in the statement and in the caller's
// variable, so the statement shows two spaces. A condition with WHERE in any letter case is used
// after a single space. The test is on the letters alone, so "NOWHERE = 1" counts as having it,
// and an empty condition still gets " WHERE ".
TEST_F(StatementBuilder, UpdateAddsWhereOnlyWhenTheConditionLacksTheWord) {
    struct Case {
        const char* condition;
        const char* statement;
        const char* conditionAfter;
    };
    const Case cases[] = {
        {"id = 5", "UPDATE T SET a = 1,b = 2  WHERE id = 5", " WHERE id = 5"},
        {"WHERE id = 5", "UPDATE T SET a = 1,b = 2 WHERE id = 5", "WHERE id = 5"},
        {"where id = 5", "UPDATE T SET a = 1,b = 2 where id = 5", "where id = 5"},
        {"", "UPDATE T SET a = 1,b = 2  WHERE ", " WHERE "},
        {"NOWHERE = 1", "UPDATE T SET a = 1,b = 2 NOWHERE = 1", "NOWHERE = 1"},
    };
    for (const Case& c : cases) {
        QString condition = QString::fromUtf8(c.condition);
        EXPECT_EQ(Build({{"a", "1"}, {"b", "2"}}, true, condition), QString::fromUtf8(c.statement)) << c.condition;
        EXPECT_EQ(condition, QString::fromUtf8(c.conditionAfter)) << c.condition;
    }
}

// Building with the last argument false leaves gCampos as one pair with an empty column and value,
// and the next pair added with reset replaces it. Building with true keeps the pairs. Each
// statement is followed in the list by an empty entry.
TEST_F(StatementBuilder, EveryStatementIsFollowedByAnEmptyEntryAndThePairsAreReset) {
    QStringList list{QString()};
    QString none;
    QString v1 = QStringLiteral("1");
    AgregarCampoValor(QStringLiteral("a"), v1, QStringLiteral("@"), true);
    ArmarSentenciaSQL(gCampos, list, QStringLiteral("T1"), false, none, false);
    ASSERT_EQ(gCampos.size(), 1);
    EXPECT_TRUE(gCampos[0].Campo.isEmpty() && gCampos[0].Valor.isEmpty());

    QString v2 = QStringLiteral("2");
    AgregarCampoValor(QStringLiteral("b"), v2, QStringLiteral("@"), true);
    ArmarSentenciaSQL(gCampos, list, QStringLiteral("T2"), false, none, true);
    EXPECT_EQ(list, (QStringList{QString(), QStringLiteral("INSERT INTO T1 (a) VALUES (1)"), QString(),
                                 QStringLiteral("INSERT INTO T2 (b) VALUES (2)"), QString()}));
    ASSERT_EQ(gCampos.size(), 1);  // kept
    EXPECT_EQ(gCampos[0].Campo, QStringLiteral("b"));
}

// The reset after the first build leaves one empty pair, and a pair added without reset goes after
// it. So the second statement begins its column and value lists with an empty item. That statement
// sits at index 3, after the initial entry, the first statement and its empty entry.
TEST_F(StatementBuilder, APairAddedWithoutResetAfterAResetFollowsTheEmptyElement) {
    QString v = QStringLiteral("1");
    AgregarCampoValor(QStringLiteral("a"), v, QStringLiteral("@"), true);
    QStringList list{QString()};
    QString none;
    ArmarSentenciaSQL(gCampos, list, QStringLiteral("T"), false, none, false);
    AgregarCampoValor(QStringLiteral("b"), v, QStringLiteral("@"), false);
    ArmarSentenciaSQL(gCampos, list, QStringLiteral("T"), false, none, false);
    EXPECT_EQ(list.at(3), QStringLiteral("INSERT INTO T (,b) VALUES (,1)"));
}

// ArmarInsertValues appends "(tc,numero) VALUES ('X',2)" to a head that already ends in a space.
// With false it keeps gCampos; with true it empties the list completely, leaving no element.
TEST_F(StatementBuilder, InsertValuesAppendsToTheCallersHeadAndClearsTheList) {
    QString a = QStringLiteral("X"), b = QStringLiteral("2");
    AgregarCampoValor(QStringLiteral("tc"), a, QStringLiteral("'"), true);
    AgregarCampoValor(QStringLiteral("numero"), b, QStringLiteral("@"), false);
    QString statement = QStringLiteral("INSERT INTO V_MV_CPTE ");
    ArmarInsertValues(statement, gCampos, false);
    EXPECT_EQ(statement, QStringLiteral("INSERT INTO V_MV_CPTE (tc,numero) VALUES ('X',2)"));
    EXPECT_EQ(gCampos.size(), 2);

    QString again = QStringLiteral("INSERT INTO T ");
    ArmarInsertValues(again, gCampos, true);
    EXPECT_TRUE(gCampos.isEmpty());

    // With no element left, adding a pair without reset raises error number 9, while adding with
    // reset starts a new list.
    QString more = QStringLiteral("3");
    try {
        AgregarCampoValor(QStringLiteral("c"), more, QStringLiteral("@"), false);
        FAIL() << "adding to a list without elements must raise";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 9);
    }
    AgregarCampoValor(QStringLiteral("c"), more, QStringLiteral("@"), true);
    EXPECT_EQ(gCampos.size(), 1);
}

// A varchar of defined size 4 right-aligns "1" to '   1', "  Ana  " is trimmed, and a blank
// varchar becomes Null. Integer and currency values are unquoted. A boolean gives '0' for "NO" and
// "falso", while "si", "" and " NO" with its leading space give '1'. The impossible date
// 31/02/2020 is Null, and binary is quoted as given.
TEST_F(StatementBuilder, TypedPairsFollowTheColumnsDataType) {
    const auto column = [](const char* name, int type, long size) {
        ado::ColumnInfo c;
        c.name = QString::fromUtf8(name);
        c.type = type;
        c.definedSize = size;
        return c;
    };
    // The recordset is attached with no connection and no rows; only its column metadata is read.
    ado::Recordset rs;
    rs.attach(nullptr, QStringLiteral("T"),
              {column("Codigo", ado::adVarChar, 4), column("Nombre", ado::adVarChar, 50),
               column("Cantidad", ado::adInteger, 4), column("Precio", ado::adCurrency, 8),
               column("Activo", ado::adBoolean, 2), column("Alta", ado::adDBTimeStamp, 16),
               column("Foto", ado::adLongVarBinary, 0)},
              {});
    struct Case {
        const char* column;
        const char* value;
        const char* literal;
    };
    const Case cases[] = {
        {"Codigo", "1", "'   1'"},           {"[Codigo]", "12", "'  12'"},      {"Codigo", "   ", "Null"},
        {"Nombre", "  Ana  ", "'Ana'"},       {"Nombre", "", "Null"},           {"Cantidad", "12", "12"},
        {"Precio", "10.25", "10.25"},         {"Activo", "NO", "'0'"},          {"Activo", "falso", "'0'"},
        {"Activo", "si", "'1'"},              {"Activo", "", "'1'"},            {"Activo", " NO", "'1'"},
        {"Alta", "31/02/2020", "Null"},       {"Alta", "05/03/2021", "'05/03/2021'"},
        {"Alta", "2021-03-05 14:07:00", "'2021-03-05 14:07:00'"}, {"Foto", "abc", "'abc'"},
    };
    for (const Case& c : cases) {
        QString name = QString::fromUtf8(c.column);
        QString value = QString::fromUtf8(c.value);
        // The name is passed by reference: "[Codigo]" comes back without brackets and is the name
        // stored in the pair.
        AgregarCampoSegunTipo(rs, name, value, true);
        EXPECT_FALSE(name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))) << c.column;
        ASSERT_EQ(gCampos.size(), 1);
        EXPECT_EQ(gCampos[0].Campo, name);
        EXPECT_EQ(gCampos[0].Valor, QString::fromUtf8(c.literal)) << c.column << " = " << c.value;
    }

    QString missing = QStringLiteral("NoExiste");
    QString value = QStringLiteral("1");
    // A column the recordset lacks raises vb::VbError.
    EXPECT_THROW(AgregarCampoSegunTipo(rs, missing, value, true), vb::VbError);
}

}  // namespace
