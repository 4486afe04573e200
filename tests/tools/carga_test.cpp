// The save under load: workstation processes saving at once on one database,
// workstations killed in the middle of a save, and every statement of a save's
// transaction failing in turn.
#include "tools/carga.h"
#include "posting/grabacion_incierta.h"
#include "posting/testing/reset.h"
#include "posting/testing/seams.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/seams.h"
#include "cost_centres/testing/reset.h"

#include "app/db_test_fixture.h"
#include "app/configuracion.h"
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "platform/ado/shell_words.h"
#include "platform/sqlite/testing/seams.h"
#include "posting/numeracion.h"
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/tsql/tsql.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_schema_upgrade.h"
#include "shared_library/lib_progreso.h"
#include "shared_library/motor_reportes.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "platform/vb/regional.h"
#include "posting/empresa_demo_test.h"
#include "posting/posting_db_test.h"
#include "testsupport/test_support.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <sqlite3.h>

namespace {

using namespace ModMediosDePago;

QString Esquema() { return datatest::SourceText("db/schema.sql"); }

std::string Lineas(const QStringList& lineas) { return lineas.join(QLatin1Char('\n')).toStdString(); }

TEST(Carga, EightWorkstationsSaveEveryOrderOnceUnderItsOwnNumber) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    const int puestos = 8;
    // 30 orders each keep the run short while the rest of the suite loads the
    // machine (the benchmark saves 100 each, with 8 and 32 workstations).
    const int ordenes = 30;
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    // No box but the number an order was saved under, when it was not the one shown.
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.errores, 0);
    // The number is taken inside the write transaction: at most 1 % of the
    // orders are written a second time, and a collision is resolved at once.
    EXPECT_LE(c.renumeradas * 100, c.guardadas) << c.renumeradas << " renumbered";
    EXPECT_LE(c.maxIntentos, 2);

    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    EXPECT_EQ(e.comprobantes, c.guardadas);
    // What the workstations reported saved is what the database holds, once each.
    QStringList reportados = c.numeros;
    reportados.sort();
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(reportados, guardados);
    EXPECT_EQ(QSet<QString>(reportados.begin(), reportados.end()).size(), reportados.size());
    EXPECT_EQ(e.primero, 1);
    EXPECT_EQ(e.libro, e.ultimo + 1);
    std::cout << c.guardadas << " saves in " << c.milisegundos << " ms, " << c.renumeradas << " renumbered, "
              << c.otroNumero << " under another number than shown\n";
}

// A receipt book near its end: eight workstations saving through the window's
// rules store each of its numbers once, and every order past them is refused in
// the book's words; none is stored or announced under a number it did not give.
TEST(Carga, WorkstationsOnABookNearItsEndStoreOnlyTheBooksNumbers) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    {
        ado::Connection cn;
        cn.Open(base.CadenaConexion());
        cn.Execute(QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 10"));
    }
    const int puestos = 8;
    const int ordenes = 4;
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    // The book issues up to the number before its last.
    EXPECT_EQ(c.guardadas, 9);
    for (const QString& m : c.mensajes)
        EXPECT_TRUE(m.contains(QStringLiteral("Todos los talonarios del comprobante OPG se encuentran utilizados")))
            << m.toStdString();
    for (const QString& n : c.numeros) EXPECT_NE(n.mid(5, 8), QStringLiteral("00000000")) << n.toStdString();
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    EXPECT_EQ(e.comprobantes, 9);
    EXPECT_EQ(e.primero, 1);
    EXPECT_EQ(e.ultimo, 9);
    QStringList reportados = c.numeros;
    reportados.sort();
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(reportados, guardados);
}

// The kill rounds number their workstations round * 100 + i: however many
// rounds a slow machine takes, every cheque an order pays with, own or
// third-party, has a number of its own, positive and of at most ten digits.
TEST(Carga, EveryWorkstationsChequesHaveNumbersOfTheirOwn) {
    QSet<QString> vistos;
    for (int puesto : {1, 2, 2147, 2200, 9999}) {
        QRandomGenerator azar(7);
        for (int n = 1; n <= 200; ++n)
            for (const auto& fila : carga::GenerarOrden(azar, puesto, n).filas) {
                if (fila.value(kColCpte) != QLatin1String("CH3") && fila.value(kColCpte) != QLatin1String("CH1")) continue;
                const QString numero = fila.value(kColNumero);
                EXPECT_GT(numero.toLongLong(), 0) << puesto << " " << n << " " << numero.toStdString();
                EXPECT_LE(numero.size(), 10) << numero.toStdString();
                EXPECT_FALSE(vistos.contains(numero)) << numero.toStdString();
                vistos.insert(numero);
            }
    }
}

// Workstations that enter every order into the payment window and save it by
// its word GRABAR, its rules first: whatever number another workstation took
// since a window showed its own, no order is refused, none is written more than
// twice, and the numbers have no gap.
class CargaPorLasReglas : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CargaPorLasReglas, NoOrderIsRefusedOrRenumberedTwiceAndNoNumberIsSkipped) {
    const auto [puestos, ordenes] = GetParam();
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 30 * MV_TEST_TIME_SCALE,
                             110000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    EXPECT_EQ(c.rechazadas, 0);
    EXPECT_EQ(c.errores, 0);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_LE(c.maxIntentos, 2);
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    QStringList reportados = c.numeros;
    reportados.sort();
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(reportados, guardados);
    std::cout << c.guardadas << " saves in " << c.milisegundos << " ms, " << c.renumeradas << " renumbered, "
              << c.otroNumero << " under another number than shown\n";
}

INSTANTIATE_TEST_SUITE_P(, CargaPorLasReglas, ::testing::Values(std::pair{4, 25}, std::pair{32, 8}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "Workstations";
                         });

// The book's next number is held by something that is no saved order of this
// program: a voided header whose entry lines were removed, a plain header that
// another program stored (in this program's form of the type, or right-aligned
// as the suite writes it), a lone control row. One workstation and four, each
// through the window's rules, save every order under the numbers after it and
// say nothing but, at most, the number an order took.
struct NumeroRetenido {
    const char* nombre;
    const char* sentencia;  // stores the holder of number 1
    const char* quitar;     // removes it again
};

void PrintTo(const NumeroRetenido& caso, std::ostream* os) { *os << caso.nombre; }

class CargaSobreNumeroRetenido : public ::testing::TestWithParam<std::tuple<NumeroRetenido, int>> {};

TEST_P(CargaSobreNumeroRetenido, EveryOrderIsSavedPastTheHeldNumber) {
    const auto& [caso, puestos] = GetParam();
    const int ordenes = 2;
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    {
        ado::Connection cn;
        cn.Open(base.CadenaConexion());
        cn.Execute(QString::fromUtf8(caso.sentencia));
    }
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.rechazadas, 0);
    EXPECT_EQ(c.errores, 0);
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    // The holder is still there, as it was stored, and no order took its number.
    EXPECT_FALSE(c.numeros.contains(QStringLiteral("0001-00000001-X"))) << Lineas(c.numeros);
    long quitados = 0;
    cn.Execute(QString::fromUtf8(caso.quitar), &quitados);
    EXPECT_EQ(quitados, 1);
    // Without it, what is left is whole: every order once, numbered on from 2.
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_EQ(e.fallas, QStringList{QStringLiteral("the first number used is 2, not 1")});
    EXPECT_EQ(e.comprobantes, puestos * ordenes);
    EXPECT_EQ(e.primero, 2);
    EXPECT_EQ(e.ultimo, 1 + puestos * ordenes);
    EXPECT_EQ(e.libro, e.ultimo + 1);
    QStringList reportados = c.numeros;
    reportados.sort();
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(reportados, guardados);
}

const NumeroRetenido kRetenidos[] = {
    {"VoidedHeader",
     "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES ('OPG', '000100000001X', 0, 1)",
     "DELETE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000001X' AND Anulada = 1"},
    {"PlainHeader",
     "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
     "('OPG', '000100000001X', 0, '2.1.01.001', 10)",
     "DELETE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000001X' AND Importe = 10"},
    {"RightAlignedHeader",
     "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
     "(' OPG', '000100000001X', 0, '2.1.01.001', 10)",
     "DELETE FROM V_MV_CPTE WHERE TC = ' OPG'"},
    {"ControlRow", "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '00000001', 'X')",
     "DELETE FROM V_MV_CTROL_CPTE WHERE NUMERO = '00000001'"},
    {"ControlRowAfterATab",
     "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (CHAR(9) + 'OPG', '0001', '00000001', 'X')",
     "DELETE FROM V_MV_CTROL_CPTE WHERE NUMERO = '00000001'"},
    {"HeaderAfterANoBreakSpace",
     "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
     "(CHAR(160) + 'OPG', '000100000001X', 0, '2.1.01.001', 10)",
     "DELETE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000001X' AND Importe = 10"},
};

INSTANTIATE_TEST_SUITE_P(, CargaSobreNumeroRetenido,
                         ::testing::Combine(::testing::ValuesIn(kRetenidos), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<NumeroRetenido, int>>& info) {
                             return std::string(std::get<0>(info.param).nombre) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Workstations";
                         });

// The first book's last free numbers are held by what other programs left
// (voided or plain headers, control rows, the type written in any of its
// forms), and a second book of the type is free: the first counts as used up,
// and one workstation and four, through the window's rules, save every order
// in the second, its numbers from its first on, saying nothing but, at most,
// the number an order took.
struct FinDeLibro {
    const char* nombre;
    QStringList retenidos;  // fill the first book's last free numbers
    const char* segundo;    // the second book, TALONARIO 2
    const char* sucursal;   // its branch, as a number shows it
    long primero;           // its first number
};

void PrintTo(const FinDeLibro& caso, std::ostream* os) { *os << caso.nombre; }

class CargaAlFinDelLibro : public ::testing::TestWithParam<std::tuple<FinDeLibro, int>> {};

TEST_P(CargaAlFinDelLibro, EveryOrderIsSavedInTheNextBook) {
    const auto& [caso, puestos] = GetParam();
    const int ordenes = 2;
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    {
        ado::Connection cn;
        cn.Open(base.CadenaConexion());
        for (const QString& sql : caso.retenidos) cn.Execute(sql);
        cn.Execute(QString::fromUtf8(caso.segundo));
    }
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.rechazadas, 0);
    EXPECT_EQ(c.errores, 0);
    QStringList esperados;
    for (long n = caso.primero; n < caso.primero + puestos * ordenes; ++n)
        esperados << QStringLiteral("%1-%2-X").arg(QLatin1String(caso.sucursal)).arg(n, 8, 10, QLatin1Char('0'));
    QStringList reportados = c.numeros;
    reportados.sort();
    EXPECT_EQ(reportados, esperados);
    // Without the holders, and with the second book as the only one, what is
    // left is whole: every order once, numbered on from the book's first.
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    cn.Execute(QStringLiteral("DELETE FROM V_MV_CPTE WHERE NOT TC = 'OPG' OR Anulada = 1"));
    cn.Execute(QStringLiteral("DELETE FROM V_MV_CTROL_CPTE WHERE NOT TC = ' OPG' OR NOT SUCURSAL = '%1' OR NUMERO < '%2'")
                   .arg(QLatin1String(caso.sucursal))
                   .arg(caso.primero, 8, 10, QLatin1Char('0')));
    cn.Execute(QStringLiteral("DELETE FROM V_TA_CPTE WHERE TALONARIO = 1"));
    cn.Execute(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = 1"));
    const carga::Estado e = carga::Verificar(cn);
    QStringList fallas;
    if (caso.primero != 1) fallas << QStringLiteral("the first number used is %1, not 1").arg(caso.primero);
    EXPECT_EQ(e.fallas, fallas);
    EXPECT_EQ(e.comprobantes, puestos * ordenes);
    EXPECT_EQ(e.primero, caso.primero);
    EXPECT_EQ(e.libro, e.ultimo + 1);
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(guardados, esperados);
}

const FinDeLibro kFinesDeLibro[] = {
    {"NextBookFollows",
     {QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 10, X_ULTIMO_NRO = 9"),
      QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES ('OPG', '000100000009X', 0, 1)"),
      QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '00000010', 'X')")},
     "INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, "
     "X_ULTIMO_NRO) VALUES (' OPG', 'Orden de Pago', 2, 'X', 1, 11, 1000, 11)",
     "0001", 11},
    {"NextBookFarAbove",
     {QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 3, X_ULTIMO_NRO = 1"),
      QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
                     "(' OPG', '000100000001X', 0, '2.1.01.001', 10)"),
      QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES ('opg', '000100000002X', 0, 1)"),
      QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES ('OPG', '0001', '00000003', 'X')")},
     "INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, "
     "X_ULTIMO_NRO) VALUES (' OPG', 'Orden de Pago', 2, 'X', 1, 10000001, 19999999, 10000001)",
     "0001", 10000001},
    {"NextBookOfAnotherBranch",
     {QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 2, X_ULTIMO_NRO = 1"),
      QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' opg', '0001', '00000001', 'X')"),
      QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
                     "(' OPG', '000100000002X', 0, '2.1.01.001', 10)")},
     "INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, "
     "X_ULTIMO_NRO) VALUES (' OPG', 'Orden de Pago', 2, 'X', 2, 1, 1000, 1)",
     "0002", 1},
};

INSTANTIATE_TEST_SUITE_P(, CargaAlFinDelLibro,
                         ::testing::Combine(::testing::ValuesIn(kFinesDeLibro), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<FinDeLibro, int>>& info) {
                             return std::string(std::get<0>(info.param).nombre) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Workstations";
                         });

