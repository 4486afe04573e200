#pragma once
// DB_Dll: the program's gateway to the database. One object holds one ADO
// connection (gCnn) and offers connection opening with reconnection, recordsets
// and statements, table lookups, restricted-view rewriting, SQL values, type
// tests, schema routines, the Oracle dialect and its own error reporter.
//
// The program-wide objects are reached through gDB(), gDBEstadisticas(),
// gDBAux() and gDBConsultaR(); each is created on first use and lives until the
// program ends (db_dll_globales.h).
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/ado/ado.h"
#include "platform/vb/vb_error.h"

class LibDialogoArchivo;

class DB_Dll {
public:
    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll&) = delete;
    DB_Dll& operator=(const DB_Dll&) = delete;

    // ---- Public state -------------------------------------------------------
    bool gOpenFlag = false;        // the object considers itself connected
    bool gIgnoraPassWord = false;  // OpenLocalADODB: on a password error use gUserPassWord
    ado::Connection gCnn;          // the connection every caller reads directly
    QString gProveedor;            // "SQLOLEDB", "OraOLEDB.Oracle.1" or a Jet provider
    QString gServidor;             // server; a "#" anywhere selects the Oracle string
    QString gDBName;               // database (Oracle: data source; Jet: file)
    QString gUsuario;              // login
    QString gUserPassWord;         // password (never shown nor logged)
    bool gEsAdmin = false;         // False rewrites statements to the restricted views
    QString gConnString;           // the connection string last built or given
    QString gExtended;             // appended to the SQL Server and Jet strings
    QString gLogErr;               // error-log path of TratamientoErrores ("" = VKERR.LOG)
    // Kept as part of the object's public state for the suite's other programs;
    // nothing in this program reads them.
    std::shared_ptr<ado::Recordset> glrcs;
    QVariant gCursorLocation;
    QString gDsn;
    bool ParametrosSQL = false;
    int gVKTimeOut = 0;

    // File-open dialog of OpenLocalADODB, created on first use.
    LibDialogoArchivo& CmdDlg();

    // ---- Connection ---------------------------------------------------------
    // Opens gCnn; the outcome is in gOpenFlag. PideParametrosSQL shows frmAcceso
    // first; a non-blank ConnString is used as given; ValidaAdmin sets gEsAdmin
    // from TA_USUARIOS; MuestraError lets the operator see errors and retry.
    void OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString& ConnString, bool ValidaAdmin,
                         bool MuestraError);
    // Closes and reopens gCnn with its own string; gOpenFlag tells the outcome.
    void ReintentaConectar();
    // Opens a Jet database file (CadenaID / CadenaPWD: the string's user and
    // password key words).
    void OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD);

    // ---- Recordsets and statements ------------------------------------------
    // Opens Lrcs on the statement, rewritten for restricted views (stored back into
    // SentenciaSQL) and, on an Oracle connection, for Oracle. Survives a lost
    // connection; other errors go to TratamientoErrores("AbrirRecordset").
    void AbrirRecordset(QString& SentenciaSQL, ado::Recordset& Lrcs, ado::Connection* Conexionactiva = nullptr,
                        int CursorType = ado::adOpenForwardOnly, int LockType = ado::adLockReadOnly, long Options = -1,
                        bool ConvOracle = true);
    // Runs a statement or a transaction script. Never raises and shows nothing: a
    // failure stays in gCnn.Errors(), a closed connection included (the error it
    // raised is the collection's one entry). Lrcs, when given, receives the result.
    void EjecutaConsultaSQL(QString& SentenciaSQL, long& RecordsAffected,
                            std::shared_ptr<ado::Recordset>* Lrcs = nullptr);
    // As EjecutaConsultaSQL, but most failures are also shown in a message box.
    void EjecutaConsultaRSQL(QString& SentenciaSQL, long& RecordsAffected,
                             std::shared_ptr<ado::Recordset>* Lrcs = nullptr);
    // Closes the recordset when open, cancelling a pending edit that blocks it.
    void CierraRecordset(ado::Recordset& LrcsTemp);

    // ---- Table lookups ------------------------------------------------------
    // Tipodato: 8 text, 7 date, 3/4/5 number, other: the value as SQL text.
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                       ado::Recordset* Lrcs = nullptr, int Tipodato = ado::adBSTR, const QString& Condicion = {},
                       bool SoloLectura = true);
    bool ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                         ado::Recordset* Lrcs = nullptr, int Tipodato = ado::adBSTR, const QString& Condicion = {},
                         bool SoloLectura = true);
    // The text of CampoDevuelto in the first matching row; "" without a row; an
    // invalid QVariant when the connection is not open or the operator aborted.
    QVariant DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                        const QString& Campo, int Tipodato = ado::adBSTR, const QString& Condicion = {},
                        bool UsaTrim = true, bool IgnoraError = false);
    // Aggregates without error handling: errors reach the caller. An invalid
    // QVariant when the query yields no row; otherwise a double (Tipo 7: the value).
    QVariant BuscaMaximo(const QString& QueTabla, const QString& QueCampo, int Tipo = 0, QString* Condicion = nullptr);
    QVariant BuscaMinimo(const QString& QueTabla, const QString& QueCampo, int Tipo = 0, const QString& Condicion = {});
    QVariant BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, int Tipo, const QString& Condicion);

    // ---- Restricted views ---------------------------------------------------
    // The statement with the "SS_" views applied for a user who is not an
    // administrator and every "@Admin_" marker removed.
    QString SS_TSinonimos(const QString& Sentencia) const;

    // ---- SQL values, type tests, names and schema ---------------------------
    // Tipo "@": number with "." (Null "0"); "'": text between apostrophes with
    // inner apostrophes doubled (Null "NULL"); other: the value as text (Null "NULL").
    static QString SQLValue(const QVariant& Valor, const QString& Tipo);
    static bool adodate(int Qtype);
    static bool ADOText(int Qtype);
    static bool ADONumeric(int Qtype);
    static bool ADOCurrency(int Qtype);
    static bool ADOBoolean(int Qtype);
    static QString ADOComilla(int Qtype);
    static QString pSQLOLEDB() { return QStringLiteral("SQLOLEDB"); }
    static QString pJETOLEDB40() { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    static QString pJETOLEDB35() { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    // Name routines; an impossible cut raises error 5, as the platform's Left did.
    static QString stSTF(QString& rsName, bool rnPart);
    static QString AddBrackets(const QString& rObjName);
    static QString StripConnect(const QString& rsTblName);
    static QString StripBrackets(const QString& rsObjName);
    static QString StripOwner(QString& rsTblName);
    static QString StripFileName(const QString& rsFileName);
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                  const QVariant& ValorDefault = {});
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo, bool PermiteNulos,
                    const QVariant& ValorDefault = {});
    // Offered by the object's interface; they do nothing.
    void QConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                   const QVariant&) {}
    void QGridConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&) {}

    // ---- Error reporter -----------------------------------------------------
    // Shows the error (Botones: message-box style, default 18), appends a line
    // with the answer to the error log and returns the answer; 0 for error 0.
    // Invalid QVariants stand for arguments the caller did not pass.
    int TratamientoErrores(const vb::VbError& CodErr, const QVariant& Botones = {}, const QVariant& Rutina = {});
    QVariant ArchivoErrores() const { return gLogErr; }
    void setArchivoErrores(const QVariant& valor) { gLogErr = valor.toString(); }
    // The error log the reporters write: gLogErr, or VKERR.LOG in the application folder.
    QString RutaLogErrores() const;

    // ---- Oracle dialect -----------------------------------------------------
    // The statement in the Oracle dialect; unchanged unless gConnString names Oracle.
    QString ORACLE_Dicc(const QString& Valor) const;
    // Runs a statement or script on an Oracle connection, consuming the text;
    // adds the rows touched to RecordsAffected. Returns "".
    QString EjecutaScriptOracle(QString& Script, long& RecordsAffected);
    // "" (also in the argument) for statements Oracle has no counterpart for.
    static QString DescartaSentenciaOracle(QString& Sentencia);

