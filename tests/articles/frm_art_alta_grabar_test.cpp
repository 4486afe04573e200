/*
 * Tests FrmArtAlta::AltaArticulos and FrmArtAlta::ActualizarDatos. AltaArticulos registers the
 * article held in a Ventana, or hands it to the update when its barcode is already stored.
 * ActualizarDatos writes an existing or new article along with its classifications, its price-list
 * row and its picture. A new article takes the next number after the highest right-aligned code,
 * padded to 25 characters, and classification codes come from the code finder. A failure shows one
 * box, sets gHayError, and leaves the article, its list row and the picture files as they were.
 */
#include "articles/frm_art_alta_grabar.h"
#include "app/testing/reset.h"

#include "articles/frm_art_alta_db_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

using FrmArtAlta::Ventana;

const QString kSpaces24(24, QLatin1Char(' '));

// Article codes, barcodes and list ids are stored right-aligned in a fixed width, with blanks in
// front.
QString Right(const QString& code, int width) { return code.rightJustified(width, QLatin1Char(' ')); }

class ArticleSave : public articlestest::ArticleDatabaseTest {
protected:
    // The thousands separator is set to the other character, so the two never match.
    void SetRegional(QChar separator) {
        vb::RegionalSettings regional;
        regional.decimalSeparator = separator;
        regional.thousandsSeparator = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
    }
    // extra and values are appended to the column and value lists, so each must begin with a
    // comma.
    void StoreArticle(const QString& id, const QString& barcode, const QString& extra = {}, const QString& values = {}) {
        Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion%1) VALUES ('%2', '%3', 'old'%4)")
                 .arg(extra, id, barcode, values));
    }
    void Field(Ventana& v, const char* name, const QString& text) { v.txtFields.PonerTexto(QLatin1String(name), text); }
    // Returns an empty list when no article has that code.
    QVariantList Article(const QString& columns, const QString& id) {
        const auto rows = Rows(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%2'").arg(columns, id));
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
};

class NewArticle : public ArticleSave, public ::testing::WithParamInterface<char> {};

TEST_P(NewArticle, RegistersTheArticleItsClassificationsAndItsPriceListRow) {
    // Runs once with a comma and once with a point as the decimal separator; amounts typed with
    // either must be read alike.
    const QChar sep = QLatin1Char(GetParam());
    SetRegional(sep);
    // The sale price class " 2" is trimmed, so the price goes to PRECIO2 and PRECIO1 stays null.
    Configure(QStringLiteral("ClasePrecioVenta"), QStringLiteral(" 2 "));
    StoreArticle(Right(QStringLiteral("000123"), 25), QStringLiteral("1"));
    // "999e1" and "ABC" do not count as codes, so the next code follows "000123" and keeps its
    // zero padding: "000124".
    StoreArticle(Right(QStringLiteral("999e1"), 25), QStringLiteral("2"));
    StoreArticle(QStringLiteral("ABC"), QStringLiteral("3"));
    Exec(QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (IdTipo, Descripcion) VALUES ('  07', 'Vieja')"));

    Ventana v;
    Field(v, "Codigo", QStringLiteral("7790001"));
    Field(v, "Descripcion", QStringLiteral("Pan d'oro"));
    Field(v, "Costo", QStringLiteral("100") + sep + QStringLiteral("5"));
    Field(v, "Precio", QStringLiteral("150") + sep + QStringLiteral("25"));
    Field(v, "TasaIVA", QStringLiteral(" 10") + sep + QStringLiteral("5"));
    Field(v, "IdTipo", QStringLiteral("07"));
    Field(v, "CuentaProveedor", QStringLiteral(" 2110 "));
    Field(v, "CodigoArtProveedor", QStringLiteral("AB-1"));
    Field(v, "RutaImagen", QStringLiteral("old.png"));
    // The rubro description carries an apostrophe and a comma; the code finder removes both and
    // creates rubro 1000.
    v.TxtDesc.PonerTexto(QStringLiteral("IdRubro"), QStringLiteral("Almac'en, nuevo"));
    // Type "07" already exists, and the typed description replaces the stored "Vieja".
    v.TxtDesc.PonerTexto(QStringLiteral("idTipo"), QStringLiteral("Marca X"));
    // pIdLista names the price list that gets a row for the new article.
    v.pIdLista = QStringLiteral("1");

    FrmArtAlta::AltaArticulos(v);

    const QString code = Right(QStringLiteral("000124"), 25);
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(v.CodArtNuevo, code);
    EXPECT_TRUE(v.gArticuloNuevo == false && v.gArticuloExiste == false) << "a barcode not found keeps the flags";
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("RutaImagen")), QString()) << "no picture on the window";

    // Currency keeps four decimals, so 100.5 is raw 1005000, 150.25 is raw 1502500, and the 10.5
    // rate is raw 105000. The barcode and the supplier's article code are right-aligned to 25, and
    // the supplier account is trimmed.
    EXPECT_EQ(Article(QStringLiteral("codigobarra, Descripcion, IDUNIDAD, idTipo, idRubro, Costo, PRECIO2, PRECIO1, "
                                     "CuentaProveedor, CodigoArtProveedor, RutaImagen, Exento, fhalta IS NOT NULL, "
                                     "TasaIVA"),
                      code),
              (QVariantList{Right(QStringLiteral("7790001"), 25), QStringLiteral("Pan d'oro"), QStringLiteral("    "),
                            QStringLiteral("  07"), QStringLiteral("1000"),
                            QVariant::fromValue(vb::Currency::FromRaw(1005000)),
                            QVariant::fromValue(vb::Currency::FromRaw(1502500)), QVariant(), QStringLiteral("2110"),
                            Right(QStringLiteral("AB-1"), 25), QString(), false, 1,
                            QVariant::fromValue(vb::Currency::FromRaw(105000))}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS")),
              (QList<QVariantList>{{QStringLiteral("1000"), QStringLiteral("Almacen nuevo")}}))
        << "the code finder's cleaned description is stored";
    EXPECT_EQ(Rows(QStringLiteral("SELECT IdTipo, Descripcion FROM V_TA_TIPOARTICULO")),
              (QList<QVariantList>{{QStringLiteral("  07"), QStringLiteral("Marca X")}}));
    EXPECT_TRUE(Rows(QStringLiteral("SELECT IdUnidad, Descripcion FROM V_TA_UNIDAD")).isEmpty())
        << "a blank unit names no unit";
    // The list row takes the list id right-aligned in 4, the article's description as its name,
    // and the price in PRECIO2, with PRECIO1 at zero.
    EXPECT_EQ(Rows(QStringLiteral("SELECT IDLISTA, Nombre, IDARTICULO, ConIVA, PRECIO1, PRECIO2, TIPOLISTA FROM V_MA_PRECIOS")),
              (QList<QVariantList>{{QStringLiteral("   1"), QStringLiteral("Pan d'oro"), code, true,
                                    QVariant::fromValue(vb::Currency()),
                                    QVariant::fromValue(vb::Currency::FromRaw(1502500)), QStringLiteral("V")}}));
}

INSTANTIATE_TEST_SUITE_P(Separators, NewArticle, ::testing::Values(',', '.'), [](const auto& info) {
    // Names the two instances after the separator character.
    return std::string(info.param == ',' ? "comma" : "point");
});

struct CodeCase {
    const char* name;
    QStringList stored;  // IDARTICULO values, each with a barcode of its own
    const char* expected;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class NewArticleCode : public ArticleSave, public ::testing::WithParamInterface<CodeCase> {};

// Only right-aligned numeric codes count: "99" and "5" give 100, one digit longer, while a code
// holding an e and the unpadded "123456" are skipped, so "7" gives 8.
const CodeCase kCodeCases[] = {
    {"first article", {}, "1"},
    {"zero filled", {Right(QStringLiteral("000123"), 25)}, "000124"},
    {"one digit more", {Right(QStringLiteral("99"), 25), Right(QStringLiteral("5"), 25)}, "100"},
    {"codes with e or without a leading blank do not count",
     {Right(QStringLiteral("7"), 25), Right(QStringLiteral("9e9"), 25), QStringLiteral("123456")}, "8"},
};

TEST_P(NewArticleCode, TakesTheNextNumberAfterTheHighestRightAlignedCode) {
    int barcode = 100;
    // Each stored article gets its own barcode, so only the codes differ.
    for (const QString& id : GetParam().stored) StoreArticle(id, QString::number(barcode++));
    Ventana v;
    Field(v, "Descripcion", QStringLiteral("Nuevo"));

    FrmArtAlta::AltaArticulos(v);

    const QString code = Right(QLatin1String(GetParam().expected), 25);
    EXPECT_EQ(v.CodArtNuevo, code);
    // An empty barcode is stored as 25 blanks.
    EXPECT_EQ(Article(QStringLiteral("codigobarra"), code), (QVariantList{QString(25, QLatin1Char(' '))}));
    EXPECT_TRUE(v.gArticuloNuevo && !v.gArticuloExiste) << "an empty barcode with a description is a new article";
    EXPECT_EQ(Count(QStringLiteral("V_MA_PRECIOS")), 0) << "no list given";
}

INSTANTIATE_TEST_SUITE_P(Cases, NewArticleCode, ::testing::ValuesIn(kCodeCases), [](const auto& info) {
    return QString::fromLatin1(info.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
});

struct ClashCase {
    const char* name;
    QList<QPair<QString, QString>> stored;  // IDARTICULO, barcode
    const char* candidate;
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class NewArticleClash : public ArticleSave, public ::testing::WithParamInterface<ClashCase> {};

// In the first case the highest code, 41, gives candidate 42, which another article holds as its
// barcode. In the second the highest right-aligned code, 5, gives 6, and an article already has
// the id 6 with no leading blanks.
const ClashCase kClashCases[] = {
    {"candidate is another article's barcode", {{Right(QStringLiteral("41"), 25), QStringLiteral("1")},
                                                {QStringLiteral("X1"), Right(QStringLiteral("42"), 25)}}, "42"},
    {"candidate stored without leading blanks", {{Right(QStringLiteral("5"), 25), QStringLiteral("1")},
                                                 {QStringLiteral("6"), QStringLiteral("2")}}, "6"},
};

TEST_P(NewArticleClash, WritesNothingAndSaysSo) {
    for (const auto& [id, barcode] : GetParam().stored) StoreArticle(id, barcode);
    Ventana v;
    Field(v, "Descripcion", QStringLiteral("Nuevo"));
    // A rubro, a picture and a list are given so the test can show that none of them is written
    // when the code clashes.
    v.TxtDesc.PonerTexto(QStringLiteral("IdRubro"), QStringLiteral("Almacen"));
    v.PicLogo = QImage(4, 4, QImage::Format_RGB32);
    v.pIdLista = QStringLiteral("1");

    FrmArtAlta::AltaArticulos(v);

    ASSERT_EQ(operator_.shown().size(), 1);
    // The box names the candidate right-aligned to 25.
    EXPECT_EQ(operator_.shown().first().prompt,
              QStringLiteral("No se pudo dar de alta automaticamente\r\nError al obtener el nuevo codigo ") +
                  Right(QLatin1String(GetParam().candidate), 25));
    EXPECT_EQ(operator_.shown().first().title, QStringLiteral("Atención"));
    EXPECT_EQ(v.CodArtNuevo, QString());
    EXPECT_EQ(Count(QStringLiteral("V_MA_ARTICULOS")), GetParam().stored.size());
    EXPECT_EQ(Count(QStringLiteral("V_MA_PRECIOS")), 0);
    EXPECT_EQ(Count(QStringLiteral("V_TA_RUBROS")), 0);
    EXPECT_TRUE(QDir(home_.path()).entryList(QStringList{QStringLiteral("*.jpg")}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NewArticleClash, ::testing::ValuesIn(kClashCases), [](const auto& info) {
    // gtest names allow no apostrophe.
    return QString::fromLatin1(info.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('\'')).toStdString();
});

TEST_F(ArticleSave, RetailStoresTheCostInTheListPriceColumnAndKeepsThePicture) {
    // The list-price class is 3, so in retail mode the cost is also written to PRECIO3.
    Configure(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("3"));
    Ventana v;
    v.gRetail = true;
    v.gRutaImagenes = QStringLiteral("imagenes");
    v.PicLogo = QImage(40, 30, QImage::Format_RGB32);
    v.PicLogo.fill(Qt::red);
    Field(v, "Descripcion", QStringLiteral("Con foto"));
    Field(v, "Costo", QStringLiteral(" 12 "));
    Field(v, "Precio", QStringLiteral("20"));

    FrmArtAlta::AltaArticulos(v);

    const QString code = Right(QStringLiteral("1"), 25);
    const QString picture = QDir(home_.path()).filePath(QStringLiteral("imagenes/1.jpg"));
    // With no sale class configured, the price goes to PRECIO1.
    EXPECT_EQ(Article(QStringLiteral("Costo, PRECIO1, PRECIO3"), code),
              (QVariantList{QVariant::fromValue(vb::Currency::FromLong(12)), QVariant::fromValue(vb::Currency::FromLong(20)),
                            QVariant::fromValue(vb::Currency::FromLong(12))}));
    // RutaImagen becomes the absolute path of imagenes/1.jpg under home_, and the article stores
    // that same text.
    EXPECT_TRUE(QFileInfo(v.txtFields.Texto(QStringLiteral("RutaImagen"))).isAbsolute());
    EXPECT_EQ(QFileInfo(v.txtFields.Texto(QStringLiteral("RutaImagen"))).canonicalFilePath(),
              QFileInfo(picture).canonicalFilePath());
    EXPECT_EQ(Article(QStringLiteral("RutaImagen"), code).value(0), v.txtFields.Texto(QStringLiteral("RutaImagen")));
    EXPECT_FALSE(QImage(picture).isNull());
    // Five thumbnail folders, thumbs0 to thumbs4, each get a bitmap named after the code.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(QDir(home_.path()).filePath(QStringLiteral("imagenes/thumbs%1/1.bmp").arg(k)))) << k;
}

// RETAIL mode whose list price class is the sale price class: the column is
// named once, with the cost, by the registration and by the update alike.
TEST_F(ArticleSave, RetailWithOneClassForListAndSaleStoresTheCostOnce) {
    const struct {
        const char* lista;
        const char* venta;
        const char* columna;
    } cases[] = {{"1", "", "PRECIO1"}, {" 2", "2 ", "PRECIO2"}};
    int registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columna);
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        Configure(QStringLiteral("ClasePrecioListaProv"), QLatin1String(c.lista));
        if (*c.venta) Configure(QStringLiteral("ClasePrecioVenta"), QLatin1String(c.venta));
        // The configuration globals are reset after the table is rewritten, so each case starts
        // from its own rows.
        ModGlobal::testing::ResetGlobalsConfiguracion();
        Ventana v;
        v.gRetail = true;
        // A barcode per case (550, then 551) keeps the second registration from finding the first
        // article.
        Field(v, "Codigo", QStringLiteral("55%1").arg(registered));
        Field(v, "Descripcion", QStringLiteral("Minorista"));
        Field(v, "Costo", QStringLiteral("12"));
        Field(v, "Precio", QStringLiteral("20"));

        FrmArtAlta::AltaArticulos(v);

        EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(v.gHayError);
        // The cases register the next codes in turn, 1 and then 2.
        const QString code = Right(QString::number(++registered), 25);
        ASSERT_EQ(v.CodArtNuevo, code);
        const QString columns = QStringLiteral("Costo, ") + QLatin1String(c.columna);
        const QVariantList cost{QVariant::fromValue(vb::Currency::FromLong(12)),
                                QVariant::fromValue(vb::Currency::FromLong(12))};
        EXPECT_EQ(Article(columns, code), cost);

        // The update of the same article, by its barcode.
        Field(v, "IdArticulo", code);
        Field(v, "Costo", QStringLiteral("13"));
        v.gArticuloNuevo = false;
        v.gArticuloExiste = true;
        FrmArtAlta::ActualizarDatos(v);
        EXPECT_FALSE(v.gHayError);
        EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Article(columns, code), (QVariantList{QVariant::fromValue(vb::Currency::FromLong(13)),
                                                        QVariant::fromValue(vb::Currency::FromLong(13))}));
    }
}

// Another workstation registers article 1 while this one resolves its category,
// after both have computed the same new code.
class ArticleSaveRace : public ArticleSave {
protected:
    // The trigger plays the other workstation: as soon as this save inserts a rubro, article 1 is
    // stored, after this save has already computed 1 as its code.
    QString ExtraSchema() const override {
        return QStringLiteral("CREATE TRIGGER otro_puesto AFTER INSERT ON V_TA_RUBROS BEGIN "
                              "INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion) "
                              "VALUES ('%1', '999', 'Del otro puesto'); END;")
            .arg(Right(QStringLiteral("1"), 25));
    }
    // The other article's picture and thumbnails, each file with a text of its own.
    QMap<QString, QByteArray> OtherFiles() {
        QMap<QString, QByteArray> files{{QStringLiteral("imagenes/1.jpg"), "foto del otro puesto"}};
        for (int k = 0; k < 5; ++k)
            files.insert(QStringLiteral("imagenes/thumbs%1/1.bmp").arg(k), "miniatura " + QByteArray::number(k));
        return files;
    }
    // Returns an empty array when the file cannot be opened.
    QByteArray Read(const QString& relative) {
        QFile f(QDir(home_.path()).filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ArticleSaveRace, ARefusedInsertLeavesTheOtherArticlesFilesAndTheWindowKeepsTheArticle) {
    const auto files = OtherFiles();
    // The other article's files are written before the save, so the test can show they come back
    // unchanged.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(home_.path()).filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    Ventana v;
    v.gRutaImagenes = QStringLiteral("imagenes");
    v.PicLogo = QImage(40, 30, QImage::Format_RGB32);
    v.PicLogo.fill(Qt::red);
    Field(v, "Descripcion", QStringLiteral("Nuevo"));
    v.TxtDesc.PonerTexto(QStringLiteral("IdRubro"), QStringLiteral("Almacen"));
    v.pIdLista = QStringLiteral("1");

    // The rubro insert fires the trigger, so the article insert is refused: one box, gHayError set
    // and no new code.
    FrmArtAlta::AltaArticulos(v);

    EXPECT_EQ(operator_.shown().size(), 1) << "the provider's refusal of the insert";
    EXPECT_TRUE(v.gHayError) << "the window keeps the article";
    EXPECT_EQ(v.CodArtNuevo, QString());
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), Right(QStringLiteral("1"), 25)),
              (QVariantList{QStringLiteral("Del otro puesto")}));
    EXPECT_EQ(Count(QStringLiteral("V_MA_PRECIOS")), 0);
    for (auto it = files.begin(); it != files.end(); ++it) EXPECT_EQ(Read(it.key()), it.value()) << it.key().toStdString();

    // F2 again: the next code is free, and the picture goes there.
    FrmArtAlta::AltaArticulos(v);
    // The second run computes 2, writes the picture as 2.jpg at its full 40x30 size with its
    // thumbnails, and leaves the other article's files holding their own text.
    const QString code = Right(QStringLiteral("2"), 25);
    EXPECT_FALSE(v.gHayError) << Prompts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(v.CodArtNuevo, code);
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), code), (QVariantList{QStringLiteral("Nuevo")}));
    EXPECT_EQ(QImage(QDir(home_.path()).filePath(QStringLiteral("imagenes/2.jpg"))).size(), QSize(40, 30));
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(QDir(home_.path()).filePath(QStringLiteral("imagenes/thumbs%1/2.bmp").arg(k)))) << k;
    for (auto it = files.begin(); it != files.end(); ++it) EXPECT_EQ(Read(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(ArticleSave, StoredBarcodeIsHandedToTheUpdate) {
    StoreArticle(Right(QStringLiteral("10"), 25), Right(QStringLiteral("7790001"), 25));
    Ventana v;
    // gHayError starts true so the test can show that a failed update does not clear it.
    v.gHayError = true;
    Field(v, "IdArticulo", QStringLiteral("10"));
    // The typed barcode with a leading blank finds the stored right-aligned one, so the article
    // goes to the update instead of getting a new code.
    Field(v, "Codigo", QStringLiteral(" 7790001"));
    // A 120-character description makes the update fail and roll back.
    Field(v, "Descripcion", QString(120, QLatin1Char('x')));

    FrmArtAlta::AltaArticulos(v);

    EXPECT_TRUE(v.gHayError) << "the failed update is not taken for a save";
    EXPECT_TRUE(!v.gArticuloNuevo && v.gArticuloExiste);
    EXPECT_EQ(Count(QStringLiteral("V_MA_ARTICULOS")), 1) << "no new code allocated";
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), Right(QStringLiteral("10"), 25)), (QVariantList{QStringLiteral("old")}))
        << "the update failed and was rolled back";
    ASSERT_EQ(operator_.shown().size(), 1);
    // The box text starts with the error number followed by " : ".
    EXPECT_TRUE(operator_.shown().first().prompt.startsWith(QStringLiteral("8152 : "))) << operator_.shown().first().prompt.toStdString();
}

