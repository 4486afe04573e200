#pragma once
// MotorReportes: the report engine's settings as the printing code sets them
// (application folder, company-header formulas, destination, batch mode, printer
// texts). The engine cannot render report files yet: ImprimirReporte raises
// kErrReporteNoDisponible.
#include <QString>
#include <QStringList>

class MotorReportes {
public:
    static constexpr long kErrReporteNoDisponible = 20500;

    void CarpetaAplicacion(const QString& carpeta) { carpetaAplicacion_ = carpeta; }
    QString CarpetaAplicacion() const { return carpetaAplicacion_; }

    // The company-header formulas that every later voucher report receives.
    void CargarFormulas(const QStringList& formulas, int opcion = 0);
    QStringList Formulas() const { return formulas_; }

    // Destination codes; 0 names no destination.
    int DestinoPantalla() const { return 1; }
    int DestinoImpresora() const { return 2; }
    int DestinoCorreo() const { return 3; }
    int Destino() const { return destino_; }
    void Destino(int destino) { destino_ = destino; }

    void ModoLote(bool valor) { modoLote_ = valor; }
    bool ModoLote() const { return modoLote_; }

    // The configured printer text before its bar, and after it.
    void ImpresoraActiva(const QString& texto) { impresoraActiva_ = texto; }
    QString ImpresoraActiva() const { return impresoraActiva_; }
    void NombreImpresora(const QString& texto) { nombreImpresora_ = texto; }
    QString NombreImpresora() const { return nombreImpresora_; }
    void ComplementoImpresora(const QString& texto) { complementoImpresora_ = texto; }
    QString ComplementoImpresora() const { return complementoImpresora_; }

    // One report on the current destination. Not available yet: always raises
    // kErrReporteNoDisponible naming the report.
    void ImprimirReporte(const QString& reporte, const QStringList& formulas, const QString& seleccion,
                         const QString& conexion, const QString& formulaExtra1 = {}, const QString& formulaExtra2 = {},
                         const QString& formulaExtra3 = {}, const QString& formulaExtra4 = {},
                         const QString& formulaExtra5 = {}, const QString& subreporte1 = {},
                         const QString& subreporte2 = {}, const QString& subreporte3 = {});
    // Last call of a print run.
    void FinalizarImpresion(int opcion);

private:
    QString carpetaAplicacion_;
    QStringList formulas_;
    int destino_ = 0;
    bool modoLote_ = false;
    QString impresoraActiva_;
    QString nombreImpresora_;
    QString complementoImpresora_;
};

MotorReportes& gMotorReportes();
void resetMotorReportes();
