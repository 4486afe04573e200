/*
 * Tests JSON::Analizar, a lenient reader that turns text into a Valor variant: objects as
 * DiccionarioRef, arrays as ColeccionRef with items counted from 1, numbers as double, true and
 * false as bool, and null as Nulo. A missing member or a failed read comes back as std::monostate.
 * Each call rewrites the global JSON::gErroresJSON with CRLF-terminated error lines, so the tests
 * read it right after the call they check. The tests cover how malformed, truncated, random and
 * deeply nested texts end, with what was read kept. They also cover ComoTexto, which formats with
 * the current regional settings and throws vb::VbError for members that have no text form.
 */
#include "articles/json.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using JSON::Analizar;
using JSON::ColeccionRef;
using JSON::DiccionarioRef;
using JSON::Valor;

// Each error line in gErroresJSON ends with this.
const QString CRLF = QStringLiteral("\r\n");

// Returns the object, or a null reference when the value holds any other alternative.
// ASSERT_TRUE(d) therefore checks that the text was read as an object.
DiccionarioRef Object(const Valor& v) {
    const auto* d = std::get_if<DiccionarioRef>(&v);
    return d ? *d : nullptr;
}

// std::get throws std::bad_variant_access if the member is not a string, which fails the test.
QString Text(const DiccionarioRef& d, const QString& key) { return std::get<QString>(d->Item(key)); }

// Text with no object or array at the top gives monostate and "Invalid JSON", including empty
// text, blanks, comments alone and bare scalars. gErroresJSON is seeded first to show that the old
// text is replaced, not added to.
TEST(JsonReader, TextWithoutObjectOrArrayIsInvalid) {
    const QString cases[] = {QString(), QStringLiteral("   "), QStringLiteral("/* nada */ // tampoco\n"),
                             QStringLiteral("hola"), QStringLiteral("12"), QStringLiteral("\"texto\"")};
    for (const QString& text : cases) {
        JSON::gErroresJSON = QStringLiteral("resto anterior");
        const Valor v = Analizar(text);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(v)) << text.toStdString();
        EXPECT_EQ(JSON::gErroresJSON, QStringLiteral("Invalid JSON")) << text.toStdString();
    }
}

// Every lenient form must give the same three keys and values as the standard one, with no errors.
// For example, the quoted key "des cripcion" reads as descripcion, and (12) reads as 12.
TEST(JsonReader, LenientFormsReadLikeStandardJson) {
    const QString standard = QStringLiteral(R"({"descripcion": "Yerba 1kg", "descRubro": "Almacen", "stock": 12})");
    const QString cases[] = {
        QStringLiteral("/* cabecera */ // linea\n") + standard,
        QStringLiteral(R"({descripcion: 'Yerba 1kg', 'descRubro': "Almacen", stock: 12})"),
        QStringLiteral(R"({"descripcion": "Yerba 1kg" "descRubro": "Almacen"
                          "stock": 12})"),
        QStringLiteral(R"(({"des cripcion": "Yerba 1kg", "descRubro": "Almacen", "stock": (12)}))"),
        QStringLiteral("{\r\n\t\"descripcion\" : \"Yerba 1kg\", // comentario\r\n \"descRubro\" /* x */ : \"Almacen\",\n\"stock\":12}"),
    };
    for (const QString& text : cases) {
        const DiccionarioRef d = Object(Analizar(text));
        ASSERT_TRUE(d) << text.toStdString();
        EXPECT_EQ(JSON::gErroresJSON, QString()) << text.toStdString();
        // Keys() returns the keys in the order they appear in the text.
        EXPECT_EQ(d->Keys(), (QList<QString>{QStringLiteral("descripcion"), QStringLiteral("descRubro"),
                                             QStringLiteral("stock")}))
            << text.toStdString();
        EXPECT_EQ(Text(d, QStringLiteral("descripcion")), QStringLiteral("Yerba 1kg"));
        EXPECT_EQ(Text(d, QStringLiteral("descRubro")), QStringLiteral("Almacen"));
        EXPECT_EQ(std::get<double>(d->Item(QStringLiteral("stock"))), 12.0);
    }
}