// Books whose numbers are held in another width than the program writes, whose
// next number lies below their range, or that a type borrows from another: one
// workstation and four, through the window's rules, store every order once,
// inside the book that gave its number, past every held number, and none is
// refused while the book has free numbers.
struct Numeracion {
    const char* nombre;
    QStringList sentencias;  // the books and what holds their numbers
    long primero;            // the first number the orders may take
    QList<long> retenidos;   // numbers from it on that no order may take
};

void PrintTo(const Numeracion& caso, std::ostream* os) { *os << caso.nombre; }

class CargaNumeracion : public ::testing::TestWithParam<std::tuple<Numeracion, int>> {};

TEST_P(CargaNumeracion, EveryOrderIsStoredOnceInsideItsBook) {
    const auto& [caso, puestos] = GetParam();
    const int ordenes = 2;
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    {
        ado::Connection cn;
        cn.Open(base.CadenaConexion());
        for (const QString& sql : caso.sentencias) cn.Execute(sql);
    }
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.rechazadas, 0);
    EXPECT_EQ(c.errores, 0);
    QStringList esperados;
    for (long n = caso.primero; esperados.size() < puestos * ordenes; ++n)
        if (!caso.retenidos.contains(n)) esperados << QStringLiteral("0001-%1-X").arg(n, 8, 10, QLatin1Char('0'));
    QStringList reportados = c.numeros;
    reportados.sort();
    EXPECT_EQ(reportados, esperados);
    // What is stored: each order once, under the number it was reported saved under.
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    QStringList guardados;
    for (const QVariantList& f : datatest::QueryRows(
             cn, QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'OPG' AND Anulada = 0 ORDER BY 1")))
        guardados << f.value(0).toString().insert(12, QLatin1Char('-')).insert(4, QLatin1Char('-'));
    EXPECT_EQ(guardados, esperados);
}

// The first book, 1 to 10, stands at 9 with its last two numbers held.
const QStringList kPrimerLibroLleno = {
    QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 10, X_ULTIMO_NRO = 9"),
    QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES ('OPG', '000100000009X', 0, 1)"),
    QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '00000010', 'X')")};

// A book of type `codigo` (as stored, right-aligned) for branch 1.
QString Libro(const char* codigo, int talonario, long desde, long hasta, long proximo) {
    return QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, "
                          "X_NRO_HASTA, X_ULTIMO_NRO) VALUES ('%1', 'Talonario', %2, 'X', 1, %3, %4, %5)")
        .arg(QLatin1String(codigo))
        .arg(talonario)
        .arg(desde)
        .arg(hasta)
        .arg(proximo);
}

// Payment orders numbered by the books of payments (PG): PG's first book,
// 1 to 10, has its last two numbers held by PG's control rows; its second
// follows.
QStringList Prestada(const QStringList& librosPropios) {
    QStringList sql{QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES "
                                   "('NUM_OPG', 'PG', '', 'Numeracion')"),
                    QStringLiteral("DELETE FROM V_TA_CPTE"),
                    Libro("  PG", 1, 1, 10, 9),
                    Libro("  PG", 2, 11, 1000, 11),
                    QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES "
                                   "('  PG', '0001', '00000009', 'X'), ('PG', '0001', '00000010', 'X')")};
    return sql + librosPropios;
}

const Numeracion kNumeraciones[] = {
    // Held by a control row and by entry lines that write the number without
    // its leading zeros (which sorts after the book's last as text).
    {"HeldWrittenWithoutZeros",
     {QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 1000, X_ULTIMO_NRO = 1"),
      QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '2', 'X')"),
      QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, Cuenta, [DEBE-HABER], Importe) VALUES "
                     "('OPG', '0001', '4', 'X', '2.1.01.001', 'D', 10)")},
     1,
     {2, 4}},
    {"NextBookWithNextNumberZero", kPrimerLibroLleno + QStringList{Libro(" OPG", 2, 101, 200, 0)}, 101, {}},
    {"NextBookWithNextNumberJustBeforeItsRange", kPrimerLibroLleno + QStringList{Libro(" OPG", 2, 101, 200, 100)}, 101,
     {}},
    {"BorrowedNumberingWithoutBooksOfItsOwn", Prestada({}), 11, {}},
    {"BorrowedNumberingBesideBooksOfItsOwn", Prestada({Libro(" OPG", 1, 1, 10, 1)}), 11, {}},
};

INSTANTIATE_TEST_SUITE_P(, CargaNumeracion,
                         ::testing::Combine(::testing::ValuesIn(kNumeraciones), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<Numeracion, int>>& info) {
                             return std::string(std::get<0>(info.param).nombre) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Workstations";
                         });

// Orders with every kind of row, entered as a clerk enters them (the dollars
// through the quote window, the cost-centre window answered by its Aceptar),
// each printing its receipt on one of several workstations at once: every
// receipt shows the number its order was stored under, and every kind of row
// is stored as the window made it.
TEST(Carga, EveryKindOfRowIsSavedAndEachReceiptShowsTheStoredNumber) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    // Nine orders of a workstation hold every kind of row. The workstations print
    // side by side, each from the receipt rows of its own key.
    const int puestos = 4, ordenes = 9;
    const carga::Corrida c =
        carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 30 * MV_TEST_TIME_SCALE,
                             90000 * MV_TEST_TIME_SCALE, true);
    EXPECT_TRUE(c.problemas.isEmpty()) << Lineas(c.problemas);
    EXPECT_TRUE(c.mensajes.isEmpty()) << Lineas(c.mensajes);
    ASSERT_EQ(c.guardadas, puestos * ordenes);

    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    ASSERT_EQ(e.numeros.size(), puestos * ordenes);
    // Each workstation's last receipt is still in the receipt table, under its own key.
    EXPECT_EQ(datatest::QueryRows(cn, QStringLiteral("SELECT COUNT(DISTINCT USUARIO) FROM AUX_MV_CPTE"))[0][0].toInt(),
              puestos);
    // Every page of every receipt names its order, its date and its supplier as
    // stored, the orders paid by withholdings alone (no row of values) as well.
    int soloRetenciones = 0;
    for (const QVariantList& f : datatest::QueryRows(
             cn, QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMERO FROM MV_ASIENTOS WHERE TC = 'OPG' "
                                "GROUP BY SUCURSAL, NUMERO, LETRA HAVING SUM(CASE WHEN [DEBE-HABER] = 'H' AND "
                                "NOT Cuenta LIKE '2.1.03.%' THEN 1 ELSE 0 END) = 0)")))
        soloRetenciones = f.value(0).toInt();
    EXPECT_GT(soloRetenciones, 0) << "no order paid by withholdings alone";
    for (const QString& numero : e.numeros) {
        ASSERT_TRUE(c.recibos.contains(numero)) << numero.toStdString() << " printed no receipt";
        // "0001-00000042-X" is stored as "000100000042X" and prints as "N° 0001-00000042 X".
        const QStringList encabezado = postingtest::EncabezadoRecibo(cn, QString(numero).remove(QLatin1Char('-')));
        ASSERT_GE(encabezado.size(), 3) << numero.toStdString();
        const QStringList paginas = postingtest::PaginasPdf(c.recibos.value(numero));
        EXPECT_EQ(postingtest::FaltasDeEncabezado(paginas, encabezado), QStringList())
            << numero.toStdString() << "\n" << paginas.join(QStringLiteral("\n----\n")).toStdString();
    }

    // Every payment means was posted; a dollar line carries the quote the window
    // showed and an amount of whole dollars at it.
    QSet<QString> cuentas;
    for (const QVariantList& f : datatest::QueryRows(cn, QStringLiteral("SELECT DISTINCT LTRIM(RTRIM(Cuenta)) FROM MV_ASIENTOS "
                                                                        "WHERE TC = 'OPG' AND [DEBE-HABER] = 'H'")))
        cuentas.insert(f.value(0).toString());
    for (const char* cuenta : {"1.1.01.001", "1.1.01.002", "1.1.01.003", "1.1.02.001", "1.1.02.002", "2.1.03.001",
                               "2.1.03.002", "2.1.03.003", "2.1.03.004"})
        EXPECT_TRUE(cuentas.contains(QLatin1String(cuenta))) << cuenta << " was never posted";
    const QList<QVariantList> dolares = datatest::QueryRows(
        cn, QStringLiteral("SELECT Moneda, Cotizacion, Importe FROM MV_ASIENTOS WHERE TC = 'OPG' AND Cuenta = '1.1.01.003'"));
    EXPECT_FALSE(dolares.isEmpty());
    const vb::Currency cotizacion = vb::Currency::FromDouble(1195.25);
    for (const QVariantList& f : dolares) {
        EXPECT_EQ(f.value(0).toString().trimmed(), QStringLiteral("2"));
        EXPECT_EQ(libUtil().TextoAMoneda(f.value(1)), cotizacion) << libUtil().TextoDeValor(f.value(1)).toStdString();
        EXPECT_EQ(libUtil().TextoAMoneda(f.value(2)).raw() % cotizacion.raw(), 0)
            << libUtil().TextoDeValor(f.value(2)).toStdString();
    }
}

TEST(Carga, WorkstationsKilledWhileSavingLeaveEveryOrderWholeOrAbsent) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("caidas"), Esquema());
    const carga::Caidas r = carga::CorrerCaidas(base, QStringLiteral(MV_PUESTO), 120, 2, 16);
    EXPECT_TRUE(r.estado.fallas.isEmpty()) << Lineas(r.estado.fallas);
    EXPECT_GE(r.grabaciones, 120);
    EXPECT_GT(r.muertes, 0);
    EXPECT_GT(r.estado.comprobantes, 0);
    std::cout << r.muertes << " kills, " << r.estado.comprobantes << " orders saved\n";
}

// One connection of the program to a database made for the load, as the
// payment window has it, and an operator who answers every box with OK.
class FallaDeSentencia : public ::testing::Test {
protected:
    void SetUp() override {
        postingtest::ResetProgramState();
        ModGlobal::testing::ResetGlobalsCCosto();
        ModGlobal::testing::SetCarpetaLogErrores(home_.path());
        vb::RegionalSettings::Set(vb::RegionalSettings());
        base_ = carga::CrearBase(home_.path(), QStringLiteral("fallas"), Esquema());
        datatest::ConnectAs(gDB(), ado::testing::TestDatabase{base_.nombre, base_.login, base_.clave, base_.Archivo()});
        admin_.Open(base_.CadenaConexion());
        ModGlobal::gUnidadNegocio = QStringLiteral("   1");
        ModGlobal::gUsuarioLogeado = base_.login;
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|MVCARGA");
        ModGlobal::CargarConfiguracion(home_.path() + QLatin1Char('/'));
    }

    void TearDown() override {
        ado::testing::ClearFaults();
        admin_.Close();
        ModGlobal::testing::ResetGlobalsCCosto();
        postingtest::ResetProgramState();
        ModGlobal::testing::SetCarpetaLogErrores(QString());
    }

    // What a save writes, table by table, and where the receipt book stands.
    QList<QVariantList> Escrito() {
        QList<QVariantList> filas;
        for (const char* tabla : {"MV_ASIENTOS", "V_MV_CPTE", "MV_ASIENTOSCCOSTO", "V_MV_CpteAcciones", "V_MV_CTROL_CPTE"})
            filas.append(datatest::QueryRows(admin_, QStringLiteral("SELECT '%1', COUNT(*) FROM %1").arg(QLatin1String(tabla))));
        filas.append(datatest::QueryRows(admin_, QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")));
        return filas;
    }

    // The order saved by an operator who accepts every cost-centre split as
    // proposed; `mientras` runs while the first split window is open. The number
    // of windows shown goes to `ventanas`.
    carga::Resultado GrabarConVentana(carga::Grabador& v, const carga::Orden& orden,
                                      const std::function<void()>& mientras, int& ventanas) {
        ventanas = 0;
        operator_.modal([&](QDialog& d) {
            if (ventanas++ == 0) mientras();
            d.accept();
            return int(QDialog::Accepted);
        });
        const carga::Resultado r = carga::GrabarOrden(v, orden, {});
        operator_.modal({});
        return r;
    }

    void Ejecutar(const QStringList& sentencias) {
        for (const QString& sql : sentencias) admin_.Execute(sql);
    }

    static FilaPagos Fila(std::initializer_list<std::pair<int, const char*>> celdas) {
        FilaPagos fila;
        for (int i = 0; i < kColumnasGrillaPagos; ++i) fila.append(QString());
        for (const auto& [columna, texto] : celdas) fila[columna] = QString::fromUtf8(texto);
        return fila;
    }

    testsupport::AppHome home_;
    vb::testing::ScriptedOperator operator_;
    carga::Base base_;
    ado::Connection admin_;
};

// The workstation saves an order through the window's rules: one that a rule
// refuses is reported refused, with the rule's words, and nothing of it is
// written; once the cheque it pays with is in the portfolio it is saved.
TEST_F(FallaDeSentencia, AnOrderARuleRefusesIsReportedRefusedWithItsWords) {
    const carga::Orden sinCheque{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                                 QStringLiteral("Pago"),
                                 {Fila({{kColCpte, "CAJA"}, {kColImporte, "100"}}),
                                  Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                                        {kColVencimiento, "20/06/2099"}, {kColImporte, "300"},
                                        {kColAuxCuentaOrigen, "1.3.01.001"}})}};
    const carga::Orden sinImporte{QStringLiteral("2.1.01.002"), QStringLiteral("Papelera Rosario S.R.L."),
                                  QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "0"}})}};
    const struct {
        const carga::Orden& orden;
        const char* palabras;
    } casos[] = {{sinCheque, "El Cheque Informado es Inexistente!!"},
                 {sinImporte, "El Total de la Orden de Pago debe ser mayor a cero"}};
    carga::Puesto v;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.palabras);
        const QList<QVariantList> antes = Escrito();
        const qsizetype mostrados = operator_.shown().size();
        const carga::Resultado r = carga::GrabarOrden(v, caso.orden, {});
        EXPECT_EQ(r.resultado, QStringLiteral("rechazado"));
        EXPECT_EQ(r.intentos, 0);
        EXPECT_EQ(Escrito(), antes);
        ASSERT_GT(operator_.shown().size(), mostrados);
        EXPECT_EQ(operator_.shown().at(mostrados).prompt, QString::fromUtf8(caso.palabras));
    }
    Ejecutar(carga::ChequesEnCartera({sinCheque}));
    const carga::Resultado r = carga::GrabarOrden(v, sinCheque, {});
    EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
    EXPECT_EQ(r.numero, QStringLiteral("0001-00000001-X"));
}

