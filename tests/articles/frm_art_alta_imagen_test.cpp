#include "articles/frm_art_alta.h"

#include "articles/frm_art_alta_ventana_test.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using articlestest::ArticleWindowTest;

class ArticlePicture : public ArticleWindowTest {
protected:
    void SetUp() override {
        ArticleWindowTest::SetUp();
        Configure(QStringLiteral("RutaImagenes"), QStringLiteral("Imagenes"));
        QDir(vb::AppPath()).mkpath(QStringLiteral("Imagenes"));
    }
    static void Click(FrmArtAlta::Formulario& f, const char* button) {
        f.findChild<QPushButton*>(QLatin1String(button))->click();
    }
};

TEST_F(ArticlePicture, APastedPictureIsShownShrunkAndCentredAndTheSaveStoresIt) {
    QImage picture(400, 300, QImage::Format_RGB32);  // four thirds wider than high, wider than the box
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    FrmArtAlta::Formulario f;
    Click(f, "CmdPegar");

    const QString temporary = QFileInfo(Box(f, "RutaImagen")->text()).fileName();
    EXPECT_EQ(temporary, QStringLiteral("TMP_.jpg"));
    EXPECT_FALSE(QImage(Box(f, "RutaImagen")->text()).isNull());
    const QImage shown = f.findChild<FrmArtAlta::CajaImagen*>(QStringLiteral("PicLogo"))->Captura();
    // 185 x 161 pixels: drawn at full width and three quarters of it high, centred vertically.
    EXPECT_EQ(shown.pixelColor(0, 80), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(184, 80), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(92, 5), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(92, 155), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(92, 14), QColor(Qt::red));

    Box(f, "Codigo")->setText(QStringLiteral("7790009"));
    Box(f, "Descripcion")->setText(QStringLiteral("Con foto"));
    f.CmdAlta_Click();
    const QString stored = Scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")).toString();
    ASSERT_FALSE(stored.isEmpty());
    const QImage saved(stored);
    EXPECT_EQ(saved.size(), picture.size());
    EXPECT_TRUE(QFileInfo::exists(QDir(vb::AppPath()).filePath(QStringLiteral("Imagenes/thumbs0"))));
}

TEST_F(ArticlePicture, AnEmptyClipboardReportsTheErrorAndQuitarClearsEverything) {
    QApplication::clipboard()->clear();
    operator_.fallback(vb::vbAbort);
    FrmArtAlta::Formulario f;
    Click(f, "CmdPegar");
    EXPECT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(Box(f, "RutaImagen")->text().isEmpty());

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QApplication::clipboard()->setImage(picture);
    Click(f, "CmdPegar");
    EXPECT_FALSE(f.Estado().PicLogo.isNull());
    Click(f, "CmdQuitar1");
    EXPECT_TRUE(f.Estado().PicLogo.isNull());
    EXPECT_TRUE(Box(f, "RutaImagen")->text().isEmpty());
    EXPECT_EQ(f.findChild<FrmArtAlta::CajaImagen*>(QStringLiteral("PicLogo"))->Captura().pixelColor(92, 80),
              QColor(Qt::white));
}

TEST_F(ArticlePicture, TheDownloadReportsABlankBarcodeAndAMissingPicture) {
    const struct {
        const char* barcode;
        const char* answer;
        QString message;
        int requests;
    } cases[] = {
        {"", "", QStringLiteral("para descargar la imagen debe informar el codigo de barras..."), 0},
        {" 77 ", "", QStringLiteral("No se encontro la imagen para el Codigo 77"), 1},
        {"", "88", QStringLiteral("No se encontro la imagen para el Codigo 88"), 1},
    };
    int requests = 0;
    for (const auto& c : cases) {
        if (QByteArray(c.barcode).trimmed().isEmpty()) operator_.inputs({QLatin1String(c.answer)});
        FrmArtAlta::Formulario f;
        Box(f, "Codigo")->setText(QLatin1String(c.barcode));
        f.DescargarImagen();
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lblMensaje"))->text(), c.message) << c.barcode;
        requests += c.requests;
        EXPECT_EQ(server_.pedidos().size(), requests);
    }
    EXPECT_EQ(server_.pedidos().last(), QByteArray("/UPC/88.png"));
}

// The pictures folder configured relative to the program folder, or absolute.
class ArticlePictureKept : public ArticleWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ArticleWindowTest::SetUp();
        ASSERT_TRUE(outside_.isValid());
        folder_ = GetParam() ? outside_.filePath(QStringLiteral("fotos")) : QDir(vb::AppPath()).filePath(QStringLiteral("Imagenes"));
        Configure(QStringLiteral("RutaImagenes"), GetParam() ? folder_ : QStringLiteral("Imagenes"));
        QDir().mkpath(folder_);
    }
    static QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
    QString Stored() { return Scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")).toString(); }

    QTemporaryDir outside_;
    QString folder_;
};