// Null is kept as JSON::Nulo, apart from the monostate of a missing member. -1.5e2 reads as -150.
TEST(JsonReader, ValuesOfEveryKind) {
    const DiccionarioRef d = Object(Analizar(QStringLiteral(
        R"({"s": "x", "n": -1.5e2, "t": true, "f": false, "z": null, "o": {"a": "b"}, "l": [1, "dos", {"c": 3}]})")));
    ASSERT_TRUE(d);
    EXPECT_EQ(JSON::gErroresJSON, QString());
    EXPECT_EQ(std::get<double>(d->Item(QStringLiteral("n"))), -150.0);
    EXPECT_EQ(std::get<bool>(d->Item(QStringLiteral("t"))), true);
    EXPECT_EQ(std::get<bool>(d->Item(QStringLiteral("f"))), false);
    EXPECT_TRUE(std::holds_alternative<JSON::Nulo>(d->Item(QStringLiteral("z"))));
    EXPECT_EQ(Text(std::get<DiccionarioRef>(d->Item(QStringLiteral("o"))), QStringLiteral("a")), QStringLiteral("b"));
    // Item(1) is the list's first element, so Item(3) is the nested object.
    const ColeccionRef l = std::get<ColeccionRef>(d->Item(QStringLiteral("l")));
    ASSERT_EQ(l->Count(), 3);
    EXPECT_EQ(std::get<double>(l->Item(1)), 1.0);
    EXPECT_EQ(std::get<QString>(l->Item(2)), QStringLiteral("dos"));
    EXPECT_EQ(std::get<double>(std::get<DiccionarioRef>(l->Item(3))->Item(QStringLiteral("c"))), 3.0);
}

// Keys match case exactly. A missing member reads as monostate, and ComoTexto turns that into an
// empty string.
TEST(JsonReader, KeysAreExactAndMissingMembersAreEmpty) {
    const DiccionarioRef d = Object(Analizar(QStringLiteral(R"({"Descripcion": "x"})")));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->Exists(QStringLiteral("descripcion")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(d->Item(QStringLiteral("descripcion"))));
    EXPECT_EQ(JSON::ComoTexto(d->Item(QStringLiteral("descripcion"))), QString());
}

// Items are numbered 1 to 4. A leading dot is read, so .5 gives 0.5, and -3e2 gives -300.
TEST(JsonReader, TopLevelArrayOfNumbers) {
    const Valor v = Analizar(QStringLiteral("[1, 2.5, -3e2, .5]"));
    const auto* l = std::get_if<ColeccionRef>(&v);
    ASSERT_TRUE(l);
    ASSERT_EQ((*l)->Count(), 4);
    EXPECT_EQ(std::get<double>((*l)->Item(2)), 2.5);
    EXPECT_EQ(std::get<double>((*l)->Item(3)), -300.0);
    EXPECT_EQ(std::get<double>((*l)->Item(4)), 0.5);
    EXPECT_EQ(JSON::gErroresJSON, QString());
}

TEST(JsonReader, StringEscapes) {
    struct Case {
        QString json;
        QString value;
    } cases[] = {
        {QStringLiteral(R"({"v": "a\"b\\c\/d\'e"})"), QStringLiteral("a\"b\\c/d'e")},
        {QStringLiteral(R"({"v": "\b\f\n\r\t"})"), QString::fromUtf16(u"\b\f\n\r\t")},
        {QStringLiteral(R"({"v": "caf\u00e9 \u20AC"})"), QString::fromUtf16(u"caf\u00e9 \u20ac")},
        {QStringLiteral(R"({"v": "\u0 41x"})"), QStringLiteral("Ax")},
        {QStringLiteral(R"({"v": "\u4G"})"), QStringLiteral("\u0004")},
        {QStringLiteral(R"({"v": "a\qb"})"), QStringLiteral("aqb")},
        {QStringLiteral(R"({'v': 'it\'s "ok"'})"), QStringLiteral("it's \"ok\"")},
        {QStringLiteral(R"({"v": "a\"})"), QStringLiteral("a\"}")},
    };
    for (const Case& c : cases) {
        const DiccionarioRef d = Object(Analizar(c.json));
        ASSERT_TRUE(d) << c.json.toStdString();
        EXPECT_EQ(Text(d, QStringLiteral("v")), c.value) << c.json.toStdString();
    }
}

