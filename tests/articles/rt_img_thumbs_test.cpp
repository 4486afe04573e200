/*
 * Tests for Rt_ImgThumbs. GenerarMiniaturas copies an article picture into a configured folder as
 * the code, plus "_number" when the number is nonzero, keeping the source's extension. It also
 * writes five BMP thumbnails into thumbs0 to thumbs4 under that folder, shrunk to fit each box but
 * never enlarged. Relative folders resolve under the program folder given by AppHome, and absolute
 * ones are used as they stand. Source pictures are generated in a temporary directory, and the
 * ScriptedOperator records any message shown. The path helpers ResolverRuta, CarpetaImagenes and
 * RutaImagenArticulo, and the folder routines, are checked separately.
 */
#include "articles/rt_img_thumbs.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Rt_ImgThumbs::GenerarMiniaturas;

class Thumbnails : public ::testing::Test {
protected:
    // A picture of the given size written to the source folder.
    QString Picture(const QString& name, int width, int height, const char* format, QColor color = Qt::red) {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(color);
        const QString path = sources_.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // Maps a path relative to the program folder onto the test's AppHome directory.
    QString Home(const QString& relative) const { return home_.file(relative); }
    QString P() const { return home_.path() + QLatin1Char('/'); }

    // Returns an empty QSize when the thumbnail is missing. Otherwise it requires the BMP
    // signature "BM" before decoding, so a thumbnail in another format fails.
    QSize ThumbSize(const QString& relative) const {
        QFile f(Home(relative));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("BM")) << relative.toStdString();
        return QImage::fromData(bytes, "BMP").size();
    }

    testsupport::AppHome home_;
    QTemporaryDir sources_;
    vb::testing::ScriptedOperator operator_;
};

TEST_F(Thumbnails, FiveBoxesShrinkButNeverEnlarge) {
    struct Case {
        int width, height;
        // Expected thumbnail sizes for boxes 0 to 4. The 600x800 row shows the box heights 24, 80,
        // 120, 240 and 360.
        QSize sizes[5];
    } cases[] = {
        {800, 600, {{20, 15}, {60, 45}, {100, 75}, {200, 150}, {300, 225}}},
        {600, 800, {{18, 24}, {60, 80}, {90, 120}, {180, 240}, {270, 360}}},
        {1000, 125, {{20, 2}, {60, 8}, {100, 12}, {200, 25}, {300, 38}}},  // halves to even
        {50, 40, {{20, 16}, {50, 40}, {50, 40}, {50, 40}, {50, 40}}},
    };
    for (const Case& c : cases) {
        const QString source = Picture(QStringLiteral("foto.png"), c.width, c.height, "PNG");
        QString destino;
        // The returned destino keeps the folder as configured, with its backslash, while the files
        // land under the program folder.
        ASSERT_TRUE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), source, QStringLiteral("123"), 0, destino));
        EXPECT_EQ(destino, QStringLiteral("Imagenes\\123.png"));
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(ThumbSize(QStringLiteral("Imagenes/thumbs%1/123.bmp").arg(k)), c.sizes[k])
                << c.width << "x" << c.height << " thumbs" << k;
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Each case sets the folder, code and number and gives the expected destino, the stored file and
// the first thumbnail. The stored name trims the code, but the thumbnail name keeps " 123 " as
// given; number 2 gives "_ 2" and -3 gives "_-3". A folder without a trailing separator is joined
// directly, giving "Imagenes123.JPG" and "Imagenesthumbs0".
TEST_F(Thumbnails, StoredNamesFollowFolderCodeAndNumber) {
    struct Case {
        QString folder;
        QString code;
        int16_t number;
        QString destino;
        QString stored;     // under the program folder
        QString thumbnail;  // the first one, under the program folder
    } cases[] = {
        {QStringLiteral("Imagenes\\"), QStringLiteral(" 123 "), 0, QStringLiteral("Imagenes\\123.JPG"),
         QStringLiteral("Imagenes/123.JPG"), QStringLiteral("Imagenes/thumbs0/ 123 .bmp")},
        {QStringLiteral("Imagenes\\"), QStringLiteral("123"), 2, QStringLiteral("Imagenes\\123_ 2.JPG"),
         QStringLiteral("Imagenes/123_ 2.JPG"), QStringLiteral("Imagenes/thumbs0/123.bmp")},
        {QStringLiteral("Imagenes\\"), QStringLiteral("123"), -3, QStringLiteral("Imagenes\\123_-3.JPG"),
         QStringLiteral("Imagenes/123_-3.JPG"), QStringLiteral("Imagenes/thumbs0/123.bmp")},
        {QStringLiteral("Imagenes"), QStringLiteral("123"), 0, QStringLiteral("Imagenes123.JPG"),
         QStringLiteral("Imagenes123.JPG"), QStringLiteral("Imagenesthumbs0/123.bmp")},
    };
    const QString source = Picture(QStringLiteral("x.JPG"), 64, 48, "JPG");
    for (const Case& c : cases) {
        QString destino;
        ASSERT_TRUE(GenerarMiniaturas(c.folder, source, c.code, c.number, destino)) << c.destino.toStdString();
        EXPECT_EQ(destino, c.destino);
        EXPECT_TRUE(QFileInfo::exists(Home(c.stored))) << c.stored.toStdString();
        // 64x48 into the 20x24 box scales by 20/64, giving 20x15.
        EXPECT_EQ(ThumbSize(c.thumbnail), QSize(20, 15)) << c.thumbnail.toStdString();
    }
}

