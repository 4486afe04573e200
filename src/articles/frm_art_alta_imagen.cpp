// The article picture on the window: the picture box, the download by barcode,
// the clipboard paste, the file search and the scaled drawing.
#include "app/archivos_datos.h"
#include "articles/ajustar_proporcion.h"
#include "articles/cliente_http.h"
#include "articles/frm_art_alta.h"
#include "articles/rt_img_thumbs.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_dialogo_archivo.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUrl>

namespace FrmArtAlta {

namespace {

// The picture download gives up after this long without data.
constexpr int kTiempoDescargaMs = 10000;

// The wait of a picture download: the operator's input goes nowhere, except ESC,
// which aborts the download.
class EsperaDescarga : public QObject {
public:
    EsperaDescarga(QNetworkReply& reply, bool& cancelada) : reply_(reply), cancelada_(cancelada) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape && !cancelada_) {
                cancelada_ = true;
                reply_.abort();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close: return true;
        default: return false;
        }
    }

private:
    QNetworkReply& reply_;
    bool& cancelada_;
};

// LoadPicture: an empty name gives an empty picture; a file that is no picture
// raises, and so does a picture too large to be held in memory, with its size.
QImage CargarImagen(const QString& ruta) {
    if (ruta.isEmpty()) return {};
    QImageReader lector(ruta);
    lector.setDecideFormatFromContent(true);
    const QSize tamano = lector.size();
    QImage imagen = lector.read();
    if (!imagen.isNull()) return imagen;
    const QString origen = QStringLiteral("LoadPicture");
    // The reader refuses a picture whose pixels would pass its allocation limit (0: none).
    const qint64 bytes = qint64(tamano.width()) * tamano.height() * 4;
    const qint64 limite = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (tamano.isValid() && limite > 0 && bytes > limite)
        throw vb::VbError(7, QStringLiteral("La imagen es demasiado grande (%1 x %2 pixeles)")
                                 .arg(tamano.width())
                                 .arg(tamano.height()),
                          origen);
    throw vb::VbError(481, QStringLiteral("El archivo no es una imagen valida"), origen);
}

// A file of the pictures folder that no other step and no other window names:
// "TMP_", letters of its own and ".jpg", created empty. Empty when the folder
// cannot take it.
QString NuevoTemporal(const QString& carpeta) {
    QTemporaryFile archivo(carpeta + QStringLiteral("TMP_XXXXXX.jpg"));
    archivo.setAutoRemove(false);
    if (!archivo.open()) return {};
    return archivo.fileName();
}

}  // namespace

CajaImagen::CajaImagen(QWidget* parent) : QWidget(parent) {}

void CajaImagen::SetPicture(const QImage& picture) {
    picture_ = picture;
    dibujo_ = QImage();
    update();
}

void CajaImagen::Cls() {
    dibujo_ = QImage();
    update();
}

void CajaImagen::PaintPicture(const QImage& imagen, float x, float y, float ancho, float alto) {
    if (dibujo_.isNull()) {
        dibujo_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        dibujo_.fill(Qt::transparent);
    }
    QPainter pintor(&dibujo_);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawImage(QRectF(x / kTwipsPorPixel, y / kTwipsPorPixel, ancho / kTwipsPorPixel, alto / kTwipsPorPixel),
                     imagen);
    update();
}