// ---- update of an existing article ------------------------------------------

class ArticleUpdate : public ArticleSave, public ::testing::WithParamInterface<char> {
protected:
    void SetUp() override {
        ArticleSave::SetUp();
        // Every update test starts with article 10, its barcode and Exento set to 1, plus rubro 07
        // and price list 1, named Minorista.
        StoreArticle(id_, Right(QStringLiteral("7790001"), 25), QStringLiteral(", Exento"), QStringLiteral(", 1"));
        Exec(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('  07', 'Almacen')"));
        Exec(QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre) VALUES ('   1', 'Minorista')"));
    }
    // The window of article 10, with amounts typed using sep_, a rubro code "zz" whose description
    // names the stored rubro, and a type description containing a comma.
    Ventana Window() {
        Ventana v;
        v.gArticuloExiste = true;
        Field(v, "IdArticulo", QStringLiteral(" 10"));
        Field(v, "Codigo", QStringLiteral("7790001"));
        Field(v, "Descripcion", QStringLiteral(" Yerba "));
        Field(v, "Precio", QStringLiteral("20") + sep_ + QStringLiteral("5"));
        Field(v, "Costo", QStringLiteral("12"));
        Field(v, "TasaIVA", QStringLiteral("10") + sep_ + QStringLiteral("5"));
        Field(v, "Utl_P1", QStringLiteral("70"));
        Field(v, "IdRubro", QStringLiteral("zz"));
        v.TxtDesc.PonerTexto(QStringLiteral("IdRubro"), QStringLiteral("almacen"));
        v.lblDesc.PonerTexto(QStringLiteral("IdRubro"), QStringLiteral("Almacen"));
        v.TxtDesc.PonerTexto(QStringLiteral("idTipo"), QStringLiteral("Nueva, marca"));
        v.pIdLista = QStringLiteral("1");
        return v;
    }
    QString id_ = Right(QStringLiteral("10"), 25);
    QChar sep_ = QLatin1Char(',');
};

TEST_P(ArticleUpdate, UpdatesTheArticleAndItsPriceListRowInOneTransaction) {
    sep_ = QLatin1Char(GetParam());
    SetRegional(sep_);
    Exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO, Nombre, COSTO, PRECIO1, IDMONEDA) "
                        "VALUES ('   1', '%1', 'Lista', 3, 5, '   2')").arg(id_));
    Ventana v = Window();

    FrmArtAlta::ActualizarDatos(v);

    EXPECT_FALSE(v.gHayError);
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
    // The window's code fields are rewritten with the codes found: the rubro's stored "  07" in
    // place of "zz", the new type 1000, and a unit of four blanks.
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("IdRubro")), QStringLiteral("  07"));
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("IdTipo")), QStringLiteral("1000"));
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("IdUnidad")), QStringLiteral("    "));
    // With no configuration, gClaseVenta is "1", so the price goes to PRECIO1.
    EXPECT_EQ(v.gClaseVenta, QStringLiteral("1"));
    // The description is trimmed, 20.5 becomes raw 205000, DESDETRIGGER is written as "0", and
    // Exento keeps its stored 1.
    EXPECT_EQ(Article(QStringLiteral("codigobarra, Descripcion, PRECIO1, Costo, TasaIVA, idRubro, idTipo, IDUNIDAD, "
                                     "DESDETRIGGER, Exento"),
                      id_),
              (QVariantList{Right(QStringLiteral("7790001"), 25), QStringLiteral("Yerba"),
                            QVariant::fromValue(vb::Currency::FromRaw(205000)),
                            QVariant::fromValue(vb::Currency::FromLong(12)),
                            QVariant::fromValue(vb::Currency::FromRaw(105000)), QStringLiteral("  07"),
                            QStringLiteral("1000"), QStringLiteral("    "), QStringLiteral("0"), true}));
    // The existing list row keeps its name and cost and takes the new price; its IDMONEDA ends as
    // "   1", where it was "   2".
    EXPECT_EQ(Rows(QStringLiteral("SELECT Nombre, COSTO, PRECIO1, IDMONEDA FROM V_MA_PRECIOS")),
              (QList<QVariantList>{{QStringLiteral("Lista"), QVariant::fromValue(vb::Currency::FromLong(3)),
                                    QVariant::fromValue(vb::Currency::FromRaw(205000)), QStringLiteral("   1")}}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS")),
              (QList<QVariantList>{{QStringLiteral("  07"), QStringLiteral("almacen")}}))
        << "the typed description replaces the stored one";
    EXPECT_EQ(Rows(QStringLiteral("SELECT IdTipo, Descripcion FROM V_TA_TIPOARTICULO")),
              (QList<QVariantList>{{QStringLiteral("1000"), QStringLiteral("Nueva, marca")}}))
        << "created for the cleaned text, then given the description as typed";
}

