/*
 * Runs T-SQL on an in-memory SQLite database by translating each batch with TranslateBatch and
 * executing the results one by one, returning every value as text so tests compare plain string
 * lists. RawDatabase is both where statements run and the SchemaInfo the translator asks for
 * column types, so a translation sees the tables that earlier runs created. Beside it sits the
 * corpus: its tables and rows in T-SQL, the transaction runner's script with its two closings, and
 * the suite's statements with their expected rows. The engine tests reuse the same corpus and
 * text(), so both paths are held to one set of expectations.
 */
#pragma once
// Test fixture: an in-memory SQLite database that runs T-SQL through the
// translator and nothing else (no ADO engine), statement by statement.
#include "platform/sqlite/sqlite_functions.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/currency.h"
#include "testsupport/test_support.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tsqltest {

// A value as the statement tables write it: NULL, money and numbers in the
// invariant form, dates as stored, bits as 1 or 0.
inline QString text(const QVariant& v) {
    // "NULL" is also the marker exec writes for a NULL column, so rows read through a recordset
    // and rows read raw compare alike.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    // Currency is a custom type, so it is checked by metatype before the switch on built-in ids.
    // Its invariant text lets amounts match expectations such as "1500.5" and "860.25".
    if (v.metaType() == QMetaType::fromType<vb::Currency>()) return v.value<vb::Currency>().toInvariantString();
    switch (v.metaType().id()) {
    // Dates print in the stored form, for example "2024-03-05 10:30:00", which is what the raw
    // path reads back from SQLite.
    case QMetaType::QDateTime: return ado::tsql::ToStoredDate(v.toDateTime());
    // Bits print as 1 or 0, so ChPropio written as -1 is expected as "1" on both paths.
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Fifteen significant digits keep values such as 850.5 short, without the binary tail that
    // more digits can show.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

using Rows = QList<QStringList>;

struct Outcome {
    Rows rows;        // of the last statement that returned rows; NULL reads "NULL"
    // Summed over every statement that returns no rows, so a CR LF batch with an update and an
    // insert counts 2.
    int changes = 0;  // rows changed by the batch
};

// Owns one sqlite3 handle for its whole life. Copying is deleted because two copies would close
// the same handle.
class RawDatabase : public ado::tsql::SchemaInfo {
public:
    RawDatabase() {
        // ":memory:" gives each object its own empty database, dropped on close. The project's
        // functions are registered on the handle before any statement is prepared.
        sqlite3_open(":memory:", &db_);
        ado::sqlite::RegisterFunctions(db_);
    }
    ~RawDatabase() override { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // For direct checks such as sqlite3_get_autocommit; the handle stays owned here.
    sqlite3* handle() const { return db_; }

    // Translates and runs a batch; a failing statement throws std::runtime_error
    // with SQLite's message (the statements before it stay done).
    Outcome run(const QString& tsql) {
        // TranslateBatch returns the whole list before the loop starts, so a text it refuses
        // throws before any statement of the batch runs. Statements share one Outcome, so rows
        // come from the last row-returning statement and changes add up.
        Outcome out;
        for (const auto& s : ado::tsql::TranslateBatch(tsql, *this)) runStatement(s, out);
        return out;
    }

    // Runs SQLite text as it stands.
    Rows query(const QString& sql) {
        Outcome out;
        exec(sql, out);
        return out.rows;
    }

    QString columnType(const QString& table, const QString& column) const override {
        for (const auto& c : tableInfo(table))
            if (c.first.compare(column, Qt::CaseInsensitive) == 0) return c.second;
        return {};
    }
    // Names in the table's column order; empty for an unknown table.
    QStringList columns(const QString& table) const override {
        QStringList out;
        for (const auto& c : tableInfo(table)) out << c.first;
        return out;
    }

private:
    // Begin becomes BEGIN IMMEDIATE, which takes the write lock at once rather than at the first
    // write. Commit and Rollback end that transaction.
    void runStatement(const ado::tsql::Statement& s, Outcome& out) {
        using Kind = ado::tsql::Statement::Kind;
        switch (s.kind) {
        case Kind::Sql: exec(s.sql, out); break;
        case Kind::Begin: control("BEGIN IMMEDIATE"); break;
        case Kind::Commit: control("COMMIT"); break;
        case Kind::Rollback: control("ROLLBACK"); break;
        case Kind::IfExists: {
            Outcome probe;
            exec(s.condition, probe);
            // negated is true for IF NOT EXISTS, so the body runs when the probe's emptiness
            // equals negated. For example, the second "if not exists" of the category case finds '
            // 01' already there and skips its insert, leaving 'Rubro'.
            if (probe.rows.isEmpty() == s.negated)
                for (const auto& b : s.body) runStatement(b, out);
            break;
        }
        }
    }

    // The Outcome is thrown away because sqlite3_changes keeps reporting the most recent insert,
    // update or delete. Counting after BEGIN or COMMIT would add that number again.
    void control(const char* sql) {
        Outcome ignored;
        exec(QString::fromLatin1(sql), ignored);
    }

    // With a null tail pointer, sqlite3_prepare_v2 compiles only the first statement of the text,
    // so each text passed here must hold one statement.
    void exec(const QString& sql, Outcome& out) {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, utf8.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + utf8.toStdString());
        Rows rows;
        int rc;
        // Each column is read through sqlite3_column_text, so numbers come back in SQLite's own
        // text form and a NULL column as "NULL".
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row << (t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
            }
            rows << row;
        }
        // Taken before finalize frees the statement. A statement with result columns counts as
        // returning rows even when it returned none, so an empty SELECT sets rows to an empty
        // list, which is what the IF EXISTS probe reads.
        const bool returnsRows = sqlite3_column_count(st) > 0;
        sqlite3_finalize(st);
        // A step failure, such as a CHECK or UNIQUE violation, throws after finalize. Rows stepped
        // before it are dropped and out stays as it was.
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + utf8.toStdString());
        // Each row-returning statement replaces the rows; writes add to changes.
        if (returnsRows) out.rows = rows;
        else out.changes += sqlite3_changes(db_);
    }

    QList<QPair<QString, QString>> tableInfo(const QString& table) const {
        QList<QPair<QString, QString>> out;
        sqlite3_stmt* st = nullptr;
        QString name = table;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QByteArray sql = ("PRAGMA table_info(\"" + name + "\")").toUtf8();
        // An unknown table gives no rows and a failed prepare skips the loop, so either way the
        // table reports no columns instead of throwing.
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            // Column 1 of table_info is the name and column 2 the declared type, lowercased here
            // so callers compare without case.
            while (sqlite3_step(st) == SQLITE_ROW)
                out << qMakePair(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toLower());
        }
        // Also reached after a failed prepare, when st is null, which sqlite3_finalize accepts as
        // a no-op.
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* db_ = nullptr;
};

