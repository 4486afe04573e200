/*
 * Tests how the article entry window handles its picture. It covers pasting from the clipboard
 * into a per-window temporary file, showing the picture scaled to its box, saving it with the
 * article, and removing that file on Quitar, on reset, on ESC and when the window ends. It also
 * checks downloads from the test picture server. The fixtures configure the pictures folder before
 * each window is built, so every window in a test sees the same folder. ArticlePictureKept repeats
 * the registration and reopening checks with that folder given relative to the program folder or
 * as an absolute path.
 */
#include "articles/frm_art_alta.h"

#include "articles/frm_art_alta_ventana_test.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

using articlestest::ArticleWindowTest;

class ArticlePicture : public ArticleWindowTest {
protected:
    // The base setup runs first, then the pictures folder is configured as the relative name
    // Imagenes and created under the program folder, so pasted files have somewhere to go.
    void SetUp() override {
        ArticleWindowTest::SetUp();
        Configure(QStringLiteral("RutaImagenes"), QStringLiteral("Imagenes"));
        QDir(vb::AppPath()).mkpath(QStringLiteral("Imagenes"));
    }
    // Looks the button up by object name and clicks it, so the window reacts exactly as it does to
    // a user's click; a missing name would dereference null.
    static void Click(FrmArtAlta::Formulario& f, const char* button) {
        f.findChild<QPushButton*>(QLatin1String(button))->click();
    }
    static QString Message(FrmArtAlta::Formulario& f) {
        return f.findChild<QLabel*>(QStringLiteral("lblMensaje"))->text();
    }
    static QString Folder() { return QDir(vb::AppPath()).filePath(QStringLiteral("Imagenes")); }
    // The temporary files left in the pictures folder.
    static QStringList Temporaries() {
        // QDir::Hidden is included so that a temporary file kept hidden is still counted as left
        // behind.
        return QDir(Folder()).entryList({QStringLiteral("TMP_*")}, QDir::Files | QDir::Hidden);
    }
    // Encodes the picture as PNG into memory, so the test server can answer with real picture
    // bytes or with a truncated copy of them.
    static QByteArray Png(const QImage& picture) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }
    // A column of the article with this barcode.
    QString Stored(const char* column, const QString& barcode) {
        // The barcode is compared trimmed on both sides because the column may hold padded values,
        // as the inserts below pad it to 25 characters; the barcode is spliced into the SQL text,
        // not bound.
        return Scalar(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE LTRIM(RTRIM(codigobarra)) = '%2'")
                          .arg(QLatin1String(column), barcode))
            .toString();
    }
};

TEST_F(ArticlePicture, APastedPictureIsShownShrunkAndCentredAndTheSaveStoresIt) {
    // A 400 by 300 picture is wider than the 185 by 161 box, so it must be shrunk to the box width
    // and letterboxed top and bottom.
    QImage picture(400, 300, QImage::Format_RGB32);  // four thirds wider than high, wider than the box
    picture.fill(Qt::red);
    // The window reads the clipboard only when CmdPegar is clicked, so the picture must be put
    // there first.
    QApplication::clipboard()->setImage(picture);
    FrmArtAlta::Formulario f;
    Click(f, "CmdPegar");

    const QString temporary = Box(f, "RutaImagen")->text();
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(QStringLiteral("TMP_"))) << temporary.toStdString();
    EXPECT_TRUE(temporary.endsWith(QStringLiteral(".jpg"))) << temporary.toStdString();
    // Canonical paths are compared so that a relative or symlinked folder still matches the folder
    // the file was written to.
    EXPECT_EQ(QFileInfo(temporary).canonicalPath(), QFileInfo(Folder()).canonicalFilePath());
    EXPECT_FALSE(QImage(temporary).isNull());
    const QImage shown = f.findChild<FrmArtAlta::CajaImagen*>(QStringLiteral("PicLogo"))->Captura();
    // 185 x 161 pixels: drawn at full width and three quarters of it high, centred vertically.
    EXPECT_EQ(shown.pixelColor(0, 80), QColor(Qt::red));
    // Worked numbers: 185 wide times 300/400 gives about 139 rows high, so (161 - 139) / 2 leaves
    // about 11 white rows above and below; rows 5 and 155 fall in those margins, while rows 14 and
    // 80 fall inside the picture.
    EXPECT_EQ(shown.pixelColor(184, 80), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(92, 5), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(92, 155), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(92, 14), QColor(Qt::red));

    Box(f, "Codigo")->setText(QStringLiteral("7790009"));
    Box(f, "Descripcion")->setText(QStringLiteral("Con foto"));
    f.CmdAlta_Click();
    // No WHERE clause is needed, since the table holds only the article just saved.
    const QString stored = Scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")).toString();
    ASSERT_FALSE(stored.isEmpty());
    const QImage saved(stored);
    // The stored file keeps the pasted size of 400 by 300, not the shrunk 185 wide, so only the
    // display is scaled.
    EXPECT_EQ(saved.size(), picture.size());
    EXPECT_TRUE(QFileInfo::exists(QDir(vb::AppPath()).filePath(QStringLiteral("Imagenes/thumbs0"))));
    EXPECT_EQ(Temporaries(), QStringList()) << "the saved picture's temporary file stayed behind";
}

