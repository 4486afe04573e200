// Draws the toolbar's icon bitmaps: one file per window style, each a strip of
// eight 24 x 24 icons in the bar order (Nuevo, Borrar, Reporte, Consultar,
// Planilla, Cancelar, Grabar, Cerrar). Magenta (255, 0, 255) marks the
// transparent pixels, as in the toolbar bitmaps of the suite.
//
//     mv_iconos_barra_tool FOLDER     writes ABM2021.bmp, ABM2021B.bmp, ABM2021M.bmp,
//                                     ABM2021V.bmp and ABM2021i.bmp into FOLDER
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kLado = 24;
const QColor kTransparente(255, 0, 255);

// The colours of one style.
struct Paleta {
    const char* archivo;
    QColor principal;  // the main body of each picture
    QColor claro;      // its lighter parts
    QColor acento;     // the sign that tells what the button does
    QColor peligro;    // deleting and cancelling
    QColor contorno;
};

// Office 2007 (any other value), Vista (1), Luna (2), Royale (3), iTunes (4).
const Paleta kPaletas[] = {
    {"ABM2021.bmp", QColor(43, 87, 151), QColor(200, 220, 245), QColor(240, 163, 10), QColor(192, 57, 43),
     QColor(40, 40, 40)},
    {"ABM2021B.bmp", QColor(30, 115, 190), QColor(190, 225, 250), QColor(60, 170, 80), QColor(210, 60, 50),
     QColor(20, 50, 90)},
    {"ABM2021M.bmp", QColor(103, 58, 183), QColor(222, 208, 245), QColor(255, 143, 0), QColor(211, 47, 47),
     QColor(45, 25, 85)},
    {"ABM2021V.bmp", QColor(46, 125, 50), QColor(200, 230, 200), QColor(30, 90, 170), QColor(198, 40, 40),
     QColor(20, 60, 25)},
    {"ABM2021i.bmp", QColor(90, 90, 90), QColor(225, 225, 225), QColor(70, 130, 180), QColor(150, 30, 30),
     QColor(30, 30, 30)},
};

QPen Trazo(const QColor& color, double ancho = 1.2) { return QPen(color, ancho, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A page with its top right corner folded.
QPainterPath Hoja(double x, double y, double w, double h, double doblez) {
    QPainterPath p;
    p.moveTo(x, y);
    p.lineTo(x + w - doblez, y);
    p.lineTo(x + w, y + doblez);
    p.lineTo(x + w, y + h);
    p.lineTo(x, y + h);
    p.closeSubpath();
    return p;
}

void Nuevo(QPainter& g, const Paleta& c) {
    g.setPen(Trazo(c.contorno));
    g.setBrush(Qt::white);
    g.drawPath(Hoja(4.5, 2.5, 13, 18, 4));
    g.setBrush(c.claro);
    g.drawPolygon(QPolygonF{{13.5, 2.5}, {13.5, 6.5}, {17.5, 6.5}});
    g.setPen(Trazo(c.principal, 1));
    for (double y : {9.5, 12.5, 15.5}) g.drawLine(QPointF(7, y), QPointF(13, y));
    // The sign: a plus.
    g.setPen(Qt::NoPen);
    g.setBrush(c.acento);
    g.drawEllipse(QPointF(17.5, 17.5), 5.5, 5.5);
    g.setPen(Trazo(Qt::white, 2));
    g.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
    g.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
}

void Borrar(QPainter& g, const Paleta& c) {
    // A waste bin.
    g.setPen(Trazo(c.contorno));
    g.setBrush(c.claro);
    g.drawPolygon(QPolygonF{{6, 7.5}, {18, 7.5}, {16.5, 21.5}, {7.5, 21.5}});
    g.setPen(Trazo(c.principal, 1.4));
    for (double x : {9.5, 12.0, 14.5}) g.drawLine(QPointF(x, 10), QPointF(x, 19));
    g.setPen(Trazo(c.contorno));
    g.setBrush(c.principal);
    g.drawRoundedRect(QRectF(4.5, 4.5, 15, 3), 1, 1);
    g.drawRect(QRectF(9.5, 2.5, 5, 2));
    // The sign: a cross.
    g.setPen(Trazo(c.peligro, 2.6));
    g.drawLine(QPointF(15, 13), QPointF(21.5, 19.5));
    g.drawLine(QPointF(21.5, 13), QPointF(15, 19.5));
}

void Reporte(QPainter& g, const Paleta& c) {
    // A printer with a printed sheet.
    g.setPen(Trazo(c.contorno));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(6.5, 2.5, 11, 7));
    g.setBrush(c.principal);
    g.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(6.5, 14.5, 11, 7));
    g.setPen(Trazo(c.principal, 1));
    for (double y : {17.0, 19.5}) g.drawLine(QPointF(8.5, y), QPointF(15.5, y));
    g.setPen(Qt::NoPen);
    g.setBrush(c.acento);
    g.drawEllipse(QPointF(18.5, 11.5), 1.3, 1.3);
}

void Consultar(QPainter& g, const Paleta& c) {
    // A magnifying glass.
    g.setPen(Trazo(c.principal, 4));
    g.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    g.setPen(Trazo(c.contorno, 1.8));
    g.setBrush(c.claro);
    g.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
    g.setPen(Trazo(Qt::white, 1.6));
    g.drawArc(QRectF(5.5, 5.5, 8, 8), 100 * 16, 70 * 16);
}