// The tables of the corpus, in the server's own dialect: the fixture builds
// them through the translator.
inline const char* CorpusSchema() {
    // Written as the server's scripts write it, with dbo and bracketed names, ON [PRIMARY], GO,
    // CLUSTERED and IDENTITY, so building the corpus also runs those forms through the translator.
    // Columns such as PDV varchar(4) and V_MV_FALTANTES carry the widths and dates the other tests
    // rely on.
    return R"sql(
CREATE TABLE dbo.TA_CONFIGURACION (
    Grupo varchar(20) NULL,
    Clave varchar(50) NOT NULL,
    Valor varchar(255) NULL,
    ValorAux varchar(255) NULL,
    Descripcion varchar(100) NULL,
    CONSTRAINT PK_TA_CONFIGURACION PRIMARY KEY CLUSTERED (Clave)
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[TA_USUARIOS] ([Nombre] [varchar](50) NOT NULL PRIMARY KEY, [IdCaja] [char](4) NULL, [Administrador] [bit] NULL)
CREATE TABLE TA_TAREAS (USUARIO varchar(50) NOT NULL, TAREA varchar(20) NOT NULL)
CREATE TABLE TA_MENU (Clave varchar(20) NOT NULL PRIMARY KEY, Proceso varchar(50) NULL, Nombre varchar(50) NULL)
CREATE TABLE AUX_ERR (
    Id int IDENTITY(1,1) NOT NULL PRIMARY KEY NONCLUSTERED,
    Proceso varchar(50) NULL, fecha datetime NULL, Error int NULL, Descripcion varchar(250) NULL,
    SQL text NULL, pc varchar(50) NULL, Usuario varchar(50) NULL)
CREATE TABLE Control_Acceso (
    IdAcceso int IDENTITY(1, 1) NOT NULL, Maquina varchar(50) NULL, Usuario varchar(50) NULL,
    Fecha datetime NULL, Proceso varchar(50) NULL)
CREATE TABLE MV_EJERCICIOS ([FECHA DESDE] datetime NOT NULL, [FECHA HASTA] datetime NOT NULL, Periodo int NOT NULL)
CREATE TABLE MA_CUENTAS (
    Codigo varchar(25) NOT NULL CONSTRAINT PK_MA_CUENTAS PRIMARY KEY,
    CodigoOpcional varchar(25) NULL, Descripcion nvarchar(60) NULL, MedioDePago varchar(2) NULL,
    Titulo bit NOT NULL DEFAULT 0)
CREATE TABLE VT_PROVEEDORES (CODIGO varchar(25) NOT NULL PRIMARY KEY, RAZON_SOCIAL varchar(60) NULL,
    Dada_De_Baja bit NOT NULL DEFAULT (0))
CREATE TABLE V_TA_FAMILIAS (IdFamilia varchar(10) NOT NULL PRIMARY KEY, Descripcion varchar(40) NULL)
CREATE TABLE ma_destinatarios (Cliente char(4) NOT NULL, Codigo varchar(16) NOT NULL, Sucursal varchar(6) NOT NULL,
    Nombre varchar(50) NULL, Domicilio varchar(50) NULL)
CREATE TABLE ta_cotizacion (fecha_hora datetime NOT NULL PRIMARY KEY, moneda1 money NULL, moneda2 money NULL)
CREATE TABLE V_MA_ARTICULOS (IDARTICULO varchar(25) NOT NULL PRIMARY KEY, DESCRIPCION varchar(60) NULL,
    IDUNIDAD varchar(4) NULL, CODIGOBARRA varchar(20) NULL, CODIGOBARRA1 varchar(20) NULL, UMCB1 varchar(4) NULL,
    SUSPENDIDO bit NULL)
CREATE TABLE V_MV_FALTANTES (FechaHora datetime NULL, IdArticulo varchar(25) NULL, Descripcion varchar(60) NULL,
    Usuario varchar(50) NULL)
CREATE TABLE V_TA_CPTE (CODIGO varchar(4) NOT NULL, TALONARIO int NOT NULL, L_ULTIMO_NRO int NULL, Sistema varchar(20) NULL,
    Externo bit NULL, CONSTRAINT PK_V_TA_CPTE PRIMARY KEY (CODIGO, TALONARIO))
CREATE TABLE V_MV_CTROL_CPTE (TC varchar(4) NOT NULL, SUCURSAL varchar(4) NOT NULL, NUMERO varchar(8) NOT NULL,
    LETRA varchar(1) NOT NULL, CONSTRAINT PK_V_MV_CTROL_CPTE PRIMARY KEY (TC, SUCURSAL, NUMERO, LETRA))
CREATE TABLE MV_ASIENTOS (
    Id int IDENTITY(1,1) NOT NULL,
    Fecha datetime NULL, MES_OPERATIVO int NULL, UNegocio varchar(4) NULL, [NUMERO ASIENTO] int NOT NULL,
    Cuenta varchar(25) NULL, Secuencia int NOT NULL, CABImporte money NULL, [DEBE-HABER] char(1) NULL,
    Importe money NULL, Periodo varchar(10) NULL, TC varchar(4) NOT NULL, Sucursal varchar(4) NOT NULL,
    Numero varchar(8) NOT NULL, Letra varchar(1) NOT NULL, Detalle varchar(50) NULL, ChPropio bit NULL,
    Vencimiento datetime NULL,
    CONSTRAINT PK_MV_ASIENTOS PRIMARY KEY ([NUMERO ASIENTO], Secuencia))
CREATE TABLE MV_ASIENTOSCCOSTO (PERIODO varchar(10) NULL, [NUMERO ASIENTO] int NOT NULL, [DEBE-HABER] char(1) NULL,
    Tipo_Reg varchar(2) NULL, Moneda varchar(4) NULL, Fecha datetime NULL, MES_OPERATIVO int NULL, CUENTA varchar(25) NULL,
    SECUENCIA int NOT NULL, CCosto varchar(10) NULL, Porcentaje decimal(9, 4) NULL, Importe money NULL)
CREATE TABLE V_MV_CPTE (TC varchar(4) NOT NULL, IDCOMPROBANTE varchar(13) NOT NULL, Fecha datetime NULL,
    Cuenta varchar(25) NULL, Importe money NULL, CONSTRAINT PK_V_MV_CPTE PRIMARY KEY (TC, IDCOMPROBANTE))
CREATE TABLE MV_APLICACION (TC varchar(4) NOT NULL, IDCOMPROBANTE varchar(13) NOT NULL, TC_PRINT varchar(4) NULL,
    IDCOMPROBANTE_PRINT varchar(13) NULL, CUENTA varchar(25) NULL, IMPORTE money NULL)
CREATE TABLE AUX_MV_CPTE (TC varchar(4) NULL, USUARIO varchar(50) NULL, TIPO varchar(2) NULL, IDCOMPROBANTE varchar(13) NULL,
    COLUMNA4 varchar(20) NULL)
CREATE TABLE v_ta_rubros (idrubro varchar(4) NOT NULL PRIMARY KEY, descripcion varchar(40) NULL)
CREATE TABLE V_TA_UNIDADNEGOCIO (CODIGO varchar(4) NOT NULL PRIMARY KEY, PDV varchar(4) NULL)
)sql";
}