TEST_F(ArticlePicture, AnEmptyClipboardReportsTheErrorAndQuitarClearsEverything) {
    QApplication::clipboard()->clear();
    // Any message box is answered with abort, so the empty-clipboard error closes at once and can
    // be counted in shown().
    operator_.fallback(vb::vbAbort);
    FrmArtAlta::Formulario f;
    Click(f, "CmdPegar");
    EXPECT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(Box(f, "RutaImagen")->text().isEmpty());

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QApplication::clipboard()->setImage(picture);
    Click(f, "CmdPegar");
    // The same window recovers after the failed paste: a second paste with a picture now on the
    // clipboard succeeds.
    EXPECT_FALSE(f.Estado().PicLogo.isNull());
    const QString temporary = Box(f, "RutaImagen")->text();
    EXPECT_TRUE(QFileInfo::exists(temporary));
    Click(f, "CmdQuitar1");
    EXPECT_TRUE(f.Estado().PicLogo.isNull());
    EXPECT_TRUE(Box(f, "RutaImagen")->text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temporary)) << "Quitar left the pasted picture's file";
    // After Quitar the centre of the box, inside the area the picture would cover, is back to
    // white.
    EXPECT_EQ(f.findChild<FrmArtAlta::CajaImagen*>(QStringLiteral("PicLogo"))->Captura().pixelColor(92, 80),
              QColor(Qt::white));
}