// Two workstations show the same voucher number; the other one saves it, and
// then, in the second case, two more orders, before this one's F2: the order is
// saved under the next free number and the operator is told it.
TEST_F(FallaDeSentencia, AnOrderWhoseShownNumberAnotherWorkstationSavedIsSavedUnderTheNextOne) {
    const carga::Orden orden{QStringLiteral("2.1.01.002"), QStringLiteral("Papelera Rosario S.R.L."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Puesto otro;
    carga::Puesto este;
    int esperado = 0;
    for (const int antes : {1, 3}) {
        SCOPED_TRACE(antes);
        ASSERT_TRUE(carga::LlenarOrden(este, orden));
        const QString mostrado = este.txtFields.Texto(QStringLiteral("NUMERO"));
        EXPECT_EQ(mostrado.toInt(), esperado + 1);
        for (int i = 0; i < antes; ++i) ASSERT_EQ(carga::GrabarOrden(otro, orden, {}).resultado, "guardado");
        esperado += antes + 1;
        const qsizetype mostrados = operator_.shown().size();
        este.grabando = true;
        este.guardado = false;
        este.Utilvex1_click(QStringLiteral("GRABAR"));
        este.grabando = false;
        EXPECT_TRUE(este.guardado);
        EXPECT_EQ(este.numero, QStringLiteral("0001-%1-X").arg(esperado, 8, 10, QLatin1Char('0')));
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        EXPECT_EQ(operator_.shown().last().prompt,
                  QStringLiteral("El numero asignado es: 0001 %1X").arg(esperado, 8, 10, QLatin1Char('0')));
        const carga::Estado e = carga::Verificar(admin_);
        EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
        EXPECT_EQ(e.comprobantes, esperado);
    }
}

TEST_F(FallaDeSentencia, EachStatementOfTheTransactionFailingInTurnLeavesNothingOfTheOrder) {
    // Every kind of row, and a supplier split over three cost centres.
    const carga::Orden orden{
        QStringLiteral("2.1.01.003"),
        QStringLiteral("Transportes Andinos S.A."),
        QStringLiteral("Pago de fletes"),
        {Fila({{kColCpte, "CAJA"}, {kColImporte, "600,10"}}),
         Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
               {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
               {kColAuxCuentaOrigen, "1.3.01.001"}}),
         Fila({{kColCpte, "RGAN"}, {kColImporte, "99,90"}}), Fila({{kColCpte, "GAL"}, {kColImporte, "1000"}})}};
    carga::Grabador v;

    // The statements of one whole save, counted on a save that succeeds.
    ado::testing::FailStatement(0);
    const carga::Resultado primero = carga::GrabarOrden(v, orden, {});
    const int sentencias = ado::testing::CountedStatements();
    const QStringList textos = ado::testing::CountedTexts();
    ado::testing::ClearFaults();
    ASSERT_EQ(primero.resultado, QStringLiteral("guardado"));
    // BEGIN, the book, four payment lines and the supplier's, the header, cost
    // centres, the audit row, COMMIT, with the reads made inside the transaction.
    ASSERT_GE(sentencias, 12);
    ASSERT_EQ(textos.size(), sentencias);
    const auto escribe = [&](int k) {
        const QString t = textos.at(k - 1).trimmed();
        return t.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) ||
               (t.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive) && k > 2);
    };

    for (int k = 1; k <= sentencias; ++k) {
        SCOPED_TRACE(k);
        // Any failure: reported, the order stays in the window, nothing written.
        {
            const QList<QVariantList> antes = Escrito();
            const int mostrados = operator_.shown().size();
            ado::testing::FailStatement(k);
            const carga::Resultado r = carga::GrabarOrden(v, orden, {});
            ado::testing::ClearFaults();
            EXPECT_TRUE(ado::testing::FaultFired());
            EXPECT_EQ(r.resultado, QStringLiteral("error"));
            EXPECT_LE(r.intentos, 1);  // none when the transaction itself did not begin
            EXPECT_EQ(Escrito(), antes);
            // The failure is told (after the transaction ended), and no number is announced.
            ASSERT_GT(operator_.shown().size(), mostrados);
            bool contada = false;
            for (int i = mostrados; i < operator_.shown().size(); ++i) {
                contada = contada || operator_.shown().at(i).prompt.contains(
                                         QStringLiteral("Statement %1 of the transaction failed").arg(k));
                EXPECT_FALSE(operator_.shown().at(i).prompt.startsWith(QLatin1String("El numero asignado")));
            }
            EXPECT_TRUE(contada) << textos.at(k - 1).toStdString();
            EXPECT_EQ(v.txtFields.Texto(QStringLiteral("CABCUENTA")), orden.cuenta);
            EXPECT_EQ(v.Filas.size(), orden.filas.size());
        }
        // A duplicate key on a write: renumbered and saved once by the next attempt.
        if (escribe(k)) {
            const int comprobantes = carga::Verificar(admin_).comprobantes;
            ado::testing::FailStatement(k, 2627);
            const carga::Resultado r = carga::GrabarOrden(v, orden, {});
            ado::testing::ClearFaults();
            EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
            EXPECT_EQ(r.intentos, 2);
            const carga::Estado e = carga::Verificar(admin_);
            EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
            EXPECT_EQ(e.comprobantes, comprobantes + 1);
            EXPECT_TRUE(e.numeros.contains(r.numero));
        }
    }
}

TEST_F(FallaDeSentencia, AWaitForAnotherWorkstationsLockEndsWithTheCommandTimeoutAndIsReported) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    const QList<QVariantList> antes = Escrito();
    // Another workstation holds the database's write lock for longer than the
    // command time-out.
    admin_.Execute(QStringLiteral("BEGIN TRANSACTION"));
    admin_.Execute(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO"));
    const int espera = 3;
    gDB().gCnn.setCommandTimeout(espera);
    // While the save waits, the event loop keeps running and the progress window
    // tells what it waits for and how long it may still wait.
    QStringList vistos;
    QTimer mirar;
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        if (libProgreso().Ventana()) vistos << libProgreso().Textos();
    });
    mirar.start(200);
    QElapsedTimer reloj;
    reloj.start();
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    const qint64 ms = reloj.elapsed();
    mirar.stop();
    admin_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(r.resultado, QStringLiteral("error"));
    // One command time-out in all, not one per statement: one wait, whose
    // seconds shown never start again.
    EXPECT_GE(ms, espera * 1000 - 100);
    ASSERT_FALSE(vistos.isEmpty());
    const QRegularExpression esperado(QStringLiteral("libere la base de datos \\((\\d+) s\\)"));
    int previos = -1;
    for (const QString& texto : vistos) {
        const QRegularExpressionMatch m = esperado.match(texto);
        if (!m.hasMatch()) continue;
        const int segundos = m.captured(1).toInt();
        EXPECT_GE(segundos, previos) << vistos.join(QLatin1Char('\n')).toStdString();
        previos = segundos;
    }
    EXPECT_TRUE(vistos.last().contains(QLatin1String("Esperando que otro puesto libere la base de datos"))) << vistos.last().toStdString();
    EXPECT_TRUE(vistos.last().contains(QStringLiteral("de %1 segundos de espera").arg(espera))) << vistos.last().toStdString();
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
    ASSERT_FALSE(operator_.shown().isEmpty());
    EXPECT_TRUE(operator_.shown().last().prompt.startsWith(QLatin1String("Otro puesto mantiene bloqueada la base de datos")));
    // In the program's words only: the engine's are kept in the error log.
    EXPECT_FALSE(operator_.shown().last().prompt.contains(QLatin1String("Lock request"))) << operator_.shown().last().prompt.toStdString();
    EXPECT_EQ(Escrito(), antes);
    // Once the lock is free the same order saves.
    EXPECT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
}

// A renumbered attempt saves inside the transaction that holds the receipt
// book: when that transaction's commit fails, the order is not saved.
TEST_F(FallaDeSentencia, ARenumberedOrderWhoseHeldBookDoesNotCommitIsNotSaved) {
    // Runs `alSegundo` when the renumbered attempt starts.
    struct Puesto : carga::Grabador {
        std::function<void()> alSegundo;
        void MostrarTotal(const QString& total) override {
            carga::Grabador::MostrarTotal(total);
            if (grabando && !guardado && intentos == 2 && alSegundo) std::exchange(alSegundo, nullptr)();
        }
    } v;
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};

    // The first write of the order: where the first attempt collides.
    ado::testing::FailStatement(0);
    ASSERT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
    int insercion = 0;
    const QStringList textos = ado::testing::CountedTexts();
    while (insercion < textos.size() && !textos.at(insercion).trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
        ++insercion;
    ++insercion;
    ASSERT_LE(insercion, textos.size());

    // The statements from the start of the renumbered attempt to the book's commit.
    ado::testing::FailStatement(insercion, 2627);
    v.alSegundo = [] { ado::testing::FailStatement(0); };
    ASSERT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
    const int hastaCommit = ado::testing::CountedStatements();
    ado::testing::ClearFaults();

    const QList<QVariantList> antes = Escrito();
    const int mostrados = operator_.shown().size();
    ado::testing::FailStatement(insercion, 2627);
    v.alSegundo = [hastaCommit] { ado::testing::FailStatement(hastaCommit); };
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    ado::testing::ClearFaults();
    EXPECT_TRUE(ado::testing::FaultFired());
    EXPECT_EQ(r.resultado, QStringLiteral("error"));
    EXPECT_EQ(r.intentos, 2);
    EXPECT_EQ(Escrito(), antes);
    // The failed commit is told; no number is announced.
    ASSERT_EQ(operator_.shown().size(), mostrados + 1);
    EXPECT_EQ(operator_.shown().last().title, QStringLiteral("Aviso al Operador!"));
    EXPECT_TRUE(operator_.shown().last().prompt.startsWith(
        QStringLiteral("50000 : Statement %1 of the transaction failed").arg(hastaCommit)));
}

// A damaged file found by a read inside the save: whatever the operator answers
// to the error, nothing is written and he is told that the database is damaged.
TEST_F(FallaDeSentencia, ADamagedFileMetByAReadInsideTheSaveWritesNothing) {
    const carga::Orden orden{QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    struct Caso {
        const char* lectura;  // a text of the statement that fails
        int codigo;
        int respuesta;        // the operator's answer to every box
    };
    const Caso casos[] = {
        {"MV_ASIENTOSCCOSTO", 11, vb::vbIgnore},  // the entry-number check
        {"MV_ASIENTOSCCOSTO", 11, vb::vbRetry},
        {"MA_CUENTASCCOSTO", 11, vb::vbIgnore},   // the cost-centre accounts
        {"V_TA_CPTE", 26, vb::vbIgnore},          // the receipt book
        {"INSERT INTO V_MV_CPTE", 11, vb::vbIgnore},
        {"FROM MV_ASIENTOS", 11, vb::vbAbort},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lectura) + " " + std::to_string(c.codigo) + " " + std::to_string(c.respuesta));
        const QList<QVariantList> antes = Escrito();
        const int mostrados = operator_.shown().size();
        carga::LlenarOrden(v, orden);
        operator_.fallback(c.respuesta);
        ado::testing::FailRead(QString::fromLatin1(c.lectura), c.codigo);
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        const bool ocurrida = ado::testing::FaultFired();
        ado::testing::ClearFaults();
        operator_.fallback(vb::vbOK);
        ASSERT_TRUE(ocurrida);
        EXPECT_FALSE(v.guardado);
        EXPECT_EQ(Escrito(), antes);
        bool avisada = false;
        for (int i = mostrados; i < operator_.shown().size(); ++i) {
            avisada = avisada || operator_.shown().at(i).title == QString::fromUtf8("Base de datos dañada");
            EXPECT_FALSE(operator_.shown().at(i).prompt.startsWith(QLatin1String("El numero asignado")));
        }
        EXPECT_TRUE(avisada);
    }
    // The file itself is sound here: the next save goes through.
    EXPECT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
}

// Two amounts whose sum passes the money range: whatever the operator answers
// to the overflow, no unbalanced voucher is committed.
TEST_F(FallaDeSentencia, AnOverflowInTheAmountsRefusesTheSaveWhateverTheAnswer) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"),
                             {Fila({{kColCpte, "CAJA"}, {kColImporte, "900000000000000"}}),
                              Fila({{kColCpte, "CAJA"}, {kColImporte, "100000000000000"}})}};
    carga::Grabador v;
    for (const int respuesta : {int(vb::vbIgnore), int(vb::vbAbort), int(vb::vbOK)}) {
        SCOPED_TRACE(respuesta);
        const QList<QVariantList> antes = Escrito();
        operator_.fallback(respuesta);
        const carga::Resultado r = carga::GrabarOrden(v, orden, {});
        operator_.fallback(vb::vbOK);
        EXPECT_EQ(r.resultado, QStringLiteral("error"));
        EXPECT_EQ(Escrito(), antes);
    }
    const carga::Estado e = carga::Verificar(admin_);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
}

