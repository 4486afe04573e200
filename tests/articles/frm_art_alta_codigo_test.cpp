/*
 * Tests FrmArtAlta::ElCodigo, which takes a kind of classification and a description, cleans the
 * description in place, and returns the code of the row holding it. When no row holds it, ElCodigo
 * inserts one with the next free code. Rubros, tipos and unidades share four-character codes, and
 * Sexo maps words to letters. Colours and sizes become numbered rows of the configuration table,
 * and families split the description into one level per name. The fixture gives each test a fresh
 * database and a scripted operator whose shown boxes are checked.
 */
#include "articles/frm_art_alta_codigo.h"

#include "articles/frm_art_alta_db_test.h"

#include <QRegularExpression>

namespace {

using articlestest::ArticleDatabaseTest;

// Store gives each code the description "d" plus the code, so no stored description equals the one
// looked up.
class CodeFinder : public ArticleDatabaseTest {
protected:
    void Store(const QString& tabla, const QString& columna, const QStringList& codigos) {
        for (const QString& codigo : codigos)
            Exec(QStringLiteral("INSERT INTO %1 (%2, Descripcion) VALUES ('%3', 'd%3')").arg(tabla, columna, codigo));
    }
    // ElCodigo cleans its description argument in place, so a copy is passed and the caller's text
    // is left alone.
    QString Find(const QString& tabla, const QString& descripcion) {
        QString valor = descripcion;
        return FrmArtAlta::ElCodigo(tabla, valor);
    }
};

struct PrefixCase {
    const char* name;
    QStringList stored;
    const char* expected;
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixAllocation : public CodeFinder, public ::testing::WithParamInterface<PrefixCase> {};

// Fills the blank prefix and every digit prefix up to its 999, so only letter prefixes are left.
QStringList DigitsFullUpTo9999() {
    QStringList codes{QStringLiteral(" 999")};
    for (int d = 1; d <= 9; ++d) codes << QStringLiteral("%1999").arg(d);
    return codes;
}

// A code is four characters: a prefix and three digits. Right-aligned numbers such as "  12"
// continue as the zero-padded " 013". Once " 999" is used, the digits 1 to 9 follow as prefixes,
// each continuing its own highest code; with " 999" and "1999" stored, the answer is "2000". After
// 9999 the letters start at A001, and a full A999 moves on to B001.
const PrefixCase kPrefixCases[] = {
    {"empty table starts at 1000", {}, "1000"},
    {"right-aligned numbers continue zero-padded", {"  12"}, " 013"},
    {"padded code above right-aligned ones", {"  12", " 013"}, " 014"},
    {"single digit", {"   9"}, " 010"},
    {"blank prefix full moves to the digits", {" 999"}, "1000"},
    {"successor outside its digit is dropped", {" 999", "1999"}, "2000"},
    {"next digit continues its highest code", {" 999", "1999", "2005"}, "2006"},
    {"every digit full gives the first letter", DigitsFullUpTo9999(), "A001"},
    {"letter continues its highest code", DigitsFullUpTo9999() << "A012", "A013"},
    {"full letter moves to the next one", DigitsFullUpTo9999() << "A999", "B001"},
};

// The same stored codes go into all three tables, and each table is then named in a different
// letter case; a wrong match of either the name or the table would give a wrong code.
TEST_P(PrefixAllocation, NewDescriptionGetsTheNextFreeCode) {
    const PrefixCase& c = GetParam();
    for (const auto& [tabla, columna] : {std::pair{"V_TA_RUBROS", "IdRubro"}, std::pair{"V_TA_TIPOARTICULO", "IdTipo"},
                                         std::pair{"V_TA_UNIDAD", "IdUnidad"}})
        Store(QLatin1String(tabla), QLatin1String(columna), c.stored);

    const std::tuple<const char*, const char*, const char*> kinds[] = {
        {"v_ta_rubros", "V_TA_RUBROS", "IdRubro"},
        {"V_TA_TipoArticulo", "V_TA_TIPOARTICULO", "IdTipo"},
        {"v_ta_unidad", "V_TA_UNIDAD", "IdUnidad"},
    };
    for (const auto& [argumento, tabla, columna] : kinds) {
        SCOPED_TRACE(argumento);
        EXPECT_EQ(Find(QLatin1String(argumento), QStringLiteral("Nueva")), QLatin1String(c.expected));
        // The returned code must also be the one stored beside the new description.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Descripcion = 'Nueva'").arg(QLatin1String(columna),
                                                                                           QLatin1String(tabla)))
                      .toString(),
                  QLatin1String(c.expected));
    }
    // A successful allocation shows no box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefixAllocation, ::testing::ValuesIn(kPrefixCases), [](const auto& info) {
    // gtest accepts only letters, digits and underscores in names, so spaces become underscores
    // and hyphens are dropped.
    return QString::fromLatin1(info.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('-')).toStdString();
});

