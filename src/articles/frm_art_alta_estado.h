#pragma once
// What the article window's save procedures and its price arithmetic read and
// write of FrmArtAlta, as plain values: the control arrays by DataField and the
// window-level variables. The window keeps one of these and shows it.
#include "platform/vb/currency.h"

#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace FrmArtAlta {

// One control array: its elements in array order, each addressed by DataField
// with letter case ignored (LibControles.IndiceControl).
class Controles {
public:
    explicit Controles(const QStringList& camposDeDatos);

    int Count() const { return static_cast<int>(elementos_.size()); }
    QString DataField(int indice) const { return elementos_.at(indice).first; }
    QString Texto(int indice) const { return elementos_.at(indice).second; }
    // Raises error 340 ("Control array element does not exist") for an unknown name.
    int IndiceControl(const QString& campo) const;
    QString Texto(const QString& campo) const { return Texto(IndiceControl(campo)); }
    void PonerTexto(const QString& campo, const QString& texto);

private:
    QVector<QPair<QString, QString>> elementos_;
};

inline constexpr long kElementoInexistente = 340;

// A description label shows "..." for a blank code: a mark, not a description.
inline QString Descripcion(const QString& etiqueta) {
    return etiqueta.trimmed() == QLatin1String("...") ? QString() : etiqueta;
}

// The text fields in array order; "IdArticulo" is the first element.
QStringList CamposDeTexto();

struct Ventana {
    Controles txtFields{CamposDeTexto()};
    // Description boxes and the hidden description labels of the classifications.
    Controles TxtDesc{{QStringLiteral("IdUnidad"), QStringLiteral("IdRubro"), QStringLiteral("idTipo"),
                       QStringLiteral("idFamilia")}};
    Controles lblDesc{{QStringLiteral("IdRubro"), QStringLiteral("idTipo"), QStringLiteral("IdUnidad"),
                       QStringLiteral("idFamilia"), QStringLiteral("CuentaProveedor")}};
    bool Exento = false;      // ChkFields "Exento de IVA"
    QImage PicLogo;           // a null image: the picture box shows no picture
    QString LblProceso;       // the status line
    QString CampoEnfocado;    // the field a failed save put the focus on
    // Lets the window repaint its status line during a long search.
    std::function<void()> ProcesarEventos;

    // Public members.
    bool pAceptar = false;
    QString CodArtNuevo;
    QString pIdLista;
    bool DesdeConsulta = false;

    // Window-level state.
    bool gHayError = false;
    bool gGrabando = false;
    bool gRetail = false;
    bool gClase2ConIva = false;
    bool gMaestroArticuloConIva = false;
    vb::Currency gTasaIva;
    vb::Currency gUltimoPrecio;
    vb::Currency gUltimoCosto;
    QString gRutaImagenes;
    bool gArticuloNuevo = false;
    bool gArticuloExiste = false;
    QString gClaseVenta;
    QStringList gSentencias;
    QString gIdLista;
};

}  // namespace FrmArtAlta