// The cost-centre window of the save is shown before the write transaction
// begins: while it is open another connection can write.
TEST_F(FallaDeSentencia, TheCostCentreWindowIsShownOutsideTheWriteTransaction) {
    const carga::Orden orden{QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    int ventanas = 0;
    bool escribio = false;
    operator_.modal([&](QDialog& d) {
        ++ventanas;
        // Another workstation writes while the window is open, within a short time-out.
        ado::Connection otro;
        otro.Open(base_.CadenaConexion());
        otro.setCommandTimeout(1);
        otro.Execute(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO"));
        escribio = true;
        otro.Close();
        d.accept();
        return int(QDialog::Accepted);
    });
    // The split of this supplier asks for confirmation.
    admin_.Execute(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0"));
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    EXPECT_EQ(ventanas, 1) << "the split window was shown";
    EXPECT_TRUE(escribio);
    EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
}

// The accounts that take cost centres changed by another workstation while the
// operator confirms the split of a later line: each line is written with the
// split taken for that same line, or, when a line to split has none or a split
// taken is left without its line, nothing is written.
TEST_F(FallaDeSentencia, CostCentresChangedWhileTheSplitWindowIsOpen) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"),
                             {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}}), Fila({{kColCpte, "GAL"}, {kColImporte, "50"}})}};
    carga::Grabador v;
    // The supplier's split (60 and 40) is taken without asking; the bank
    // account's, on the last line, asks; the cash account takes none.
    const auto reponer = [&] {
        Ejecutar({QStringLiteral("DELETE FROM MA_CUENTASCCOSTO WHERE CODIGO IN ('2.1.01.001', '1.1.01.001', '1.1.02.001')"),
                  QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                                 "('2.1.01.001', '1', 60, 1)"),
                  QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                                 "('2.1.01.001', '2', 40, 1)"),
                  QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                                 "('1.1.02.001', '3', 100, 0)"),
                  QStringLiteral("UPDATE MA_CUENTAS SET CC_DIST = NULL WHERE Codigo = '1.1.01.001'")});
    };
    const QString sinProveedor = QStringLiteral("DELETE FROM MA_CUENTASCCOSTO WHERE CODIGO = '2.1.01.001'");
    const QString conCaja = QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) "
                                           "VALUES ('1.1.01.001', '3', 100, 1)");
    struct Caso {
        const char* nombre;
        QStringList cambio;
        bool guardado;
    };
    const Caso casos[] = {
        {"the supplier's split moved to the cash account", {sinProveedor, conCaja}, false},
        {"a split given to the cash account", {conCaja}, false},
        {"a distribution table given to the cash account",
         {QStringLiteral("UPDATE MA_CUENTAS SET CC_DIST = '1' WHERE Codigo = '1.1.01.001'")}, false},
        {"the supplier's split removed", {sinProveedor}, false},
        {"the shares of the supplier's split changed",
         {QStringLiteral("UPDATE MA_CUENTASCCOSTO SET PORCENTAJE = 100 - PORCENTAJE WHERE CODIGO = '2.1.01.001'")}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        reponer();
        const QList<QVariantList> antes = Escrito();
        int ventanas = 0;
        const carga::Resultado r = GrabarConVentana(v, orden, [&] { Ejecutar(c.cambio); }, ventanas);
        ASSERT_EQ(ventanas, 1);
        reponer();
        const carga::Estado e = carga::Verificar(admin_);
        EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
        if (c.guardado) {
            EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
            // The split taken before the change, under the supplier's line of this order.
            QStringList reparto;
            for (const QVariantList& f : datatest::QueryRows(
                     admin_, QStringLiteral("SELECT c.CCOSTO, c.PORCENTAJE, c.Importe FROM MV_ASIENTOSCCOSTO c JOIN "
                                            "MV_ASIENTOS a ON ") +
                                 ModCCosto::UnionConLineaAsiento(QStringLiteral("c"), QStringLiteral("a")) +
                                 QStringLiteral(" WHERE a.NUMERO = '%1' AND a.Cuenta = '2.1.01.001' ORDER BY c.CCOSTO")
                                     .arg(r.numero.section(QLatin1Char('-'), 1, 1))))
                reparto << QStringLiteral("%1 %2 %3").arg(f[0].toString().trimmed()).arg(f[1].toDouble()).arg(
                               libUtil().TextoADoble(f[2]));
            EXPECT_EQ(reparto, (QStringList{QStringLiteral("1 60 120"), QStringLiteral("2 40 80")}));
            continue;
        }
        EXPECT_EQ(r.resultado, QStringLiteral("error"));
        EXPECT_EQ(Escrito(), antes);
        ASSERT_FALSE(operator_.shown().isEmpty());
        EXPECT_EQ(operator_.shown().last().title, QStringLiteral("Atencion"));
        EXPECT_TRUE(operator_.shown().last().prompt.startsWith(
            QLatin1String("Los centros de costos de las cuentas del comprobante cambiaron")))
            << operator_.shown().last().prompt.toStdString();
    }
}

// An account recoded by another workstation while the operator confirms a split:
// the line is posted under the code the account has when the entry is written.
TEST_F(FallaDeSentencia, AnAccountRecodedWhileTheSplitWindowIsOpenIsPostedUnderItsNewCode) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    admin_.Execute(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0"));
    int ventanas = 0;
    const carga::Resultado r = GrabarConVentana(
        v, orden,
        [&] { admin_.Execute(QStringLiteral("UPDATE MA_CUENTAS SET Codigo = '1.1.01.009' WHERE Codigo = '1.1.01.001'")); },
        ventanas);
    ASSERT_EQ(ventanas, 1);
    EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
    EXPECT_EQ(datatest::QueryRows(admin_, QStringLiteral("SELECT [DEBE-HABER], Cuenta FROM MV_ASIENTOS ORDER BY Secuencia")),
              (QList<QVariantList>{{QStringLiteral("D"), QStringLiteral("2.1.01.001")},
                                   {QStringLiteral("H"), QStringLiteral("1.1.01.009")}}));
    const carga::Estado e = carga::Verificar(admin_);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
}