// A few rows for the corpus, also in the server's dialect.
inline const char* CorpusData() {
    // The values keep their blanks and day-first dates, and the cases depend on them. '250 ' keeps
    // its trailing blank, '  OP' and '  2.1.01' keep leading ones, and every MV_ASIENTOS or
    // V_TA_CPTE number is chosen so the script moves 100 to 125. V_MV_FALTANTES and v_ta_rubros
    // get no rows, so the tests that insert into them start empty.
    return R"sql(
INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor, ValorAux) VALUES ('GENERAL', 'TopConsArt', '250 ', 'aux')
INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'COLOR_ART_1', 'Rojo')
INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor, Descripcion) VALUES ('DATOS', 'COLOR_ART_2', 'Azul', '0002')
INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor, Descripcion) VALUES ('DATOS', 'COLORXART_3', 'Verde', '0009')
INSERT INTO TA_USUARIOS (Nombre, IdCaja, Administrador) VALUES ('ana', '   1', 1)
INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'T1')
INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('T1', 'Ordenes FrmMvPagos', 'Pagos')
INSERT INTO MV_EJERCICIOS ([FECHA DESDE], [FECHA HASTA], Periodo) VALUES ('01/01/2024', '31/12/2024', 24)
INSERT INTO MV_EJERCICIOS ([FECHA DESDE], [FECHA HASTA], Periodo) VALUES ('01/01/2023', '31/12/2023', 23)
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, Titulo) VALUES ('1.1.01', 'CAJA', N'Caja en pesos', 'EF', 0)
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, Titulo) VALUES ('  2.1.01', 'PROV', N'Proveedores', '', 0)
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, Titulo) VALUES ('0.9', 'X', N'Orden', NULL, 1)
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL, Dada_De_Baja) VALUES ('P1', 'Beta SA', 0)
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL, Dada_De_Baja) VALUES ('P2', 'acme srl', 0)
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL, Dada_De_Baja) VALUES ('P3', N'álamo', 0)
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL, Dada_De_Baja) VALUES ('P4', 'ACME BAJA', 1)
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('1', 'Uno')
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('11', 'Once')
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('12', 'Doce')
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('2', 'Dos')
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('21', 'Veintiuno')
INSERT INTO ma_destinatarios (Cliente, Codigo, Sucursal, Nombre, Domicilio) VALUES ('C001', 'JUAN            ', '000001', 'Juan Perez', 'Calle 1')
INSERT INTO ta_cotizacion (fecha_hora, moneda1, moneda2) VALUES ('04/03/2024 09:00', 1, 850.5)
INSERT INTO ta_cotizacion (fecha_hora, moneda1, moneda2) VALUES ('05/03/2024 10:30', 1, 860.25)
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, CODIGOBARRA, CODIGOBARRA1, UMCB1, SUSPENDIDO) VALUES ('                       A1', 'Tornillo', 'UN', '7790001', '7790002', 'CJ', 0)
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, CODIGOBARRA, CODIGOBARRA1, UMCB1, SUSPENDIDO) VALUES ('                       B2', 'Tuerca', 'UN', '7790003', '7790004', NULL, 0)
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, SUSPENDIDO) VALUES ('                      100', 'Arandela', 'UN', 0)
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, SUSPENDIDO) VALUES ('                      1e5', 'Clavo', 'UN', 0)
INSERT INTO V_TA_CPTE (CODIGO, TALONARIO, L_ULTIMO_NRO, Sistema, Externo) VALUES ('  OP', 1, 100, 'Contable', 0)
INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Importe) VALUES ('  OP', '000100000122X', '04/03/2024', '  2.1.01', 1500.5)
INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], Cuenta, Secuencia, Importe, TC, Sucursal, Numero, Letra)
    VALUES ('04/03/2024', 3, 77, '  2.1.01', 1, 1500.5, '  OP', '0001', '00000122', 'X')
INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, TC_PRINT, IDCOMPROBANTE_PRINT, CUENTA, IMPORTE) VALUES ('NC', '000100000005A', '  OP', '000100000122X', '  2.1.01', 10)
INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, TC_PRINT, IDCOMPROBANTE_PRINT, CUENTA, IMPORTE) VALUES ('  OP', '000100000122X', '  OP', '000100000122X', '  2.1.01', 20)
INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, TC_PRINT, IDCOMPROBANTE_PRINT, CUENTA, IMPORTE) VALUES ('NC', '000100000005A', '  OP', '000100000122X', '  2.1.01', 5)
INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA4) VALUES ('  OP', 'PC1', '1', '000100000122X', 'NC')
INSERT INTO V_TA_UNIDADNEGOCIO (CODIGO, PDV) VALUES ('  01', '   1')
)sql";
}

// The transaction runner's script on the corpus tables: "BEGIN TRANSACTION " CR
// CR CR, then an entry line and the book's numbering, each followed by CR. The
// closing statement comes in a later call.
inline QString TransactionScript() {
    // Carries no closing statement, so the transaction is still open when the call ends. Its two
    // statements each change one row.
    return QStringLiteral(
        "BEGIN TRANSACTION \r\r\r"
        "INSERT INTO MV_ASIENTOS (Fecha,[NUMERO ASIENTO],Cuenta,Secuencia,Importe,TC,Sucursal,Numero,Letra) "
        "VALUES ('05/03/2024',90,'1.1.01',1,10,'  OP','0001','00000124','X')\r"
        "UPDATE V_TA_CPTE SET L_ULTIMO_NRO = 125 WHERE CODIGO = '  OP' AND TALONARIO=1\r");
}

