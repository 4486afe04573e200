/*
 * Load and crash tool for payment orders. CrearBase makes a SQLite database with fixed company
 * data. GenerarOrden draws random orders, and LlenarOrden/GrabarOrden feed them into either the
 * payment window (Puesto) or a headless saver (Grabador) and classify each save. CorrerPuestos and
 * CorrerCaidas start workstation processes of the program, pass the connection parameters on stdin
 * and read "orden" result lines from stdout; CorrerCaidas also kills them in the middle of saves.
 * Verificar then checks the headers, entry lines, cost-centre rows, audit and control rows and
 * numbering. The flags grabando, guardado, intentos and numero on Registro carry state between
 * Grabar and the window hooks Inicializa and MostrarTotal.
 */
#include "tools/carga.h"

#include "data/db_dll.h"
#include "data/sql_text.h"
#include "payment_means/frm_cotiz.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace carga {
namespace {

using namespace ModMediosDePago;

// The dollar's quote of the company's data (DatosEmpresa), in cents.
constexpr qint64 kCotizacionDolar = 119525;

// Cents in the regional form ("," decimals).
QString Centavos(qint64 centavos) {
    // For example 119525 gives "1195,25" and 5 gives "0,05"; the remainder is padded to two
    // digits.
    return QStringLiteral("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// Suppliers of the generated orders and how their amounts split over cost centres.
struct Proveedor {
    const char* cuenta;
    const char* nombre;
};
// The accounts must match the MA_CUENTAS and MA_CUENTASCCOSTO rows inserted by DatosEmpresa
// (splits 60/40, 100, and 50/30/20), which Verificar checks line by line.
const Proveedor kProveedores[] = {
    {"2.1.01.001", "Distribuidora del Litoral S.A."},
    {"2.1.01.002", "Papelera Rosario S.R.L."},
    {"2.1.01.003", "Transportes Andinos S.A."},
};

// The row has kColumnasGrillaPagos empty cells, so the column indexes assigned in GenerarOrden
// stay in range.
FilaPagos FilaVacia() {
    FilaPagos fila;
    for (int i = 0; i < kColumnasGrillaPagos; ++i) fila.append(QString());
    return fila;
}

// An amount of 1,00 to 5000,99 in the regional form ("," decimals).
QString Importe(QRandomGenerator& azar) {
    return QStringLiteral("%1,%2").arg(1 + azar.bounded(5000)).arg(azar.bounded(100), 2, 10, QLatin1Char('0'));
}

// Returns an empty list when Execute gives no recordset or a closed one. Otherwise every field of
// every row is read by index, in column order.
QList<QVariantList> Filas(ado::Connection& cn, const QString& sql) {
    QList<QVariantList> filas;
    auto rs = cn.Execute(sql);
    if (!rs || rs->State() == ado::adStateClosed) return filas;
    while (!rs->Eof()) {
        QVariantList fila;
        for (int i = 0; i < rs->Fields().Count(); ++i) fila << rs->value(i);
        filas << fila;
        rs->MoveNext();
    }
    return filas;
}

// A NULL, such as a SUM over no rows, becomes a zero Currency instead of being parsed.
vb::Currency Moneda(const QVariant& v) { return v.isNull() ? vb::Currency() : libUtil().TextoAMoneda(v); }

QString Texto(const QVariant& v) { return v.toString(); }

// Each part is trimmed, so "   1", "00000001" and "X" give "1-00000001-X".
QString Numero(const QString& sucursal, const QString& numero, const QString& letra) {
    return sucursal.trimmed() + QLatin1Char('-') + numero.trimmed() + QLatin1Char('-') + letra.trimmed();
}

// `equipo`, when given, is the computer the workstation stands for: its key
// names it, and its folder of orders left unsettled is its own, as on a
// computer of its own.
QProcessEnvironment Entorno(const Base& base, const QString& equipo) {
    // Starts from the system environment so the rest of it, such as PATH, passes through; only
    // these keys are overridden.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MVPAGOS_HOME"), base.carpeta);
    // The orders a workstation killed inside its commit leaves stay with the
    // database they were saved to, not in the user's own folder.
    const QString datos = QDir(base.carpeta).filePath(QStringLiteral("datos"));
    // With equipo "PUESTO2" this gives <carpeta>/datos/PUESTO2; without it, <carpeta>/datos.
    env.insert(QStringLiteral("XDG_DATA_HOME"), equipo.isEmpty() ? datos : QDir(datos).filePath(equipo));
    // A platform already set by the caller is kept.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Starts a workstation process; its parameter string goes on its standard input.
std::unique_ptr<QProcess> Lanzar(const Base& base, const QString& programa, const QStringList& argumentos,
                                 const QString& equipo = {}) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(Entorno(base, equipo));
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // --equipo is added only when a computer name is given.
    p->start(programa, equipo.isEmpty() ? argumentos : argumentos + QStringList{QStringLiteral("--equipo"), equipo});
    // Written out now: the process waits for it before it starts.
    p->waitForStarted();
    // Written only after the start, with a trailing newline; closing the write channel gives the
    // child end of input after the one line.
    p->write((base.Parametros() + QLatin1Char('\n')).toUtf8());
    p->waitForBytesWritten();
    p->closeWriteChannel();
    return p;
}

}  // namespace

// The user row names the given login as administrator of business unit '   1'. Padded codes such
// as '   1' and ' OPG' must keep their width, because later queries match them literally
// (Verificar reads V_TA_CPTE with ' OPG'). The quote 1195.25 in ta_cotizacion equals
// kCotizacionDolar. X_ULTIMO_NRO starts at 1, which Verificar expects to equal the last number
// used plus one, so an empty database checks as 0 + 1.
QString DatosEmpresa(const QString& usuario) {
    QString sql = QStringLiteral(
        "INSERT INTO TA_USUARIOS (NOMBRE, Administrador, UNegocio, verproforma, GRUPO) VALUES ('%1', 1, '   1', 0, '');\n")
                      .arg(usuario);
    sql += QStringLiteral(R"(
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CANTIDADDECIMALES', '2', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CONDIVAEMPRESA', '1', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PERIODO', '2025', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('FECHAOPERDESDE', '2025-01-01', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('FECHAOPERHASTA', '2025-12-31', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('SS_CONFIDENCIALIDAD', 'NO', '', 'Seguridad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('USACCOSTO', 'SI', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TIPOREGFACTURACION', 'OP', '', 'Contabilidad');
INSERT INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, [FECHA DESDE], [FECHA HASTA]) VALUES (2025, 'Ejercicio 2025', '2025-01-01', '2025-12-31 23:59:59');
INSERT INTO V_TA_UNIDADNEGOCIO (Codigo, Descripcion) VALUES ('   1', 'Casa Central');
INSERT INTO TA_COMPROBANTES (Codigo, Descripcion, ModificaNumeracion) VALUES (' OPG', 'Orden de Pago', 'False');
INSERT INTO V_TA_CAJAS (IDCajas, DESCRIPCION) VALUES ('   1', 'Caja Principal');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   7', 'Banco de Galicia');
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('1', 'Administracion');
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('2', 'Comercial');
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('3', 'Logistica');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.01.001', 'CAJA', 'Caja en pesos', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.01.002', 'CH3', 'Cheques de terceros en cartera', 'CH', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.02.001', 'GAL', 'Banco de Galicia cuenta corriente', 'DB', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.03.001', 'RGAN', 'Retenciones de Ganancias a depositar', 'RG', '');
-- Dollars at one quote, own cheques of Banco de la Nacion's chequebook (series A), the other withholdings.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Moneda) VALUES ('1.1.01.003', 'USD', 'Dolares en caja', 'EF', '', '   2'), ('1.1.02.002', 'CH1', 'Banco de la Nacion cuenta corriente', 'CH', 'BC', ''), ('2.1.03.002', 'RIVA', 'Retenciones de IVA a depositar', 'RI', '', ''), ('2.1.03.003', 'RIB', 'Retenciones de Ingresos Brutos a depositar', 'RB', '', ''), ('2.1.03.004', 'RSUS', 'Retenciones SUSS a depositar', 'RO', '', '');
INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES (1, 'Pesos'), (2, 'Dolares');
INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) VALUES ('2025-01-02', 1, 1195.25, 0, 0, 0);
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  11', 'Banco de la Nacion');
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('  11', 'A', 1, 9999999999, '1.1.02.002', '1.1.02.002');
INSERT INTO TA_CUENTASIVA (PG_RETIVA, PG_RETGAN, PG_RETIB, CFI_RETPERC, CFI_RETIGAN, CFI_RETIBTOS) VALUES ('2.1.03.002', '2.1.03.001', '2.1.03.003', '2.1.03.002', '2.1.03.001', '2.1.03.003');
-- The bank accounts' prefix, the levels of the chart's codes, the SUSS withholding, the company on the receipt.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TITULOBANCOS', '1.1.02', '', 'Contabilidad'), ('TITULOBANCOSDIFERIDO', '1.1.02', '', 'Contabilidad'), ('DIGITOS_CAPITULO', '1', '', 'Contabilidad'), ('DIGITOS_SUBCAPITULO', '2', '', 'Contabilidad'), ('DIGITOS_RUBRO', '3', '', 'Contabilidad'), ('DIGITOS_SUBRUBRO', '4', '', 'Contabilidad'), ('DIGITOS_CUENTA', '0', '', 'Contabilidad'), ('DIGITOS_SUBCUENTA', '0', '', 'Contabilidad'), ('CTA_RET_OTRA_2.1.03.004', 'SU', '', 'Impuestos'), ('NOMBRE', 'Comercial del Parana S.A.', '', 'Empresa'), ('CUIT', '30-71234567-9', '', 'Empresa');
-- The receipt of a payment order: its report file, and a PDF file on every workstation.
INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('OPG-X', 'liqOPG');
INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, CantLineas, DestinoDefault) VALUES (' OPG', 'X', NULL, '', '1', '', 'E-M@ail');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.01.001', 'P001', 'Distribuidora del Litoral S.A.', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.01.002', 'P002', 'Papelera Rosario S.R.L.', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.01.003', 'P003', 'Transportes Andinos S.A.', '', '');
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.001', 'Distribuidora del Litoral S.A.', 'Av. Pellegrini', '1450', 'Rosario', '2000', '  21', '0341-4480000', '  80', '30712345678', '   1', 1);
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.002', 'Papelera Rosario S.R.L.', 'Cordoba', '3120', 'Rosario', '2000', '  21', '0341-4370000', '  80', '30698765432', '   1', 1);
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.003', 'Transportes Andinos S.A.', 'Ruta 7 Km', '1040', 'Mendoza', '5500', '  13', '0261-4250000', '  80', '30654321987', '   4', 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.001', '1', 60, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.001', '2', 40, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.002', '2', 100, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.003', '1', 50, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.003', '2', 30, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.003', '3', 20, 1);
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, X_ULTIMO_NRO)
  VALUES (' OPG', 'Orden de Pago', 1, 'X', 1, 1, 99999999, 1);
)");
    return sql;
}