// A number the operator typed on a receipt book used up, before the save or
// while the split window is open: the order is saved under it, and no box
// about the book's end, which comes only with nothing stored, follows or
// precedes the save.
TEST_F(FallaDeSentencia, ATypedNumberOnAUsedUpBookIsSavedWithoutAWordOfTheBooksEnd) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    // A number the operator typed stands: the writing pass takes no other.
    admin_.Execute(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    admin_.Execute(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0"));
    const QString agotar = QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = X_ULTIMO_NRO");
    for (const bool antes : {false, true}) {
        SCOPED_TRACE(antes ? "used up before the save" : "used up while the split window is open");
        admin_.Execute(QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 99999999"));
        carga::LlenarOrden(v, orden);
        const QString numero = antes ? QStringLiteral("00000600") : QStringLiteral("00000500");
        v.txtFields.PonerTexto(QStringLiteral("NUMERO"), numero);
        if (antes) admin_.Execute(agotar);
        const int mostrados = operator_.shown().size();
        bool enVentana = false;
        operator_.modal([&](QDialog& d) {
            if (!antes) admin_.Execute(agotar);
            enVentana = true;
            d.accept();
            return int(QDialog::Accepted);
        });
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        operator_.modal({});
        ASSERT_TRUE(enVentana);
        EXPECT_TRUE(v.guardado);
        EXPECT_EQ(datatest::QueryRows(admin_, QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001") +
                                                  numero + QStringLiteral("X'")),
                  (QList<QVariantList>{{1}}));
        for (int i = mostrados; i < operator_.shown().size(); ++i)
            EXPECT_FALSE(operator_.shown().at(i).prompt.startsWith(QLatin1String("Todos los talonarios del comprobante")))
                << operator_.shown().at(i).prompt.toStdString();
    }
}

// A number the operator typed, taken while her split window is open by
// another program that writes the type otherwise than this program does (so
// the save's own rows meet no key of it): refused by name inside the save, in
// words that fit what holds it, nothing stored, the order kept with its number.
TEST_F(FallaDeSentencia, ATypedNumberHeldWhileTheSplitWindowIsOpenIsRefusedByName) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    admin_.Execute(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    admin_.Execute(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0"));
    const struct {
        const char* nombre;
        const char* numero;
        const char* sentencia;
        const char* dicho;
    } casos[] = {
        {"a header right-aligned", "00000040",
         "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Importe) VALUES "
         "(' OPG', '000100000040X', 0, '2.1.01.001', 10)",
         "El Comprobante ya fue Cargado!!!\r\n\r\nEl número 0001 00000040X ya está grabado."},
        {"a voided header in lower case", "00000041",
         "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES ('opg', '000100000041X', 0, 1)",
         "El número 0001 00000041X es de un comprobante anulado y no puede volver a usarse."},
        {"a control row as this program writes the type", "00000042",
         "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES ('OPG', '0001', '00000042', 'X')",
         "El número 0001 00000042X ya fue tomado del talonario"},
        {"a control row right-aligned", "00000043",
         "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '00000043', 'X')",
         "El número 0001 00000043X ya fue tomado del talonario"},
        {"a control row that writes the number without its zeros", "00000044",
         "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '44', 'X')",
         "El número 0001 00000044X ya fue tomado del talonario"},
        {"entry lines without a header, the number without its zeros", "00000045",
         "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, Cuenta, [DEBE-HABER], Importe) VALUES "
         "('OPG', '0001', '45', 'X', '2.1.01.001', 'D', 10)",
         "El número 0001 00000045X ya fue tomado: hay asientos contables con él, aunque no hay un comprobante grabado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        carga::LlenarOrden(v, orden);
        v.txtFields.PonerTexto(QStringLiteral("NUMERO"), QLatin1String(c.numero));
        bool enVentana = false;
        operator_.modal([&](QDialog& d) {
            if (!enVentana) admin_.Execute(QString::fromUtf8(c.sentencia));
            enVentana = true;
            d.accept();
            return int(QDialog::Accepted);
        });
        const QList<QVariantList> antes = Escrito();
        const qsizetype mostrados = operator_.shown().size();
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        operator_.modal({});
        ASSERT_TRUE(enVentana);
        EXPECT_FALSE(v.guardado);
        const QList<QVariantList> despues = Escrito();
        // Nothing but the holder.
        EXPECT_EQ(datatest::QueryRows(admin_, QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE NUMERO = '%1'")
                                                  .arg(QLatin1String(c.numero))),
                  (QList<QVariantList>{{0}}));
        EXPECT_EQ(despues.at(3), antes.at(3));  // no audit row
        EXPECT_EQ(despues.at(5), antes.at(5));  // the book where it stood
        ASSERT_GT(operator_.shown().size(), mostrados);
        EXPECT_TRUE(operator_.shown().last().prompt.startsWith(QString::fromUtf8(c.dicho)))
            << operator_.shown().last().prompt.toStdString();
        EXPECT_EQ(v.txtFields.Texto(QStringLiteral("NUMERO")), QLatin1String(c.numero));
        EXPECT_EQ(v.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
    }
}

// The embedded engine of the program's connections, keeping the text of every
// statement it is sent.
class Anotador : public ado::Engine {
public:
    explicit Anotador(QStringList& textos, std::function<void(const QString&)> alEnviar = {})
        : motor_(ado::MakeSqliteEngine()), textos_(textos), alEnviar_(std::move(alEnviar)) {}
    QString providerName() const override { return motor_->providerName(); }
    void open(const ado::ConnectionSettings& s, ado::Errors& e) override { motor_->open(s, e); }
    void close() override { motor_->close(); }
    bool isOpen() const override { return motor_->isOpen(); }
    bool embedded() const override { return motor_->embedded(); }
    void setCommandTimeout(int s) override { motor_->setCommandTimeout(s); }
    void setIsolationLevel(int l, ado::Errors& e) override { motor_->setIsolationLevel(l, e); }
    void setDefaultDatabase(const QString& n, ado::Errors& e) override { motor_->setDefaultDatabase(n, e); }
    ado::ExecOutcome execute(const QString& sql, ado::Errors& e) override {
        anotar(sql);
        return motor_->execute(sql, e);
    }
    ado::ExecOutcome executeStreaming(const QString& sql, ado::Errors& e, std::unique_ptr<ado::RowStream>& s) override {
        anotar(sql);
        return motor_->executeStreaming(sql, e, s);
    }
    ado::ResultSet openSchema(int s, const QVariantList& c, ado::Errors& e) override { return motor_->openSchema(s, c, e); }
    QVector<QVariant> insertRow(const ado::RowChange& r, ado::Errors& e) override { return motor_->insertRow(r, e); }
    void updateRow(const ado::RowChange& r, const QVector<QVariant>& o, ado::Errors& e) override {
        motor_->updateRow(r, o, e);
    }

private:
    void anotar(const QString& sql) {
        textos_ << sql;
        if (alEnviar_) alEnviar_(sql);
    }
    std::unique_ptr<ado::Engine> motor_;
    QStringList& textos_;
    std::function<void(const QString&)> alEnviar_;
};

// Calls `alMostrar` with each window shown while it lives.
class MiraVentanas : public QObject {
public:
    explicit MiraVentanas(std::function<void(QWidget*)> alMostrar) : alMostrar_(std::move(alMostrar)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MiraVentanas() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Show && objeto->isWidgetType() && static_cast<QWidget*>(objeto)->isWindow())
            alMostrar_(static_cast<QWidget*>(objeto));
        return false;
    }

private:
    std::function<void(QWidget*)> alMostrar_;
};

// The save walks the order's rows twice: once for its checks and questions,
// with the progress window showing each row, and again to write them inside
// the write transaction, where every other workstation waits for it. No window
// is shown or painted there.
TEST_F(FallaDeSentencia, TheRowsAreShownBeforeTheWriteTransactionNeverInsideIt) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"),
                             {Fila({{kColCpte, "CAJA"}, {kColImporte, "100"}}), Fila({{kColCpte, "CAJA"}, {kColImporte, "50"}})}};
    carga::Grabador v;
    QStringList textos;
    bool abierta = false;
    QStringList antes, dentro;  // the windows shown, by their name
    ado::SetEngineOverride([&](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
        return std::make_unique<Anotador>(textos, [&](const QString& sql) {
            const QString sentencia = sql.trimmed().toUpper();
            if (sentencia.startsWith(QLatin1String("BEGIN"))) abierta = true;
            if (sentencia.startsWith(QLatin1String("COMMIT")) || sentencia.startsWith(QLatin1String("ROLLBACK")))
                abierta = false;
        });
    });
    const auto restaurar = qScopeGuard([] {
        ado::SetEngineOverride({});
        gDB().gCnn.Close();
        gDB().gCnn.Open(gDB().gConnString);
    });
    gDB().gCnn.Close();
    gDB().gCnn.Open(gDB().gConnString);
    const MiraVentanas mira([&](QWidget* ventana) { (abierta ? dentro : antes) << ventana->objectName(); });
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    ASSERT_EQ(r.resultado, QStringLiteral("guardado"));
    EXPECT_TRUE(antes.contains(QStringLiteral("LibProgreso"))) << Lineas(antes);
    EXPECT_EQ(dentro, QStringList());
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
}

// What the next-number search and the check of a typed number read, counted
// in SQLite's virtual-machine steps: each read the program sends is run again,
// as the engine translates it, on a connection of the test's own. It is the
// same with 1,000 orders stored and with 100,000 (their rows copies of an
// order the save wrote), numbered below the book's next number, or above the
// book's end (a later book's): no read of the held numbers goes through the
// company's history.
struct HistoriaDeNumeros {
    const char* nombre;
    bool encima;  // the history lies above the book's end, not below its next number
};

void PrintTo(const HistoriaDeNumeros& caso, std::ostream* os) { *os << caso.nombre; }

class LecturasDeNumeros : public FallaDeSentencia, public ::testing::WithParamInterface<HistoriaDeNumeros> {};

INSTANTIATE_TEST_SUITE_P(, LecturasDeNumeros,
                         ::testing::Values(HistoriaDeNumeros{"BelowTheBooksNextNumber", false},
                                           HistoriaDeNumeros{"AboveTheBooksEnd", true}),
                         [](const ::testing::TestParamInfo<HistoriaDeNumeros>& info) { return info.param.nombre; });

TEST_P(LecturasDeNumeros, TheHeldNumberReadsCostTheSameWhateverTheHistory) {
    // Above: the book ends at 1,000 and the history is numbered from 1,000,001.
    const bool encima = GetParam().encima;
    const long base = encima ? 1000000 : 0;
    if (encima) Ejecutar({QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 1000")});
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    int ventanas = 0;
    const carga::Resultado r = GrabarConVentana(v, orden, [] {}, ventanas);
    ASSERT_EQ(r.resultado, QStringLiteral("guardado"));
    ASSERT_EQ(r.numero, QStringLiteral("0001-00000001-X"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(base_.Archivo()).constData(), &db), SQLITE_OK);
    const auto cerrar = qScopeGuard([db] { sqlite3_close(db); });
    ado::sqlite::RegisterFunctions(db);
    sqlite3_busy_timeout(db, 10000);
    const auto ejecutar = [db](const QString& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString texto = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        return rc == SQLITE_OK ? QString() : texto;
    };
    // The history grown to `hasta` orders: the first order's header, entry lines
    // (each order its own entry number) and control row, copied under the
    // numbers up to `hasta`; the book then gives the number after them.
    long tiene = 1;
    const auto crecer = [&](long hasta) {
        const QString numeros = QStringLiteral("WITH RECURSIVE k(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM k WHERE n < %2) ")
                                    .arg(base + tiene + 1)
                                    .arg(base + hasta);
        QStringList sql{QStringLiteral("BEGIN")};
        const QString lineas = QStringLiteral("SELECT group_concat('\"' || name || '\"') FROM pragma_table_info('MV_ASIENTOS') "
                                              "WHERE name <> 'ID'");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, lineas.toUtf8().constData(), -1, &st, nullptr);
        sqlite3_step(st);
        const QString columnas = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        QString valores = columnas;
        valores.replace(QStringLiteral("\"NUMERO\""), QStringLiteral("printf('%08d', n)"))
            .replace(QStringLiteral("\"NUMERO ASIENTO\""), QStringLiteral("\"NUMERO ASIENTO\" + 1000000 + n"));
        sql << numeros + QStringLiteral("INSERT INTO MV_ASIENTOS (%1) SELECT %2 FROM k, MV_ASIENTOS WHERE NUMERO = '00000001'")
                             .arg(columnas, valores);
        sql << numeros + QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Fecha, Cuenta, Nombre, "
                                        "Importe, UNegocio) SELECT TC, '0001' || printf('%08d', n) || 'X', IDCOMPLEMENTO, "
                                        "Fecha, Cuenta, Nombre, Importe, UNegocio FROM k, V_MV_CPTE WHERE IDCOMPROBANTE = "
                                        "'000100000001X'");
        sql << numeros + QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) SELECT TC, SUCURSAL, "
                                        "printf('%08d', n), LETRA FROM k, V_MV_CTROL_CPTE WHERE NUMERO = '00000001'");
        if (!encima) sql << QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1").arg(hasta + 1);
        sql << QStringLiteral("COMMIT");
        for (const QString& s : sql) ASSERT_EQ(ejecutar(s), QString()) << s.toStdString();
        tiene = hasta;
    };
    const std::unique_ptr<ado::tsql::SchemaInfo> esquema = ado::MakeSchemaInfo(db);
    // The virtual-machine steps of the reads of one proposal and one check of
    // the number the window then shows, typed.
    const auto pasos = [&](long historia) -> qint64 {
        QStringList textos;
        ado::SetEngineOverride([&textos](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
            return std::make_unique<Anotador>(textos);
        });
        gDB().gCnn.Close();
        gDB().gCnn.Open(gDB().gConnString);
        textos.clear();
        const bool hay = v.AsignarNumeroComprobante();
        const QString numero = v.txtFields.Texto(QStringLiteral("NUMERO"));
        const ast::Retencion retenido = ast::NumeroRetenido(QStringLiteral("OPG"), QStringLiteral("0001"), numero,
                                                            QStringLiteral("X"));
        const QStringList leidas = textos;
        ado::SetEngineOverride({});
        gDB().gCnn.Close();
        gDB().gCnn.Open(gDB().gConnString);
        EXPECT_TRUE(hay);
        EXPECT_EQ(numero, QStringLiteral("%1").arg(encima ? 2 : historia + 1, 8, 10, QLatin1Char('0')));
        EXPECT_EQ(retenido, ast::Retencion::Libre);
        qint64 total = 0;
        for (const QString& texto : leidas) {
            if (!texto.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) continue;
            for (const ado::tsql::Statement& s : ado::tsql::TranslateBatch(texto, *esquema)) {
                if (s.kind != ado::tsql::Statement::Kind::Sql) continue;
                sqlite3_stmt* st = nullptr;
                EXPECT_EQ(sqlite3_prepare_v2(db, s.sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
                    << s.sql.toStdString();
                while (st && sqlite3_step(st) == SQLITE_ROW) {
                }
                if (st) total += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
                sqlite3_finalize(st);
            }
        }
        return total;
    };
    crecer(1000);
    const qint64 mil = pasos(1000);
    crecer(100000);
    const qint64 cienMil = pasos(100000);
    EXPECT_GT(mil, 0);
    EXPECT_LE(cienMil * 10, mil * 13) << "1,000 orders: " << mil << " steps; 100,000 orders: " << cienMil << " steps";
}

// Every statement of an order, from the supplier's acceptance through the rules
// of each row to the save and its receipt, on a history of 100,000 stored
// orders: each is planned again, as the engine translates it, on a connection of
// the test's own, and none reads a table of the history (entry lines, headers,
// control rows, cost-centre split rows) whole; each goes through a key.
TEST_F(FallaDeSentencia, EveryStatementOfAnOrderOnALongHistoryGoesThroughAKey) {
    // Nine orders of a workstation hold every kind of row: nine for the history,
    // nine entered on it.
    QRandomGenerator azar(3);
    QVector<carga::Orden> ordenes;
    for (int n = 1; n <= 18; ++n) ordenes.append(carga::GenerarOrden(azar, 1, n));
    Ejecutar(carga::ChequesEnCartera(ordenes));
    gMotorReportes().CarpetaCorreo(home_.path() + QStringLiteral("/recibos"));
    carga::Puesto v;
    v.imprimir = true;
    for (int n = 0; n < 9; ++n) ASSERT_EQ(carga::GrabarOrden(v, ordenes[n], {}).resultado, QStringLiteral("guardado"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(base_.Archivo()).constData(), &db), SQLITE_OK);
    const auto cerrar = qScopeGuard([db] { sqlite3_close(db); });
    ado::sqlite::RegisterFunctions(db);
    ASSERT_EQ(ado::sqlite::MakeOwnChequesView(db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    const auto ejecutar = [db](const QString& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString texto = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        return rc == SQLITE_OK ? QString() : texto;
    };
    const auto columnas = [db](const char* tabla) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           QStringLiteral("SELECT group_concat('\"' || name || '\"') FROM pragma_table_info('%1') "
                                          "WHERE name <> 'ID'")
                               .arg(QLatin1String(tabla))
                               .toUtf8()
                               .constData(),
                           -1, &st, nullptr);
        sqlite3_step(st);
        const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return texto;
    };
    // The nine orders copied under the numbers after them, each copy with entry
    // numbers of its own, to 100,008 orders; the book then gives the next.
    const int copias = 11111;
    const QString k = QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < %1) ")
                          .arg(copias);
    const QString numero = QStringLiteral("printf('%08d', CAST(NUMERO AS INTEGER) + 9 * n)");
    const QString asiento = QStringLiteral("\"NUMERO ASIENTO\" + 1000 * n");
    const QString lineas = columnas("MV_ASIENTOS");
    const QString reparto = columnas("MV_ASIENTOSCCOSTO");
    const QStringList crecer{
        QStringLiteral("BEGIN"),
        k + QStringLiteral("INSERT INTO MV_ASIENTOS (%1) SELECT %2 FROM k, MV_ASIENTOS WHERE TC = 'OPG'")
                .arg(lineas, QString(lineas)
                                 .replace(QStringLiteral("\"NUMERO\""), numero)
                                 .replace(QStringLiteral("\"NUMERO ASIENTO\""), asiento)),
        k + QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (%1) SELECT %2 FROM k, MV_ASIENTOSCCOSTO")
                .arg(reparto, QString(reparto).replace(QStringLiteral("\"NUMERO ASIENTO\""), asiento)),
        k + QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Fecha, Cuenta, Nombre, Importe, "
                           "UNegocio) SELECT TC, '0001' || printf('%08d', CAST(substr(IDCOMPROBANTE, 5, 8) AS INTEGER) "
                           "+ 9 * n) || 'X', IDCOMPLEMENTO, Fecha, Cuenta, Nombre, Importe, UNegocio FROM k, V_MV_CPTE "
                           "WHERE TC = 'OPG'"),
        k + QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) SELECT TC, SUCURSAL, %1, LETRA "
                           "FROM k, V_MV_CTROL_CPTE")
                .arg(numero),
        QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1").arg(10 + 9 * copias),
        QStringLiteral("COMMIT")};
    for (const QString& sql : crecer) ASSERT_EQ(ejecutar(sql), QString()) << sql.toStdString();

    // The nine orders entered on it, every statement sent kept.
    QStringList textos;
    ado::SetEngineOverride([&textos](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
        return std::make_unique<Anotador>(textos);
    });
    const auto restaurar = qScopeGuard([] {
        ado::SetEngineOverride({});
        gDB().gCnn.Close();
        gDB().gCnn.Open(gDB().gConnString);
    });
    gDB().gCnn.Close();
    gDB().gCnn.Open(gDB().gConnString);
    for (int n = 9; n < 18; ++n) {
        const carga::Resultado r = carga::GrabarOrden(v, ordenes[n], {});
        ASSERT_EQ(r.resultado, QStringLiteral("guardado"));
        EXPECT_EQ(r.numero, QStringLiteral("0001-%1-X").arg(10 + 9 * copias + n - 9, 8, 10, QLatin1Char('0')));
    }
    EXPECT_FALSE(QDir(home_.path() + QStringLiteral("/recibos")).isEmpty());

    // The names a plan may give a table of the history: its own, and those it
    // goes by in a statement or in a view.
    QString vistas;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT group_concat(sql, ' ') FROM sqlite_master WHERE type = 'view'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) vistas = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    const QRegularExpression historia(
        QStringLiteral("\\b(?:MV_ASIENTOS|V_MV_CPTE|V_MV_CTROL_CPTE|MV_ASIENTOSCCOSTO)\\b(?:\\s+(?:AS\\s+)?(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression recorrido(QStringLiteral("^SCAN (\\w+)"));
    const auto nombres = [&](const QString& sql) {
        QSet<QString> n{QStringLiteral("MV_ASIENTOS"), QStringLiteral("V_MV_CPTE"), QStringLiteral("V_MV_CTROL_CPTE"),
                        QStringLiteral("MV_ASIENTOSCCOSTO")};
        for (auto it = historia.globalMatch(sql + QLatin1Char(' ') + vistas); it.hasNext();) {
            const QString alias = it.next().captured(1).toUpper();
            static const QSet<QString> palabras{"WHERE", "ON", "LEFT", "INNER", "JOIN", "SET", "VALUES", "WITH",
                                                "ORDER", "GROUP", "UNION", "INDEXED", "NOT", "USING"};
            if (!alias.isEmpty() && !palabras.contains(alias)) n.insert(alias);
        }
        return n;
    };
    const std::unique_ptr<ado::tsql::SchemaInfo> esquema = ado::MakeSchemaInfo(db);
    QSet<QString> vistos;
    QStringList completas;
    int planeadas = 0;
    for (const QString& texto : textos) {
        for (const ado::tsql::Statement& s : ado::tsql::TranslateBatch(texto, *esquema)) {
            if (s.kind != ado::tsql::Statement::Kind::Sql || vistos.contains(s.sql)) continue;
            vistos.insert(s.sql);
            const QString inicio = s.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (!QStringList{"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"}.contains(inicio)) continue;
            sqlite3_stmt* plan = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + s.sql).toUtf8().constData(), -1, &plan, nullptr),
                      SQLITE_OK)
                << s.sql.toStdString() << ": " << sqlite3_errmsg(db);
            ++planeadas;
            const QSet<QString> tablas = nombres(s.sql);
            QStringList pasos;
            bool completa = false;
            while (sqlite3_step(plan) == SQLITE_ROW) {
                const QString paso = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
                pasos << paso;
                const QRegularExpressionMatch m = recorrido.match(paso);
                if (m.hasMatch() && tablas.contains(m.captured(1).toUpper())) completa = true;
            }
            sqlite3_finalize(plan);
            if (completa) completas << s.sql + QStringLiteral("\n    ") + pasos.join(QStringLiteral("\n    "));
        }
    }
    EXPECT_GT(planeadas, 0);
    EXPECT_EQ(completas, QStringList()) << Lineas(completas);
}

