#pragma once
// MotorReportes: the report engine. It keeps the settings the printing code gives
// it (application folder, header formulas, destination, batch mode, printer texts)
// and renders report files of this system's own text format (see reports/README.md)
// with their formulas, selection and data:
//   - screen (and destination 0): a preview window, shown modally;
//   - printer: the named printer (the default one when no name is set);
//   - e-mail: a PDF file left in the user's folder for the mail client.
//
// A report name is a path to a file, or a bare name looked for in the application
// folder (the extension ".rpt" added when missing), in letter case as given or in
// any case. The logon text ("DSN=<database>; UID=<login>; PWD=<password>") names
// the database the report reads: through the program's own open connection when
// the program has handed it over for that logon text (ConexionPrograma), otherwise
// through a connection the engine opens on the first report of that logon text and
// keeps for the later ones (the embedded database "<database>.db" of the
// application folder when it exists, the ODBC data source otherwise). So the login
// is checked at most once per logon text, not once per report. The logon text is
// used for that connection only: never logged or rendered.
//
// The selection formula uses the suite's syntax ({TABLE.COLUMN} = 'value', AND,
// OR, NOT, parentheses, numbers, the comparison operators); it is translated into a
// condition whose names are checked against the report's tables and whose values
// are re-quoted, so it can never change the statement. Sort entries are
// "+{TABLE.COLUMN}" (ascending) or "-{TABLE.COLUMN}".
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ado {
class Connection;
}

class MotorReportes {
public:
    static constexpr long kErrReporteNoDisponible = 20500;  // the report file cannot be found or read
    static constexpr long kErrSeleccion = 20501;            // the selection or a sort entry cannot be read
    static constexpr long kErrSalida = 20502;               // the output cannot be written or printed
    static constexpr long kErrConexion = 20503;             // the report's data cannot be read

    void CarpetaAplicacion(const QString& carpeta) { carpetaAplicacion_ = carpeta; }
    QString CarpetaAplicacion() const { return carpetaAplicacion_; }

    // The company-header formulas that every later voucher report receives.
    void CargarFormulas(const QStringList& formulas, int opcion = 0);
    QStringList Formulas() const { return formulas_; }

    // Destination codes; 0 names no destination and shows the preview.
    int DestinoPantalla() const { return 1; }
    int DestinoImpresora() const { return 2; }
    int DestinoCorreo() const { return 3; }
    int Destino() const { return destino_; }
    void Destino(int destino) { destino_ = destino; }

    // Kept for the callers; the engine never asks the operator anything while
    // printing, in batch mode or not.
    void ModoLote(bool valor) { modoLote_ = valor; }
    bool ModoLote() const { return modoLote_; }

    // The configured printer text before its bar, and after it. The complement
    // (a port) has no use on this platform and is only kept.
    void ImpresoraActiva(const QString& texto) { impresoraActiva_ = texto; }
    QString ImpresoraActiva() const { return impresoraActiva_; }
    void NombreImpresora(const QString& texto) { nombreImpresora_ = texto; }
    QString NombreImpresora() const { return nombreImpresora_; }
    void ComplementoImpresora(const QString& texto) { complementoImpresora_ = texto; }
    QString ComplementoImpresora() const { return complementoImpresora_; }

    // The program's open connection, for the reports of the logon text `conexion`:
    // they read through it while it is open and open no connection of their own.
    // `fuente` is asked for it at every report.
    void ConexionPrograma(const QString& conexion, std::function<ado::Connection*()> fuente);

    // The folder that receives the e-mail PDFs; by default the user's own folder.
    void CarpetaCorreo(const QString& carpeta) { carpetaCorreo_ = carpeta; }
    QString CarpetaCorreo() const;
    // The PDF file the last e-mail report was written to.
    QString UltimoArchivo() const { return ultimoArchivo_; }

    // The voucher the next reports are of, as a PDF of them is named
    // ("OPG_0001-00000012X"); empty for none. The preview proposes its PDF under
    // the report's name followed by it.
    void Comprobante(const QString& comprobante) { comprobante_ = comprobante; }
    QString Comprobante() const { return comprobante_; }

    // One report on the current destination, with the header formulas and the
    // single formulas given (a single formula replaces a header formula of the same
    // name) and the sub-reports named (each rendered after the report, on its own
    // page, with the same selection and formulas). Raises the errors above.
    void ImprimirReporte(const QString& reporte, const QStringList& orden, const QString& seleccion,
                         const QString& conexion, const QString& formulaExtra1 = {}, const QString& formulaExtra2 = {},
                         const QString& formulaExtra3 = {}, const QString& formulaExtra4 = {},
                         const QString& formulaExtra5 = {}, const QString& subreporte1 = {},
                         const QString& subreporte2 = {}, const QString& subreporte3 = {});
    // Renders a report to a PDF file, whatever the destination (the e-mail output
    // and tests use it).
    void GenerarPdf(const QString& archivoPdf, const QString& reporte, const QStringList& orden,
                    const QString& seleccion, const QString& conexion, const QStringList& formulasExtra = {},
                    const QStringList& subreportes = {});
    // Last call of a print run.
    void FinalizarImpresion(int opcion);

    // The SQL condition of a selection formula over the given tables (for tests and
    // for the engine itself); raises kErrSeleccion when it cannot be read.
    static QString TraducirSeleccion(const QString& seleccion, const QStringList& tablas);
    // The full path of a report name, or "" when no file answers it.
    QString RutaReporte(const QString& reporte) const;

    // The connection a report of the logon text reads through (opened when needed).
    // Raises kErrConexion when it cannot be opened.
    ado::Connection& ConexionLectura(const QString& conexion);
    // Forgets the connection kept for a logon text (after a failed read).
    void DescartarConexion(const QString& conexion);

private:
    QString conexionPrograma_;
    std::function<ado::Connection*()> fuentePrograma_;
    QHash<QString, std::shared_ptr<ado::Connection>> conexiones_;
    QString carpetaAplicacion_;
    QStringList formulas_;
    int destino_ = 0;
    bool modoLote_ = false;
    QString impresoraActiva_;
    QString nombreImpresora_;
    QString complementoImpresora_;
    QString carpetaCorreo_;
    QString ultimoArchivo_;
    QString comprobante_;
    QString carpetaPdf_;  // where the preview last kept a PDF
};

MotorReportes& gMotorReportes();
