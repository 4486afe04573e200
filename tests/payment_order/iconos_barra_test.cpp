// The toolbar's icon bitmaps that the build draws beside the program.
#include "payment_order/utilvex.h"

#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "testsupport/test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Five strips, one per toolbar style; each holds eight square icons side by side, so its width
// must be eight times its height.
const char* const kArchivos[] = {"ABM2021B.bmp", "ABM2021M.bmp", "ABM2021V.bmp", "ABM2021i.bmp", "ABM2021.bmp"};
// Pixels of exactly this colour count as the transparent ground, and the second test expects the
// toolbar to show them with alpha 0.
const QColor kTransparente(255, 0, 255);

// Resolves a bitmap name against the directory of the program path MV_PROGRAMA.
QString JuntoAlPrograma(const char* archivo) {
    return QFileInfo(QStringLiteral(MV_PROGRAMA)).dir().filePath(QLatin1String(archivo));
}

TEST(IconosBarra, EachStyleHoldsEightDistinctIconsOnATransparentGround) {
    QList<QImage> estilos;
    for (const char* archivo : kArchivos) {
        SCOPED_TRACE(archivo);
        const QImage tira(JuntoAlPrograma(archivo));
        ASSERT_FALSE(tira.isNull());
        const int lado = tira.height();
        EXPECT_GE(lado, 16);
        ASSERT_EQ(tira.width(), 8 * lado);
        QList<QImage> iconos;
        for (int i = 0; i < 8; ++i) {
            // Icon i is the lado×lado square starting at x = i*lado; with lado 16, icon 3 spans x
            // 48..63.
            const QImage icono = tira.copy(i * lado, 0, lado, lado);
            int transparentes = 0;
            for (int y = 0; y < lado; ++y)
                for (int x = 0; x < lado; ++x) transparentes += icono.pixelColor(x, y) == kTransparente;
            // A picture that fills a fair part of its square, on a transparent ground.
            EXPECT_EQ(icono.pixelColor(0, 0), kTransparente) << i;
            // Between a tenth and three quarters of the pixels transparent: with lado 16, more
            // than 25 and fewer than 192 of 256.
            EXPECT_GT(transparentes, lado * lado / 10) << i;
            EXPECT_LT(transparentes, lado * lado * 3 / 4) << i;
            // Each icon must differ from the earlier icons of its strip, as each strip must from
            // the earlier strips.
            for (const QImage& otro : iconos) EXPECT_NE(icono, otro) << i;
            iconos << icono;
        }
        for (const QImage& otro : estilos) EXPECT_NE(tira, otro);
        estilos << tira;
    }
}

TEST(IconosBarra, TheToolbarShowsThemWithoutTheirGround) {
    testsupport::AppHome home;
    ASSERT_TRUE(QFile::copy(JuntoAlPrograma("ABM2021V.bmp"), home.file(QStringLiteral("ABM2021V.bmp"))));
    // Style 3 is stored under the uppercased user name plus "Styles" before Utilvex is built; the
    // test then expects the ABM2021V strip copied above.
    libIni().EscribirIni(QStringLiteral("RX724tm.INI"), libSistema().UsuarioWindows().toUpper() + "Styles",
                         QStringLiteral("Styles"), QStringLiteral("3"));
    Utilvex barra;
    const QImage tira(home.file(QStringLiteral("ABM2021V.bmp")));
    const int lado = tira.height();
    // Button id for each place in the strip: places 6 and 7 hold buttons 4 and 5, so strip order
    // is not id order.
    const int ids[] = {1, 2, 3, 6, 7, 8, 4, 5};
    for (int lugar = 0; lugar < 8; ++lugar) {
        const QImage icono = barra.Boton(ids[lugar])->icon().pixmap(lado, lado).toImage();
        ASSERT_EQ(icono.size(), QSize(lado, lado)) << ids[lugar];
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x) {
                const QColor dibujado = tira.pixelColor(lugar * lado + x, y);
                const QColor mostrado = icono.pixelColor(x, y);
                // Ground pixels must come out fully transparent; every other pixel keeps its exact
                // colour.
                if (dibujado == kTransparente) ASSERT_EQ(mostrado.alpha(), 0) << ids[lugar] << " " << x << "," << y;
                else ASSERT_EQ(mostrado, dibujado) << ids[lugar] << " " << x << "," << y;
            }
    }
}

}  // namespace
