#include "posting/grabacion_incierta.h"
#include "posting/inciertas_del_programa.h"

#include "app/formatting.h"
#include "app/acceso.h"
#include "app/inicio.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ado/ado.h"
#include "platform/ado/engine_notices.h"
#include "platform/files/own_files.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "posting/frm_mv_pagos_datos.h"
#include "posting/lineas_asiento.h"
#include "posting/posting_comun.h"
#include "posting/seams.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
    if (const Seams* s = seams.load(std::memory_order_acquire); s && s->carpetaDeInciertas)
        return s->carpetaDeInciertas();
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

// The order as JSON text, written directly: a save writes one before every COMMIT.
QByteArray AJson(const OrdenIncierta& o) {
    QString texto;
    texto.reserve(1024);
    const auto cadena = [&texto](const QString& valor) {
        texto += QLatin1Char('"');
        for (const QChar c : valor) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                texto += QLatin1Char('\\');
                texto += c;
            } else if (c.unicode() < 0x20) {
                texto += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                texto += c;
            }
        }
        texto += QLatin1Char('"');
    };
    const auto campo = [&](const char* clave, const QString& valor) {
        texto += texto.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        texto += QLatin1Char('"') + QLatin1String(clave) + QLatin1String("\":");
        cadena(valor);
    };
    const auto lista = [&](const char* clave, const QStringList& valores) {
        texto += QLatin1String(",\"") + QLatin1String(clave) + QLatin1String("\":[");
        for (qsizetype i = 0; i < valores.size(); ++i) {
            if (i > 0) texto += QLatin1Char(',');
            cadena(valores[i]);
        }
        texto += QLatin1Char(']');
    };
    campo("base", o.base);
    campo("tc", o.tc);
    campo("id", o.id);
    campo("fechaHora", o.fechaHora);
    campo("pc", o.pc);
    campo("puesto", o.puesto);
    campo("usuario", o.usuario);
    campo("cuenta", o.cuenta);
    campo("nombre", o.nombre);
    campo("concepto", o.concepto);
    campo("fecha", o.fecha);
    campo("importe", o.importe);
    lista("medios", o.medios);
    lista("filas", o.filas);
    texto += QLatin1Char('}');
    return texto.toUtf8();
}