void Planilla(QPainter& g, const Paleta& c) {
    // A sheet of rows and columns with a coloured heading.
    g.setPen(Trazo(c.contorno));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(2.5, 3.5, 19, 17));
    g.setPen(Qt::NoPen);
    g.setBrush(c.principal);
    g.drawRect(QRectF(3, 4, 18, 4));
    g.setBrush(c.claro);
    g.drawRect(QRectF(3, 8, 5, 12));
    g.setPen(Trazo(c.contorno, 1));
    for (double y : {8.0, 12.0, 16.0}) g.drawLine(QPointF(2.5, y), QPointF(21.5, y));
    for (double x : {8.0, 14.5}) g.drawLine(QPointF(x, 3.5), QPointF(x, 20.5));
}

void Cancelar(QPainter& g, const Paleta& c) {
    // A no-entry sign.
    g.setPen(Trazo(c.peligro, 3));
    g.setBrush(Qt::white);
    g.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    g.drawLine(QPointF(6.2, 6.2), QPointF(17.8, 17.8));
}

void Grabar(QPainter& g, const Paleta& c) {
    // A diskette.
    g.setPen(Trazo(c.contorno));
    g.setBrush(c.principal);
    QPainterPath disco;
    disco.moveTo(2.5, 2.5);
    disco.lineTo(18.5, 2.5);
    disco.lineTo(21.5, 5.5);
    disco.lineTo(21.5, 21.5);
    disco.lineTo(2.5, 21.5);
    disco.closeSubpath();
    g.drawPath(disco);
    g.setBrush(c.claro);
    g.drawRect(QRectF(6.5, 2.5, 10, 7));
    g.setPen(Qt::NoPen);
    g.setBrush(c.principal);
    g.drawRect(QRectF(13, 4, 2.5, 4.5));
    g.setPen(Trazo(c.contorno));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(5.5, 12.5, 13, 9));
    g.setPen(Trazo(c.acento, 1));
    for (double y : {15.5, 18.5}) g.drawLine(QPointF(7.5, y), QPointF(16.5, y));
}

void Cerrar(QPainter& g, const Paleta& c) {
    // An open door and an arrow that leaves through it.
    g.setPen(Trazo(c.contorno));
    g.setBrush(c.claro);
    g.drawRect(QRectF(3.5, 2.5, 11, 19));
    g.setBrush(c.principal);
    g.drawPolygon(QPolygonF{{3.5, 2.5}, {10.5, 5}, {10.5, 23}, {3.5, 21.5}});
    g.setPen(Qt::NoPen);
    g.setBrush(c.claro);
    g.drawEllipse(QPointF(8.8, 13), 1, 1);
    g.setPen(Trazo(c.acento, 2.6));
    g.drawLine(QPointF(12.5, 12), QPointF(20, 12));
    g.setPen(Qt::NoPen);
    g.setBrush(c.acento);
    g.drawPolygon(QPolygonF{{17, 7.5}, {22.5, 12}, {17, 16.5}});
}

// In the bar order.
const std::function<void(QPainter&, const Paleta&)> kDibujos[] = {Nuevo,    Borrar,   Reporte, Consultar,
                                                                  Planilla, Cancelar, Grabar,  Cerrar};

// Smooth drawing on a transparent surface, then every pixel either opaque (over
// white, so that the smoothed edges stay light) or the transparent colour.
QImage Tira(const Paleta& paleta) {
    const int n = int(std::size(kDibujos));
    QImage dibujo(kLado * n, kLado, QImage::Format_ARGB32);
    dibujo.fill(Qt::transparent);
    {
        QPainter g(&dibujo);
        g.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < n; ++i) {
            g.save();
            g.translate(kLado * i, 0);
            g.setClipRect(0, 0, kLado, kLado);
            kDibujos[i](g, paleta);
            g.restore();
        }
    }
    QImage tira(dibujo.size(), QImage::Format_RGB32);
    for (int y = 0; y < dibujo.height(); ++y)
        for (int x = 0; x < dibujo.width(); ++x) {
            const QColor p = dibujo.pixelColor(x, y);
            if (p.alphaF() < 0.35) {
                tira.setPixelColor(x, y, kTransparente);
                continue;
            }
            const auto mezcla = [&](double v) { return int(v * p.alphaF() + 255 * (1 - p.alphaF()) + 0.5); };
            QColor opaco(mezcla(p.red()), mezcla(p.green()), mezcla(p.blue()));
            if (opaco == kTransparente) opaco.setGreen(1);
            tira.setPixelColor(x, y, opaco);
        }
    return tira;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: mv_iconos_barra_tool CARPETA\n");
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[1]));
    if (!carpeta.exists() && !QDir().mkpath(carpeta.path())) {
        std::fprintf(stderr, "no se pudo crear %s\n", argv[1]);
        return 1;
    }
    for (const Paleta& paleta : kPaletas) {
        const QString archivo = carpeta.filePath(QLatin1String(paleta.archivo));
        if (!Tira(paleta).save(archivo, "BMP")) {
            std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(archivo));
            return 1;
        }
    }
    return 0;
}