// The workstation's parameter line, read from its stdin; here the password goes in unquoted, while
// CadenaConexion passes it through ado::QuoteConnectionValue.
QString Base::Parametros() const {
    return QStringLiteral("@server=(localdb); @dbname=%1; @usuario=%2; @Password=%3;").arg(nombre, login, clave);
}

QString Base::CadenaConexion() const {
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =%1;UId=%2;Pwd=%3;")
        .arg(nombre, login, ado::QuoteConnectionValue(clave));
}

// For example carpeta "/tmp/c" and nombre "carga" give "/tmp/c/carga.db".
QString Base::Archivo() const { return QDir(carpeta).filePath(nombre + QStringLiteral(".db")); }

// Steps in order: random password, folder, removal of old files, report copy, schema, login, then
// the company data through an engine opened directly on the file. The login is the user name that
// DatosEmpresa inserts.
Base CrearBase(const QString& carpeta, const QString& nombre, const QString& esquema) {
    Base base{carpeta, nombre, QStringLiteral("mvcarga"), QString()};
    static const char alfabeto[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the terminating NUL, so subtracting one keeps bounded from ever picking it;
    // the result is a 20-character password from the system generator.
    for (int i = 0; i < 20; ++i)
        base.clave += QLatin1Char(alfabeto[QRandomGenerator::system()->bounded(int(sizeof alfabeto - 1))]);
    // The folder is made, with the folders above it, when it is missing.
    if (!QDir().mkpath(carpeta))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot make the folder \"%1\".").arg(carpeta));
    // The WAL and shared-memory files go with the old database, so a leftover log is not applied
    // to the new file.
    for (const char* sufijo : {"", "-wal", "-shm"}) QFile::remove(base.Archivo() + QLatin1String(sufijo));
    // The receipt's report file, which the workstations print with, beside the database.
    const QString reporte = QDir(carpeta).filePath(QStringLiteral("liqOPG.rpt"));
    QFile::remove(reporte);
    // QFile::copy does not overwrite, so the report was removed first. MV_SOURCE_DIR must be
    // defined to build this line.
    QFile::copy(QStringLiteral(MV_SOURCE_DIR "/reports/liqOPG.rpt"), reporte);
    ado::sqlite::CreateDatabase(base.Archivo(), esquema);
    ado::sqlite::SetLogin(base.Archivo(), base.login, base.clave);
    auto motor = ado::sqlite::MakeTrustedEngine(base.Archivo());
    ado::Errors errores;
    ado::ConnectionSettings ajustes;
    motor->open(ajustes, errores);
    motor->execute(DatosEmpresa(base.login), errores);
    motor->close();
    return base;
}