// The order a kept file holds; empty, with why, when it is not one: not JSON,
// a field missing or of another type.
std::optional<OrdenIncierta> DeJson(const QByteArray& texto, QString& porque) {
    QJsonParseError error{};
    const QJsonDocument documento = QJsonDocument::fromJson(texto, &error);
    if (error.error != QJsonParseError::NoError) {
        porque = QStringLiteral("no es una orden escrita entera (%1 en el byte %2)").arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    if (!documento.isObject()) {
        porque = QStringLiteral("no guarda una orden");
        return std::nullopt;
    }
    const QJsonObject j = documento.object();
    OrdenIncierta o;
    bool bien = true;
    const auto s = [&](const char* clave, QString& destino, bool requerido) {
        const QJsonValue v = j.value(QLatin1String(clave));
        if (v.isString()) destino = v.toString();
        else if (requerido || !v.isUndefined()) bien = false;
    };
    const auto lista = [&](const char* clave, QStringList& destino) {
        const QJsonValue v = j.value(QLatin1String(clave));
        if (!v.isArray()) return false;
        for (const QJsonValue& m : v.toArray()) {
            if (!m.isString()) bien = false;
            destino << m.toString();
        }
        return true;
    };
    for (const auto& [clave, destino] : {std::pair<const char*, QString*>{"base", &o.base}, {"tc", &o.tc}, {"id", &o.id},
                                         {"fechaHora", &o.fechaHora}, {"pc", &o.pc}, {"puesto", &o.puesto},
                                         {"usuario", &o.usuario}, {"cuenta", &o.cuenta}, {"importe", &o.importe}})
        s(clave, *destino, true);
    for (const auto& [clave, destino] : {std::pair<const char*, QString*>{"nombre", &o.nombre},
                                         {"concepto", &o.concepto}, {"fecha", &o.fecha}})
        s(clave, *destino, false);
    if (!lista("medios", o.medios)) bien = false;
    // A file of an earlier version holds no entry lines.
    o.conFilas = j.contains(QLatin1String("filas"));
    if (o.conFilas && !lista("filas", o.filas)) bien = false;
    if (!bien || o.base.isEmpty() || o.id.isEmpty()) {
        porque = QStringLiteral("le faltan datos de la orden o no son los que corresponden");
        return std::nullopt;
    }
    return o;
}

// The largest file an order can need: a few hundred payment rows.
constexpr qint64 kMayorArchivo = 1 << 20;

bool Sincronizar(int fd) { return ::fsync(fd) == 0; }

// The folder of the orders' files, opened (made first, mode 0700, with
// `crear`): the user's own and no symbolic link, never followed through one.
// -1, with why, when it is missing (nothing said then, without `crear`) or not
// such a folder.
int AbrirCarpeta(const QString& carpeta, bool crear, QString& porque) {
    if (carpeta.isEmpty()) {
        porque = QStringLiteral("no hay una carpeta de datos del usuario");
        return -1;
    }
    const QByteArray nombre = QFile::encodeName(carpeta);
    if (crear) {
        QDir().mkpath(QFileInfo(carpeta).absolutePath());
        if (::mkdir(nombre.constData(), 0700) != 0 && errno != EEXIST) {
            porque = QStringLiteral("no se pudo crear la carpeta \"%1\": %2").arg(carpeta, Sistema(errno));
            return -1;
        }
    }
    const int fd = ::open(nombre.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err != ENOENT || crear)
            porque = err == ELOOP || err == ENOTDIR
                         ? QStringLiteral("\"%1\" no es una carpeta sino un enlace u otro archivo").arg(carpeta)
                         : QStringLiteral("\"%1\": %2").arg(carpeta, Sistema(err));
        return -1;
    }
    struct stat estado {};
    if (::fstat(fd, &estado) != 0 || estado.st_uid != ::geteuid()) {
        ::close(fd);
        porque = QStringLiteral("la carpeta \"%1\" no es del usuario que ejecuta el programa").arg(carpeta);
        return -1;
    }
    if ((estado.st_mode & 077) != 0) ::fchmod(fd, 0700);
    return fd;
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

enum class Desenlace { Grabada, NoGrabada, SinDistinguir, SinSaber };

// What the database holds under the order's number, compared with the order.
struct Hallazgo {
    Desenlace desenlace = Desenlace::NoGrabada;
    QString guardada;  // with SinDistinguir: the stored order, told
};

// A stored value as text that reads the same on every start: numbers with four
// decimals, dates in ISO form, texts trimmed, Null as "".
QString ValorGuardado(const QVariant& valor) {
    if (valor.isNull() || !valor.isValid()) return {};
    switch (valor.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QString::number(valor.toDouble(), 'f', 4);
    case QMetaType::QDateTime:
        return valor.toDateTime().toString(Qt::ISODate);
    case QMetaType::QDate:
        return valor.toDate().toString(Qt::ISODate);
    default:
        break;
    }
    if (valor.metaType() == QMetaType::fromType<vb::Currency>()) return valor.value<vb::Currency>().toInvariantString();
    return valor.toString().trimmed();
}

// Whether the rows the save wrote are in the database: its audit row, written
// from this workstation at that minute by that user, its header with the
// supplier, the total and the concept of the order, and its entry lines as the
// save wrote them. When all agree but the concept only in its letters (a
// database that keeps no accents) or the kept order has no lines to compare,
// the two cannot be told apart. Empty when the reading failed.
std::optional<Hallazgo> Encontrada(const OrdenIncierta& o) {
    bool cabecera = false, exacta = false, leido = false;
    QString guardada;
    const quint64 errores = ado::EngineErrors();
    vb::RunStepsIgnoringErrors({[&] {
        ado::Recordset rs;
        AbrirLectura(QStringLiteral("SELECT A.Usuario, C.Cuenta, C.Importe, C.COMENTARIOS FROM "
                                    "V_MV_CpteAcciones A INNER JOIN V_MV_CPTE C ON C.TC = A.TC AND C.IdComprobante = "
                                    "A.IdComprobante WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("A.TC"), o.tc) + QStringLiteral(" AND A.IdComprobante = ") +
                         Quoted(o.id) +
                         QStringLiteral(" AND A.Tipo_accion = 'A' AND A.PC = ") + Quoted(o.pc) +
                         QStringLiteral(" AND A.SYSTEMUSER = ") + Quoted(o.puesto) +
                         // The moment as the save wrote it: the database reads it as it did then.
                         QStringLiteral(" AND A.FECHAHORA = ") + Quoted(o.fechaHora),
                     rs);
        const vb::Currency importe = Importe(o).rounded(2);
        while (!rs.Eof()) {
            const QString comentarios = Texto(rs, QStringLiteral("COMENTARIOS")).trimmed();
            if (Texto(rs, QStringLiteral("Usuario")).trimmed().compare(o.usuario.trimmed(), CI) == 0 &&
                Texto(rs, QStringLiteral("Cuenta")).trimmed().compare(o.cuenta, CI) == 0 &&
                vb::Currency::FromDouble(Numero(rs, QStringLiteral("Importe"))).rounded(2) == importe &&
                Letras(comentarios) == Letras(o.concepto)) {
                cabecera = true;
                exacta = exacta || comentarios == o.concepto;
                guardada = QStringLiteral("Proveedor: ") + Texto(rs, QStringLiteral("Cuenta")).trimmed() +
                           QStringLiteral("\r\nConcepto: ") + comentarios;
            }
            rs.MoveNext();
        }
        gDB().CierraRecordset(rs);
        leido = ado::EngineErrors() == errores;
    }});
    gDB().gCnn.Errors().Clear();
    if (!leido) return std::nullopt;
    if (!cabecera) return Hallazgo{};
    const std::optional<QStringList> filas = FilasGrabadas(o.tc, o.id);
    if (!filas) return std::nullopt;
    // Lines that differ in anything the operator typed: another order.
    if (o.conFilas && *filas != o.filas) return Hallazgo{};
    if (o.conFilas && exacta) return Hallazgo{Desenlace::Grabada, {}};
    guardada += QStringLiteral("\r\nLíneas del asiento:\r\n  ") + filas->join(QStringLiteral("\r\n  "));
    return Hallazgo{Desenlace::SinDistinguir, guardada};
}

// Settles the order in the database, inside a write transaction that first
// holds what the save held. On a server, the receipt book's row, written as the
// save writes it (to itself): the session of a COMMIT whose answer was lost
// still holds that row until it has committed or rolled back, so the look that
// follows sees its outcome, never its rows uncommitted. On the embedded engine,
// a row of the settlement's own written and taken out again, which no reader
// ever sees: committed, it writes over anything of the order left unindexed at
// the end of the journal, which a later opening could otherwise play into the
// database. Found, the order is stored; not found, it never will be. `motivo`:
// why it cannot be settled now.
Hallazgo Resolver(const OrdenIncierta& o, QString& motivo) {
    const Hallazgo sinSaber{Desenlace::SinSaber, {}};
    // A read first, which brings back a lost link (the recordset layer asks to
    // reconnect). Its answer is no verdict: read before the row is held, it can
    // see the rows of a COMMIT still under way on the server.
    if (!Encontrada(o)) {
        motivo = ado::LastEngineError();
        return sinSaber;
    }
    QString listado;
    if (!EnviarSentencia(QStringLiteral("BEGIN TRANSACTION"), listado)) {
        motivo = listado;
        return sinSaber;
    }
    std::optional<Hallazgo> dentro;
    bool bien = true;
    if (gDB().gCnn.Embedded()) {
        const QString marca = Quoted(QStringLiteral("mvpagos-verificacion-%1")
                                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        bien = EnviarSentencia(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION) VALUES ('', ") + marca +
                                   QLatin1Char(')'),
                               listado) &&
               EnviarSentencia(QStringLiteral("DELETE FROM V_TA_CPTE WHERE CODIGO = '' AND DESCRIPCION = ") + marca,
                               listado);
    } else {
        bien = EnviarSentencia(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO WHERE ") +
                                   ModGlobal::CondicionTC(QStringLiteral("CODIGO"), FrmMvPagosDatos::NumerarEnBaseA(o.tc)),
                               listado);
    }
    if (bien) {
        dentro = Encontrada(o);
        bien = dentro.has_value();
        if (!bien) listado = ado::LastEngineError();
    }
    if (bien && EnviarSentencia(QStringLiteral("COMMIT TRANSACTION"), listado)) return *dentro;
    QString ignorado;
    EnviarSentencia(QStringLiteral("ROLLBACK TRANSACTION"), ignorado);
    motivo = listado;
    return sinSaber;
}

QString TextoPendiente(const OrdenIncierta& o, const QString& porque) {
    return QStringLiteral("No se graba: esta orden de pago puede haber quedado grabada cuando se intentó grabarla "
                          "antes, y todavía no se sabe si quedó. ") +
           porque + QStringLiteral("\r\n\r\n") + Resumen(o);
}

void Avisar(const QString& texto, int icono = vb::vbInformation) {
    vb::MsgBox(texto, icono + vb::vbOKOnly, kTitulo);
}

// The outcome, told; true when the order is settled. `propia`: an order whose
// COMMIT this program saw fail; the file of one that a program left (killed
// after its COMMIT answered, or unable to remove it) says nothing of a failure.
bool Decir(const OrdenIncierta& o, const Hallazgo& h, const QString& motivo, bool enVentana, bool propia) {
    switch (h.desenlace) {
    case Desenlace::Grabada:
        Avisar((propia ? QStringLiteral("La orden de pago que no se había podido confirmar quedó grabada con el número ")
                       : QStringLiteral("La orden de pago que este puesto anotó antes de confirmarla quedó grabada con "
                                        "el número ")) +
               NumeroVisible(o.id) + QStringLiteral(". No la vuelva a cargar.\r\n\r\n") + Resumen(o));
        return true;
    case Desenlace::NoGrabada:
        Avisar(QStringLiteral("La orden de pago que no se había podido confirmar no quedó grabada: ") +
                   (enVentana ? QStringLiteral("sigue en la pantalla, grábela de nuevo.")
                              : QStringLiteral("cárguela de nuevo.")) +
                   QStringLiteral("\r\n\r\n") + Resumen(o),
               vb::vbExclamation);
        return true;
    case Desenlace::SinDistinguir:
        Avisar(QStringLiteral("No se puede saber si la orden de pago que no se había podido confirmar es la que quedó "
                              "grabada con el número ") +
                   NumeroVisible(o.id) +
                   QStringLiteral(": la base de datos no guarda todo lo que las distinguiría. Compárelas y, si no es la "
                                  "misma, cárguela de nuevo.\r\n\r\nLa orden que no se había podido confirmar:\r\n") +
                   Resumen(o) + QStringLiteral("\r\n\r\nLa grabada con el número ") + NumeroVisible(o.id) +
                   QStringLiteral(":\r\n") + h.guardada,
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

void Soltar(int fd) {
    if (fd >= 0) ::close(fd);
}

// Removes a settled order's file while its lock is held, then lets it go.
// `sincronizar`: the removal is synced too.
void Olvidar(const QString& ruta, int fd, bool sincronizar = true) {
    if (!ruta.isEmpty()) {
        ::unlink(QFile::encodeName(ruta).constData());
        if (sincronizar) {
            const int carpeta = ::open(QFile::encodeName(QFileInfo(ruta).absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (carpeta >= 0) {
                Sincronizar(carpeta);
                ::close(carpeta);
            }
        }
    }
    Soltar(fd);
}

// A file's identity: its device, inode, size and time of change.
QString Identidad(const struct stat& estado) {
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(estado.st_dev)
        .arg(estado.st_ino)
        .arg(estado.st_size)
        .arg(estado.st_mtim.tv_sec)
        .arg(estado.st_mtim.tv_nsec);
}

// A kept file that is no order this program can settle: its name, why, until
// when to check by hand, and whether another program keeps it reserved (it may
// be a sound record, which this program settles once it can read it).
struct NoVerificable {
    QString ruta;
    QString porque;
    QDateTime cuando;
    bool reservado;
};

// Notes such a file to be told, once while it stays as it is; true when it was
// not told before.
bool NotarArchivo(const QString& ruta, const struct stat& estado, const QString& porque, bool reservado,
                  std::vector<NoVerificable>& notados) {
    QSet<QString>& avisados = inciertasDelPrograma().avisados;
    const QString clave = Identidad(estado);
    if (avisados.contains(clave)) return false;
    avisados.insert(clave);
    notados.push_back({ruta, porque, QDateTime::fromSecsSinceEpoch(estado.st_mtim.tv_sec), reservado});
    return true;
}

// The files noted, told together in one box: each name and why, and what to
// do: for those another program keeps reserved, to have it let go and start
// this one again, which settles them then; for the others, to check by hand
// and take them away.
void AvisarArchivos(const std::vector<NoVerificable>& notados) {
    const auto fecha = [](const QDateTime& cuando) { return cuando.toString(QStringLiteral("dd/MM/yyyy HH:mm")); };
    if (notados.empty()) return;
    if (notados.size() == 1) {
        const NoVerificable& n = notados.front();
        Avisar(QStringLiteral("No se puede verificar \"%1\", donde el programa guarda las órdenes de pago que pudieron "
                              "haber quedado grabadas: %2.\r\n\r\n")
                       .arg(n.ruta, n.porque) +
                   (n.reservado ? QStringLiteral("Cierre el programa que lo tiene reservado, o espere a que lo suelte, y "
                                                 "vuelva a iniciar este: entonces lo verificará él mismo. No mueva ni borre "
                                                 "ese archivo.")
                                : QStringLiteral("Verifique a mano en la base de datos si la última orden de pago grabada "
                                                 "desde este puesto hasta el %1 quedó grabada; después mueva o borre ese "
                                                 "archivo.")
                                      .arg(fecha(n.cuando))),
               vb::vbExclamation);
        return;
    }
    QString lista;
    QDateTime ultimo;
    qsizetype reservados = 0;
    for (const NoVerificable& n : notados) {
        lista += QStringLiteral("\r\n  \"%1\": %2").arg(n.ruta, n.porque);
        if (n.reservado)
            ++reservados;
        else
            ultimo = std::max(ultimo, n.cuando);
    }
    const QString esperar = QStringLiteral("cierre el programa que los tiene reservados, o espere a que los suelte, y "
                                           "vuelva a iniciar este: entonces los verificará él mismo. No los mueva ni "
                                           "los borre.");
    const QString verificar = QStringLiteral("verifique a mano en la base de datos si las últimas órdenes de pago "
                                             "grabadas desde este puesto hasta el %1 quedaron grabadas; después mueva o "
                                             "borre esos archivos.")
                                  .arg(fecha(ultimo));
    const auto mayuscula = [](QString texto) {
        texto[0] = texto[0].toUpper();
        return texto;
    };
    const QString consejo =
        reservados == 0                         ? mayuscula(verificar)
        : reservados == qsizetype(notados.size()) ? mayuscula(esperar)
                                                  : QStringLiteral("Los que otro programa tiene reservados: ") + esperar +
                                                        QStringLiteral("\r\n\r\nLos demás: ") + verificar;
    Avisar(QStringLiteral("No se pueden verificar %1 archivos de donde el programa guarda las órdenes de pago que "
                          "pudieron haber quedado grabadas:%2\r\n\r\n")
                   .arg(notados.size())
                   .arg(lista) +
               consejo,
           vb::vbExclamation);
}

// The order in a kept file opened as `fd`, read at most to the size an order
// can have; empty, with why, when it is none.
std::optional<OrdenIncierta> LeerArchivo(int fd, const struct stat& estado, QString& porque) {
    if (!S_ISREG(estado.st_mode)) {
        porque = QStringLiteral("no es un archivo común");
        return std::nullopt;
    }
    if (estado.st_uid != ::geteuid() || (estado.st_mode & 0600) != 0600) {
        porque = QStringLiteral("su dueño o sus permisos no son los que el programa le dio");
        return std::nullopt;
    }
    if (estado.st_size > kMayorArchivo) {
        porque = QStringLiteral("es más grande que cualquier orden (%1 bytes)").arg(estado.st_size);
        return std::nullopt;
    }
    QByteArray texto(qsizetype(estado.st_size) + 1, Qt::Uninitialized);
    qsizetype leido = 0;
    while (leido < texto.size()) {
        const ssize_t n = ::pread(fd, texto.data() + leido, size_t(texto.size() - leido), off_t(leido));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            porque = Sistema(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        leido += n;
    }
    if (leido > kMayorArchivo) {
        porque = QStringLiteral("es más grande que cualquier orden");
        return std::nullopt;
    }
    texto.truncate(leido);
    if (texto.isEmpty()) {
        porque = QStringLiteral("está vacío");
        return std::nullopt;
    }
    return DeJson(texto, porque);
}

// Whether a kept order is of this workstation and user, whose audit row is
// what the program looks for.
bool DeEstePuesto(const OrdenIncierta& o) {
    return o.pc.compare(libSistema().NombreEquipo(), CI) == 0 && o.puesto.compare(ModGlobal::gPuestoUsuario, CI) == 0 &&
           o.usuario.trimmed().compare(ModGlobal::gUsuarioLogeado.trimmed(), CI) == 0;
}

}  // namespace

std::optional<QStringList> FilasGrabadas(const QString& tc, const QString& id) {
    constexpr int kColumnas = 12;
    QStringList filas;
    bool leido = false;
    const quint64 errores = ado::EngineErrors();
    vb::RunStepsIgnoringErrors({[&] {
        // Read straight on the connection: inside the save's transaction no
        // lost link is to be opened again.
        const std::shared_ptr<ado::Recordset> rs = gDB().gCnn.Execute(
            QStringLiteral("SELECT Secuencia, Cuenta, [DEBE-HABER], Importe, Moneda, IdBanco, NroComprobanteBancario, "
                           "Clearing, ChPropio, Vencimiento, CuentaOrigen, CuentaDestino FROM MV_ASIENTOS WHERE ") +
            ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUCURSAL = ") + Quoted(id.left(4)) +
            QStringLiteral(" AND NUMERO = ") +
            Quoted(id.mid(4, 8)) + QStringLiteral(" AND LETRA = ") + Quoted(id.mid(12, 1)) +
            QStringLiteral(" ORDER BY Secuencia"));
        while (!rs->Eof()) {
            QString fila;
            for (int c = 0; c < kColumnas; ++c) {
                if (c > 0) fila += QLatin1Char('|');
                fila += ValorGuardado(rs->value(c));
            }
            filas << fila;
            rs->MoveNext();
        }
        leido = ado::EngineErrors() == errores;
    }});
    gDB().gCnn.Errors().Clear();
    if (!leido) return std::nullopt;
    return filas;
}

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

Anotada AnotarAntesDeConfirmar(const OrdenIncierta& orden) {
    Anotada anotada{orden, QString(), -1, QString()};
    const QString carpeta = Carpeta();
    const int dir = AbrirCarpeta(carpeta, true, anotada.motivo);
    if (dir < 0) return anotada;
    // Written whole under a name that no reader takes, then given its own: a
    // program that lists the folder meanwhile reads it whole or not at all.
    QString nombre;
    QByteArray provisorio;
    int fd = -1;
    int err = 0;
    for (int intento = 0; intento < 8 && fd < 0 && !err; ++intento) {
        nombre = QStringLiteral("orden-%1.json").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        provisorio = QFile::encodeName(QLatin1Char('.') + nombre);
        fd = ::openat(dir, provisorio.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            err = errno;
            break;
        }
        if (const Seams* s = seams.load(std::memory_order_acquire); s && s->pasoDeConfirmacion)
            s->pasoDeConfirmacion("creada");
        if (::flock(fd, LOCK_EX) != 0) {
            err = errno;
            break;
        }
        // Before its lock was taken, another program may have taken the new
        // file for one cut short by a program that ended, and removed it (it
        // removes one only under its lock): then it is written under another name.
        struct stat abierto {};
        if (::fstat(fd, &abierto) != 0) err = errno;
        else if (abierto.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0 && !err) err = EAGAIN;
    const QString ruta = QDir(carpeta).filePath(nombre);
    if (!err) {
        const QByteArray texto = AJson(orden);
        qsizetype hecho = 0;
        while (!err && hecho < texto.size()) {
            const ssize_t n = ::write(fd, texto.constData() + hecho, size_t(texto.size() - hecho));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) err = n < 0 ? errno : EIO;
            else hecho += n;
        }
    }
    if (!err && ::renameat(dir, provisorio.constData(), dir, QFile::encodeName(nombre).constData()) != 0) err = errno;
    if (err) {
        if (fd >= 0) {
            ::unlinkat(dir, provisorio.constData(), 0);
            ::close(fd);
        }
        anotada.motivo = QStringLiteral("\"%1\": %2").arg(ruta, Sistema(err));
    } else {
        anotada.ruta = ruta;
        anotada.fd = fd;
    }
    ::close(dir);
    return anotada;
}

void OlvidarAnotada(Anotada& anotada) {
    // Not synced: a removal lost to a power cut leaves the file of an order
    // whose fate was known, which the next start settles as it stands.
    Olvidar(anotada.ruta, anotada.fd, false);
    // The folder changed by this record alone, as far as this program saw it
    // last: the next save need not go through it again. (A record another
    // program left meanwhile is settled when the folder changes again, or at
    // the next start.)
    Vistazo& visto = inciertasDelPrograma().vistazo;
    struct stat estado {};
    if (!anotada.ruta.isEmpty() && visto.visto && !visto.pendientes && inciertasDelPrograma().propias.empty() &&
        ::stat(QFile::encodeName(QFileInfo(anotada.ruta).absolutePath()).constData(), &estado) == 0)
        visto = {true, true, estado.st_mtim, false};
    anotada.ruta.clear();
    anotada.fd = -1;
}

QString ConservarAnotada(Anotada anotada) {
    OrdenPropia propia{anotada.orden, anotada.ruta, anotada.fd};
    QString motivo = anotada.motivo;
    if (propia.fd >= 0) {
        int err = Sincronizar(propia.fd) ? 0 : errno;
        if (!err) {
            const int dir = ::open(QFile::encodeName(QFileInfo(propia.ruta).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0 || !Sincronizar(dir)) err = errno ? errno : EIO;
            Soltar(dir);
        }
        if (err) {
            motivo = QStringLiteral("\"%1\": %2").arg(propia.ruta, Sistema(err));
            Olvidar(propia.ruta, propia.fd, false);
            propia.ruta.clear();
            propia.fd = -1;
        }
    }
    inciertasDelPrograma().propias.push_back(propia);
    return motivo;
}

QString TextoIncierto(const OrdenIncierta& orden, const QString& sinAnotar) {
    QString texto =
        orden.hastaReiniciar
            ? QStringLiteral("La orden de pago puede haber quedado grabada: la base de datos falló al "
                             "confirmarla, y no se sabe si quedó ni con qué número (el que mostraba la "
                             "ventana puede ser ya el de otra orden). No la vuelva a cargar: cuando el "
                             "programa se vuelva a iniciar, él mismo la buscará en la base de datos y le "
                             "dirá si quedó grabada, con su número, o si no quedó y debe cargarla de nuevo.")
            : QStringLiteral("La orden de pago puede haber quedado grabada: se perdió la conexión con la "
                             "base de datos mientras se confirmaba, o no respondió a tiempo, y no se sabe "
                             "si quedó ni con qué número. No la vuelva a cargar: sigue en la pantalla, y al "
                             "grabarla de nuevo, cuando la base de datos responda, el programa la buscará "
                             "primero en ella y le dirá si quedó grabada, con su número, o si no quedó y "
                             "puede grabarla.");
    if (!sinAnotar.isEmpty())
        texto = (orden.hastaReiniciar
                     ? QStringLiteral("La orden de pago puede haber quedado grabada: la base de datos falló "
                                      "al confirmarla, y no se sabe si quedó ni con qué número (el que "
                                      "mostraba la ventana puede ser ya el de otra orden). No se pudo anotar "
                                      "la orden fuera de la base de datos (") +
                           sinAnotar +
                           QStringLiteral("), así que el programa no podrá verificarla: cuando se vuelva a "
                                          "iniciar, verifique a mano en la base de datos si quedó grabada "
                                          "antes de cargarla de nuevo. Anote sus datos:\r\n\r\n")
                     : texto + QStringLiteral("\r\n\r\nNo se pudo anotar la orden fuera de la base de "
                                              "datos (") +
                           sinAnotar +
                           QStringLiteral("): si el programa se cierra antes de verificarla, no lo podrá "
                                          "hacer. Anote sus datos:\r\n\r\n")) +
                Resumen(orden);
    return texto;
}

QString TextoSinAnotar(const QString& motivo) {
    return QStringLiteral("No se ha grabado nada: antes de confirmar una orden, el programa la anota en la carpeta "
                          "\"%1\" para poder verificarla si se interrumpe, y no pudo hacerlo (%2).\r\n\r\nLibere "
                          "espacio en el disco, o haga que esa carpeta sea una carpeta común del usuario que ejecuta "
                          "el programa (no un enlace) en la que pueda escribir, y vuelva a grabar.")
        .arg(QDir::toNativeSeparators(Carpeta()), motivo);
}

QString AnotarIncierta(const OrdenIncierta& orden) { return ConservarAnotada(AnotarAntesDeConfirmar(orden)); }

bool ResolverInciertas(FrmMvPagosDatos* ventana) {
    if (gDB().gCnn.State() == ado::adStateClosed) return true;
    std::vector<OrdenPropia>& lista = inciertasDelPrograma().propias;
    const QString carpeta = Carpeta();
    struct stat estado {};
    const bool existe = !carpeta.isEmpty() && ::lstat(QFile::encodeName(carpeta).constData(), &estado) == 0;
    Vistazo& visto = inciertasDelPrograma().vistazo;
    const bool igual = visto.visto && existe == visto.existe &&
                       (!existe || (estado.st_mtim.tv_sec == visto.cambio.tv_sec &&
                                    estado.st_mtim.tv_nsec == visto.cambio.tv_nsec));
    // Nothing kept, nothing new: the save goes on at once.
    if (lista.empty() && igual && !visto.pendientes && ventana) return true;
    visto = {true, existe, estado.st_mtim, false};
    const QString base = BaseActual();
    bool seguir = true;
    // Whatever is told during the word GRABAR ends it: the operator decides
    // then what to do with the order on the window.
    const auto dicho = [&] {
        if (ventana) seguir = false;
    };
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
                Avisar(TextoPendiente(p.orden, p.ruta.isEmpty()
                                                   ? QStringLiteral("No se pudo anotar fuera de la base de datos: "
                                                                    "verifique a mano si quedó grabada.")
                                                   : QStringLiteral("El programa lo verificará en la base de datos cuando "
                                                                    "se vuelva a iniciar, y le dirá si quedó grabada, con su "
                                                                    "número, o si debe cargarla de nuevo.")),
                       vb::vbExclamation);
                seguir = false;
            }
            ++i;
            continue;
        }
        QString motivo;
        const Hallazgo h = Resolver(p.orden, motivo);
        const bool resuelta = Decir(p.orden, h, motivo, misma, true);
        dicho();
        if (!resuelta) {
            seguir = false;
            ++i;
            continue;
        }
        if (misma) {
            ventana->bOrdenIncierta = false;
            if (h.desenlace == Desenlace::Grabada) ventana->Inicializa();
        }
        Olvidar(p.ruta, p.fd);
        lista.erase(lista.begin() + std::ptrdiff_t(i));
    }
    // Then those that programs closed since left in the folder. Those that
    // cannot be settled are told together, once the folder was gone through.
    if (!existe) return seguir;
    std::vector<NoVerificable> notados;
    const auto notar = [&](const QString& ruta, const struct stat& e, const QString& porque, bool reservado = false) {
        if (NotarArchivo(ruta, e, porque, reservado, notados)) dicho();
    };
    QString porque;
    const int dir = AbrirCarpeta(carpeta, false, porque);
    if (dir < 0) {
        // Told once at the start: the folder as it is now. Not during a save,
        // which cannot write its own record there either and says so, as why
        // nothing was saved.
        if (!porque.isEmpty() && !ventana) notar(carpeta, estado, porque);
        AvisarArchivos(notados);
        return seguir;
    }
    // The kept files other running programs hold, as last read, by identity:
    // one is read again only once it changed.
    QHash<QString, std::optional<OrdenIncierta>>& ajenas = inciertasDelPrograma().ajenas;
    QHash<QString, std::optional<OrdenIncierta>> siguenAjenas;
    // The orders' files, "orden-*.json", and those cut short, ".orden-*.json",
    // picked by name here: a name filter of the listing costs a pattern
    // compiled at every F2.
    const QStringList archivos = QDir(carpeta).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& nombre : archivos) {
        const QStringView propio = QStringView(nombre).mid(nombre.startsWith(QLatin1Char('.')) ? 1 : 0);
        if (!propio.startsWith(QLatin1String("orden-")) || !propio.endsWith(QLatin1String(".json"))) continue;
        const QString ruta = QDir(carpeta).filePath(nombre);
        if (std::any_of(lista.cbegin(), lista.cend(), [&](const OrdenPropia& p) { return p.ruta == ruta; })) continue;
        const QByteArray archivo = QFile::encodeName(nombre);
        // A record that another program reserved (a lease) is waited for once.
        const int fd = files::OpenIn(dir, archivo, ruta, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat abierto {};
        if (fd < 0 || ::fstat(fd, &abierto) != 0) {
            const int err = errno;
            if (err == ENOENT) continue;  // settled and removed by another program meanwhile
            if (::fstatat(dir, archivo.constData(), &abierto, AT_SYMLINK_NOFOLLOW) != 0) continue;
            notar(ruta, abierto,
                  err == ELOOP         ? QStringLiteral("es un enlace simbólico, no un archivo del programa")
                  : err == EWOULDBLOCK ? files::Reason()
                                       : Sistema(err),
                  err == EWOULDBLOCK);
            Soltar(fd);
            continue;
        }
        // A record cut short by a program that ended before it named it: its
        // COMMIT was never sent.
        if (nombre.startsWith(QLatin1Char('.'))) {
            if (S_ISREG(abierto.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, archivo.constData(), 0);
            Soltar(fd);
            continue;
        }
        QString motivo;
        if (S_ISREG(abierto.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Another running program of this user keeps it (its save may be
            // committing it now) and settles it.
            const QString identidad = Identidad(abierto);
            const auto vista = ajenas.constFind(identidad);
            const std::optional<OrdenIncierta> leida =
                vista != ajenas.cend() ? *vista : LeerArchivo(fd, abierto, motivo);
            siguenAjenas.insert(identidad, leida);
            if (leida && leida->base == base) {
                visto.pendientes = true;
                if (MismaOrden(*leida, ventana)) {
                    Avisar(TextoPendiente(*leida, QStringLiteral("Otra ventana del programa en este puesto la grabó y "
                                                                 "la está esperando verificar: ciérrela, o grabe en "
                                                                 "ella, y vuelva a intentarlo.")),
                           vb::vbExclamation);
                    seguir = false;
                }
            }
            Soltar(fd);
            continue;
        }
        const std::optional<OrdenIncierta> leida = LeerArchivo(fd, abierto, motivo);
        if (leida && leida->base != base) {
            // Of another database: settled when the program works on that one.
            Soltar(fd);
            continue;
        }
        if (!leida || !DeEstePuesto(*leida)) {
            if (leida)
                motivo = QStringLiteral("es de otro puesto o de otro usuario (%1, %2)").arg(leida->pc, leida->usuario);
            notar(ruta, abierto, motivo);
            Soltar(fd);
            continue;
        }
        const OrdenIncierta& o = *leida;
        visto.pendientes = true;
        // Settled and removed by another program while this one opened it.
        struct stat nombrado {};
        if (::fstatat(dir, archivo.constData(), &nombrado, AT_SYMLINK_NOFOLLOW) != 0 || abierto.st_ino != nombrado.st_ino ||
            abierto.st_dev != nombrado.st_dev) {
            Soltar(fd);
            continue;
        }
        const bool misma = MismaOrden(o, ventana);
        QString porqueNo;
        const Hallazgo h = Resolver(o, porqueNo);
        const bool resuelta = Decir(o, h, porqueNo, misma, false);
        dicho();
        if (!resuelta) {
            Soltar(fd);
            continue;
        }
        if (misma) {
            ventana->bOrdenIncierta = false;
            if (h.desenlace == Desenlace::Grabada) ventana->Inicializa();
        }
        Olvidar(ruta, fd);
    }
    ::close(dir);
    ajenas = std::move(siguenAjenas);
    AvisarArchivos(notados);
    return seguir;
}

}  // namespace posting