// A damaged page that the save reads, before its write transaction or inside
// it: whatever the operator answers, nothing is written and he gets one box, the
// program's own, naming the file and the check that finds the damage.
TEST_F(FallaDeSentencia, ADamagedPageTheSaveReadsIsToldInOneBoxNamingTheFileAndItsCheck) {
    const carga::Orden orden{QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    for (const char* tabla : {"MA_CUENTASCCOSTO", "MV_ASIENTOS"}) {
        SCOPED_TRACE(tabla);
        const carga::Base copia = carga::CrearBase(home_.path(), QStringLiteral("danada_") + QLatin1String(tabla), Esquema());
        // The table's first page overwritten, as a failing disk leaves it.
        ASSERT_TRUE(datatest::DanarPaginas(copia.Archivo(), copia.CadenaConexion(), {QLatin1String(tabla)}));
        gDB().gCnn.Close();
        datatest::ConnectAs(gDB(), ado::testing::TestDatabase{copia.nombre, copia.login, copia.clave, copia.Archivo()});
        const auto escrito = [] {
            return datatest::QueryRows(gDB().gCnn, QStringLiteral("SELECT (SELECT COUNT(*) FROM V_MV_CPTE), (SELECT "
                                                                 "COUNT(*) FROM V_MV_CpteAcciones), (SELECT "
                                                                 "MAX(X_ULTIMO_NRO) FROM V_TA_CPTE)"));
        };
        const QList<QVariantList> antes = escrito();
        carga::LlenarOrden(v, orden);
        const int mostrados = operator_.shown().size();
        operator_.fallback(vb::vbIgnore);
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        operator_.fallback(vb::vbOK);
        EXPECT_FALSE(v.guardado);
        EXPECT_EQ(escrito(), antes);
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        const vb::ShownBox& caja = operator_.shown().last();
        EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos dañada"));
        const QString archivo = QFileInfo(copia.Archivo()).canonicalFilePath();
        EXPECT_TRUE(caja.prompt.contains(QStringLiteral("mvpagos-db check %1 y").arg(ado::ShellQuoted(archivo)))) << caja.prompt.toStdString();
    }
}

// A damaged page that both the filling of an order and its save read (the
// receipt book's): the workstation tells it once per order, whatever the
// operator answers, and saves nothing.
TEST_F(FallaDeSentencia, ADamagedPageMetWhileTheOrderIsFilledIsToldOncePerOrder) {
    const carga::Base copia = carga::CrearBase(home_.path(), QStringLiteral("talonario_danado"), Esquema());
    ASSERT_TRUE(datatest::DanarPaginas(copia.Archivo(), copia.CadenaConexion(), {QStringLiteral("V_TA_CPTE")}));
    gDB().gCnn.Close();
    datatest::ConnectAs(gDB(), ado::testing::TestDatabase{copia.nombre, copia.login, copia.clave, copia.Archivo()});
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Grabador v;
    for (const int respuesta : {int(vb::vbOK), int(vb::vbIgnore), int(vb::vbRetry)}) {
        SCOPED_TRACE(respuesta);
        const int mostrados = operator_.shown().size();
        operator_.fallback(respuesta);
        const carga::Resultado r = carga::GrabarOrden(v, orden, {});
        operator_.fallback(vb::vbOK);
        EXPECT_EQ(r.resultado, QStringLiteral("error"));
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        EXPECT_EQ(operator_.shown().last().title, QString::fromUtf8("Base de datos dañada"));
    }
    const QList<QVariantList> escrito = datatest::QueryRows(
        gDB().gCnn, QStringLiteral("SELECT (SELECT COUNT(*) FROM V_MV_CPTE), (SELECT COUNT(*) FROM V_MV_CpteAcciones)"));
    EXPECT_EQ(escrito, (QList<QVariantList>{{0, 0}}));
}

// The check of what the workstations left finds a split row under another line
// of its entry than the one it splits.
TEST_F(FallaDeSentencia, TheCheckFindsASplitRowUnderTheWrongLine) {
    const carga::Orden orden{QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                             QStringLiteral("Pago"),
                             {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}}), Fila({{kColCpte, "GAL"}, {kColImporte, "50"}})}};
    carga::Grabador v;
    ASSERT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
    ASSERT_TRUE(carga::Verificar(admin_).fallas.isEmpty());
    // One row of the supplier's split moved: to the cash line, or to a side of the
    // supplier's account that has no line.
    const QList<QVariantList> caja = datatest::QueryRows(
        admin_, QStringLiteral("SELECT Cuenta, Secuencia FROM MV_ASIENTOS WHERE Cuenta = '1.1.01.001'"));
    ASSERT_EQ(caja.size(), 1);
    const QString mover[] = {
        QStringLiteral("UPDATE MV_ASIENTOSCCOSTO SET CUENTA = '%1', [DEBE-HABER] = 'H', SECUENCIA = %2 WHERE ID = "
                       "(SELECT MIN(ID) FROM MV_ASIENTOSCCOSTO)")
            .arg(caja[0][0].toString())
            .arg(caja[0][1].toInt()),
        QStringLiteral("UPDATE MV_ASIENTOSCCOSTO SET [DEBE-HABER] = 'H' WHERE ID = (SELECT MIN(ID) FROM MV_ASIENTOSCCOSTO)"),
    };
    for (const QString& sql : mover) {
        SCOPED_TRACE(sql.toStdString());
        admin_.Execute(QStringLiteral("BEGIN TRANSACTION"));
        admin_.Execute(sql);
        const carga::Estado e = carga::Verificar(admin_);
        admin_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
        EXPECT_FALSE(e.fallas.isEmpty());
    }
    EXPECT_TRUE(carga::Verificar(admin_).fallas.isEmpty());
}


// The save on a disk whose reads fail: the workstation is alone on the file
// while it saves (no other connection of this process has it open), as a
// workstation is; between its saves another workstation writes, so that the
// save reads the pages again from the disk instead of its own cache.
class DiscoFallido : public FallaDeSentencia {
protected:
    void SetUp() override {
        FallaDeSentencia::SetUp();
        posting::testing::PonerCarpetaInciertas(home_.file(QStringLiteral("inciertas")));
        admin_.Close();
    }
    void TearDown() override {
        ado::testing::ClearFaults();
        ado::testing::ForgetFailedDisks();
        posting::testing::OlvidarInciertas();
        posting::testing::PonerCarpetaInciertas({});
        if (admin_.State() == ado::adStateClosed) admin_.Open(base_.CadenaConexion());
        FallaDeSentencia::TearDown();
    }

    // The program started again: its connection closed (the last one to the
    // file, unless another workstation has it open), the disks it met failing
    // and the orders it kept forgotten, and opened again; as it starts, it
    // settles the orders it left unknown. What the database holds then is what
    // the next start finds.
    carga::Estado Reiniciar() {
        ado::testing::ClearFaults();
        gDB().gCnn.Close();
        ado::testing::ForgetFailedDisks();
        posting::testing::OlvidarInciertas();
        const carga::Estado e = Guardado();
        datatest::ConnectAs(gDB(), ado::testing::TestDatabase{base_.nombre, base_.login, base_.clave, base_.Archivo()});
        posting::ResolverInciertas(nullptr);
        return e;
    }

    // From the n-th read on (1 the next one), every read of the database file
    // fails, and with `diario` those of its journal too.
    void FallarDesde(int n, bool diario) { ado::testing::FailDiskReads(base_.Archivo(), n, diario); }

    void OtroPuestoGraba() {
        admin_.Open(base_.CadenaConexion());
        admin_.Execute(QStringLiteral("UPDATE TA_CCOSTO SET DESCRIPCION = 'Administracion %1' WHERE Codigo = '1'")
                           .arg(++escrituras_));
        admin_.Close();
    }

    // What the database holds, read with the disk mended.
    carga::Estado Guardado() {
        admin_.Open(base_.CadenaConexion());
        const carga::Estado e = carga::Verificar(admin_);
        admin_.Close();
        return e;
    }