// A missing source returns false with one OK-only message naming source and destination. The five
// thumbnail folders are still created, but no thumbnail is written.
TEST_F(Thumbnails, MissingSourceIsReportedAndWritesNoThumbnail) {
    const QString source = sources_.filePath(QStringLiteral("no-existe.jpg"));
    QString destino;
    EXPECT_FALSE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), source, QStringLiteral("123"), 0, destino));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().first().prompt,
              QStringLiteral("No se pudo cargar la imagen ") + source + QStringLiteral("\r\nen Imagenes\\123.jpg"));
    EXPECT_EQ(operator_.shown().first().buttons, vb::vbOKOnly);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(QFileInfo(Home(QStringLiteral("Imagenes/thumbs%1").arg(k))).isDir());
        EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("Imagenes/thumbs%1/123.bmp").arg(k))));
    }
}

// The source is the stored picture itself under a lowercase folder name. No second
// "Imagenes/123.JPG" is created, which a case-sensitive filesystem would otherwise allow.
// Thumbnails still come from it, and 40x30 stays 40x30 in the largest box.
TEST_F(Thumbnails, SourceThatIsTheStoredPictureInOtherCaseIsNotCopied) {
    ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("imagenes")));
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(Home(QStringLiteral("imagenes/123.JPG")), "JPG"));
    QString destino;
    ASSERT_TRUE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), P() + QStringLiteral("imagenes\\123.JPG"),
                                  QStringLiteral("123"), 0, destino));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("Imagenes/123.JPG"))));
    EXPECT_EQ(ThumbSize(QStringLiteral("Imagenes/thumbs0/123.bmp")), QSize(20, 15));
    EXPECT_EQ(ThumbSize(QStringLiteral("Imagenes/thumbs4/123.bmp")), QSize(40, 30));
}

// A second call with the same code overwrites the copy byte for byte and every thumbnail, so box
// heights and colour come from the second, blue, picture.
TEST_F(Thumbnails, SecondCallReplacesCopyAndThumbnails) {
    QString destino;
    ASSERT_TRUE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), Picture(QStringLiteral("a.png"), 800, 600, "PNG"),
                                  QStringLiteral("7"), 0, destino));
    const QString second = Picture(QStringLiteral("b.png"), 600, 800, "PNG", Qt::blue);
    ASSERT_TRUE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), second, QStringLiteral("7"), 0, destino));
    QFile stored(Home(QStringLiteral("Imagenes/7.png")));
    QFile original(second);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), original.readAll());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(ThumbSize(QStringLiteral("Imagenes/thumbs%1/7.bmp").arg(k)).height(), Rt_ImgThumbs::kCajas[k].alto);
    const QImage thumb(Home(QStringLiteral("Imagenes/thumbs2/7.bmp")));
    EXPECT_EQ(thumb.pixelColor(5, 5), QColor(Qt::blue));
}