QImage CajaImagen::Captura() const {
    QImage imagen(size(), QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    if (!picture_.isNull()) pintor.drawImage(0, 0, picture_);
    if (!dibujo_.isNull()) pintor.drawImage(0, 0, dibujo_);
    return imagen;
}

void CajaImagen::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.drawImage(0, 0, Captura());
    pintor.setPen(Qt::gray);
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Formulario::QuitarTemporal() {
    if (temporal_.isEmpty()) return;
    QFile::remove(temporal_);
    temporal_.clear();
}

void Formulario::AsignarFoto(const QString& ruta) {
    try {
        if (ModGlobal::ArchivoAccesible(ruta)) {
            v_.PicLogo = CargarImagen(ruta);
            PicLogo_->SetPicture(v_.PicLogo);
            PicLogo_->setToolTip(ruta);
        } else {
            PicLogo_->setToolTip(QStringLiteral("No existe el archivo..."));
        }
        PicLogo_->repaint();
    } catch (const vb::VbError& error) {
        vb::MsgBox(error.Description, vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
        v_.PicLogo = QImage();
        PicLogo_->SetPicture(QImage());
    }
}

void Formulario::DescargarImagen() {
    LeerControles();
    lblMensaje_->setText(QStringLiteral("Descargando imagen..."));
    QString codigo = v_.txtFields.Texto(QStringLiteral("Codigo"));
    if (codigo.trimmed().isEmpty()) codigo = vb::InputBox(QStringLiteral("Ingrese el codigo de barras"),
                                                          QStringLiteral("Codigo de Barra"));
    codigo = codigo.trimmed();
    if (codigo.isEmpty()) {
        lblMensaje_->setText(QStringLiteral("para descargar la imagen debe informar el codigo de barras..."));
        return;
    }
    v_.txtFields.PonerTexto(QStringLiteral("Codigo"), codigo);
    Mostrar();
    const QUrl direccion(ServidorImagenes() + QStringLiteral("/UPC/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(codigo)) + QStringLiteral(".png"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblMensaje_->setText(QStringLiteral("Descargando imagen..."));
    // The download's own file, removed however the download ends.
    const QString temporal = NuevoTemporal(Rt_ImgThumbs::CarpetaImagenes(v_.gRutaImagenes));
    const auto quitar = qScopeGuard([&temporal] {
        if (!temporal.isEmpty()) QFile::remove(temporal);
    });
    // The window stays painted while the server answers; ESC gives the download up.
    bool cancelada = false;
    http::ClienteHttp cliente(kTiempoDescargaMs);
    cliente.PonerEspera([&cancelada](QNetworkReply& reply) -> std::unique_ptr<QObject> {
        return std::make_unique<EsperaDescarga>(reply, cancelada);
    });
    const QFileInfo archivo(temporal);
    const bool descargada =
        !temporal.isEmpty() && cliente.DescargarArchivo(direccion, archivo.absolutePath(), archivo.fileName());
    QApplication::restoreOverrideCursor();
    if (cancelada) {
        lblMensaje_->setText(QStringLiteral("Descarga de la imagen cancelada"));
        return;
    }
    // Found only when the server answered with a body and that body is a picture.
    QImage imagen;
    if (descargada) {
        QImageReader lector(temporal);
        lector.setDecideFormatFromContent(true);
        imagen = lector.read();
    }
    if (imagen.isNull()) {
        lblMensaje_->setText(QStringLiteral("No se encontro la imagen para el Codigo ") + codigo);
        return;
    }
    lblMensaje_->setText(QStringLiteral("Imagen descargada con exito..."));
    v_.PicLogo = imagen;
    PicLogo_->SetPicture(v_.PicLogo);
}

void Formulario::Escalar_Imagen(const QImage& imagen, CajaImagen& destino) {
    if (imagen.isNull()) return;
    destino.Cls();
    const float w = float(imagen.width() * kTwipsPorPixel);
    const float h = float(imagen.height() * kTwipsPorPixel);
    const float bw = float(destino.WidthTwips());
    const float bh = float(destino.HeightTwips());
    float fw = 0, fh = 0;
    LBM_Common::AjustarProporcion(w, h, bw, bh, fw, fh);
    destino.PaintPicture(imagen, (bw - fw) / 2, (bh - fh) / 2, fw, fh);
}

void Formulario::CmdPegar_Click() {
    LeerControles();
    vb::RunSteps(
        {
            [this] {
                imglogo_ = QApplication::clipboard()->image();
                if (imglogo_.isNull())
                    throw vb::VbError(380, QStringLiteral("Invalid property value"), QStringLiteral("Clipboard"));
            },
            // The window's own file, kept while the window shows the pasted picture.
            [this] {
                if (temporal_.isEmpty()) temporal_ = NuevoTemporal(Rt_ImgThumbs::CarpetaImagenes(v_.gRutaImagenes));
            },
            [this] {
                if (temporal_.isEmpty() || !imglogo_.save(temporal_, "PNG"))
                    throw vb::VbError(75, QStringLiteral("Path/File access error"), QStringLiteral("SavePicture"));
            },
            [this] { v_.txtFields.PonerTexto(QStringLiteral("RutaImagen"), temporal_); },
            [this] { imglogo_ = CargarImagen(temporal_); },
            [this] {
                // The pasted picture becomes the article's picture, so that the save stores it.
                v_.PicLogo = imglogo_;
                Escalar_Imagen(imglogo_, *PicLogo_);
            },
        },
        [](const vb::VbError& error) { return libUtil().MostrarError(error); });
    Mostrar();
}

void Formulario::CmdBuscar1_Click() {
    LeerControles();
    try {
        if (!gDialogoArchivo) gDialogoArchivo = std::make_unique<LibDialogoArchivo>();
        gDialogoArchivo->Filtro(QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico"));
        gDialogoArchivo->Titulo(QStringLiteral("Buscar Archivos"));
        gDialogoArchivo->IndiceFiltro(1);
        gDialogoArchivo->ErrorAlCancelar(true);
        gDialogoArchivo->MostrarAbrir();
        const QString ruta = gDialogoArchivo->NombreArchivo();
        if (ruta.isEmpty()) return;
        v_.txtFields.PonerTexto(QStringLiteral("RutaImagen"), ruta.trimmed());
        AsignarFoto(ruta);
    } catch (const vb::VbError&) {
    }
    Mostrar();
}

void Formulario::CmdQuitar1_Click() {
    LeerControles();
    imglogo_ = QImage();
    v_.PicLogo = QImage();
    PicLogo_->SetPicture(QImage());
    v_.txtFields.PonerTexto(QStringLiteral("RutaImagen"), QString());
    QuitarTemporal();
    Mostrar();
}

}  // namespace FrmArtAlta