    // The save ended with one box since `desde`, the disk's: it names the
    // failure in the system's words, says the file was left as it was, and whether the order was
    // saved (under its number) or nothing was.
    void ExpectUnaCajaDelDisco(int desde, bool guardado) {
        ASSERT_EQ(operator_.shown().size(), desde + 1);
        const vb::ShownBox& caja = operator_.shown().last();
        EXPECT_EQ(caja.title, QStringLiteral("Falla del disco de la base de datos"));
        EXPECT_EQ(caja.buttons & 7, int(vb::vbOKOnly));
        EXPECT_TRUE(caja.prompt.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << caja.prompt.toStdString();
        EXPECT_TRUE(caja.prompt.contains(QString::fromUtf8("El archivo quedó como estaba."))) << caja.prompt.toStdString();
        const bool grabado = caja.prompt.startsWith(QLatin1String("El comprobante ")) &&
                             caja.prompt.contains(QString::fromUtf8(" se grabó: no lo vuelva a cargar."));
        EXPECT_EQ(grabado, guardado) << caja.prompt.toStdString();
        EXPECT_EQ(caja.prompt.contains(QLatin1String("No se ha grabado nada.")), !guardado) << caja.prompt.toStdString();
    }

    const carga::Orden orden_{QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                              QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    int escrituras_ = 0;
};

// A workstation killed inside the COMMIT of its save, at a step it reports:
// with its order recorded and the COMMIT not sent (the order not stored), once
// the COMMIT answered (stored), and once the order was saved but before the
// operator was told so. The next start of the program on that workstation
// settles the order it left and tells what the database holds.
TEST_F(DiscoFallido, AWorkstationKilledInsideItsCommitLeavesItsOrderToTheNextStart) {
    // Each round's workstation pays with cheques of its own.
    const std::pair<const char*, const char*> rondas[] = {{"anotada", "7"}, {"confirmada", "7"}, {"grabada", "8"}};
    for (const auto& [paso, numeroPuesto] : rondas) {
        SCOPED_TRACE(paso);
        const bool guardada = QByteArray(paso) != "anotada";
        const int antes = Guardado().comprobantes;
        const QString datos = home_.file(QStringLiteral("datos-") + QLatin1String(paso));
        QProcess puesto;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MVPAGOS_HOME"), base_.carpeta);
        env.insert(QStringLiteral("XDG_DATA_HOME"), datos);
        puesto.setProcessEnvironment(env);
        puesto.start(QStringLiteral(MV_PUESTO), {QStringLiteral("grabar"), QStringLiteral("--puesto"), QLatin1String(numeroPuesto),
                                                 QStringLiteral("--ordenes"), QStringLiteral("1"),
                                                 QStringLiteral("--parar-en"), QLatin1String(paso)});
        ASSERT_TRUE(puesto.waitForStarted());
        puesto.write((base_.Parametros() + QLatin1Char('\n')).toUtf8());
        QString linea;
        do {
            while (!puesto.canReadLine() && puesto.waitForReadyRead(-1)) {
            }
            if (!puesto.canReadLine()) break;
            linea = QString::fromUtf8(puesto.readLine()).trimmed();
        } while (!linea.startsWith(QLatin1String("paso ")));
        ASSERT_EQ(linea, QStringLiteral("paso ") + QLatin1String(paso));
        puesto.kill();
        ASSERT_TRUE(puesto.waitForFinished(-1));
        EXPECT_EQ(Guardado().comprobantes, antes + (guardada ? 1 : 0));

        // The program started again on that workstation, by that user.
        QDirIterator recorrido(datos, {QStringLiteral("orden-*.json")}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(recorrido.hasNext());
        const QString archivo = recorrido.next();
        posting::testing::PonerCarpetaInciertas(QFileInfo(archivo).absolutePath());
        ModGlobal::gPuestoUsuario = ModGlobal::ArmarPuestoUsuario(libSistema().NombreEquipo(), libSistema().UsuarioWindows());
        const int mostrados = operator_.shown().size();
        const carga::Estado e = Reiniciar();
        EXPECT_EQ(e.comprobantes, antes + (guardada ? 1 : 0));
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        const QString dicho = operator_.shown().last().prompt;
        // Its COMMIT answered before the kill: nothing says it failed.
        if (guardada) {
            EXPECT_TRUE(dicho.contains(QString::fromUtf8("quedó grabada con el número "))) << dicho.toStdString();
            EXPECT_FALSE(dicho.contains(QString::fromUtf8("no se había podido confirmar"))) << dicho.toStdString();
        } else
            EXPECT_TRUE(dicho.contains(QString::fromUtf8("no quedó grabada: cárguela de nuevo."))) << dicho.toStdString();
        EXPECT_FALSE(QFile::exists(archivo));
    }
}

// Reads that fail from one order on: the workstation goes on, tells the failure
// in one box that says nothing was saved, writes nothing more into the file and,
// started again, saves the next order once the disk reads again.
TEST_F(DiscoFallido, ReadsFailingBetweenTwoSavesEndNothingAndWriteNothing) {
    carga::Grabador v;
    int comprobantes = 0;
    for (const bool diario : {false, true}) {
        SCOPED_TRACE(diario ? "the file and its journal" : "the database file");
        const carga::Resultado primero = carga::GrabarOrden(v, orden_, {});
        ASSERT_EQ(primero.resultado, QStringLiteral("guardado"));
        ++comprobantes;
        OtroPuestoGraba();
        const int mostrados = operator_.shown().size();
        FallarDesde(1, diario);
        carga::Resultado segundo;
        EXPECT_NO_THROW(segundo = carga::GrabarOrden(v, orden_, {}));
        ado::testing::ClearFaults();
        ASSERT_TRUE(ado::testing::FaultFired());
        EXPECT_EQ(ado::testing::WritesAfterFailure(), 0);
        EXPECT_NE(segundo.resultado, QStringLiteral("guardado"));
        ExpectUnaCajaDelDisco(mostrados, false);
        const carga::Estado e = Guardado();
        EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
        EXPECT_EQ(e.comprobantes, comprobantes);
        EXPECT_TRUE(e.numeros.contains(primero.numero));
        Reiniciar();
    }
    // The disk reads again: the next order is saved.
    EXPECT_EQ(carga::GrabarOrden(v, orden_, {}).resultado, QStringLiteral("guardado"));
    EXPECT_EQ(Guardado().comprobantes, comprobantes + 1);
}

// A workstation that ends while the disk still fails under its database writes
// nothing more into the file as its connection closes: the journal, which holds
// every saved order, stays for the next opening to write back.
TEST_F(DiscoFallido, AWorkstationThatEndsWhileTheDiskFailsWritesNothingAsItCloses) {
    carga::Grabador v;
    const carga::Resultado primero = carga::GrabarOrden(v, orden_, {});
    ASSERT_EQ(primero.resultado, QStringLiteral("guardado"));
    OtroPuestoGraba();  // the workstation's cached pages are stale: the save reads the file
    FallarDesde(1, false);
    EXPECT_NE(carga::GrabarOrden(v, orden_, {}).resultado, QStringLiteral("guardado"));
    ASSERT_TRUE(ado::testing::FaultFired());
    gDB().gCnn.Close();  // the last connection to the file
    EXPECT_EQ(ado::testing::WritesAfterFailure(), 0);
    ado::testing::ClearFaults();
    const carga::Estado e = Guardado();
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    EXPECT_TRUE(e.numeros.contains(primero.numero));
}

// Each read of a save failing in turn, with every later one: the workstation
// goes on, tells the failure in one box that says whether the order was saved,
// writes nothing after it, and holds the order exactly when it says so. The
// reads of the database file alone fail, or those of the file and its journal:
// one case each, as each walks every read of a save.
class LecturasFallidas : public DiscoFallido, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, LecturasFallidas, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TheFileAndItsJournal" : "TheDatabaseFile";
                         });

TEST_P(LecturasFallidas, EachReadOfASaveFailingInTurnEndsNothingAndWritesNothingAfterIt) {
    carga::Grabador v;
    {
        const bool diario = GetParam();
        // The reads of one whole save, counted on a save that succeeds.
        OtroPuestoGraba();
        carga::LlenarOrden(v, orden_);
        OtroPuestoGraba();
        FallarDesde(std::numeric_limits<int>::max(), diario);
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        const int lecturas = ado::testing::DiskReads();
        ado::testing::ClearFaults();
        ASSERT_TRUE(v.guardado);
        ASSERT_GE(lecturas, 1);
        int comprobantes = Guardado().comprobantes;

        int fallidas = 0;
        for (int k = 1; k <= lecturas; ++k) {
            SCOPED_TRACE(k);
            OtroPuestoGraba();
            carga::LlenarOrden(v, orden_);
            OtroPuestoGraba();
            const int mostrados = operator_.shown().size();
            FallarDesde(k, diario);
            v.guardado = false;
            v.grabando = true;
            EXPECT_NO_THROW(v.Grabar());
            v.grabando = false;
            ado::testing::ClearFaults();
            if (!ado::testing::FaultFired()) continue;  // a save that read less this time
            ++fallidas;
            // Nothing more is saved on that database until the program starts again.
            const auto reiniciar = qScopeGuard([this] { Reiniciar(); });
            EXPECT_EQ(ado::testing::WritesAfterFailure(), 0);
            ExpectUnaCajaDelDisco(mostrados, v.guardado);
            const carga::Estado e = Guardado();
            EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
            if (v.guardado) ++comprobantes;
            EXPECT_EQ(e.comprobantes, comprobantes);
            if (!v.guardado) {
                EXPECT_EQ(v.txtFields.Texto(QStringLiteral("CABCUENTA")), orden_.cuenta);
            }
        }
        EXPECT_GT(fallidas, 0);
    }
}

// A disk that refuses one write, sync or truncation of a save.
class DiscoQueFallaUnaVez : public DiscoFallido {
protected:
    // Fills the window with the order and saves it with the k-th write, sync or
    // truncation of the file and its journals failing with `error`.
    void GrabarFallando(carga::Grabador& v, int k, int error) {
        carga::LlenarOrden(v, orden_);
        ado::testing::FailDiskCall(base_.Archivo(), k, error);
        v.guardado = false;
        v.grabando = true;
        EXPECT_NO_THROW(v.Grabar());
        v.grabando = false;
    }

    // Saves the order with each call of the save failing in turn, from the last
    // one back, until one leaves its fate unknown (the commit's sync refused):
    // the box of that one is the last shown. False when none did.
    bool GrabarIncierta(carga::Grabador& v, int error) {
        GrabarFallando(v, std::numeric_limits<int>::max(), error);
        const int llamadas = ado::testing::DiskCalls();
        if (!v.guardado) return false;
        Reiniciar();
        for (int k = llamadas; k >= 1; --k) {
            GrabarFallando(v, k, error);
            if (ado::testing::FaultFired() && !v.guardado &&
                operator_.shown().last().prompt.contains(QStringLiteral("La orden de pago puede haber quedado grabada")))
                return true;
            Reiniciar();
        }
        return false;
    }

    static QString Numero(const carga::Grabador& v) {
        return v.txtFields.Texto(QStringLiteral("SUCURSAL")) + QLatin1Char(' ') + v.txtFields.Texto(QStringLiteral("NUMERO")) +
               v.txtFields.Texto(QStringLiteral("LETRA"));
    }
};

// Each write, sync and truncation of a save failing in turn, the device refusing
// it (EIO) or the disk full (ENOSPC): the operator is told the order was saved
// only when the next start finds it, that nothing was saved only when it does
// not, and otherwise (the commit's sync of the journal refused, its frames
// written) that it may have been saved, without a number; the next start then
// tells it stored under its number exactly when it is, or not stored.
TEST_F(DiscoQueFallaUnaVez, EachCallOfASaveFailingInTurnIsToldAsTheNextStartFindsIt) {
    carga::Grabador v;
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::strerror(error));
        // The calls of one whole save, counted on a save that succeeds.
        GrabarFallando(v, std::numeric_limits<int>::max(), error);
        const int llamadas = ado::testing::DiskCalls();
        ASSERT_TRUE(v.guardado);
        ASSERT_GE(llamadas, 2);
        int comprobantes = Reiniciar().comprobantes;
        int inciertas = 0, nada = 0;
        for (int k = 1; k <= llamadas; ++k) {
            SCOPED_TRACE(k);
            const int mostrados = operator_.shown().size();
            GrabarFallando(v, k, error);
            const bool fallo = ado::testing::FaultFired();
            const QString numero = Numero(v);
            const carga::Estado e = Reiniciar();
            EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
            const bool guardado = e.comprobantes == comprobantes + 1;
            EXPECT_TRUE(e.comprobantes == comprobantes || guardado) << e.comprobantes;
            comprobantes = e.comprobantes;
            if (!fallo) continue;
            if (v.guardado) {
                EXPECT_TRUE(guardado) << "told saved, not found";
                continue;
            }
            ASSERT_GE(operator_.shown().size(), mostrados + 1);
            const vb::ShownBox caja = operator_.shown()[mostrados];
            const bool dichoNada = caja.prompt.contains(QLatin1String("No se ha grabado nada."));
            const bool dichoIncierto = caja.prompt.contains(QStringLiteral("La orden de pago puede haber quedado grabada"));
            EXPECT_NE(dichoNada, dichoIncierto) << caja.prompt.toStdString();
            if (dichoNada) {
                ++nada;
                EXPECT_FALSE(guardado) << "told that nothing was saved, and found saved: " << caja.prompt.toStdString();
                EXPECT_EQ(operator_.shown().size(), mostrados + 1);
            }
            if (dichoIncierto) {
                ++inciertas;
                EXPECT_FALSE(caja.prompt.contains(numero)) << caja.prompt.toStdString();
                EXPECT_FALSE(caja.prompt.contains(QString::fromUtf8("El archivo quedó como estaba."))) << caja.prompt.toStdString();
                // The next start settles it: one box, which agrees with the database.
                ASSERT_EQ(operator_.shown().size(), mostrados + 2);
                const QString dicho = operator_.shown().last().prompt;
                EXPECT_EQ(dicho.contains(QString::fromUtf8("quedó grabada con el número ") + numero + QLatin1Char('.')),
                          guardado)
                    << dicho.toStdString();
                EXPECT_EQ(dicho.contains(QString::fromUtf8("no quedó grabada: cárguela de nuevo.")), !guardado)
                    << dicho.toStdString();
                EXPECT_TRUE(dicho.contains(orden_.nombre)) << dicho.toStdString();
            }
            // A write refused for want of space is a full disk, in the program's words.
            if (caja.title == QStringLiteral("Disco de la base de datos lleno")) {
                EXPECT_EQ(error, ENOSPC);
                EXPECT_TRUE(caja.prompt.contains(QString::fromUtf8("está lleno"))) << caja.prompt.toStdString();
                EXPECT_TRUE(caja.prompt.contains(QStringLiteral("Libere espacio en ese disco"))) << caja.prompt.toStdString();
            } else {
                EXPECT_EQ(caja.title, QStringLiteral("Falla del disco de la base de datos"));
            }
        }
        // The commit's sync refused leaves the order's frames in the journal.
        EXPECT_GT(inciertas, 0);
        EXPECT_GT(nada, 0);
    }
}

// Another workstation has the database open while the commit's sync of an
// order fails, and saves after it: the failed order's frames, past the
// journal's index, are written over, and its voucher number goes to the other
// workstation's order. The operator is never told that number: the box says
// the order may have been saved, without a number, and the next start finds
// the order itself absent (its number holds the other one) and says so, with
// what he typed.
TEST_F(DiscoQueFallaUnaVez, AnOrderLeftUnknownIsNeverToldUnderTheNumberAnotherWorkstationTook) {
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::strerror(error));
        QProcess otro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MVPAGOS_HOME"), base_.carpeta);
        otro.setProcessEnvironment(env);
        // A workstation of its own each time: its orders pay with cheques of their own.
        const QString puesto = QString::number(error == EIO ? 12 : 13);
        otro.start(QStringLiteral(MV_PUESTO), {QStringLiteral("grabar"), QStringLiteral("--puesto"), puesto,
                                               QStringLiteral("--ordenes"), QStringLiteral("5"), QStringLiteral("--pausa")});
        ASSERT_TRUE(otro.waitForStarted());
        otro.write((base_.Parametros() + QLatin1Char('\n')).toUtf8());
        const auto linea = [&otro] {
            while (!otro.canReadLine())
                if (!otro.waitForReadyRead(-1)) return QString();
            return QString::fromUtf8(otro.readLine()).trimmed();
        };
        const auto terminar = qScopeGuard([&otro] {
            otro.closeWriteChannel();
            otro.waitForFinished(-1);
        });
        ASSERT_EQ(linea(), QStringLiteral("listo"));

        // The operator's orders in the database, read with the disk mended.
        const auto mias = [this] {
            admin_.Open(base_.CadenaConexion());
            const int n = datatest::QueryRows(admin_, QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE COMENTARIOS = "
                                                                     "'Pago'"))[0][0]
                              .toInt();
            admin_.Close();
            return n;
        };
        const int antes = mias();
        carga::Grabador v;
        ASSERT_TRUE(GrabarIncierta(v, error));
        const QString numero = Numero(v);
        const vb::ShownBox caja = operator_.shown().last();
        EXPECT_FALSE(caja.prompt.contains(numero)) << caja.prompt.toStdString();
        EXPECT_FALSE(caja.prompt.contains(QLatin1String("No se ha grabado nada"))) << caja.prompt.toStdString();

        // The other workstation saves its next order, under the same number.
        otro.write("sigue\n");
        QString guardada;
        do guardada = linea();
        while (!guardada.isEmpty() && !guardada.startsWith(QLatin1String("orden ")));
        ASSERT_TRUE(guardada.contains(QLatin1String(" resultado guardado "))) << guardada.toStdString();
        const QString id = numero.simplified().remove(QLatin1Char(' '));
        admin_.Open(base_.CadenaConexion());
        const QList<QVariantList> otra = datatest::QueryRows(
            admin_, QStringLiteral("SELECT COMENTARIOS FROM V_MV_CPTE WHERE IdComprobante = '%1'").arg(id));
        admin_.Close();
        ASSERT_EQ(otra.size(), 1);
        EXPECT_TRUE(otra[0][0].toString().startsWith(QStringLiteral("Pago puesto %1 orden").arg(puesto)))
            << otra[0][0].toString().toStdString();

        // The next start, the other workstation still open: not stored, said with the order.
        const int mostrados = operator_.shown().size();
        const carga::Estado e = Reiniciar();
        EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        const QString dicho = operator_.shown().last().prompt;
        EXPECT_TRUE(dicho.contains(QString::fromUtf8("no quedó grabada: cárguela de nuevo."))) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(numero)) << dicho.toStdString();
        EXPECT_TRUE(dicho.contains(orden_.nombre)) << dicho.toStdString();
        EXPECT_TRUE(dicho.contains(QStringLiteral("CAJA"))) << dicho.toStdString();
        // Nor does a later opening of the database find it.
        otro.closeWriteChannel();
        otro.waitForFinished(-1);
        gDB().gCnn.Close();
        EXPECT_EQ(mias(), antes + 1);  // the order that counted the save's calls
        datatest::ConnectAs(gDB(), ado::testing::TestDatabase{base_.nombre, base_.login, base_.clave, base_.Archivo()});
    }
}