Orden GenerarOrden(QRandomGenerator& azar, int puesto, int numero) {
    const Proveedor& p = kProveedores[azar.bounded(int(std::size(kProveedores)))];
    Orden orden{QLatin1String(p.cuenta), QLatin1String(p.nombre),
                QStringLiteral("Pago puesto %1 orden %2").arg(puesto).arg(numero), {}};
    // bounded(8) yields 0 to 7, so an order has 1 to 8 rows.
    const int filas = 1 + azar.bounded(8);
    for (int i = 0; i < filas; ++i) {
        FilaPagos fila = FilaVacia();
        fila[kColImporte] = Importe(azar);
        // Every kind of row in turn, each order starting at another one, so
        // that any nine orders hold every kind: the first six are an account
        // and its amount alone.
        static const char* const kCuentaEImporte[] = {"CAJA", "RGAN", "RIVA", "RIB", "RSUS", "GAL"};
        // Because 8 ≡ -1 mod 9, order n starts at type (-n) mod 9: order 1 starts with type 8 (a
        // third party's cheque), order 2 with type 7 (an own cheque), order 3 with type 6
        // (dollars). Nine consecutive numbers therefore start at all nine types.
        const int tipo = (numero * 8 + i) % 9;
        if (tipo < int(std::size(kCuentaEImporte))) {
            fila[kColCpte] = QLatin1String(kCuentaEImporte[tipo]);
        } else if (tipo == 6) {
            // Dollars: the amount is what the quote window makes of a whole
            // number of dollars at the company's quote (LlenarOrden types them).
            fila[kColCpte] = QStringLiteral("USD");
            fila[kColMoneda] = QStringLiteral("2");
            fila[kColCotizacion] = Centavos(kCotizacionDolar);
            // This replaces the amount drawn above, but that draw still advanced the generator, so
            // removing it would change every later order for the same seed. Three dollars give 3 ×
            // 119525 = 358575 cents, shown as "3585,75".
            fila[kColImporte] = Centavos((1 + azar.bounded(500)) * kCotizacionDolar);
        } else {
            // A cheque of series A: an own one of the company's chequebook (Banco
            // de la Nacion), or a third party's on Banco de Galicia.
            const bool propio = tipo == 7;
            fila[kColCpte] = propio ? QStringLiteral("CH1") : QStringLiteral("CH3");
            fila[kColCodBanco] = propio ? QStringLiteral("11") : QStringLiteral("7");
            fila[kColSerie] = QStringLiteral("A");
            // Each workstation its own numbers, for up to 10000 orders of up to
            // ten rows; counted in 64 bits for the kill rounds' high numbers.
            fila[kColNumero] = QString::number(qint64(puesto) * 100000 + numero * 10 + i);
            // Due 1 to 28 days after today, in the day/month/year form that ChequesEnCartera reads
            // back with data::LeerFecha.
            fila[kColVencimiento] =
                QDate::currentDate().addDays(1 + azar.bounded(28)).toString(QStringLiteral("dd/MM/yyyy"));
            if (!propio) {
                // Only a third party's cheque gets the clearing and origin account;
                // ChequesEnCartera copies the origin into the portfolio row.
                fila[kColClearing] = QStringLiteral("2");
                fila[kColAuxCuentaOrigen] = QStringLiteral("1.3.01.001");
            }
        }
        orden.filas.append(fila);
    }
    return orden;
}