// Malformed objects: what is read, and the lines of the error text.
TEST(JsonReader, MalformedObjectsReportAndKeepWhatWasRead) {
    // For each text, the keys kept and the full error text. Positions count from 1. For example,
    // in {"a": tru the t is the seventh character, and in {"a" "b"} the second key's quote is the
    // sixth. After a bad literal the reader goes on and takes the rest as an unquoted key, which
    // gives "tru,b". A trailing comma leaves } read as a key. A duplicate key stops the reading at
    // that point.
    struct Case {
        QString json;
        QList<QString> keys;
        QString errors;
    } cases[] = {
        {QStringLiteral(R"({"a": "1",})"), {QStringLiteral("a"), QStringLiteral("}")},
         QStringLiteral("Missing '}': ") + QStringLiteral(R"({"a": "1",})") + CRLF},
        {QStringLiteral(R"({"a": "1", "a": "2", "b": "3"})"), {QStringLiteral("a")},
         QStringLiteral("This key is already associated with an element of this collection: a") + CRLF},
        {QStringLiteral(R"({"a": 12)"), {QStringLiteral("a")}, QStringLiteral(R"(Missing '}': {"a": 12)") + CRLF},
        {QStringLiteral(R"({"a": tru, "b": "x"})"), {QStringLiteral("a"), QStringLiteral("tru,b")},
         QStringLiteral(R"(Invalid Boolean at position 7 : tru, "b": "x"})") + CRLF},
        {QStringLiteral(R"({"a": 1-2, "b": "x"})"), {}, QStringLiteral("Type mismatch: a") + CRLF},
        {QStringLiteral(R"({"a" "b"})"), {QStringLiteral("a")}, QStringLiteral("Invalid Key at position 6 : a") + CRLF},
        {QStringLiteral(R"({"a": nul})"), {QStringLiteral("a"), QStringLiteral("nul}")},
         QStringLiteral("Invalid null value at position 7 : nul}") + CRLF + QStringLiteral("Missing '}': ") +
             QStringLiteral(R"({"a": nul})") + CRLF},
        {QStringLiteral(R"({"a": "sin cierre)"), {QStringLiteral("a")},
         QStringLiteral(R"(Missing '}': {"a": "sin cierre)") + CRLF},
    };
    for (const Case& c : cases) {
        const DiccionarioRef d = Object(Analizar(c.json));
        ASSERT_TRUE(d) << c.json.toStdString();
        EXPECT_EQ(d->Keys(), c.keys) << c.json.toStdString();
        EXPECT_EQ(JSON::gErroresJSON, c.errors) << c.json.toStdString();
    }
    // A value that fails to read as a boolean is stored as false.
    const DiccionarioRef bad = Object(Analizar(QStringLiteral(R"({"a": tru, "b": "x"})")));
    EXPECT_EQ(std::get<bool>(bad->Item(QStringLiteral("a"))), false);
    // With a duplicate key, the first value is the one kept.
    const DiccionarioRef dup = Object(Analizar(QStringLiteral(R"({"a": "1", "a": "2"})")));
    EXPECT_EQ(Text(dup, QStringLiteral("a")), QStringLiteral("1")) << "the first value stays";
}

// A bad literal inside an array adds a second line, "Invalid procedure call or argument", and ends
// the array; the count holds the items read before it. In [1, nul] the n is the fifth character.
// An unclosed array keeps both of its numbers and reports Missing ']'.
TEST(JsonReader, MalformedArraysEndInsteadOfLooping) {
    struct Case {
        QString json;
        int count;
        QString errors;
    } cases[] = {
        {QStringLiteral("[tru, 1]"), 0,
         QStringLiteral("Invalid Boolean at position 2 : tru, 1]") + CRLF +
             QStringLiteral("Invalid procedure call or argument: tru, 1]") + CRLF},
        {QStringLiteral("[1, nul]"), 1,
         QStringLiteral("Invalid null value at position 5 : nul]") + CRLF +
             QStringLiteral("Invalid procedure call or argument: nul]") + CRLF},
        {QStringLiteral("[1, 2"), 2, QStringLiteral("Missing ']': [1, 2") + CRLF},
        {QStringLiteral("[1, x]"), 1, QStringLiteral("Type mismatch: x]") + CRLF},
    };
    for (const Case& c : cases) {
        const Valor v = Analizar(c.json);
        const auto* l = std::get_if<ColeccionRef>(&v);
        ASSERT_TRUE(l) << c.json.toStdString();
        EXPECT_EQ((*l)->Count(), c.count) << c.json.toStdString();
        EXPECT_EQ(JSON::gErroresJSON, c.errors) << c.json.toStdString();
    }
}

// Every prefix of a valid reply must return, and every prefix except the empty one must give some
// object or array. The empty prefix gives monostate, like the other texts with no object or array.
TEST(JsonReader, EveryTruncationOfAReplyEnds) {
    const QString reply = QStringLiteral(
        R"([{"descripcion": "Te \"verde\" \u00e1", 'descRubro': "Almacen", descMarca: "X", "n": [1, -2.5e3, true, false, null, {"o": {}}], "u": "kg"}])");
    for (qsizetype len = 0; len <= reply.size(); ++len) {
        const Valor v = Analizar(reply.left(len));
        if (len > 0) {
            EXPECT_FALSE(std::holds_alternative<std::monostate>(v)) << len;
        }
    }
    // The full reply reads without errors; its only element is Item(1).
    const DiccionarioRef d = std::get<DiccionarioRef>(std::get<ColeccionRef>(Analizar(reply))->Item(1));
    EXPECT_EQ(Text(d, QStringLiteral("descripcion")), QString::fromUtf16(u"Te \"verde\" \u00e1"));
    EXPECT_EQ(JSON::gErroresJSON, QString());
}