INSTANTIATE_TEST_SUITE_P(Separators, ArticleUpdate, ::testing::Values(',', '.'), [](const auto& info) {
    return std::string(info.param == ',' ? "comma" : "point");
});

// With no list row for the article, one is inserted under the list's name from V_MA_PRECIOSCAB;
// its article description keeps the typed blanks, unlike the trimmed one stored in the article.
TEST_F(ArticleUpdate, MissingPriceListRowIsInsertedWithTheListName) {
    Ventana v = Window();
    FrmArtAlta::ActualizarDatos(v);
    EXPECT_FALSE(v.gHayError);
    EXPECT_EQ(Rows(QStringLiteral("SELECT IDLISTA, NOMBRE, IDARTICULO, COSTO, PRECIO1, IDMONEDA, TIPOLISTA, "
                                  "DESCRIPCIONARTICULO, RUBRO, Idunidad FROM V_MA_PRECIOS")),
              (QList<QVariantList>{{QStringLiteral("   1"), QStringLiteral("Minorista"), id_,
                                    QVariant::fromValue(vb::Currency::FromLong(12)),
                                    QVariant::fromValue(vb::Currency::FromRaw(205000)), QStringLiteral("   1"),
                                    QStringLiteral("V"), QStringLiteral(" Yerba "), QStringLiteral("  07"),
                                    QStringLiteral("    ")}}));
}