template <class Ventana>
void Registro<Ventana>::Inicializa() {
    if (grabando && !guardado) {
        guardado = true;
        numero = Numero(this->txtFields.Texto(QStringLiteral("SUCURSAL")), this->txtFields.Texto(QStringLiteral("NUMERO")),
                        this->txtFields.Texto(QStringLiteral("LETRA")));
    }
    Ventana::Inicializa();
}

// The save recomputes the totals once at the start of every pass; the passes
// that write are the attempts.
template <class Ventana>
void Registro<Ventana>::MostrarTotal(const QString& total) {
    // Only passes in the Escritura phase count, and only until the save is seen as done; for
    // example, one renumbering gives two attempts.
    if (grabando && !guardado && this->Fase == FrmMvPagosDatos::FaseGrabacion::Escritura) ++intentos;
    Ventana::MostrarTotal(total);
}

// The template's members are defined in this file, so both windows are instantiated here
// explicitly.
template class Registro<FrmMvPagos>;
template class Registro<FrmMvPagosDatos>;

Puesto::Puesto() { CargarFormulario(); }

bool Puesto::DatosValidos() {
    // Recorded so GrabarOrden can report a validation refusal as "rechazado" instead of "error".
    rechazado = !FrmMvPagos::DatosValidos();
    return !rechazado;
}

// Builds portfolio entry rows in MV_ASIENTOS for every third party's cheque (CH3) of the given
// orders, so workstations can pay with them. %1 numbers the rows 1, 2, 3 and so on; %2, the
// amount, fills both CABImporte and Importe. Rows go out 100 per statement, so 250 cheques make
// three INSERTs of 100, 100 and 50 rows.
QStringList ChequesEnCartera(const QVector<Orden>& ordenes) {
    QStringList filas;
    for (const Orden& orden : ordenes)
        for (const FilaPagos& fila : orden.filas) {
            if (fila.value(kColCpte) != QLatin1String("CH3")) continue;
            // An unreadable due date becomes an invalid QDate, whose ISO text is empty.
            const QDate vence = data::LeerFecha(fila.value(kColVencimiento)).value_or(QDate());
            filas << QStringLiteral("('2025-05-20', 5, '   1', 1, '1.1.01.002', %1, %2, 'D', %2, '2025', '  CB', '0001', "
                                    "'00000001', 'X', 'CB', 'Cobranza', '   1', 1, '   1', %3, %4, 0, 0, '%5', %6, '2025-05-20')")
                         .arg(filas.size() + 1)
                         .arg(libUtil().TextoAMoneda(fila.value(kColImporte)).toInvariantString(), DB_Dll::SQLValue(
                              libUtil().FormatearCodigo(fila.value(kColCodBanco), 4), QStringLiteral("'")),
                              DB_Dll::SQLValue(fila.value(kColSerie) + QLatin1Char('-') + fila.value(kColNumero),
                                               QStringLiteral("'")),
                              vence.toString(Qt::ISODate),
                              DB_Dll::SQLValue(fila.value(kColAuxCuentaOrigen), QStringLiteral("'")));
        }
    QStringList sentencias;
    for (qsizetype i = 0; i < filas.size(); i += 100)
        sentencias << QStringLiteral(
                          "INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, UNegocio, [NUMERO ASIENTO], Cuenta, Secuencia, "
                          "CABImporte, [DEBE-HABER], Importe, PERIODO, TC, SUCURSAL, NUMERO, LETRA, TIPO_REG, Detalle, "
                          "Moneda, Cotizacion, IdCajas, IdBanco, NroComprobanteBancario, Clearing, ChPropio, "
                          "Vencimiento, CuentaOrigen, FechaSubDiario) VALUES ") +
                          filas.mid(i, 100).join(QStringLiteral(", "));
    return sentencias;
}

namespace {

// What LlenarOrden does for either window after the window has taken the
// supplier and its voucher number.
template <class Ventana>
void LlenarResto(Ventana& ventana, const Orden& orden) {
    // A fixed date inside the 2025 period that DatosEmpresa sets through FECHAOPERDESDE and
    // FECHAOPERHASTA.
    ventana.txtFields.PonerTexto(QStringLiteral("FECHA"), QStringLiteral("02/06/2025"));
    ventana.txtFields.PonerTexto(QStringLiteral("CONCEPTO"), orden.concepto);
    // The rows replace the grid whole; the totals are then recomputed from them.
    ventana.Filas = orden.filas;
    ventana.ObtieneTotales();
}

template <class Ventana>
Resultado Grabar(Ventana& ventana, bool llena, const QStringList& mensajes, const std::function<void()>& palabra) {
    const int antes = mensajes.size();
    ventana.intentos = 0;
    ventana.guardado = false;
    ventana.numero.clear();
    ventana.grabando = true;
    if (llena) palabra();
    ventana.grabando = false;

    Resultado r;
    r.intentos = ventana.intentos;
    if (ventana.guardado) {
        r.numero = ventana.numero;
        r.resultado = QStringLiteral("guardado");
        return r;
    }
    // An unsaved order reports whatever number its fields hold.
    r.numero = Numero(ventana.txtFields.Texto(QStringLiteral("SUCURSAL")), ventana.txtFields.Texto(QStringLiteral("NUMERO")),
                      ventana.txtFields.Texto(QStringLiteral("LETRA")));
    r.resultado = QStringLiteral("error");
    // Only messages added during this save are scanned; a duplicate-numbering message among them
    // makes the result "agotado".
    for (int i = antes; i < mensajes.size(); ++i)
        if (mensajes[i].startsWith(QLatin1String("Se ha detectado la numeracion duplicada!")))
            r.resultado = QStringLiteral("agotado");
    return r;
}

}  // namespace