// There is no assertion: the test passes when each of the 3000 random texts, read first with { and
// then with [, returns. The fixed seed makes every run read the same texts.
TEST(JsonReader, RandomTextsOfJsonCharactersEnd) {
    const QString alphabet = QStringLiteral("{}[]\"',:/*()\\ \n\ttfnrule0123456789.-+eEabc");
    QRandomGenerator rng(20240607);
    for (int i = 0; i < 3000; ++i) {
        QString text = QStringLiteral("{");
        const int len = rng.bounded(60);
        for (int j = 0; j < len; ++j) text += alphabet.at(rng.bounded(int(alphabet.size())));
        Analizar(text);
        Analizar(QLatin1Char('[') + text.mid(1));
    }
}

// Each hostile text must return, with the error text no longer than kLimiteErrores plus the
// input's length plus 200. For 200000 opening brackets, that bound is kLimiteErrores plus 200200
// characters.
TEST(JsonReader, HostileInputsStayBounded) {
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"deep arrays", QString(200000, QLatin1Char('['))},
        {"deep objects", QString(200000, QLatin1Char('{'))},
        {"deep members", QStringLiteral("{\"a\":").repeated(100000)},
        {"deep closed arrays", QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))},
        {"many bad literals", QLatin1Char('{') + [] {
             QString s;
             for (int i = 0; i < 40000; ++i) s += QStringLiteral("k%1:t ").arg(i);
             return s;
         }() + QLatin1Char('}')},
        {"bad literals in an array", QLatin1Char('[') + QStringLiteral("tru,").repeated(100000)},
        {"endless comment", QStringLiteral("/*") + QString(300000, QLatin1Char('*'))},
        {"long string", QStringLiteral("{\"a\":\"") + QString(300000, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        Analizar(c.text);
        EXPECT_LE(JSON::gErroresJSON.size(), JSON::kLimiteErrores + c.text.size() + 200) << c.name;
    }
}

// Nesting five levels past kProfundidadMaxima still gives the outer object, with an error
// beginning "Out of stack space: a".
TEST(JsonReader, NestingBeyondTheLimitFailsLikeAMember) {
    const int depth = JSON::kProfundidadMaxima + 5;
    const QString text = QStringLiteral("{\"a\":").repeated(depth) + QStringLiteral("1") + QString(depth, QLatin1Char('}'));
    const DiccionarioRef d = Object(Analizar(text));
    ASSERT_TRUE(d);
    EXPECT_TRUE(JSON::gErroresJSON.startsWith(QStringLiteral("Out of stack space: a\r\n")));
    // At kProfundidadMaxima - 1 levels the text reads without errors. The loop descends
    // kProfundidadMaxima - 2 times from the outer object to the innermost one, whose "a" holds x.
    const QString nested = QStringLiteral("{\"a\":").repeated(JSON::kProfundidadMaxima - 1) + QStringLiteral("\"x\"") +
                           QString(JSON::kProfundidadMaxima - 1, QLatin1Char('}'));
    DiccionarioRef inner = Object(Analizar(nested));
    EXPECT_EQ(JSON::gErroresJSON, QString()) << "the limit itself is readable";
    for (int i = 1; i < JSON::kProfundidadMaxima - 1; ++i) inner = std::get<DiccionarioRef>(inner->Item(QStringLiteral("a")));
    EXPECT_EQ(Text(inner, QStringLiteral("a")), QStringLiteral("x"));
}

// The text is parsed first and the comma separator is set afterwards, so ComoTexto uses the
// settings current when it is called: 2.5 becomes 2,5 and true becomes True. The settings are
// reset before the failing cases.
TEST(JsonReader, MembersAsText) {
    vb::RegionalSettings settings;
    settings.decimalSeparator = QLatin1Char(',');
    const DiccionarioRef d =
        Object(Analizar(QStringLiteral(R"({"s": "x", "n": 2.5, "b": true, "z": null, "o": {}, "l": []})")));
    ASSERT_TRUE(d);
    vb::RegionalSettings::Set(settings);
    EXPECT_EQ(JSON::ComoTexto(d->Item(QStringLiteral("s"))), QStringLiteral("x"));
    EXPECT_EQ(JSON::ComoTexto(d->Item(QStringLiteral("n"))), QStringLiteral("2,5"));
    EXPECT_EQ(JSON::ComoTexto(d->Item(QStringLiteral("b"))), QStringLiteral("True"));
    vb::testing::ResetRegionalSettings();
    struct Case {
        const char* key;
        long error;
    } failing[] = {{"z", 94}, {"o", 13}, {"l", 13}};
    // Null, an object and an array each must throw vb::VbError with the listed number. ADD_FAILURE
    // reports a member that converted without throwing.
    for (const Case& c : failing) {
        try {
            JSON::ComoTexto(d->Item(QString::fromLatin1(c.key)));
            ADD_FAILURE() << c.key;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, c.error) << c.key;
        }
    }
}

}  // namespace