TEST_F(ArticlePicture, TheDownloadReportsABlankBarcodeAndAMissingPicture) {
    // Each case gives the typed barcode, the answer given to the prompt for a barcode, the
    // expected message and how many server requests that case adds.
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
    // The server keeps its requests across the loop, so the expected count is a running total: 0,
    // then 1, then 2.
    int requests = 0;
    for (const auto& c : cases) {
        // An answer is queued only when the barcode trims to empty, since only then is the
        // operator asked; the third case answers 88 and so downloads /UPC/88.png.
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

// Each window pastes into a file of its own, which goes with the pasted picture:
// removed by Quitar, by the window's reset and when the window closes.
TEST_F(ArticlePicture, APastedPictureLivesInAFileOfItsOwnWindow) {
    // Different sizes let each file be told apart by the size of the picture it holds.
    QImage red(30, 20, QImage::Format_RGB32), blue(40, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    FrmArtAlta::Formulario first, second;
    QApplication::clipboard()->setImage(red);
    Click(first, "CmdPegar");
    QApplication::clipboard()->setImage(blue);
    Click(second, "CmdPegar");
    const QString a = Box(first, "RutaImagen")->text(), b = Box(second, "RutaImagen")->text();
    ASSERT_NE(a, b);
    EXPECT_EQ(QImage(a).size(), red.size());
    EXPECT_EQ(QImage(b).size(), blue.size());
    // A second paste in the same window replaces its own file.
    Click(first, "CmdPegar");
    EXPECT_EQ(Box(first, "RutaImagen")->text(), a);
    EXPECT_EQ(QImage(a).size(), blue.size());
    EXPECT_EQ(Temporaries().size(), 2);

    const struct {
        const char* how;
        // The window is held in a unique_ptr so that one ending can destroy it outright with
        // reset.
        std::function<void(std::unique_ptr<FrmArtAlta::Formulario>&)> act;
    } endings[] = {
        {"Quitar", [](auto& f) { Click(*f, "CmdQuitar1"); }},
        {"the window's reset", [](auto& f) { f->Inicializa(); }},
        {"ESC", [](auto& f) { f->CmdCancelar_Click(); }},
        {"the window's end", [](auto& f) { f.reset(); }},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.how);
        auto f = std::make_unique<FrmArtAlta::Formulario>();
        Click(*f, "CmdPegar");
        const QString own = Box(*f, "RutaImagen")->text();
        ASSERT_TRUE(QFileInfo::exists(own));
        e.act(f);
        EXPECT_FALSE(QFileInfo::exists(own));
        // The two earlier windows stay open through every ending, so their files a and b must
        // survive each one.
        EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << "another window's file was removed";
    }
}

// A picture pasted for one article, saved with it or removed and left unsaved,
// is never taken for the picture of the next article, whose download finds none.
TEST_F(ArticlePicture, APastedPictureNeverBecomesTheNextArticlesPicture) {
    const struct {
        const char* how;
        // Saving uses F2 from the description; the unsaved path clears the picture and then
        // presses Escape on the code box.
        bool save;  // else Quitar, then the window closed unsaved
        QString first, next;
    } cases[] = {
        {"saved with its article", true, QStringLiteral("7790101"), QStringLiteral("7790102")},
        {"removed and left unsaved", false, QStringLiteral("7790201"), QStringLiteral("7790202")},
    };
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QApplication::clipboard()->setImage(picture);
        FrmArtAlta::Formulario f;
        // Drive runs the steps against the window; the assertion below shows that F2 or Escape
        // leaves the window hidden.
        Drive(f, [&] {
            Type(f, "Codigo", c.first);
            Click(f, "CmdPegar");
            if (c.save) {
                Type(f, "Descripcion", QStringLiteral("Con foto"));
                QTest::keyClick(Box(f, "Descripcion"), Qt::Key_F2);
            } else {
                Click(f, "CmdQuitar1");
                QTest::keyClick(Box(f, "Codigo"), Qt::Key_Escape);
            }
        });
        ASSERT_FALSE(f.isVisible());
        if (c.save) {
            ASSERT_FALSE(Stored("RutaImagen", c.first).isEmpty());
        }
        // The same window is driven again for the next barcode, so anything left from the first
        // article would show up here.
        Drive(f, [&] {
            Type(f, "Codigo", c.next);
            EXPECT_EQ(Message(f), QStringLiteral("No se encontro la imagen para el Codigo ") + c.next);
            EXPECT_TRUE(f.Estado().PicLogo.isNull()) << "a picture is shown for the next article";
            Type(f, "Descripcion", QStringLiteral("Sin foto"));
            QTest::keyClick(Box(f, "Descripcion"), Qt::Key_F2);
        });
        EXPECT_EQ(Stored("Descripcion", c.next), QStringLiteral("Sin foto"));
        // The next article, saved without a picture, must store an empty path, not the earlier
        // one.
        EXPECT_EQ(Stored("RutaImagen", c.next), QString()) << "a picture was stored for the next article";
        EXPECT_EQ(Temporaries(), QStringList());
    }
    // No message box may have been shown in either case.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Whatever the picture server answers, a download that brings no picture is told
// as a picture not found, leaves nothing behind, and the next one is judged alone.
TEST_F(ArticlePicture, ADownloadIsJudgedByItsOwnAnswer) {
    using Reply = articlestest::ServidorHttpPrueba::Respuesta;
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    // A raw response sent in place of the normal reply: a 302 whose target is another picture path
    // on the same server.
    const QByteArray loop = "HTTP/1.1 302 Found\r\nLocation: /UPC/vuelta.png\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n";
    const struct {
        const char* answer;
        Reply reply;
        bool found;
    } cases[] = {
        {"an HTML page", {200, "text/html", "<html><body>No existe</body></html>", false, {}}, false},
        {"a broken PNG", {200, "image/png", Png(picture).left(60), false, {}}, false},
        {"an empty body", {200, "image/png", {}, false, {}}, false},
        {"a server error", {500, "image/png", Png(picture), false, {}}, false},
        {"a redirect loop", {200, "image/png", {}, false, loop}, false},
        {"a picture", {200, "image/png", Png(picture), false, {}}, true},
    };
    // Each case uses two fresh barcodes, 7790301 and 7790302 for the first case and so on, so no
    // answer can be matched to an earlier code.
    int barcode = 7790300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        FrmArtAlta::Formulario f;
        // After each case's answer the server answers 404 for a new code, so a success cannot
        // carry over into the next download.
        for (const bool thenMissing : {false, true}) {
            server_.Responder(thenMissing ? Reply{404, "text/plain", {}, false, {}} : c.reply);
            const QString code = QString::number(++barcode);
            Drive(f, [&] {
                // Quitar first clears any picture from the previous round before the code is typed
                // and the download starts.
                Click(f, "CmdQuitar1");
                Type(f, "Codigo", code);
                if (c.found && !thenMissing) {
                    EXPECT_EQ(Message(f), QStringLiteral("Imagen descargada con exito..."));
                    EXPECT_EQ(f.Estado().PicLogo.size(), picture.size());
                } else {
                    EXPECT_EQ(Message(f), QStringLiteral("No se encontro la imagen para el Codigo ") + code);
                    EXPECT_TRUE(f.Estado().PicLogo.isNull());
                }
                EXPECT_EQ(Temporaries(), QStringList());
                // Cancelling inside the drive ends this round so the window can be driven again
                // for the next one.
                f.CmdCancelar_Click();
            });
        }
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The pictures folder configured relative to the program folder, or absolute.
class ArticlePictureKept : public ArticleWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter true the folder is an absolute path inside a temporary directory,
    // otherwise Imagenes under the program folder; the setting holds whichever form is tested.
    void SetUp() override {
        ArticleWindowTest::SetUp();
        ASSERT_TRUE(outside_.isValid());
        folder_ = GetParam() ? outside_.filePath(QStringLiteral("fotos")) : QDir(vb::AppPath()).filePath(QStringLiteral("Imagenes"));
        Configure(QStringLiteral("RutaImagenes"), GetParam() ? folder_ : QStringLiteral("Imagenes"));
        QDir().mkpath(folder_);
    }
    static QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
    QString Stored() { return Scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")).toString(); }

    // Holds the absolute folder; it is removed when the fixture is destroyed, taking the pictures
    // with it.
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
    // IDARTICULO may be stored padded, so it is trimmed before comparing with 1.
    const QString code = Scalar(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS")).toString().trimmed();
    ASSERT_EQ(code, QStringLiteral("1"));
    // The saved picture is named by the article's id, 1.jpg, not by its barcode, as the check at
    // 299 confirms.
    const QString path = QDir(folder_).filePath(QStringLiteral("1.jpg"));
    ASSERT_EQ(Canonical(Stored()), Canonical(path));
    EXPECT_EQ(QImage(path).size(), picture.size());
    // Five thumbnail folders, thumbs0 to thumbs4, each gain a 1.bmp.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("thumbs%1/1.bmp").arg(k)))) << k;
    EXPECT_FALSE(QFileInfo::exists(QDir(folder_).filePath(QStringLiteral("7790009.jpg"))));
    // Registering a new barcode already made a download attempt; this count is the baseline for
    // the reopenings below.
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
    // Both updates kept a single row instead of inserting new articles.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")).toInt(), 1);
}

// A stored article's picture is looked for under its code, then under its
// barcode, as the suite's other programs name it; an update keeps a picture
// found so, and never forgets a stored path because no file was found.
TEST_P(ArticlePictureKept, ByItsBarcodeOrAsStoredWhenNoFileIsFound) {
    // A picture named by the barcode in the pictures folder, the name the first case expects the
    // window to find.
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
        // Each case starts from an empty table and with no picture file under either name, so the
        // earlier case leaves nothing.
        Exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        QFile::remove(porCodigoDeBarras);
        QFile::remove(QDir(folder_).filePath(QStringLiteral("1.jpg")));
        if (c.archivo) ASSERT_TRUE(picture.save(porCodigoDeBarras, "JPG"));
        // IDARTICULO and codigobarra are padded on the left to 25 characters, for example 24
        // spaces before 1, so lookups must trim.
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
                // With no file under the code or the barcode, the stored path is shown unchanged
                // and no picture is loaded.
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
            // The update writes back the stored path as it was, even though no file exists there.
            EXPECT_EQ(Stored(), c.guardada);
        }
    }
}

// The name generator labels the two runs absolute and relative instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Folders, ArticlePictureKept, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "absolute" : "relative");
});

}  // namespace
