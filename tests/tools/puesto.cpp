// mvpagos-puesto: a workstation without a window, for load and crash runs.
//
//   mvpagos-puesto grabar [--puesto P] [--equipo E] [--ordenes N] [--espera S] [--pausa] [--imprimir] [--parar-en PASO]
//       reads the suite's parameter string from its standard input, starts as
//       the program does, and saves N generated orders (seeded by P) through
//       the word GRABAR, one line per order:
//         orden <n> numero <branch-number-letter> intentos <attempts> resultado <guardado|agotado|rechazado|error> ms <ms> [recibo <file>]
//       and one line "mensaje <caption>: <text>" per message box, answered OK.
//       With --imprimir, the receipt of a saved order is printed to a PDF file
//       in $MVPAGOS_HOME/recibos/P, named at the end of its line; the cost-centre
//       window is answered by its Aceptar ("ventana <name>: aceptada").
//       With --equipo, E stands for the computer's name in the workstation's key
//       (computer|user), which names its receipt rows and the orders it leaves
//       unsettled: workstations of one machine and user otherwise share them.
//       Each order is entered into the payment window and saved by its word
//       GRABAR, as F2 does, the window's rules first ("rechazado": one refused
//       it, its words in a "mensaje" line); the third-party cheques the orders
//       pay with are put in the portfolio before the first one.
//       With --pausa, each order waits for a line on the standard input (after
//       the parameter string), and the end of the input ends the orders.
//       S, when given, is the command time-out in seconds, and the most the
//       opening of the connection waits for a database that another program
//       holds. A start-up that is refused ends with "fin 1" and exit status 1.
//       With --parar-en, the save stops at that step of its COMMIT ("anotada":
//       the order recorded, the COMMIT not sent; "confirmada": the COMMIT
//       answered, the record not yet forgotten; "grabada": the order saved,
//       the operator not yet told), prints "paso PASO" and waits
//       for the end of its standard input (for tests that kill it there).
//   mvpagos-puesto verificar
//       checks what the workstations left (parameter string on standard input).
//   mvpagos-puesto concurrencia CARPETA [--puestos P] [--ordenes N]
//       a fresh database in CARPETA, P workstations saving N orders each, the check.
//   mvpagos-puesto caidas CARPETA [--grabaciones G] [--simultaneos S]
//       a fresh database in CARPETA; workstations killed at random moments until
//       G saves were started, the database checked after every kill.
#include "tools/carga.h"

#include "app/inicio.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/odbc/odbc_engine.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "posting/grabacion_incierta.h"
#include "posting/testing/seams.h"
#include "shared_library/lib_progreso.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/motor_reportes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

