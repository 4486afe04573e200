#include "posting/grabacion_incierta.h"
#include "posting/inciertas_del_programa.h"

#include "app/formatting.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ado/ado.h"
#include "platform/ado/engine_notices.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "posting/frm_mv_pagos_datos.h"
#include "posting/lineas_asiento.h"
#include "posting/posting_comun.h"
#include "shared_library/lib_sistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace posting {

InciertasDelPrograma& inciertasDelPrograma() {
    static auto* const inciertas = new InciertasDelPrograma;
    return *inciertas;
}

namespace {

const QString kTitulo = QStringLiteral("Aviso al Operador");

QString Sistema(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString Carpeta() {
    if (!inciertasDelPrograma().carpeta.isEmpty()) return inciertasDelPrograma().carpeta;
    // The user's folder stays the same while the program runs.
    static const QString* const carpeta = [] {
        const QString base = libSistema().CarpetaPredeterminada();
        return new QString(base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("ordenes-inciertas")));
    }();
    return *carpeta;
}

// The program's database: the same on every start on it.
QString BaseActual() {
    const QMap<QString, QString> a = ado::ParseConnectionString(gDB().gCnn.ConnectionString());
    const QString servidor = a.value(QStringLiteral("server"), a.value(QStringLiteral("data source"))).trimmed();
    const QString nombre = a.value(QStringLiteral("database"), a.value(QStringLiteral("initial catalog"))).trimmed();
    QString base = servidor.toLower() + QLatin1Char('|') + nombre.toLower();
    // An embedded database lies in the application folder.
    if (servidor.compare(QLatin1String("(localdb)"), Qt::CaseInsensitive) == 0)
        base += QLatin1Char('|') + QDir(vb::AppPath()).canonicalPath();
    return base;
}

QJsonObject AJson(const OrdenIncierta& o) {
    return {{QStringLiteral("base"), o.base},         {QStringLiteral("tc"), o.tc},
            {QStringLiteral("id"), o.id},             {QStringLiteral("fechaHora"), o.fechaHora},
            {QStringLiteral("pc"), o.pc},             {QStringLiteral("puesto"), o.puesto},
            {QStringLiteral("usuario"), o.usuario},   {QStringLiteral("cuenta"), o.cuenta},
            {QStringLiteral("nombre"), o.nombre},     {QStringLiteral("concepto"), o.concepto},
            {QStringLiteral("fecha"), o.fecha},       {QStringLiteral("importe"), o.importe},
            {QStringLiteral("medios"), QJsonArray::fromStringList(o.medios)}};
}

bool DeJson(const QByteArray& texto, OrdenIncierta& o) {
    const QJsonObject j = QJsonDocument::fromJson(texto).object();
    if (j.isEmpty()) return false;
    const auto s = [&](const char* clave) { return j.value(QLatin1String(clave)).toString(); };
    o.base = s("base");
    o.tc = s("tc");
    o.id = s("id");
    o.fechaHora = s("fechaHora");
    o.pc = s("pc");
    o.puesto = s("puesto");
    o.usuario = s("usuario");
    o.cuenta = s("cuenta");
    o.nombre = s("nombre");
    o.concepto = s("concepto");
    o.fecha = s("fecha");
    o.importe = s("importe");
    for (const QJsonValue& m : j.value(QLatin1String("medios")).toArray()) o.medios << m.toString();
    return !o.base.isEmpty() && !o.id.isEmpty();
}

bool SincronizarCarpeta(const QString& carpeta) {
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool bien = ::fsync(fd) == 0;
    ::close(fd);
    return bien;
}

// A text's ASCII letters and digits: what any database keeps of it as written.
QString Letras(const QString& texto) {
    QString letras;
    for (const QChar c : texto)
        if (c.unicode() < 128 && c.isLetterOrNumber()) letras += c;
    return letras;
}

vb::Currency Importe(const OrdenIncierta& o) {
    vb::Currency importe;
    vb::Currency::TryParse(o.importe, QLatin1Char('.'), importe);
    return importe;
}

// The voucher id "000100000006X" as the window shows it: "0001 00000006X".
QString NumeroVisible(const QString& id) { return id.left(4) + QLatin1Char(' ') + id.mid(4); }

// The same order as the window's: the same supplier and the same payment rows.
bool MismaOrden(const OrdenIncierta& o, const FrmMvPagosDatos* ventana) {
    if (!ventana) return false;
    const OrdenIncierta v = OrdenDeVentana(*ventana);
    return v.cuenta.compare(o.cuenta, Qt::CaseInsensitive) == 0 && v.medios == o.medios;
}

enum class Desenlace { Grabada, NoGrabada, SinSaber };

// Whether the rows the save wrote are in the database: its audit row, written
// from this workstation at that minute by that user, and its header with the
// supplier, the total and the concept of the order. Empty when the reading failed.
std::optional<bool> Encontrada(const OrdenIncierta& o) {
    bool hallada = false, leido = false;
    const quint64 errores = ado::EngineErrors();
    vb::RunStepsIgnoringErrors({[&] {
        ado::Recordset rs;
        AbrirLectura(QStringLiteral("SELECT A.Usuario, C.Cuenta, C.Importe, C.COMENTARIOS FROM "
                                    "V_MV_CpteAcciones A INNER JOIN V_MV_CPTE C ON C.TC = A.TC AND C.IdComprobante = "
                                    "A.IdComprobante WHERE A.TC = ") +
                         Quoted(o.tc) + QStringLiteral(" AND A.IdComprobante = ") + Quoted(o.id) +
                         QStringLiteral(" AND A.Tipo_accion = 'A' AND A.PC = ") + Quoted(o.pc) +
                         QStringLiteral(" AND A.SYSTEMUSER = ") + Quoted(o.puesto) +
                         // The moment as the save wrote it: the database reads it as it did then.
                         QStringLiteral(" AND A.FECHAHORA = ") + Quoted(o.fechaHora),
                     rs);
        const vb::Currency importe = Importe(o).rounded(2);
        while (!rs.Eof()) {
            if (Texto(rs, QStringLiteral("Usuario")).trimmed().compare(o.usuario.trimmed(), CI) == 0 &&
                Texto(rs, QStringLiteral("Cuenta")).trimmed().compare(o.cuenta, CI) == 0 &&
                vb::Currency::FromDouble(Numero(rs, QStringLiteral("Importe"))).rounded(2) == importe &&
                Letras(Texto(rs, QStringLiteral("COMENTARIOS"))) == Letras(o.concepto))
                hallada = true;
            rs.MoveNext();
        }
        gDB().CierraRecordset(rs);
        leido = ado::EngineErrors() == errores;
    }});
    gDB().gCnn.Errors().Clear();
    if (!leido) return std::nullopt;
    return hallada;
}

// Settles the order in the database, inside a write transaction. The receipt
// book's row is written first: on a server, the session of a COMMIT whose answer
// was lost still holds that row (its save wrote it) until it has committed or
// rolled back, so the look that follows sees its outcome, never its rows
// uncommitted. Found, the order is stored. Not found, it never will be: the
// row is written back and committed, and so is a page of the database, so that
// no part of the order left unindexed at the end of the embedded engine's
// journal can be played into the database by a later opening. `motivo`: why it
// cannot be settled now.
Desenlace Resolver(const OrdenIncierta& o, QString& motivo) {
    // A read first, which brings back a lost link (the recordset layer asks to
    // reconnect). Its answer is no verdict: read before the row is held, it can
    // see the rows of a COMMIT still under way on the server.
    if (!Encontrada(o)) {
        motivo = ado::LastEngineError();
        return Desenlace::SinSaber;
    }
    QString listado;
    if (!EnviarSentencia(QStringLiteral("BEGIN TRANSACTION"), listado)) {
        motivo = listado;
        return Desenlace::SinSaber;
    }
    const QString libro = ModGlobal::CondicionTC(QStringLiteral("CODIGO"), FrmMvPagosDatos::NumerarEnBaseA(o.tc));
    std::optional<bool> dentro;
    bool bien = EnviarSentencia(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO + 1 WHERE ") + libro, listado);
    if (bien) {
        dentro = Encontrada(o);
        bien = dentro.has_value();
        if (!bien) listado = ado::LastEngineError();
    }
    bien = bien &&
           EnviarSentencia(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO - 1 WHERE ") + libro, listado);
    if (bien && EnviarSentencia(QStringLiteral("COMMIT TRANSACTION"), listado))
        return *dentro ? Desenlace::Grabada : Desenlace::NoGrabada;
    QString ignorado;
    EnviarSentencia(QStringLiteral("ROLLBACK TRANSACTION"), ignorado);
    motivo = listado;
    return Desenlace::SinSaber;
}

QString TextoPendiente(const OrdenIncierta& o, const QString& porque) {
    return QStringLiteral("No se graba: esta orden de pago puede haber quedado grabada cuando se intentó grabarla "
                          "antes, y todavía no se sabe si quedó. ") +
           porque + QStringLiteral("\r\n\r\n") + Resumen(o);
}

void Avisar(const QString& texto, int icono = vb::vbInformation) {
    vb::MsgBox(texto, icono + vb::vbOKOnly, kTitulo);
}

// The outcome, told; true when the order is settled.
bool Decir(const OrdenIncierta& o, Desenlace d, const QString& motivo, bool enVentana) {
    switch (d) {
    case Desenlace::Grabada:
        Avisar(QStringLiteral("La orden de pago que no se había podido confirmar quedó grabada con el número ") +
               NumeroVisible(o.id) + QStringLiteral(". No la vuelva a cargar.\r\n\r\n") + Resumen(o));
        return true;
    case Desenlace::NoGrabada:
        Avisar(QStringLiteral("La orden de pago que no se había podido confirmar no quedó grabada: ") +
                   (enVentana ? QStringLiteral("sigue en la pantalla, grábela de nuevo.")
                              : QStringLiteral("cárguela de nuevo.")) +
                   QStringLiteral("\r\n\r\n") + Resumen(o),
               vb::vbExclamation);
        return true;
    case Desenlace::SinSaber:
        break;
    }
    Avisar(QStringLiteral("Una orden de pago puede haber quedado grabada y todavía no se pudo verificar en la base de "
                          "datos si quedó: ") +
               motivo.trimmed() +
               QStringLiteral("\r\n\r\nNo la vuelva a cargar: el programa lo verificará de nuevo antes de grabar.\r\n\r\n") +
               Resumen(o),
           vb::vbExclamation);
    return false;
}

// A file of an order, locked by this program, that is still the one its name gives.
struct Ajena {
    QString ruta;
    int fd = -1;
    OrdenIncierta orden;
};

void Soltar(int fd) {
    if (fd >= 0) ::close(fd);
}

// Removes a settled order's file while its lock is held, then lets it go.
void Olvidar(const QString& ruta, int fd) {
    if (!ruta.isEmpty()) {
        ::unlink(QFile::encodeName(ruta).constData());
        SincronizarCarpeta(QFileInfo(ruta).absolutePath());
    }
    Soltar(fd);
}

}  // namespace

OrdenIncierta OrdenDeVentana(const FrmMvPagosDatos& v) {
    OrdenIncierta o;
    o.base = BaseActual();
    o.tc = v.FNTC();
    o.id = (v.txtFields.Texto(QStringLiteral("SUCURSAL")) + v.txtFields.Texto(QStringLiteral("NUMERO")) +
            v.txtFields.Texto(QStringLiteral("LETRA")))
               .trimmed();
    if (v.AccionEscrita.size() == 4) {
        o.fechaHora = v.AccionEscrita[0];
        o.pc = v.AccionEscrita[1];
        o.puesto = v.AccionEscrita[2];
        o.usuario = v.AccionEscrita[3];
    }
    o.cuenta = v.txtFields.Texto(QStringLiteral("CABCUENTA")).trimmed();
    o.nombre = v.txtFields.Texto(QStringLiteral("CABNOMBRE")).trimmed();
    o.concepto = v.txtFields.Texto(QStringLiteral("CONCEPTO")).trimmed();
    o.fecha = v.txtFields.Texto(QStringLiteral("FECHA")).trimmed();
    o.importe = v.TotalMediosPago.toInvariantString();
    for (int fila = 0; fila < v.Filas.size(); ++fila) {
        // A row without a code takes no part in the order (read from the cell
        // alone: the link to the database may be lost).
        if (v.Celda(fila, ModMediosDePago::kColCpte).trimmed().isEmpty()) continue;
        QStringList celdas;
        for (int c = ModMediosDePago::kColCpte; c <= ModMediosDePago::kColObservaciones; ++c) {
            const QString celda = v.Celda(fila, c).trimmed();
            if (!celda.isEmpty()) celdas << celda;
        }
        o.medios << celdas.join(QStringLiteral("  "));
    }
    return o;
}

QString Resumen(const OrdenIncierta& o) {
    QString texto = QStringLiteral("Proveedor: ") + o.cuenta + QLatin1Char(' ') + o.nombre;
    texto += QStringLiteral("\r\nFecha: ") + o.fecha;
    if (!o.concepto.isEmpty()) texto += QStringLiteral("\r\nConcepto: ") + o.concepto;
    texto += QStringLiteral("\r\nImporte: ") +
             ModGlobal::FmtMoneda(libUtil().TextoDeValor(QVariant::fromValue(Importe(o))), -1, false);
    if (!o.medios.isEmpty()) texto += QStringLiteral("\r\nMedios de pago:\r\n  ") + o.medios.join(QStringLiteral("\r\n  "));
    return texto;
}

QString AnotarIncierta(const OrdenIncierta& orden) {
    OrdenPropia propia{orden, QString(), -1};
    const QString carpeta = Carpeta();
    QString motivo;
    if (carpeta.isEmpty()) {
        motivo = QStringLiteral("no hay una carpeta de datos del usuario");
    } else if (!QDir().mkpath(carpeta)) {
        motivo = QStringLiteral("no se pudo crear la carpeta \"%1\"").arg(carpeta);
    } else {
        ::chmod(QFile::encodeName(carpeta).constData(), 0700);
        const QString ruta = QDir(carpeta).filePath(
            QStringLiteral("orden-%1.json").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        const QByteArray nombre = QFile::encodeName(ruta);
        const int fd = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        const QByteArray texto = QJsonDocument(AJson(orden)).toJson();
        int err = fd < 0 ? errno : 0;
        if (!err && ::flock(fd, LOCK_EX) != 0) err = errno;
        if (!err) {
            qsizetype hecho = 0;
            while (!err && hecho < texto.size()) {
                const ssize_t n = ::write(fd, texto.constData() + hecho, size_t(texto.size() - hecho));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) err = n < 0 ? errno : EIO;
                else hecho += n;
            }
        }
        if (!err && ::fsync(fd) != 0) err = errno;
        if (!err && !SincronizarCarpeta(carpeta)) err = errno ? errno : EIO;
        if (err) {
            if (fd >= 0) {
                ::unlink(nombre.constData());
                ::close(fd);
            }
            motivo = QStringLiteral("\"%1\": %2").arg(ruta, Sistema(err));
        } else {
            propia.ruta = ruta;
            propia.fd = fd;
        }
    }
    inciertasDelPrograma().propias.push_back(propia);
    return motivo;
}

bool ResolverInciertas(FrmMvPagosDatos* ventana) {
    if (gDB().gCnn.State() == ado::adStateClosed) return true;
    std::vector<OrdenPropia>& lista = inciertasDelPrograma().propias;
    const QString carpeta = Carpeta();
    struct stat estado {};
    const bool existe = !carpeta.isEmpty() && ::stat(QFile::encodeName(carpeta).constData(), &estado) == 0;
    Vistazo& visto = inciertasDelPrograma().vistazo;
    const bool igual = visto.visto && existe == visto.existe &&
                       (!existe || (estado.st_mtim.tv_sec == visto.cambio.tv_sec &&
                                    estado.st_mtim.tv_nsec == visto.cambio.tv_nsec));
    // Nothing kept, nothing new: the save goes on at once.
    if (lista.empty() && igual && !visto.pendientes && ventana) return true;
    visto = {true, existe, estado.st_mtim, false};
    const QString base = BaseActual();
    bool seguir = true;
    // This program's own first.
    for (std::size_t i = 0; i < lista.size();) {
        OrdenPropia& p = lista[i];
        if (p.orden.base != base) {
            ++i;
            continue;
        }
        // The window's own order, edited since or not: the last one this program kept.
        const bool misma = MismaOrden(p.orden, ventana) ||
                           (ventana && ventana->bOrdenIncierta && i + 1 == lista.size());
        if (p.orden.hastaReiniciar) {
            // Nothing is read of a database whose disk failed until the program starts again.
            if (misma) {
                Avisar(TextoPendiente(p.orden, QStringLiteral("El programa lo verificará en la base de datos cuando "
                                                              "se vuelva a iniciar, y le dirá si quedó grabada, con su "
                                                              "número, o si debe cargarla de nuevo.")),
                       vb::vbExclamation);
                seguir = false;
            }
            ++i;
            continue;
        }
        QString motivo;
        const Desenlace d = Resolver(p.orden, motivo);
        if (!Decir(p.orden, d, motivo, misma)) {
            seguir = false;
            ++i;
            continue;
        }
        if (misma) {
            seguir = false;
            ventana->bOrdenIncierta = false;
            if (d == Desenlace::Grabada) ventana->Inicializa();
        }
        Olvidar(p.ruta, p.fd);
        lista.erase(lista.begin() + std::ptrdiff_t(i));
    }
    // Then those that programs closed since left in the folder.
    if (!existe) return seguir;
    const QStringList archivos = QDir(carpeta).entryList({QStringLiteral("orden-*.json")}, QDir::Files, QDir::Name);
    for (const QString& nombre : archivos) {
        const QString ruta = QDir(carpeta).filePath(nombre);
        if (std::any_of(lista.cbegin(), lista.cend(), [&](const OrdenPropia& p) { return p.ruta == ruta; })) continue;
        const QByteArray archivo = QFile::encodeName(ruta);
        const int fd = ::open(archivo.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        QFile lector;
        OrdenIncierta o;
        const bool leida = lector.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && DeJson(lector.readAll(), o);
        lector.close();
        if (!leida || o.base != base) {
            Soltar(fd);
            continue;
        }
        visto.pendientes = true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Another program of this user keeps it and settles it.
            if (MismaOrden(o, ventana)) {
                Avisar(TextoPendiente(o, QStringLiteral("Otra ventana del programa en este puesto la grabó y la "
                                                        "está esperando verificar: ciérrela, o grabe en ella, y "
                                                        "vuelva a intentarlo.")),
                       vb::vbExclamation);
                seguir = false;
            }
            Soltar(fd);
            continue;
        }
        // Settled and removed by another program while this one opened it.
        struct stat abierto {}, nombrado {};
        if (::fstat(fd, &abierto) != 0 || ::stat(archivo.constData(), &nombrado) != 0 || abierto.st_ino != nombrado.st_ino ||
            abierto.st_dev != nombrado.st_dev) {
            Soltar(fd);
            continue;
        }
        const bool misma = MismaOrden(o, ventana);
        QString motivo;
        const Desenlace d = Resolver(o, motivo);
        if (!Decir(o, d, motivo, misma)) {
            seguir = seguir && !misma;
            Soltar(fd);
            continue;
        }
        if (misma) {
            seguir = false;
            ventana->bOrdenIncierta = false;
            if (d == Desenlace::Grabada) ventana->Inicializa();
        }
        Olvidar(ruta, fd);
    }
    return seguir;
}

}  // namespace posting