// A file that does not decode is still copied and the call succeeds, but no thumbnails are made
// and no message is shown.
TEST_F(Thumbnails, UnreadablePictureIsStoredWithoutThumbnails) {
    QFile text(sources_.filePath(QStringLiteral("roto.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no es una imagen");
    text.close();
    QString destino;
    EXPECT_TRUE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), text.fileName(), QStringLiteral("9"), 0, destino));
    EXPECT_TRUE(QFileInfo::exists(Home(QStringLiteral("Imagenes/9.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("Imagenes/thumbs0/9.bmp"))));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Codes containing "/" or "\\" are refused with one message each, and nothing is written in or
// beside the Imagenes folder.
TEST_F(Thumbnails, CodeWithSeparatorsWritesNothingOutsideTheFolders) {
    const QString source = Picture(QStringLiteral("c.png"), 64, 48, "PNG");
    const QString codes[] = {QStringLiteral("../fuera"), QStringLiteral("..\\fuera"), QStringLiteral("a/b")};
    for (const QString& code : codes) {
        QString destino;
        EXPECT_FALSE(GenerarMiniaturas(QStringLiteral("Imagenes\\"), source, code, 0, destino)) << code.toStdString();
    }
    EXPECT_EQ(operator_.shown().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("fuera.png"))));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("Imagenes/thumbs0/../fuera.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("Imagenes/a/b.png"))));
    EXPECT_TRUE(QDir(Home(QStringLiteral("Imagenes"))).entryList(QDir::Files).isEmpty());
}

// CrearCarpeta returns the path it created. It raises a VbError, numbered 58 when the folder
// already exists and 76 when the parent is missing.
TEST_F(Thumbnails, FolderRoutines) {
    const QString folder = P() + QStringLiteral("Nueva");
    EXPECT_FALSE(Rt_ImgThumbs::ExisteCarpeta(folder));
    EXPECT_EQ(Rt_ImgThumbs::CrearCarpeta(folder), folder);
    EXPECT_TRUE(Rt_ImgThumbs::ExisteCarpeta(folder));
    struct Case {
        QString path;
        long error;
    } failing[] = {{folder, 58}, {P() + QStringLiteral("no\\hay\\padre"), 76}};
    for (const Case& c : failing) {
        try {
            Rt_ImgThumbs::CrearCarpeta(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, c.error) << c.path.toStdString();
        }
    }
}

// Relative paths are placed under the program folder. A name without an extension is taken as a
// folder and gets a trailing "/", while one with an extension ("a.jpg", "Fotos.2020") is kept as
// it is. "ab" and a null path both give an empty result.
TEST(ResolverRuta, MakesConfiguredPathsUsable) {
    testsupport::AppHome home;
    const QString P = home.path() + QLatin1Char('/');
    struct Case {
        QString ruta;
        QString expected;
    } cases[] = {
        {QStringLiteral("Imagenes"), P + QStringLiteral("Imagenes/")},
        {QStringLiteral("Imagenes\\"), P + QStringLiteral("Imagenes\\")},
        {QStringLiteral("C:\\Fotos"), QStringLiteral("C:\\Fotos/")},
        {QStringLiteral("\\\\servidor\\fotos"), QStringLiteral("\\\\servidor\\fotos/")},
        {QStringLiteral("/srv/fotos"), QStringLiteral("/srv/fotos/")},
        {QStringLiteral("fotos\\a.jpg"), P + QStringLiteral("fotos\\a.jpg")},
        {QStringLiteral("C:\\Fotos\\a.jpg"), QStringLiteral("C:\\Fotos\\a.jpg")},
        {QStringLiteral("C:\\Fotos.2020"), QStringLiteral("C:\\Fotos.2020")},
        {QStringLiteral(".fotos"), P + QStringLiteral(".fotos/")},
        {QStringLiteral("ab"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(Rt_ImgThumbs::ResolverRuta(c.ruta), c.expected) << c.ruta.toStdString();
}

// The one place of an article's picture, for the saves and for the display.
TEST(CarpetaImagenes, RelativeUnderTheProgramFolderAbsoluteAsItStands) {
    testsupport::AppHome home;
    const QString P = home.path() + QLatin1Char('/');
    struct Case {
        QString configurada;
        QString carpeta;
    } cases[] = {
        {QStringLiteral(" Imagenes "), P + QStringLiteral("Imagenes/")},
        {QStringLiteral("Imagenes\\"), P + QStringLiteral("Imagenes/")},
        {QStringLiteral("im"), P + QStringLiteral("im/")},
        {QStringLiteral("/srv/fotos"), QStringLiteral("/srv/fotos/")},
        {QStringLiteral("/srv/fotos.2020/"), QStringLiteral("/srv/fotos.2020/")},
        {QStringLiteral("C:\\Fotos"), QStringLiteral("C:/Fotos/")},
        {QStringLiteral("   "), P},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rt_ImgThumbs::CarpetaImagenes(c.configurada), c.carpeta) << c.configurada.toStdString();
        EXPECT_EQ(Rt_ImgThumbs::RutaImagenArticulo(c.configurada, QStringLiteral(" 12 ")), c.carpeta + "12.jpg");
        EXPECT_EQ(Rt_ImgThumbs::RutaImagenArticulo(c.configurada, QStringLiteral("12"), QStringLiteral(".bmp")),
                  c.carpeta + "12.bmp");
    }
}

// An absolute folder receives the copy and all five thumbnail folders, and the program folder
// stays empty.
TEST_F(Thumbnails, AnAbsoluteFolderIsHonoured) {
    QTemporaryDir fuera;
    ASSERT_TRUE(fuera.isValid());
    const QString carpeta = fuera.path() + QStringLiteral("/fotos/");
    const QString source = Picture(QStringLiteral("x.jpg"), 400, 300, "JPG");
    QString destino;
    ASSERT_TRUE(GenerarMiniaturas(carpeta, source, QStringLiteral("123"), 0, destino));
    EXPECT_EQ(destino, carpeta + QStringLiteral("123.jpg"));
    EXPECT_EQ(QImage(carpeta + QStringLiteral("123.jpg")).size(), QSize(400, 300));
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(carpeta + QStringLiteral("thumbs%1/123.bmp").arg(k))) << k;
    EXPECT_TRUE(QDir(home_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "nothing under the program folder";
}

}  // namespace