// F2 again on the order whose commit was left unknown: refused, saying why (it
// may have been saved, and that is not known yet), never that nothing was
// saved; the next start settles it, and says how.
TEST_F(DiscoQueFallaUnaVez, ASecondSaveOfAnOrderLeftUnknownIsRefusedUntilItIsSettled) {
    carga::Grabador v;
    ASSERT_TRUE(GrabarIncierta(v, EIO));
    const QString numero = Numero(v);
    for (int intento = 1; intento <= 2; ++intento) {
        SCOPED_TRACE(intento);
        const int mostrados = operator_.shown().size();
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        EXPECT_FALSE(v.guardado);
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        const QString dicho = operator_.shown().last().prompt;
        EXPECT_TRUE(dicho.startsWith(QStringLiteral("No se graba: esta orden de pago puede haber quedado grabada")))
            << dicho.toStdString();
        EXPECT_TRUE(dicho.contains(QStringLiteral("cuando se vuelva a iniciar"))) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(QLatin1String("No se ha grabado nada"))) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(QString::fromUtf8("quedó como estaba"))) << dicho.toStdString();
        EXPECT_EQ(v.txtFields.Texto(QStringLiteral("CABCUENTA")), orden_.cuenta);
    }
    const int mostrados = operator_.shown().size();
    const int antes = Guardado().comprobantes;
    const carga::Estado e = Reiniciar();
    const bool guardado = e.comprobantes == antes + 1;
    ASSERT_EQ(operator_.shown().size(), mostrados + 1);
    const QString dicho = operator_.shown().last().prompt;
    EXPECT_EQ(dicho.contains(QString::fromUtf8("quedó grabada con el número ") + numero + QLatin1Char('.')), guardado)
        << dicho.toStdString();
    EXPECT_EQ(dicho.contains(QString::fromUtf8("no quedó grabada")), !guardado) << dicho.toStdString();
}

// The child of the test below (it runs only as that child): a workstation
// meets a failing disk, then ends as the program does, at once, its connection
// still open for the program's own objects to close as it exits.
TEST_F(DiscoQueFallaUnaVez, ChildThatMeetsAFailingDiskAndEnds) {
    if (qEnvironmentVariableIsEmpty("MVPAGOS_HIJO_DISCO")) GTEST_SKIP() << "run by AWorkstationThatMetAFailingDiskEndsCleanly";
    carga::Grabador v;
    GrabarFallando(v, 1, EIO);
    ado::testing::ClearFaults();
    ASSERT_TRUE(ado::testing::FaultFired());
    ASSERT_FALSE(v.guardado);
    std::cout << "sale tras la falla" << std::endl;
    std::exit(0);
}

// A workstation that met a failing disk ends cleanly: what the engine keeps of
// the disks that failed is still there when the program's connection closes as
// it exits. The child's memory is overwritten as it is freed (glibc's
// MALLOC_PERTURB_, its per-thread cache off), so that a read of something
// already destroyed fails every time rather than now and then.
TEST(Carga, AWorkstationThatMetAFailingDiskEndsCleanly) {
    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MVPAGOS_HIJO_DISCO"), QStringLiteral("1"));
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=DiscoQueFallaUnaVez.ChildThatMeetsAFailingDiskAndEnds")});
    ASSERT_TRUE(hijo.waitForStarted());
    ASSERT_TRUE(hijo.waitForFinished(-1));
    const std::string salida = hijo.readAll().toStdString();
    EXPECT_NE(salida.find("sale tras la falla"), std::string::npos) << salida;
    EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida;
    EXPECT_EQ(hijo.exitCode(), 0) << salida;
}

// A full disk met by a write of the journal: the save is refused in the
// program's words (the disk is full, nothing was saved, what to do), never in
// the engine's, and once the disk has room the next order is saved.
TEST_F(DiscoQueFallaUnaVez, AFullDiskIsToldInTheProgramsWords) {
    carga::Grabador v;
    const int antes = Guardado().comprobantes;
    const int mostrados = operator_.shown().size();
    GrabarFallando(v, 1, ENOSPC);
    ASSERT_TRUE(ado::testing::FaultFired());
    ado::testing::ClearFaults();
    EXPECT_FALSE(v.guardado);
    ASSERT_EQ(operator_.shown().size(), mostrados + 1);
    const vb::ShownBox& caja = operator_.shown().last();
    EXPECT_EQ(caja.title, QStringLiteral("Disco de la base de datos lleno"));
    EXPECT_TRUE(caja.prompt.startsWith(QStringLiteral("El disco que guarda la base de datos \"%1\" está lleno")
                                           .arg(base_.Archivo())))
        << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QStringLiteral("No se ha grabado nada. Libere espacio en ese disco")))
        << caja.prompt.toStdString();
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("3621"))) << caja.prompt.toStdString();
    EXPECT_EQ(Guardado().comprobantes, antes);
    // The disk has room again: the same workstation saves.
    EXPECT_EQ(carga::GrabarOrden(v, orden_, {}).resultado, QStringLiteral("guardado"));
    EXPECT_EQ(Guardado().comprobantes, antes + 1);
}

// A disk that fails once and then works: the box says the program writes
// nothing more into that database until it starts again, and so it is: every
// later save is refused with the same box, without a write into the file or its
// journal; once the program has started again, the order is saved.
TEST_F(DiscoQueFallaUnaVez, AfterTheDiskFailedNothingMoreIsSavedUntilTheProgramStartsAgain) {
    carga::Grabador v;
    const int antes = Guardado().comprobantes;
    int mostrados = operator_.shown().size();
    GrabarFallando(v, 1, EIO);  // the first write of the journal, then the disk works
    ASSERT_TRUE(ado::testing::FaultFired());
    EXPECT_FALSE(v.guardado);
    ASSERT_EQ(operator_.shown().size(), mostrados + 1);
    const vb::ShownBox primera = operator_.shown().last();
    EXPECT_EQ(primera.title, QStringLiteral("Falla del disco de la base de datos"));
    const QString promesa = QString::fromUtf8("El programa no grabará nada más en esta base hasta que se vuelva a iniciar");
    EXPECT_TRUE(primera.prompt.contains(promesa)) << primera.prompt.toStdString();
    for (int intento = 1; intento <= 2; ++intento) {
        SCOPED_TRACE(intento);
        mostrados = operator_.shown().size();
        carga::LlenarOrden(v, orden_);
        v.guardado = false;
        v.grabando = true;
        v.Grabar();
        v.grabando = false;
        EXPECT_FALSE(v.guardado);
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        EXPECT_EQ(operator_.shown().last().title, primera.title);
        EXPECT_TRUE(operator_.shown().last().prompt.contains(promesa)) << operator_.shown().last().prompt.toStdString();
        EXPECT_TRUE(operator_.shown().last().prompt.contains(QLatin1String("No se ha grabado nada.")));
    }
    EXPECT_EQ(ado::testing::WritesAfterFailure(), 0);
    EXPECT_EQ(Reiniciar().comprobantes, antes);
    EXPECT_EQ(carga::GrabarOrden(v, orden_, {}).resultado, QStringLiteral("guardado"));
    EXPECT_EQ(Guardado().comprobantes, antes + 1);
}

// A folder copied with hard links ("cp -al"): the database file has two names,
// one in each folder, and a workstation started in either is refused at once
// with a box that names the file, its count of names and what to do; neither
// writes anything into the file.
TEST(Carga, AWorkstationOnADatabaseWithTwoNamesIsRefused) {
    testsupport::AppHome home;
    const QString original = home.file(QStringLiteral("original"));
    const QString copia = home.file(QStringLiteral("copia"));
    ASSERT_TRUE(QDir().mkpath(original));
    const carga::Base base = carga::CrearBase(original, QStringLiteral("enlazada"), Esquema());
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-al"), original, copia});
    ASSERT_TRUE(cp.waitForFinished(30000));
    ASSERT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
    QFile archivo(base.Archivo());
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QByteArray antes = archivo.readAll();
    archivo.close();
    for (const QString& carpeta : {original, copia}) {
        SCOPED_TRACE(carpeta.toStdString());
        carga::Base enCarpeta = base;
        enCarpeta.carpeta = carpeta;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MVPAGOS_HOME"), carpeta);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MV_PUESTO), {QStringLiteral("grabar"), QStringLiteral("--ordenes"), QStringLiteral("1")});
        ASSERT_TRUE(p.waitForStarted());
        p.write((enCarpeta.Parametros() + QLatin1Char('\n')).toUtf8());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString salida = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 1) << salida.toStdString();
        const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lineas.size(), 2) << salida.toStdString();
        EXPECT_TRUE(lineas[0].contains(QStringLiteral("el archivo \"%1\" tiene 2 nombres").arg(enCarpeta.Archivo())))
            << salida.toStdString();
        EXPECT_TRUE(lineas[0].contains(QLatin1String("haga una copia verdadera"))) << salida.toStdString();
        EXPECT_FALSE(lineas[0].contains(QLatin1String("Verifique el Usuario"))) << salida.toStdString();
        EXPECT_EQ(lineas[1], QStringLiteral("fin 1"));
    }
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.readAll(), antes);
    EXPECT_FALSE(QFileInfo::exists(base.Archivo() + QStringLiteral("-wal")));
}

// A workstation whose start-up is refused ends with exit status 1 and the box
// that says why: for a database that another program holds to itself (as a
// restore does while it writes), that program, not the login's checklist.
TEST(Carga, AWorkstationRefusedAtStartUpSaysWhyAndEnds) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("retenida"), Esquema());
    struct Caso {
        const char* nombre;
        bool retenida;
        QString parametros;
        const char* dicho;
    };
    carga::Base otraClave = base;
    otraClave.clave = QStringLiteral("no-es-la-clave");
    const Caso casos[] = {
        {"held by a restore", true, base.Parametros(), "otro programa la tiene tomada para sí solo"},
        {"a wrong password", false, otraClave.Parametros(), "Verifique el Usuario"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        sqlite3* restauracion = nullptr;
        if (c.retenida) {
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(base.Archivo()).constData(), &restauracion,
                                      SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(restauracion, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MVPAGOS_HOME"), base.carpeta);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MV_PUESTO), {QStringLiteral("grabar"), QStringLiteral("--ordenes"), QStringLiteral("1"),
                                            QStringLiteral("--espera"), QStringLiteral("2")});
        ASSERT_TRUE(p.waitForStarted());
        p.write((c.parametros + QLatin1Char('\n')).toUtf8());
        p.closeWriteChannel();
        const bool termino = p.waitForFinished(60000);
        sqlite3_close(restauracion);
        ASSERT_TRUE(termino);
        const QString salida = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << salida.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << salida.toStdString();
        const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lineas.size(), 2) << salida.toStdString();
        EXPECT_TRUE(lineas[0].startsWith(QLatin1String("mensaje "))) << salida.toStdString();
        EXPECT_TRUE(lineas[0].contains(QString::fromUtf8(c.dicho))) << salida.toStdString();
        EXPECT_EQ(lineas[1], QStringLiteral("fin 1"));
        if (c.retenida) {
            EXPECT_TRUE(lineas[0].contains(QLatin1String("mvpagos-db restore"))) << salida.toStdString();
            EXPECT_FALSE(lineas[0].contains(QLatin1String("Verifique el Usuario"))) << salida.toStdString();
        }
    }
}

// The load run makes its folder, with the folders above it, when they are missing.
TEST(Carga, TheLoadRunMakesItsFolder) {
    testsupport::AppHome home;
    const QString carpeta = home.file(QStringLiteral("no/hay/carpeta"));
    QProcess p;
    p.start(QStringLiteral(MV_PUESTO),
            {QStringLiteral("concurrencia"), carpeta, QStringLiteral("--puestos"), QStringLiteral("1"),
             QStringLiteral("--ordenes"), QStringLiteral("1")});
    ASSERT_TRUE(p.waitForFinished(100000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QFileInfo::exists(carpeta + QStringLiteral("/carga.db")));
}

}  // namespace