TEST_F(CodeFinder, ReusesTheCodeOfAStoredDescriptionAndCreatesTheNextOne) {
    Exec(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('  07', 'Almacen')"));
    EXPECT_EQ(Find(QStringLiteral("V_TA_RUBROS"), QStringLiteral("Almacen")), QStringLiteral("  07"));
    // A new description gets the next code after "  07", which is " 008"; asking again finds the
    // row just added instead of inserting another, so the table ends with two rows.
    EXPECT_EQ(Find(QStringLiteral("v_ta_rubros"), QStringLiteral("Bebidas")), QStringLiteral(" 008"));
    EXPECT_EQ(Find(QStringLiteral("v_ta_rubros"), QStringLiteral("Bebidas")), QStringLiteral(" 008"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 2);
}

TEST_F(CodeFinder, FirstCodesOfAnEmptyTableFollowEachOther) {
    EXPECT_EQ(Find(QStringLiteral("v_ta_unidad"), QStringLiteral("Kg")), QStringLiteral("1000"));
    // The second code follows the one the first call inserted.
    EXPECT_EQ(Find(QStringLiteral("v_ta_unidad"), QStringLiteral("Lt")), QStringLiteral("1001"));
}

TEST_F(CodeFinder, DescriptionLosesApostrophesQuotesAndCommas) {
    QString valor = QStringLiteral("Rubro, 'nuevo' \"x\"");
    const QString codigo = FrmArtAlta::ElCodigo(QStringLiteral("v_ta_rubros"), valor);
    // Commas and both kinds of quote are removed, and the cleaned text is what gets stored.
    EXPECT_EQ(valor, QStringLiteral("Rubro nuevo x"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE IdRubro = '%1'").arg(codigo)).toString(),
              QStringLiteral("Rubro nuevo x"));
}

TEST_F(CodeFinder, EmptyDescriptionIsAnEntryLikeAnyOther) {
    EXPECT_EQ(Find(QStringLiteral("V_TA_TipoArticulo"), QString()), QStringLiteral("1000"));
    // An empty description is stored like any text, so the second call finds it.
    EXPECT_EQ(Find(QStringLiteral("V_TA_TipoArticulo"), QString()), QStringLiteral("1000"));
}

TEST_F(CodeFinder, UnknownKindCleansAndReturnsNothing) {
    QString valor = QStringLiteral("a,b");
    // An unknown kind returns an empty code but still cleans the text.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_otra"), valor), QString());
    EXPECT_EQ(valor, QStringLiteral("ab"));
}

TEST_F(CodeFinder, FailedInsertIsShownAndItsCodeStillReturned) {
    const QString larga(60, QLatin1Char('x'));
    // A 60-character description makes the insert fail; the failure shows in one OK-only box,
    // nothing is stored, and the code that was to be used is still returned.
    EXPECT_EQ(Find(QStringLiteral("v_ta_rubros"), larga), QStringLiteral("1000"));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().first().buttons, vb::vbOKOnly);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 0);
}

TEST_F(CodeFinder, HighestCodeThatIsNoNumberReachesTheCaller) {
    Exec(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('1x23', 'raro')"));
    QString valor = QStringLiteral("Nuevo");
    try {
        // The highest stored code, "1x23", cannot be read as a number, so the type-mismatch
        // VbError reaches the caller and no row is added.
        FrmArtAlta::ElCodigo(QStringLiteral("v_ta_rubros"), valor);
        FAIL() << "no error raised";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, vb::kTypeMismatch);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 1);
}

TEST_F(CodeFinder, SexOrSideWords) {
    // The table pins each mapping. Masculine and feminine words, right and left, in any letter
    // case, give M, F, D and I. An empty text gives F, and unknown text or text with a leading
    // blank gives U.
    const std::pair<const char*, const char*> cases[] = {
        {"", "F"},      {"masculino", "M"}, {"MEN", "M"},  {"Female", "F"},     {"derecha", "D"},
        {"DERECHO", "D"}, {"i", "I"},       {"izquierda", "I"}, {" M", "U"}, {"otro", "U"},
    };
    for (const auto& [texto, letra] : cases) EXPECT_EQ(Find(QStringLiteral("Sexo"), QLatin1String(texto)), QLatin1String(letra)) << texto;
}

TEST_F(CodeFinder, ColoursAndSizesAreNumberedConfigurationRows) {
    // Colours and sizes get numbers right-aligned in 25 characters, counted per kind: Rojo is 1,
    // Azul is 2, and XL starts again at 1 as the first size.
    const QString uno = QString(24, QLatin1Char(' ')) + QLatin1Char('1');
    const QString dos = QString(24, QLatin1Char(' ')) + QLatin1Char('2');
    EXPECT_EQ(Find(QStringLiteral("Color"), QStringLiteral("  Rojo ")), uno);
    EXPECT_EQ(Find(QStringLiteral("color"), QStringLiteral("Azul")), dos);
    // The lookup compares trimmed text, so "  Azul " finds the row stored for "Azul".
    EXPECT_EQ(Find(QStringLiteral("Color"), QStringLiteral("  Azul ")), dos) << "found by its trimmed text";
    EXPECT_EQ(Find(QStringLiteral("Talle"), QStringLiteral(" XL ")), uno);
    // Text that trims to nothing gives no code and no row.
    EXPECT_EQ(Find(QStringLiteral("Color"), QStringLiteral("   ")), QString());

    const QList<QVariantList> rows = Rows(QStringLiteral(
        "SELECT Grupo, CLAVE, VALOR, Descripcion FROM TA_CONFIGURACION WHERE CLAVE LIKE '%_ART_%' ORDER BY ID"));
    ASSERT_EQ(rows.size(), 3);
    // CLAVE is the kind, "_ART_" and the trimmed text, while VALOR keeps the text as first typed,
    // so the first colour is stored untrimmed.
    EXPECT_EQ(rows[0], (QVariantList{"DATOS", "COLOR_ART_Rojo", "  Rojo ", uno}));
    EXPECT_EQ(rows[1], (QVariantList{"DATOS", "COLOR_ART_Azul", "Azul", dos}));
    EXPECT_EQ(rows[2], (QVariantList{"DATOS", "TALLE_ART_XL", "XL", uno}));
}

TEST_F(CodeFinder, FamilyListCreatesOneLevelPerName) {
    // The separator splits the description into levels; each level takes a two-digit code under
    // its parent, so A is 01 and B under it is 0101.
    const QChar separador(0x00FF);
    QString valor = QStringLiteral("A") + separador + QStringLiteral("B");
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_familias"), valor), QStringLiteral("0101"));
    // The description is left holding the last level's name, and that level's full code is
    // returned.
    EXPECT_EQ(valor, QStringLiteral("B"));

    valor = QStringLiteral("a ") + QChar(0x0178) + QStringLiteral(" C");
    // A second character also splits levels; "a" matches the stored level A, and C becomes its
    // second child, 0102.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("V_TA_FAMILIAS"), valor), QStringLiteral("0102"))
        << "the existing level is reused under either separator";

    valor = QStringLiteral("Z") + separador + QStringLiteral("B");
    // B is found by name under any parent, so Z is created as 02 while B keeps 0101 and no row is
    // added for it.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_familias"), valor), QStringLiteral("0101"))
        << "a level name is found under any parent";

    const QList<QVariantList> rows =
        Rows(QStringLiteral("SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS ORDER BY IdFamilia"));
    EXPECT_EQ(rows, (QList<QVariantList>{{"01", "A"}, {"0101", "B"}, {"0102", "C"}, {"02", "Z"}}));
}

TEST_F(CodeFinder, FamilyListEdges) {
    const QChar separador(0x00FF);
    QString valor = QStringLiteral("  ") + separador + QStringLiteral(" ");
    // Levels that trim to nothing give no code.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_familias"), valor), QString());

    valor = separador + QStringLiteral("Sola");
    // An empty first level creates no row and leaves "00" as the parent part of Sola's code; the
    // final count of two rows shows nothing else was stored.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_familias"), valor), QStringLiteral("0001"));

    Exec(QStringLiteral("INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('99', 'Ultima')"));
    valor = QStringLiteral("Otra");
    // With 99 taken, no two-digit code is left for a new top level, so the result is empty and
    // nothing is inserted.
    EXPECT_EQ(FrmArtAlta::ElCodigo(QStringLiteral("v_ta_familias"), valor), QString()) << "no room above 99";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_TA_FAMILIAS")).toInt(), 2);
}

}  // namespace