// What the script changes: its entry lines and the book's last number.
inline QString TransactionState() {
    // Returns one row, since V_TA_CPTE holds one: the count of entries numbered 90 (0 loaded, 1
    // after the script) and L_ULTIMO_NRO (100 loaded, 125 after the script).
    return QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = 90), L_ULTIMO_NRO FROM V_TA_CPTE");
}

// The closing statements of the script, each with the state it leaves.
struct TransactionClosing {
    const char* closing;
    Rows after;
};

// Built once on first use and shared by the raw and engine tests. COMMIT keeps the script's 1 and
// 125, and ROLLBACK returns to the loaded 0 and 100.
inline const std::vector<TransactionClosing>& TransactionClosings() {
    static const std::vector<TransactionClosing> closings = {
        {"COMMIT TRANSACTION", Rows({{"1", "125"}})},
        {"ROLLBACK TRANSACTION", Rows({{"0", "100"}})},
    };
    return closings;
}

// Each case runs one text and checks either the rows it returns or, after it,
// the rows of a check query (plain SQL that both dialects read alike).
struct CorpusCase {
    // The label SCOPED_TRACE prints when the case fails.
    const char* what;
    const char* statement;
    const char* check;  // nullptr: the statement's own rows
    Rows expected;
};

// The statements of the suite, with sample values, on the corpus tables and rows.
inline const std::vector<CorpusCase>& CorpusCases() {
    // The expected rows follow from the corpus. In the highest code, '0.9' is filtered out, and '
    // 2.1.01' starts with a blank, which sorts below '1', so '1.1.01' wins. In the family tree,
    // the parent of '21' is '2', the highest shorter id below it. Grouping NC's 10 and 5 gives 15.
    // The new entry line gets Id 2 because the loaded MV_ASIENTOS row took 1. In 'Color_ART_%',
    // the underscore also matches 'COLORXART_3', so MAX gives '0009'.
    static const std::vector<CorpusCase> cases = {
        {"configuration value, key trimmed", "SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'TopConsArt'",
         nullptr, Rows({{"250 ", "aux"}})},
        {"configuration row, key untrimmed and in another case",
         "SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'topconsart  '", nullptr,
         Rows({{"GENERAL", "TopConsArt", "250 ", "aux", "NULL"}})},
        {"user row", "Select * from ta_usuarios  with(nolock)  where Nombre = 'ANA'", nullptr, Rows({{"ana", "   1", "1"}})},
        {"task search with a blank before the closing quote",
         "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  with(nolock) "
         "INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = 'ana ') AND "
         "(TA_MENU.Proceso LIKE '%frmmvpagos%')",
         nullptr, Rows({{"ANA", "Ordenes FrmMvPagos", "T1", "Pagos"}})},
        {"period of a day-first date", "Select * from MV_EJERCICIOS  with(nolock)  where [FECHA DESDE] <= '05/03/2024' and [FECHA HASTA] >= '05/03/2024'",
         nullptr, Rows({{"2024-01-01 00:00:00", "2024-12-31 00:00:00", "24"}})},
        {"record test on a trimmed code", "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='2.1.01'",
         nullptr, Rows({{"  2.1.01", "PROV", "Proveedores", "", "0"}})},
        {"highest code not beginning with 0",
         "SELECT MAX(Codigo) AS MAYOR FROM MA_CUENTAS WHERE substring(ltrim(Codigo),1,1)<>'0'", nullptr,
         Rows({{"1.1.01"}})},
        {"lowest code", "SELECT MIN(CodigoOpcional) AS MENOR FROM MA_CUENTAS  with(nolock)  WHERE Titulo = 0", nullptr,
         Rows({{"CAJA"}})},
        {"account by optional code", "SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  'caja'", nullptr,
         Rows({{"1.1.01", "CAJA", "Caja en pesos", "EF", "0"}})},
        {"payment means accounts", "Select Codigo,CodigoOpcional,Descripcion from ma_cuentas where (MedioDePago is not null AND MEDIODEPAGO <> '') order by CodigoOpcional",
         nullptr, Rows({{"1.1.01", "CAJA", "Caja en pesos"}})},
        {"accounts with empty or listed payment means",
         " SELECT DESCRIPCION,CODIGO FROM MA_CUENTAS WHERE (MEDIODEPAGO = '' OR  MEDIODEPAGO IS NULL OR  MEDIODEPAGO = 'TJ')  AND TITULO = 0  ORDER BY DESCRIPCION",
         nullptr, Rows({{"Proveedores", "  2.1.01"}})},
        {"lookup of suppliers, case-insensitive order with accents",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
         nullptr, Rows({{"acme srl", "P2"}, {QString::fromUtf8("álamo"), "P3"}, {"Beta SA", "P1"}})},
        {"lookup limited to one row", "SELECT top 1 RAZON_SOCIAL FROM VT_PROVEEDORES  with(nolock)  ORDER BY RAZON_SOCIAL DESC",
         nullptr, Rows({{"Beta SA"}})},
        {"LIKE search of suppliers", "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE '%ACME%' AND Dada_De_Baja = 0",
         nullptr, Rows({{"acme srl", "P2"}})},
        {"family tree with its parents",
         "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias a   Where "
         "a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY "
         "idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia",
         nullptr,
         Rows({{"1", "Uno", "NULL"}, {"11", "Once", "1"}, {"12", "Doce", "1"}, {"2", "Dos", "NULL"}, {"21", "Veintiuno", "2"}})},
        {"recipients joined into one identifier",
         "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE '%juan%'  ",
         nullptr, Rows({{"Juan Perez", "Calle 1", "C001JUAN            000001"}})},
        {"quote of an exact time", "select * from ta_cotizacion  with(nolock)  where fecha_hora = '05/03/2024 10:30'", nullptr,
         Rows({{"2024-03-05 10:30:00", "1", "860.25"}})},
        {"latest quote before a time",
         "select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < '05/03/2024 10:30' order by fecha_hora desc",
         nullptr, Rows({{"2024-03-04 09:00:00", "1", "850.5"}})},
        {"article by barcode with unit fallback",
         "SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA1 = '7790004'",
         nullptr, Rows({{"                       B2", "Tuerca", "UN", "7790003", "7790004", "NULL", "0", "UN", "UN"}})},
        {"highest numeric article code",
         "SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0",
         nullptr, Rows({{"                      100"}})},
        {"origin entry lines by joined identity",
         "SELECT FECHA,IMPORTE FROM MV_ASIENTOS WHERE TC = '  OP' AND SUCURSAL + NUMERO + LETRA = '000100000122x' ",
         nullptr, Rows({{"2024-03-04 00:00:00", "1500.5"}})},
        {"other vouchers printed with this one",
         "SELECT TC, IMPORTE FROM MV_APLICACION WHERE TC_PRINT = '  OP' AND IDCOMPROBANTE_PRINT = '000100000122X' AND "
         "(TC + IDCOMPROBANTE <> '  OP000100000122X') ORDER BY IDCOMPROBANTE_PRINT, IMPORTE DESC",
         nullptr, Rows({{"NC", "10"}, {"NC", "5"}})},
        {"applied vouchers grouped",
         "SELECT CUENTA,TC, IDCOMPROBANTE, SUM(IMPORTE) AS IMPORTE From MV_APLICACION  WHERE TC_PRINT = '  op' AND "
         "IDCOMPROBANTE_PRINT = '000100000122X' GROUP BY CUENTA, TC, IDCOMPROBANTE ORDER BY TC, IDCOMPROBANTE",
         nullptr, Rows({{"  2.1.01", "  OP", "000100000122X", "20"}, {"  2.1.01", "NC", "000100000005A", "15"}})},
        {"highest number of a branch and letter",
         "SELECT MAX(idcomprobante) AS ULTIMO From V_MV_CPTE WHERE TC = '  OP' AND SUBSTRING(IDCOMPROBANTE,1,4)= '0001' AND SUBSTRING(IDCOMPROBANTE,13,1) = 'x'",
         nullptr, Rows({{"000100000122X"}})},
        {"entry number of a month", "SELECT MAX([NUMERO ASIENTO]) AS [NRO_ASIENTO] FROM MV_ASIENTOS WITH(NOLOCK) WHERE MES_OPERATIVO = 3",
         nullptr, Rows({{"77"}})},
        {"receipt rows counted", "SELECT COUNT(*) FROM AUX_MV_CPTE WHERE TC = '  OP' AND IDCOMPROBANTE = '000100000122X'",
         nullptr, Rows({{"1"}})},
        {"highest colour code by a LIKE with an underscore",
         "SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE 'Color_ART_%' ", nullptr,
         Rows({{"0009"}})},
        {"business unit by trimmed point of sale", "SELECT * FROM V_TA_UNIDADNEGOCIO WHERE LTRIM(PDV)='1'", nullptr,
         Rows({{"  01", "   1"}})},
        {"error row added through the top-1 statement's table",
         "INSERT INTO AUX_ERR (Proceso,fecha,Error,Descripcion,SQL,pc,Usuario) VALUES ('MvPagos','05/03/24 10:30',2627,'dup','BEGIN TRANSACTION','PC1','ana')",
         "SELECT Id, fecha, Error FROM AUX_ERR", Rows({{"1", "2024-03-05 10:30:00", "2627"}})},
        {"access log row, key numbered by the engine",
         "INSERT INTO Control_Acceso (Maquina,Usuario,Fecha,Proceso) VALUES ('PC1','ana','05/03/2024 10:30:15','MvPagos')",
         "SELECT IdAcceso, Fecha FROM Control_Acceso", Rows({{"1", "2024-03-05 10:30:15"}})},
        {"stock shortage row with the regional date",
         "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('05/03/2024 10:30:15','                       A1','Tornillo','ana')",
         "SELECT FechaHora, IdArticulo FROM V_MV_FALTANTES", Rows({{"2024-03-05 10:30:15", "                       A1"}})},
        {"entry line of a save, identity numbered after the insert",
         "INSERT INTO MV_ASIENTOS (Fecha,MES_OPERATIVO,UNegocio,[numero asiento],Cuenta,Secuencia,CABImporte,[DEBE-HABER],"
         "Importe,Periodo,TC,Sucursal,Numero,Letra,Detalle,ChPropio,Vencimiento) VALUES ('05/03/2024',3,'  01',78,'1.1.01',1,"
         "1500.5,'H',1500.5,'2024','  OP','0001','00000123','X','Pago',-1,'30/12/1899')",
         "SELECT Id, Fecha, ChPropio, Vencimiento FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = 78",
         Rows({{"2", "2024-03-05 00:00:00", "1", "1899-12-30 00:00:00"}})},
        {"voucher book number and control row, joined by CR LF",
         " UPDATE V_TA_CPTE SET L_ULTIMO_NRO = 124 WHERE CODIGO = '  OP' AND TALONARIO=1\r\n INSERT INTO V_MV_CTROL_CPTE "
         "(TC,SUCURSAL,NUMERO,LETRA) VALUES ('  OP','0001','00000123','L')\r\n",
         "SELECT L_ULTIMO_NRO, (SELECT COUNT(*) FROM V_MV_CTROL_CPTE) FROM V_TA_CPTE", Rows({{"124", "1"}})},
        {"control row deleted without FROM",
         "INSERT INTO V_MV_CTROL_CPTE (TC,SUCURSAL,NUMERO,LETRA) VALUES ('OP','0001','00000123','L') "
         "DELETE V_MV_CTROL_CPTE WHERE TC = 'op' AND SUCURSAL = '0001' AND NUMERO = '00000123' AND LETRA = 'l'",
         "SELECT COUNT(*) FROM V_MV_CTROL_CPTE", Rows({{"0"}})},
        {"receipt rows of a workstation deleted", "DELETE AUX_MV_CPTE WHERE USUARIO = 'pc1'", "SELECT COUNT(*) FROM AUX_MV_CPTE",
         Rows({{"0"}})},
        {"receipt copies by INSERT ... SELECT",
         " INSERT INTO AUX_MV_CPTE SELECT TC, USUARIO, '2', IDCOMPROBANTE, COLUMNA4 FROM AUX_MV_CPTE WHERE IDCOMPROBANTE = '000100000122X' AND TC = '  OP' AND TIPO = '1'",
         "SELECT TIPO, COLUMNA4 FROM AUX_MV_CPTE ORDER BY TIPO", Rows({{"1", "NC"}, {"2", "NC"}})},
        {"category inserted only when missing, twice",
         "if not exists(select idrubro from v_ta_rubros where idrubro = '  01') insert into v_ta_rubros (idrubro, descripcion) values ('  01', 'Rubro')\r\n"
         "if not exists(select idrubro from v_ta_rubros where idrubro = '  01') insert into v_ta_rubros (idrubro, descripcion) values ('  01', 'Otro')",
         "SELECT idrubro, descripcion FROM v_ta_rubros", Rows({{"  01", "Rubro"}})},
        {"category updated only when present",
         "if exists(select idrubro from v_ta_rubros where idrubro = '  02') update v_ta_rubros set descripcion = 'No' where idrubro = '  02' "
         "insert into v_ta_rubros (idrubro, descripcion) values ('  02', 'Dos') "
         "if exists(select idrubro from v_ta_rubros where idrubro = '  02') update v_ta_rubros set descripcion = 'Si' where idrubro = '  02'",
         "SELECT descripcion FROM v_ta_rubros", Rows({{"Si"}})},
        {"column added with a default",
         "ALTER TABLE dbo.MA_CUENTAS ADD Observaciones varchar(5) Null  CONSTRAINT DF_MA_CUENTAS_Observaciones DEFAULT ('ok')",
         "SELECT Codigo, Observaciones FROM MA_CUENTAS WHERE Codigo = '0.9'", Rows({{"0.9", "ok"}})},
        {"new colour key", "insert into TA_CONFIGURACION(Grupo,Clave,Valor,Descripcion) values('DATOS','COLOR_ART_3','Negro','0003')",
         "SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'color_art_3'", Rows({{"Negro"}})},
    };
    // Cases that write assume a fresh copy of the corpus. For example, deleting PC1's rows empties
    // AUX_MV_CPTE, which the receipt count case needs to hold one row.
    return cases;
}

}  // namespace tsqltest
