#pragma once
// The master-article web client of the article window: asks the configured
// service ("WSArticulos") for the description of a barcode and for the
// descriptions of its category, brand and unit, turns those into codes through
// the window's code finder and fills the window.
#include "articles/cliente_http.h"

#include <QColor>
#include <QString>

// What the client reads and writes on the article window. Fields and labels are
// addressed by their DataField, letter case ignored.
class VentanaMaestro {
public:
    virtual ~VentanaMaestro() = default;
    // The status line LblProceso.
    virtual QString TextoProceso() const = 0;
    virtual void PonerTextoProceso(const QString& texto) = 0;
    virtual void PonerFondoProceso(const QColor& color) = 0;
    virtual void RefrescarProceso() = 0;
    // The boxes of txtFields.
    virtual QString TextoCampo(const QString& campo) const = 0;
    virtual void PonerTextoCampo(const QString& campo, const QString& texto) = 0;
    virtual void EnfocarCampo(const QString& campo) = 0;
    // The hidden description labels of lblDesc.
    virtual void PonerEtiqueta(const QString& campo, const QString& texto) = 0;
    // The window's code finder (FrmArtAlta.ElCodigo): the code of the description
    // in the table, which may rewrite the description.
    virtual QString ElCodigo(const QString& tabla, QString& descripcion) = 0;
};

class ClienteMaestro {
public:
    explicit ClienteMaestro(VentanaMaestro& ventana, int tiempoMaximoMs = http::ClienteHttp::kTiempoPorDefecto);

    // The master description of the barcode (trimmed before use), or "". Sets
    // `hayError` on an empty barcode and on a barcode the service does not know
    // (with `mensaje`), clears it when the service is not configured. A failure
    // goes to the error dialog ("AltaArticulos"), whose Retry repeats the step;
    // any other answer ends the lookup as failed: `hayError` set, `mensaje` and
    // the status line naming the failure (kNoConecta, kRespuestaInvalida,
    // kSinCodigos), "" returned and nothing filled.
    QString ObtenerDescMaestra(const QString& codigoBarras, bool& hayError, QString& mensaje);
    // The "[F7] Obtener de Base Maestra" button: puts the master description of the
    // barcode box into "Descripcion" and says "Correcto."; a failed lookup leaves
    // the form as it was.
    void CmdMaestro_Click();

    // The request address: the base followed by the barcode, percent-encoded so
    // that it stays inside the base's last path segment or query value.
    static QUrl Direccion(const QString& base, const QString& codigoBarras);

    static const QString kNoConfigurado;
    static const QString kNoExiste;
    static const QString kNoConecta;
    static const QString kRespuestaInvalida;
    static const QString kSinCodigos;

private:
    VentanaMaestro& ventana_;
    int tiempoMaximoMs_;
    bool fallo_ = false;  // the last lookup failed
};