TEST_F(ArticleUpdate, AutomaticBarcodeComesFromTheRowId) {
    Configure(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("si"));
    // The stored article's integer row id, read before the save.
    const int id = Scalar(QStringLiteral("SELECT id FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id_)).toInt();
    ASSERT_GT(id, 0);
    Ventana v = Window();
    FrmArtAlta::ActualizarDatos(v);
    // With automatic barcodes configured, the barcode becomes that row id right-aligned to 25.
    EXPECT_EQ(Article(QStringLiteral("codigobarra"), id_), (QVariantList{Right(QString::number(id), 25)}));
}

TEST_F(ArticleUpdate, FailedTransactionKeepsTheClassificationsAndWritesNothingElse) {
    Ventana v = Window();
    Field(v, "Descripcion", QString(120, QLatin1Char('x')));
    v.gRutaImagenes = QStringLiteral("imagenes");
    v.PicLogo = QImage(4, 4, QImage::Format_RGB32);

    FrmArtAlta::ActualizarDatos(v);

    EXPECT_TRUE(v.gHayError);
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), id_), (QVariantList{QStringLiteral("old")}));
    EXPECT_EQ(Count(QStringLiteral("V_MA_PRECIOS")), 0);
    // The type row the code finder inserted is kept after the failure, while the article, the list
    // row and the picture are not written, and one row is logged in AUX_ERR.
    EXPECT_EQ(Count(QStringLiteral("V_TA_TIPOARTICULO")), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(home_.path()).filePath(QStringLiteral("imagenes/10.jpg"))));
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 1);
}