bool LlenarOrden(Puesto& puesto, const Orden& orden) {
    const ::BaseDanada::Accion accion;
    // Keeps the Inicializa that NUEVO triggers from being taken as a save.
    puesto.grabando = false;
    // NUEVO, then the supplier's account accepted as with Enter: its name, the
    // concept and the voucher number come with it.
    puesto.Utilvex1_click(QStringLiteral("NUEVO"));
    puesto.cboCaja = QStringLiteral("1    Caja Principal");
    // Prints only when the Puesto's imprimir flag is set.
    puesto.BotonImprimir = puesto.imprimir;
    QLineEdit* cuenta = puesto.Campo(QStringLiteral("CABCUENTA"));
    cuenta->setText(orden.cuenta);
    puesto.CampoValida(cuenta);
    LlenarResto(puesto, orden);
    // A dollar row's account accepted in its cell, as with Enter: the quote
    // window opens, the operator types the dollars and presses Aceptar, and the
    // window makes the row's amount at the quote it shows.
    for (int i = 0; i < orden.filas.size() && !::BaseDanada::Hallada(); ++i) {
        const FilaPagos& fila = orden.filas.at(i);
        if (fila.value(kColCpte) != QLatin1String("USD")) continue;
        // For example "3585,75" is 358575 cents, and 358575 / 119525 gives "3" dollars to type.
        const qint64 centavos = libUtil().TextoAMoneda(fila.value(kColImporte)).raw() / 100;
        const QString dolares = QString::number(centavos / kCotizacionDolar);
        // The handler answers only the quote window and returns 0 for any other dialog. The
        // previous handler comes back after each row, so it lives only while its row is validated.
        const vb::ModalHandler anterior = vb::SetModalHandler([&dolares](QDialog& d) {
            auto* cotizacion = dynamic_cast<FrmCotiz*>(&d);
            if (!cotizacion) return 0;
            cotizacion->TxtCantidad->setText(dolares);
            cotizacion->CmdOK->click();
            return d.result();
        });
        puesto.MSFlexGrid2->setRow(i + 1);
        puesto.MSFlexGrid2->setCol(kColCpte);
        puesto.TextPropiedades(puesto.txtEdit2, kColCpte);
        puesto.txtEdit2->setText(fila.value(kColCpte));
        puesto.CampoValida(puesto.txtEdit2);
        vb::SetModalHandler(anterior);
    }
    // Recomputed because the quote window may have changed the dollar rows' amounts.
    puesto.ObtieneTotales();
    return !::BaseDanada::Hallada();
}

// The headless saver gets the window state set directly rather than through NUEVO and account
// validation: the supplier's name is typed, and the number comes from AsignarNumeroComprobante.
// Nothing is printed.
bool LlenarOrden(Grabador& puesto, const Orden& orden) {
    const ::BaseDanada::Accion accion;
    puesto.grabando = false;
    puesto.Inicializa();
    puesto.bNuevo = true;
    puesto.bOPG = true;
    puesto.bAsientoOPG = true;
    puesto.TC = QStringLiteral("OPG");
    puesto.cboCaja = QStringLiteral("1    Caja Principal");
    puesto.BotonImprimir = false;
    puesto.txtFields.PonerTexto(QStringLiteral("CABCUENTA"), orden.cuenta);
    puesto.txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), orden.nombre);
    puesto.AsignarNumeroComprobante();
    LlenarResto(puesto, orden);
    return !::BaseDanada::Hallada();
}

Resultado GrabarOrden(Puesto& puesto, const Orden& orden, const QStringList& mensajes) {
    const bool llena = LlenarOrden(puesto, orden);
    // Reset after filling, so only a refusal by the save's validation counts.
    puesto.rechazado = false;
    const QString reciboAnterior = gMotorReportes().UltimoArchivo();
    Resultado r = Grabar(puesto, llena, mensajes, [&puesto] { puesto.Utilvex1_click(QStringLiteral("GRABAR")); });
    if (r.resultado == QLatin1String("error") && puesto.rechazado) r.resultado = QStringLiteral("rechazado");
    // A receipt is reported only when the report engine's last file changed during this save.
    if (r.resultado == QLatin1String("guardado") && gMotorReportes().UltimoArchivo() != reciboAnterior)
        r.recibo = gMotorReportes().UltimoArchivo();
    return r;
}

Resultado GrabarOrden(Grabador& grabador, const Orden& orden, const QStringList& mensajes) {
    const bool llena = LlenarOrden(grabador, orden);
    return Grabar(grabador, llena, mensajes, [&grabador] { grabador.Grabar(); });
}