TEST_P(ArticlePictureKept, ThroughRegistrationReopeningAndUpdate) {
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(picture);
    FrmArtAlta::Formulario f;
    Drive(f, [&] {
        Type(f, "Codigo", QStringLiteral("7790009"));
        f.findChild<QPushButton*>(QStringLiteral("CmdPegar"))->click();
        Type(f, "Descripcion", QStringLiteral("Con foto"));
        QTest::keyClick(Box(f, "Descripcion"), Qt::Key_F2);
    });
    const QString code = Scalar(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS")).toString().trimmed();
    ASSERT_EQ(code, QStringLiteral("1"));
    const QString path = QDir(folder_).filePath(QStringLiteral("1.jpg"));
    ASSERT_EQ(Canonical(Stored()), Canonical(path));
    EXPECT_EQ(QImage(path).size(), picture.size());
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("thumbs%1/1.bmp").arg(k)))) << k;
    EXPECT_FALSE(QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("7790009.jpg"))));
    const auto requests = server_.pedidos().size();  // the download tried for the new barcode

    for (const char* description : {"Con foto nueva", "Con foto otra vez"}) {
        SCOPED_TRACE(description);
        Drive(f, [&] {
            Type(f, "Codigo", QStringLiteral("7790009"));
            EXPECT_EQ(f.Estado().PicLogo.size(), picture.size()) << "the stored picture is shown";
            EXPECT_EQ(Canonical(Box(f, "RutaImagen")->text()), Canonical(path));
            Box(f, "Descripcion")->setText(QLatin1String(description));
            QTest::keyClick(Box(f, "Descripcion"), Qt::Key_F2);
        });
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")).toString(), QLatin1String(description));
        EXPECT_EQ(Canonical(Stored()), Canonical(path)) << "the update keeps the picture";
        EXPECT_EQ(QImage(path).size(), picture.size());
    }
    EXPECT_EQ(server_.pedidos().size(), requests) << "a stored picture needs no download";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")).toInt(), 1);
}

// A stored article's picture is looked for under its code, then under its
// barcode, as the suite's other programs name it; an update keeps a picture
// found so, and never forgets a stored path because no file was found.
TEST_P(ArticlePictureKept, ByItsBarcodeOrAsStoredWhenNoFileIsFound) {
    const QString porCodigoDeBarras = QDir(folder_).filePath(QStringLiteral("7790009.jpg"));
    const struct {
        const char* caso;
        QString guardada;  // RutaImagen of the stored article
        bool archivo;      // a picture file named by the barcode
    } casos[] = {
        {"a picture named by the barcode", porCodigoDeBarras, true},
        {"no picture file", QStringLiteral("otra/foto.jpg"), false},
    };
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        QFile::remove(porCodigoDeBarras);
        QFile::remove(QDir(folder_).filePath(QStringLiteral("1.jpg")));
        if (c.archivo) ASSERT_TRUE(picture.save(porCodigoDeBarras, "JPG"));
        Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, RutaImagen) "
                            "VALUES ('%1', '%2', 'Con foto', '%3')")
                 .arg(QStringLiteral("1").rightJustified(25), QStringLiteral("7790009").rightJustified(25), c.guardada));
        FrmArtAlta::Formulario f;
        Drive(f, [&] {
            Type(f, "Codigo", QStringLiteral("7790009"));
            if (c.archivo) {
                EXPECT_EQ(f.Estado().PicLogo.size(), picture.size()) << "the barcode's picture is shown";
                EXPECT_EQ(Canonical(Box(f, "RutaImagen")->text()), Canonical(porCodigoDeBarras));
            } else {
                EXPECT_TRUE(f.Estado().PicLogo.isNull());
                EXPECT_EQ(Box(f, "RutaImagen")->text(), c.guardada);
            }
            Box(f, "Descripcion")->setText(QStringLiteral("Actualizado"));
            QTest::keyClick(Box(f, "Descripcion"), Qt::Key_F2);
        });
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")).toString(), "Actualizado");
        if (c.archivo) {
            ASSERT_FALSE(Stored().isEmpty()) << "the update forgot the picture";
            EXPECT_EQ(QImage(Stored()).size(), picture.size());
        } else {
            EXPECT_EQ(Stored(), c.guardada);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ArticlePictureKept, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "absolute" : "relative");
});

}  // namespace
