#pragma once
// Test fixture of a payment order of the demo company from the save to its
// receipt: a fresh copy of the demo database, the report files in the test's
// application folder, the company's settings loaded as at start-up, the demo
// operator signed in, and this workstation's payment receipts written to PDF
// files in correo_. Also the helpers that read what a save left.
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "lookup/lib_cls_cons3.h"
#include "payment_means/bancos_cheques.h"
#include "posting/frm_mv_pagos_datos.h"
#include "posting/posting_db_test.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"
#include "app/testing/reset.h"
#include "cost_centres/testing/reset.h"
#include "payment_means/testing/reset.h"
#include "shared_library/testing/reset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace postingtest {

// The rows of a query, each as its values' texts joined by "|" (Null as "").
// A new order's header as the operator leaves it before GRABAR: dated
// 02/06/2025, in cash box 1, to the supplier `cuenta` named `nombre`, numbered
// from its book.
inline void CabeceraDeOrden(FrmMvPagosDatos& v, const QString& cuenta, const QString& nombre, const QString& concepto) {
    v.bOPG = true;
    v.bAsientoOPG = true;
    v.bNuevo = true;
    v.cboCaja = QStringLiteral("1    Caja Principal");
    v.txtFields.PonerTexto(QStringLiteral("FECHA"), QStringLiteral("02/06/2025"));
    v.txtFields.PonerTexto(QStringLiteral("CABCUENTA"), cuenta);
    v.txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), nombre);
    v.txtFields.PonerTexto(QStringLiteral("CONCEPTO"), concepto);
    v.AsignarNumeroComprobante();
}

inline QStringList Filas(ado::Connection& cn, const QString& sql) {
    QStringList filas;
    for (const QVariantList& fila : datatest::QueryRows(cn, sql)) {
        QStringList textos;
        for (const QVariant& valor : fila) textos.append(libUtil().TextoDeValor(libUtil().ValorNoNulo(valor)));
        filas.append(textos.join(QLatin1Char('|')));
    }
    return filas;
}

// The text of a PDF file, as pdftotext lays it out.
inline QString TextoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF file, as pdftotext lays them out.
inline QStringList PaginasPdf(const QString& pdf) {
    QStringList paginas = TextoPdf(pdf).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) paginas.removeLast();
    return paginas;
}

// What every page of a payment order's receipt shows of its order, read from
// the order's stored header: its number ("N° 0001-00000042 X"), its date
// ("Fecha: " and the date as dd/MM/yyyy), its supplier ("Proveedor: " account
// " - " name) and, when stored, the supplier's address. Empty when no payment
// order is stored under `idComprobante`.
inline QStringList EncabezadoRecibo(ado::Connection& cn, const QString& idComprobante) {
    const QList<QVariantList> filas = datatest::QueryRows(
        cn, QStringLiteral("SELECT IDCOMPROBANTE, Fecha, Cuenta, Nombre, DOMICILIO, Localidad FROM V_MV_CPTE "
                           "WHERE LTRIM(TC) = 'OPG' AND IDCOMPROBANTE = '%1'")
                .arg(idComprobante));
    if (filas.size() != 1) return {};
    const QVariantList& f = filas.first();
    const QString id = f.value(0).toString();
    const QVariant fecha = f.value(1);
    const QDate dia = fecha.metaType().id() == QMetaType::QString
                          ? QDateTime::fromString(fecha.toString().trimmed(), Qt::ISODate).date()
                          : fecha.toDateTime().date();
    QStringList textos{QString::fromUtf8("N° ") + id.left(4) + QLatin1Char('-') + id.mid(4, 8) + QLatin1Char(' ') + id.mid(12),
                       QStringLiteral("Fecha: ") + dia.toString(QStringLiteral("dd/MM/yyyy")),
                       QStringLiteral("Proveedor: ") + f.value(2).toString().trimmed() + QStringLiteral(" - ") +
                           f.value(3).toString().trimmed()};
    const QString domicilio =
        (f.value(4).toString().trimmed() + QLatin1Char(' ') + f.value(5).toString().trimmed()).trimmed();
    if (!domicilio.isEmpty()) textos << domicilio;
    return textos;
}

// Each text of `encabezado` that a page leaves out, as "page <n> lacks <text>";
// empty when every page holds them all (and there is a page).
inline QStringList FaltasDeEncabezado(const QStringList& paginas, const QStringList& encabezado) {
    QStringList faltas;
    if (paginas.isEmpty()) faltas << QStringLiteral("no page");
    for (int i = 0; i < paginas.size(); ++i)
        for (const QString& texto : encabezado)
            if (!paginas[i].contains(texto)) faltas << QStringLiteral("page %1 lacks \"%2\"").arg(i + 1).arg(texto);
    return faltas;
}

class EmpresaDemoTest : public DatabaseTest {
protected:
    ado::testing::TestDatabaseOptions DatabaseOptions() const override {
        ado::testing::TestDatabaseOptions options;
        options.name = QStringLiteral("demo");
        options.demo = true;
        return options;
    }

    void ResetState() override {
        DatabaseTest::ResetState();
        ModGlobal::testing::ResetGlobalsCCosto();
        ModGlobal::testing::ResetGlobalsInicio();
        ast::testing::ResetGlobalsPlanCuentas();
        shared_library::testing::ResetGlobal<Lib_ClsCons3>();
        shared_library::testing::ResetGlobal<MotorReportes>();
    }

    void SetUp() override {
        DatabaseTest::SetUp();
        vb::RegionalSettings regional;  // "," decimals, "." thousands, dd/MM/yyyy dates
        regional.currencyDigits = 2;
        vb::RegionalSettings::Set(regional);
        for (const QString& archivo : QDir(testsupport::sourcePath(QStringLiteral("reports"))).entryList({"*.rpt"}))
            ASSERT_TRUE(QFile::copy(testsupport::sourcePath(QStringLiteral("reports/") + archivo),
                                    QDir(home_.path()).filePath(archivo)));
        ModGlobal::gConexionReportes = "DSN=" + db_.name + "; UID=" + db_.login + "; PWD=" + db_.password;
        ModGlobal::CargarConfiguracion(home_.path());  // the company's settings, as at start-up
        ModGlobal::gUnidadNegocio = QStringLiteral("   1");
        ModGlobal::gUsuarioLogeado = QStringLiteral("mvdemo");
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|MVDEMO");
        correo_ = QDir(home_.path()).filePath(QStringLiteral("correo"));
        gMotorReportes().CarpetaCorreo(correo_);
        // This workstation writes its payment receipts to PDF.
        Exec("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, DestinoDefault) VALUES "
             "(' OPG', 'X', " + Q(libSistema().NombreEquipo() + "|" + libSistema().UsuarioWindows()) +
             ", '', '1', 'E-M@ail')");
    }

    QString correo_;  // the folder of the PDF receipts
};

}  // namespace postingtest