private:
    void ArmarCadenaConexion();
    bool PedirDatosConexion();
    void EjecutarSentencia(QString& SentenciaSQL, long& RecordsAffected, std::shared_ptr<ado::Recordset>* Lrcs,
                           bool MuestraErrores);
    bool ExisteEnTablaCon(bool conVistas, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                          ado::Recordset* Lrcs, int Tipodato, const QString& Condicion, bool SoloLectura);

    std::unique_ptr<LibDialogoArchivo> cmdDlg_;
};

// The program-wide data-access objects, created on first use.
DB_Dll& gDB();
DB_Dll& gDBEstadisticas();
DB_Dll& gDBAux();
DB_Dll& gDBConsultaR();

namespace ModGlobal {
// True when the configuration key "SS_CONFIDENCIALIDAD" reads "SI" (set by the
// configuration load): statements on the accounting entries are then restricted too.
extern bool gConfidencialidad;

// The smaller Oracle adaptation, for statements without WHERE, GROUP BY or ORDER
// BY: "LEN" alone becomes "LENGTH" and a "TOP n *" becomes a ROWNUM condition at
// the end. Unchanged unless gDB().gConnString names Oracle; a "top " without a
// following "*" raises error 5.
QString AdaptarSQLOracle(const QString& sentencia);
}  // namespace ModGlobal