Estado Verificar(ado::Connection& cn) {
    Estado e;
    const auto falla = [&e](const QString& texto) { e.fallas << texto; };

    const QList<QVariantList> integridad = Filas(cn, QStringLiteral("PRAGMA integrity_check"));
    // A sound database answers one row, "ok"; otherwise only the first row of the answer is
    // reported.
    if (integridad.size() != 1 || Texto(integridad[0].value(0)) != QLatin1String("ok"))
        falla(QStringLiteral("integrity_check: ") +
              (integridad.isEmpty() ? QStringLiteral("no answer") : Texto(integridad[0].value(0))));

    // Headers.
    struct Comprobante {
        vb::Currency importe;
        QString cuenta;
        QString asiento;  // period/month/entry number
        bool lineas = false;
    };
    // Keys are matched with the untrimmed SUCURSAL+NUMERO+LETRA concatenation below; "   1",
    // "00000001" and "X" give "   100000001X".
    QMap<QString, Comprobante> comprobantes;  // by IDCOMPROBANTE
    for (const QVariantList& f :
         Filas(cn, QStringLiteral("SELECT IDCOMPROBANTE, Importe, Cuenta FROM V_MV_CPTE WHERE TC = 'OPG'"))) {
        comprobantes.insert(Texto(f[0]), Comprobante{Moneda(f[1]), Texto(f[2]).trimmed(), {}, false});
    }
    e.comprobantes = comprobantes.size();

    // Entry lines, voucher by voucher.
    QMap<QString, QString> asientos;  // entry key -> voucher
    for (const QVariantList& f : Filas(
             cn, QStringLiteral("SELECT SUCURSAL, NUMERO, LETRA, COUNT(*), "
                                "SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE 0 END), "
                                "SUM(CASE WHEN [DEBE-HABER] = 'H' THEN Importe ELSE 0 END), "
                                "MIN([NUMERO ASIENTO]), MAX([NUMERO ASIENTO]), MIN(PERIODO), MIN(MES_OPERATIVO), "
                                "MIN(TIPO_REG), MAX(PERIODO), MAX(MES_OPERATIVO), MAX(TIPO_REG) "
                                "FROM MV_ASIENTOS WHERE TC = 'OPG' GROUP BY SUCURSAL, NUMERO, LETRA"))) {
        const QString id = Texto(f[0]) + Texto(f[1]) + Texto(f[2]);
        const QString numero = Numero(Texto(f[0]), Texto(f[1]), Texto(f[2]));
        auto c = comprobantes.find(id);
        if (c == comprobantes.end()) {
            falla(QStringLiteral("%1: %2 entry lines without a voucher header").arg(numero).arg(f[3].toInt()));
            continue;
        }
        c->lineas = true;
        const vb::Currency debe = Moneda(f[4]), haber = Moneda(f[5]);
        // An entry needs at least two lines, with debit equal to credit and both equal to the
        // header's amount.
        if (f[3].toInt() < 2 || debe != haber || debe != c->importe)
            falla(QStringLiteral("%1: entry not balanced (%2 lines, debit %3, credit %4, header %5)")
                      .arg(numero)
                      .arg(f[3].toInt())
                      .arg(libUtil().TextoDeValor(QVariant::fromValue(debe)),
                           libUtil().TextoDeValor(QVariant::fromValue(haber)),
                           libUtil().TextoDeValor(QVariant::fromValue(c->importe))));
        // MIN equals MAX for entry number, period, month and type only when every line of the
        // voucher shares one entry key.
        if (f[6] != f[7] || f[8] != f[11] || f[9] != f[12] || f[10] != f[13]) {
            falla(QStringLiteral("%1: its lines carry more than one entry number").arg(numero));
            continue;
        }
        // For example "2025/6/14" for period 2025, month 6, entry 14; two vouchers with one key
        // are a fault.
        c->asiento = QStringList{Texto(f[8]), Texto(f[9]), Texto(f[6])}.join(QLatin1Char('/'));
        if (asientos.contains(c->asiento))
            falla(QStringLiteral("%1 and %2 share the entry number %3").arg(asientos.value(c->asiento), numero, c->asiento));
        asientos.insert(c->asiento, numero);
    }

    // Cost-centre rows line by line: every entry line whose account takes a split
    // (cost centres of its own, or a distribution table) has rows under its own
    // keys that add up to its amount, and no row stands under any other line.
    QSet<QString> conReparto;
    for (const QVariantList& f : Filas(cn, QStringLiteral("SELECT CODIGO FROM MA_CUENTASCCOSTO")))
        conReparto.insert(Texto(f[0]).trimmed().toUpper());
    for (const QVariantList& f :
         Filas(cn, QStringLiteral("SELECT CODIGO FROM MA_CUENTAS WHERE NOT CC_DIST IS NULL OR CC_DIST <> ''")))
        conReparto.insert(Texto(f[0]).trimmed().toUpper());
    const QString claves = QStringLiteral("PERIODO, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO], CUENTA, [DEBE-HABER], SECUENCIA");
    // The keys of a line, from column `desde` on: period/month/type/entry/account/side/sequence.
    const auto clave = [](const QVariantList& f, int desde) {
        QStringList partes;
        for (int i = desde; i < desde + 7; ++i) partes << Texto(f[i]).trimmed().toUpper();
        return partes.join(QLatin1Char('/'));
    };
    struct Reparto {
        vb::Currency suma;
        int filas = 0;
    };
    QMap<QString, Reparto> centros;  // by the keys of the line the rows split
    for (const QVariantList& f : Filas(cn, QStringLiteral("SELECT %1, SUM(Importe), COUNT(*) FROM MV_ASIENTOSCCOSTO "
                                                         "GROUP BY %1").arg(claves)))
        centros.insert(clave(f, 0), Reparto{Moneda(f[7]), f[8].toInt()});
    for (const QVariantList& f : Filas(cn, QStringLiteral("SELECT SUCURSAL, NUMERO, LETRA, %1, Importe FROM MV_ASIENTOS "
                                                         "WHERE TC = 'OPG'").arg(claves))) {
        const QString numero = Numero(Texto(f[0]), Texto(f[1]), Texto(f[2]));
        const QString linea = clave(f, 3);
        // take removes the line's rows, so what remains in centros after the loop stands under no
        // line; a line without rows gets an empty Reparto.
        const Reparto reparto = centros.take(linea);
        const vb::Currency importe = Moneda(f[10]);
        // Each cost centre's share is rounded to the cent by itself.
        const int64_t diferencia = std::abs((reparto.suma - importe).raw());
        if (conReparto.contains(Texto(f[7]).trimmed().toUpper())) {
            if (reparto.filas == 0 || diferencia > 100 * reparto.filas)
                falla(QStringLiteral("%1: %2 cost-centre rows of its line %3 add up to %4, not %5")
                          .arg(numero)
                          .arg(reparto.filas)
                          .arg(linea, libUtil().TextoDeValor(QVariant::fromValue(reparto.suma)),
                               libUtil().TextoDeValor(QVariant::fromValue(importe))));
        } else if (reparto.filas > 0) {
            falla(QStringLiteral("%1: %2 cost-centre rows under its line %3, whose account takes none")
                      .arg(numero)
                      .arg(reparto.filas)
                      .arg(linea));
        }
    }
    // Left over from take above: rows whose keys match no OPG entry line.
    for (auto it = centros.cbegin(); it != centros.cend(); ++it)
        falla(QStringLiteral("%1 cost-centre rows under %2, which is no entry line").arg(it->filas).arg(it.key()));

    // Audit and control rows.
    QMap<QString, int> acciones;
    for (const QVariantList& f : Filas(cn, QStringLiteral("SELECT IdComprobante, COUNT(*) FROM V_MV_CpteAcciones "
                                                         "WHERE TC = 'OPG' GROUP BY IdComprobante")))
        acciones.insert(Texto(f[0]), f[1].toInt());
    QSet<QString> controles;
    for (const QVariantList& f :
         Filas(cn, QStringLiteral("SELECT SUCURSAL, NUMERO, LETRA FROM V_MV_CTROL_CPTE WHERE TC = ' OPG'")))
        controles.insert(Texto(f[0]) + Texto(f[1]) + Texto(f[2]));
    for (auto it = acciones.cbegin(); it != acciones.cend(); ++it)
        if (!comprobantes.contains(it.key())) falla(QStringLiteral("%1: audit row without a voucher").arg(it.key()));
    for (const QString& id : controles)
        if (!comprobantes.contains(id)) falla(QStringLiteral("%1: control row without a voucher").arg(id));

    QList<long> numeros;
    for (auto c = comprobantes.cbegin(); c != comprobantes.cend(); ++c) {
        const QString& id = c.key();
        // The key splits as 4, 8 and 1 characters: branch, number, letter.
        const QString numero = Numero(id.left(4), id.mid(4, 8), id.mid(12, 1));
        e.numeros << numero;
        numeros << id.mid(4, 8).toLong();
        if (!c->lineas) falla(numero + QStringLiteral(": voucher header without entry lines"));
        if (acciones.value(id) != 1)
            falla(QStringLiteral("%1: %2 audit rows").arg(numero).arg(acciones.value(id)));
        if (!controles.contains(id)) falla(numero + QStringLiteral(": no control row"));
    }

    // Numbers and the receipt book.
    std::sort(numeros.begin(), numeros.end());
    e.primero = numeros.isEmpty() ? 0 : numeros.first();
    e.ultimo = numeros.isEmpty() ? 0 : numeros.last();
    for (int i = 1; i < numeros.size(); ++i)
        if (numeros[i] != numeros[i - 1] + 1)
            falla(QStringLiteral("numbers %1 to %2 were skipped").arg(numeros[i - 1] + 1).arg(numeros[i] - 1));
    if (!numeros.isEmpty() && e.primero != 1) falla(QStringLiteral("the first number used is %1, not 1").arg(e.primero));
    const QList<QVariantList> libro =
        Filas(cn, QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG' AND TALONARIO = 1"));
    // Gives -1 when the book has no row. X_ULTIMO_NRO must be the last number plus one: after 10
    // vouchers, 11.
    e.libro = libro.isEmpty() ? -1 : libro[0].value(0).toLongLong();
    if (e.libro != e.ultimo + 1)
        falla(QStringLiteral("the receipt book stands at %1 after number %2").arg(e.libro).arg(e.ultimo));
    return e;
}

// All workstations start first and then share one deadline of limiteMs. Each stdout line "orden"
// carries the number in token 3, attempts in 5, the result in 7 and, when present, milliseconds in
// 9.
Corrida CorrerPuestos(const Base& base, const QString& programa, int puestos, int ordenes, int espera, int limiteMs,
                      bool imprimir) {
    Corrida c;
    std::vector<std::unique_ptr<QProcess>> procesos;
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 1; i <= puestos; ++i) {
        QStringList argumentos{QStringLiteral("grabar"), QStringLiteral("--puesto"), QString::number(i),
                               QStringLiteral("--ordenes"), QString::number(ordenes), QStringLiteral("--espera"),
                               QString::number(espera)};
        if (imprimir) argumentos << QStringLiteral("--imprimir");
        // Each workstation gets its own computer name PUESTO<i>, and so its own folder of orders
        // left unsettled.
        procesos.push_back(Lanzar(base, programa, argumentos, QStringLiteral("PUESTO%1").arg(i)));
    }
    const QDeadlineTimer limite(limiteMs);
    QSet<QString> vistos;
    for (size_t i = 0; i < procesos.size(); ++i) {
        QProcess& p = *procesos[i];
        // The wait is at least 1 ms, so once the deadline has passed the later workstations still
        // get a short wait, and a remaining time of -1 never becomes an infinite wait.
        if (!p.waitForFinished(static_cast<int>(std::max<qint64>(1, limite.remainingTime())))) {
            c.problemas << QStringLiteral("workstation %1 still running after %2 ms: killed").arg(i + 1).arg(limiteMs);
            p.kill();
            p.waitForFinished();
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            c.problemas << QStringLiteral("workstation %1 ended with status %2: %3")
                               .arg(i + 1)
                               .arg(p.exitCode())
                               .arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
        }
        // Output is read after the process has ended, including the output of a killed one.
        for (const QString& linea : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList t = linea.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (t.size() < 8 || t[0] != QLatin1String("orden")) {
                // The number a saved order got when it was not the window's is news, not a fault.
                if (linea.contains(QLatin1String("El numero asignado es: "))) ++c.otroNumero;
                else if (linea.startsWith(QLatin1String("mensaje")) ||
                         (linea.startsWith(QLatin1String("ventana ")) && !linea.endsWith(QLatin1String(": aceptada"))))
                    c.mensajes << QStringLiteral("%1: %2").arg(i + 1).arg(linea);
                continue;
            }
            const int intentos = t[5].toInt();
            c.maxIntentos = std::max(c.maxIntentos, intentos);
            // An order saved after three attempts adds two retries and counts as one renumbered
            // order.
            c.reintentos += std::max(0, intentos - 1);
            if (intentos > 1) ++c.renumeradas;
            if (t.size() >= 10) c.msPorOrden.append(t[9].toLongLong());
            if (t[7] == QLatin1String("guardado")) {
                ++c.guardadas;
                c.numeros << t[3];
                // "... ms <ms> recibo <file>": the rest of the line is the receipt's file.
                if (const qsizetype r = linea.indexOf(QLatin1String(" recibo ")); r >= 0)
                    c.recibos.insert(t[3], linea.mid(r + 8));
            } else if (t[7] == QLatin1String("agotado")) {
                ++c.agotadas;
            } else if (t[7] == QLatin1String("rechazado")) {
                ++c.rechazadas;
            } else {
                ++c.errores;
            }
        }
    }
    c.milisegundos = reloj.elapsed();
    // Sorted for Percentil.
    std::sort(c.msPorOrden.begin(), c.msPorOrden.end());
    return c;
}