TEST_F(ArticleUpdate, FailureOfTheCodeFinderIsReportedAndEndsTheSave) {
    // The non-numeric type code makes the code finder raise a type mismatch; the operator answers
    // Abort, and the save ends with gHayError set.
    Exec(QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (IdTipo, Descripcion) VALUES ('1x23', 'raro')"));
    operator_.answers({vb::vbAbort});
    Ventana v = Window();

    FrmArtAlta::ActualizarDatos(v);

    EXPECT_TRUE(v.gHayError);
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown().first().prompt.contains(QStringLiteral("Type mismatch")));
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), id_), (QVariantList{QStringLiteral("old")}));
    EXPECT_EQ(Count(QStringLiteral("V_TA_RUBROS")), 1) << "no classification statement ran";
}

TEST_F(ArticleUpdate, NewArticleInheritsSharedEquivalencesAndGetsItsPriceRowAfterwards) {
    // A and B share KG to GR at 1000, C shares LT to KG at 1.5, D is not shared, and article 55
    // already has its own unshared KG to GR row at 7.
    Exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IdArticulo, IdUnidad, IDUNIDAD_EQUIV, Coeficiente, PARATODOS) VALUES "
                        "('A', '  KG', '  GR', 1000, 1), ('B', '  KG', '  GR', 1000, 1), ('C', '  LT', '  KG', 1.5, 1), "
                        "('D', '  KG', '  TN', 0.001, 0), ('%1', '  KG', '  GR', 7, 0)").arg(Right(QStringLiteral("55"), 25)));
    Ventana v = Window();
    v.gArticuloExiste = false;
    // gArticuloNuevo sends the save down the new-article path for code 55.
    v.gArticuloNuevo = true;
    Field(v, "IdArticulo", QStringLiteral("55"));
    Field(v, "Codigo", QStringLiteral("123"));
    Field(v, "IdUnidad", QStringLiteral("KG"));
    v.TxtDesc.PonerTexto(QStringLiteral("IdUnidad"), QStringLiteral("Kilo"));
    Exec(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  KG', 'Kilo')"));

    FrmArtAlta::ActualizarDatos(v);

    const QString code = Right(QStringLiteral("55"), 25);
    EXPECT_FALSE(v.gHayError);
    EXPECT_EQ(Article(QStringLiteral("codigobarra, IDUNIDAD"), code),
              (QVariantList{Right(QStringLiteral("123"), 25), QStringLiteral("  KG")}));
    // The new article ends with one row per shared unit pair: KG to GR at 1000 once, though two
    // articles share it, and LT to KG at 1.5 (raw 15000). D's row and the earlier row at 7 are not
    // among them.
    EXPECT_EQ(Rows(QStringLiteral("SELECT IdUnidad, IDUNIDAD_EQUIV, Coeficiente, PARATODOS FROM S_TA_EQUIV WHERE "
                                  "IdArticulo = '%1' ORDER BY IdUnidad").arg(code)),
              (QList<QVariantList>{{QStringLiteral("  KG"), QStringLiteral("  GR"),
                                    QVariant::fromValue(vb::Currency::FromLong(1000)), true},
                                   {QStringLiteral("  LT"), QStringLiteral("  KG"),
                                    QVariant::fromValue(vb::Currency::FromRaw(15000)), true}}));
    // The list row is added after the article, under list 1's name.
    EXPECT_EQ(Rows(QStringLiteral("SELECT IDARTICULO, NOMBRE FROM V_MA_PRECIOS")),
              (QList<QVariantList>{{code, QStringLiteral("Minorista")}}));
}

TEST_F(ArticleUpdate, WithoutAModeNoStatementIsSent) {
    // Neither gArticuloExiste nor gArticuloNuevo is set, so nothing is written and no error is
    // raised.
    Ventana v = Window();
    v.gArticuloExiste = false;
    FrmArtAlta::ActualizarDatos(v);
    EXPECT_FALSE(v.gHayError);
    EXPECT_EQ(Article(QStringLiteral("Descripcion"), id_), (QVariantList{QStringLiteral("old")}));
    EXPECT_EQ(Count(QStringLiteral("V_MA_PRECIOS")), 0);
}

}  // namespace