void Escribir(const QString& linea) {
    std::fputs((linea + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int Opcion(const QStringList& args, const char* nombre, int omision) {
    const int i = args.indexOf(QLatin1String(nombre));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : omision;
}

// A line of the standard input, read a byte at a time so that nothing after
// it is taken; empty at its end.
QByteArray LeerLinea() {
    QByteArray linea;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        linea += c;
    }
    return linea;
}

QString LeerParametros() { return QString::fromUtf8(LeerLinea()).trimmed(); }

QString Esquema() {
    QFile f(QStringLiteral(":/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Informe(const carga::Estado& e) {
    Escribir(QStringLiteral("comprobantes %1 primero %2 ultimo %3 talonario %4 fallas %5")
                 .arg(e.comprobantes)
                 .arg(e.primero)
                 .arg(e.ultimo)
                 .arg(e.libro)
                 .arg(e.fallas.size()));
    for (const QString& f : e.fallas) Escribir(QStringLiteral("falla ") + f);
}

bool Iniciar(QStringList& mensajes, int espera = 0) {
    vb::SetMsgBoxHandler([&mensajes](const QString& texto, int, const QString& titulo) {
        mensajes << texto;
        Escribir(QStringLiteral("mensaje %1: %2").arg(titulo, QString(texto).replace(QLatin1String("\r\n"), QLatin1String(" / "))));
        return int(vb::vbOK);
    });
    vb::SetModalHandler([](QDialog& d) {
        // The cost-centre window of a save, answered as the operator does: Aceptar
        // and its checks; once more after a box that gave the rounding to a line
        // (he accepts what he now sees); Cancelar when it still refuses.
        if (auto* centros = dynamic_cast<FrmConfirmaCCosto*>(&d)) {
            for (int i = 0; i < 2 && d.result() != QDialog::Accepted; ++i) centros->CmdAceptar_Click();
            const bool aceptada = d.result() == QDialog::Accepted;
            if (!aceptada) centros->CmdCancelar_Click();
            Escribir(QStringLiteral("ventana %1: %2")
                         .arg(d.objectName(), aceptada ? QStringLiteral("aceptada") : QStringLiteral("cancelada")));
            return d.result();
        }
        Escribir(QStringLiteral("ventana %1: cerrada").arg(d.objectName()));
        return 0;
    });
    vb::SetEndHandler([](int codigo) {
        Escribir(QStringLiteral("fin %1").arg(codigo));
        // At once, as the program ends, running no destructor: those of the
        // program's windows need the application object, which still lives.
        vb::ExitAtOnce(codigo == 0 ? 1 : codigo);
    });
    vb::RegionalSettings::Set(vb::RegionalSettings());  // "," decimals, dd/MM/yyyy dates
    const QString parametros = LeerParametros();
    QString cadena;
    long cursor = ado::adUseClient;
    if (espera > 0) gDB().gCnn.setConnectionTimeout(espera);
    ModGlobal::IniciarAplicacion(false, parametros, cadena, cursor);
    return gDB().gOpenFlag;
}

int Grabar(const QStringList& args) {
    QStringList mensajes;
    const int espera = Opcion(args, "--espera", 0);
    if (!Iniciar(mensajes, espera)) return 1;
    if (const int i = args.indexOf(QLatin1String("--equipo")); i >= 0 && i + 1 < args.size())
        ModGlobal::gPuestoUsuario = ModGlobal::ArmarPuestoUsuario(args[i + 1], libSistema().UsuarioWindows());
    const int puesto = Opcion(args, "--puesto", 1);
    const int ordenes = Opcion(args, "--ordenes", 100);
    if (espera > 0) gDB().gCnn.setCommandTimeout(espera);
    const bool pausa = args.contains(QLatin1String("--pausa"));
    static QByteArray parada;
    if (const int i = args.indexOf(QLatin1String("--parar-en")); i >= 0 && i + 1 < args.size()) {
        parada = args[i + 1].toUtf8();
        posting::testing::PonerPasoDeConfirmacion([](const char* paso) {
            if (parada != paso) return;
            Escribir(QStringLiteral("paso ") + QString::fromUtf8(paso));
            while (!LeerLinea().isEmpty()) {
            }
        });
    }
    QRandomGenerator azar(static_cast<quint32>(puesto));
    QVector<carga::Orden> generadas;
    for (int n = 1; n <= ordenes; ++n) generadas.append(carga::GenerarOrden(azar, puesto, n));
    // The cheques the orders pay with are in the portfolio before the first one.
    const QStringList cheques = carga::ChequesEnCartera(generadas);
    if (!cheques.isEmpty()) {
        gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
        for (const QString& sql : cheques) gDB().gCnn.Execute(sql);
        gDB().gCnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
    }
    // The receipts' files: a folder of the workstation's own in the application folder.
    gMotorReportes().CarpetaCorreo(
        QDir(qEnvironmentVariable("MVPAGOS_HOME")).filePath(QStringLiteral("recibos/%1").arg(puesto)));
    carga::Puesto ventana;
    ventana.imprimir = args.contains(QLatin1String("--imprimir"));
    Escribir(QStringLiteral("listo"));
    for (int n = 1; n <= ordenes; ++n) {
        if (pausa && LeerLinea().isEmpty()) break;
        const carga::Orden& orden = generadas.at(n - 1);
        QElapsedTimer reloj;
        reloj.start();
        const carga::Resultado r = carga::GrabarOrden(ventana, orden, mensajes);
        Escribir(QStringLiteral("orden %1 numero %2 intentos %3 resultado %4 ms %5")
                     .arg(n)
                     .arg(r.numero)
                     .arg(r.intentos)
                     .arg(r.resultado)
                     .arg(reloj.elapsed()) +
                 (r.recibo.isEmpty() ? QString() : QStringLiteral(" recibo ") + r.recibo));
    }
    return 0;
}

int Verificar() {
    QStringList mensajes;
    if (!Iniciar(mensajes)) return 1;
    const carga::Estado e = carga::Verificar(gDB().gCnn);
    Informe(e);
    return e.fallas.isEmpty() ? 0 : 1;
}

// The parameter string of a database made here, for "verificar" afterwards:
// CARPETA/<name>.parametros, readable by its owner only.
void GuardarParametros(const carga::Base& base) {
    QFile f(QDir(base.carpeta).filePath(base.nombre + QStringLiteral(".parametros")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write((base.Parametros() + QLatin1Char('\n')).toUtf8());
}

int Concurrencia(const QStringList& args) {
    const carga::Base base = carga::CrearBase(args.value(2), QStringLiteral("carga"), Esquema());
    GuardarParametros(base);
    qputenv("MVPAGOS_HOME", base.carpeta.toLocal8Bit());
    const int puestos = Opcion(args, "--puestos", 8);
    const int ordenes = Opcion(args, "--ordenes", 100);
    const carga::Corrida c = carga::CorrerPuestos(base, QCoreApplication::applicationFilePath(), puestos, ordenes, 60,
                                                  30 * 60 * 1000);
    Escribir(QStringLiteral("puestos %1 guardadas %2 agotadas %3 errores %4 renumeradas %5 otro_numero %6 "
                            "max_intentos %7 ms %8 por_segundo %9 rechazadas %10")
                 .arg(puestos)
                 .arg(c.guardadas)
                 .arg(c.agotadas)
                 .arg(c.errores)
                 .arg(c.renumeradas)
                 .arg(c.otroNumero)
                 .arg(c.maxIntentos)
                 .arg(c.milisegundos)
                 .arg(c.guardadas * 1000.0 / std::max<qint64>(1, c.milisegundos), 0, 'f', 1)
                 .arg(c.rechazadas));
    Escribir(QStringLiteral("ms_por_orden p50 %1 p95 %2 p99 %3 max %4")
                 .arg(c.Percentil(50))
                 .arg(c.Percentil(95))
                 .arg(c.Percentil(99))
                 .arg(c.Percentil(100)));
    for (const QString& m : c.mensajes) Escribir(QStringLiteral("aviso ") + m);
    for (const QString& p : c.problemas) Escribir(QStringLiteral("problema ") + p);
    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    Informe(e);
    // A failure is an order lost (reported saved and not there), partial,
    // duplicated or unbalanced, or a workstation that died or hung with its
    // orders unaccounted for. A renumbered order is none of these.
    QStringList reportados = c.numeros, guardados = e.numeros;
    reportados.sort();
    guardados.sort();
    const bool cabales = e.fallas.isEmpty() && reportados == guardados;
    if (!cabales) Escribir(QStringLiteral("falla the orders reported saved are not the orders in the database"));
    return cabales && c.problemas.isEmpty() ? 0 : 1;
}

int Caidas(const QStringList& args) {
    const carga::Base base = carga::CrearBase(args.value(2), QStringLiteral("caidas"), Esquema());
    GuardarParametros(base);
    qputenv("MVPAGOS_HOME", base.carpeta.toLocal8Bit());
    const carga::Caidas r = carga::CorrerCaidas(base, QCoreApplication::applicationFilePath(),
                                                Opcion(args, "--grabaciones", 1000), Opcion(args, "--simultaneos", 4),
                                                static_cast<quint32>(Opcion(args, "--semilla", 1)));
    Escribir(QStringLiteral("muertes %1 grabaciones %2").arg(r.muertes).arg(r.grabaciones));
    Informe(r.estado);
    return r.estado.fallas.isEmpty() ? 0 : 1;
}

int Ejecutar(const QStringList& args) {
    const QString orden = args.value(1);
    try {
        if (orden == QLatin1String("grabar")) return Grabar(args);
        if (orden == QLatin1String("verificar")) return Verificar();
        if (orden == QLatin1String("concurrencia") && args.size() > 2) return Concurrencia(args);
        if (orden == QLatin1String("caidas") && args.size() > 2) return Caidas(args);
    } catch (const vb::VbError& e) {
        std::cerr << "mvpagos-puesto: " << e.Description.toStdString() << "\n";
        return 2;
    }
    std::cerr << "usage: mvpagos-puesto grabar|verificar|concurrencia CARPETA|caidas CARPETA [options]\n";
    return 2;
}

}  // namespace

// The workstation's databases, as the program's.
const ado::ProgramEngines ado::kProgramEngines{&ado::kSqliteEngine, ado::MakeOdbcEngine};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    const int estado = Ejecutar(QCoreApplication::arguments());
    // The program's windows (the wait's progress window) go while the
    // application object they need still lives.
    resetLibProgreso();
    return estado;
}