// Nearest rank: with 10 times, p = 95 gives ceil(9.5) − 1 = index 9; p = 0 gives -1, clamped to
// index 0.
qint64 Corrida::Percentil(double p) const {
    if (msPorOrden.isEmpty()) return 0;
    const auto i = static_cast<qsizetype>(std::ceil(p / 100.0 * msPorOrden.size())) - 1;
    return msPorOrden.at(std::clamp<qsizetype>(i, 0, msPorOrden.size() - 1));
}

// Rounds go on until saved orders plus kills reach grabaciones, or until a round's check fails.
// Each round starts `simultaneos` workstations, waits for each one's first order line, sleeps a
// random time, kills those still running and verifies the whole database.
Caidas CorrerCaidas(const Base& base, const QString& programa, int grabaciones, int simultaneos, quint32 semilla) {
    Caidas r;
    // Seeded, so the same seed repeats the sleep times.
    QRandomGenerator azar(semilla);
    ado::Connection cn;
    int ronda = 0;
    while (r.grabaciones < grabaciones) {
        ++ronda;
        std::vector<std::unique_ptr<QProcess>> procesos;
        // Orders for many times the few hundred milliseconds a workstation lives,
        // and no more: each one's cheques go into the portfolio when it starts.
        for (int i = 0; i < simultaneos; ++i)
            procesos.push_back(Lanzar(base, programa,
                                      {QStringLiteral("grabar"), QStringLiteral("--puesto"),
                                       QString::number(ronda * 100 + i), QStringLiteral("--ordenes"),
                                       QStringLiteral("200"), QStringLiteral("--espera"), QStringLiteral("20")}));
        // Each is killed at a random moment once it saves: a few hundred
        // milliseconds after it told its first order, however slowly this
        // machine runs it, so that every round leaves orders saved and orders
        // cut in the middle.
        for (auto& p : procesos) {
            QDeadlineTimer guardo(60000);
            QByteArray salida;
            // Waits up to 60 s for a newline followed by "orden ", or until the process ends.
            while (!salida.contains("\norden ") && !guardo.hasExpired() && p->state() != QProcess::NotRunning) {
                p->waitForReadyRead(static_cast<int>(std::max<qint64>(1, guardo.remainingTime())));
                salida += p->readAllStandardOutput();
            }
        }
        // bounded(5, 400) gives 5 to 399 ms.
        QThread::msleep(static_cast<unsigned long>(azar.bounded(5, 400)));
        QStringList solos;
        for (auto& p : procesos) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                ++r.muertes;
            } else {
                // A workstation that ended on its own is a fault of the round, with its stderr.
                solos << QStringLiteral("a workstation ended before it was killed: ") +
                             QString::fromUtf8(p->readAllStandardError()).trimmed();
            }
            p->waitForFinished();
        }
        cn.Open(base.CadenaConexion());
        r.estado = Verificar(cn);
        cn.Close();
        r.estado.fallas << solos;
        // Orders saved, and the save each killed workstation was in.
        r.grabaciones = r.estado.comprobantes + r.muertes;
        // Stops at the first failing round, with r.estado holding that round's faults.
        if (!r.estado.fallas.isEmpty()) break;
    }
    return r;
}

}  // namespace carga
