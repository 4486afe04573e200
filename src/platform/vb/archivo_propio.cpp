#include "platform/vb/archivo_propio.h"

#include "platform/vb/interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchivoPropio {
namespace {

thread_local QString tMotivo;

// Held by a reader from the moment it looks for other descriptors of its file
// until it has closed its own: two threads reading the same file do not take
// each other's descriptor for one the process keeps.
QMutex& lectores() {
    static QMutex m;
    return m;
}
std::atomic<bool> gSinProc{false};

int Fallar(const QString& motivo, int error) {
    tMotivo = motivo;
    errno = error;
    return -1;
}

QString MotivoDeError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString MotivoDeTipo(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return QStringLiteral("es un enlace simbólico");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("es una carpeta");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("es una tubería (FIFO)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("es un dispositivo");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("es un socket");
    return QStringLiteral("no es un archivo común");
}

QString MotivoDeNombres(const struct stat& st) {
    return QStringLiteral("tiene %1 nombres (enlaces duros)").arg(st.st_nlink);
}

QString MotivoDeTamano(qint64 maximo) { return QStringLiteral("mide más de %1 bytes").arg(maximo); }

const QString& MotivoAbierto() {
    static const QString motivo = QStringLiteral("es el mismo archivo que otro que el programa tiene abierto");
    return motivo;
}

bool MismoArchivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `fd` is a descriptor of the file `st` through which a lock can be held
// (a path-only descriptor, such as another reader's name, holds none).
bool DeEseArchivo(int fd, const struct stat& st) {
    struct stat otro{};
    if (::fstat(fd, &otro) != 0 || !MismoArchivo(otro, st)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags == -1 || !(flags & O_PATH);
}

// Whether a descriptor of this process other than `excepto` is of the file `st`.
bool AbiertoEnElProceso(const struct stat& st, int excepto) {
    if (!gSinProc.load()) {
        if (DIR* carpeta = ::opendir("/proc/self/fd")) {
            const int propio = ::dirfd(carpeta);
            bool abierto = false;
            while (const dirent* entrada = ::readdir(carpeta)) {
                char* fin = nullptr;
                const long fd = std::strtol(entrada->d_name, &fin, 10);
                if (fin == entrada->d_name || *fin != '\0' || fd == propio || fd == excepto) continue;
                if (DeEseArchivo(static_cast<int>(fd), st)) {
                    abierto = true;
                    break;
                }
            }
            ::closedir(carpeta);
            return abierto;
        }
    }
    // Without /proc: every descriptor number the process may use.
    struct rlimit limite{};
    rlim_t hasta = 1 << 16;
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
        hasta = std::min<rlim_t>(limite.rlim_cur, hasta);
    // One poll tells which of them are open (the others answer POLLNVAL).
    std::vector<pollfd> fds(hasta);
    for (rlim_t i = 0; i < hasta; ++i) fds[i] = {static_cast<int>(i), 0, 0};
    const bool sondeado = ::poll(fds.data(), fds.size(), 0) >= 0;
    for (const pollfd& p : fds) {
        if (sondeado && (p.revents & POLLNVAL)) continue;
        if (p.fd != excepto && DeEseArchivo(p.fd, st)) return true;
    }
    return false;
}

// A descriptor, opened with `flags`, of the file `visto` that the path-only
// descriptor `nombrado` of `ruta` names. Through /proc it is that very file;
// without /proc the name is opened again (following no link and waiting on no
// FIFO) and must still be that file.
int Reabrir(int nombrado, const QByteArray& ruta, const struct stat& visto, int flags) {
    flags &= ~(O_CREAT | O_EXCL);
    if (!gSinProc.load()) {
        const int fd = ::open(("/proc/self/fd/" + QByteArray::number(nombrado)).constData(), flags | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT) return Fallar(MotivoDeError(errno), errno);
    }
    const int fd = ::open(ruta.constData(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fallar(MotivoDeError(errno), errno);
    struct stat ahora{};
    if (::fstat(fd, &ahora) != 0 || !MismoArchivo(ahora, visto)) {
        // Another file took the name in between. It may be one whose locks this
        // process holds, which closing this descriptor would drop: it stays open.
        return Fallar(QStringLiteral("cambió mientras se abría"), EAGAIN);
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return Fallar(MotivoDeError(error), error);
    }
    return fd;
}

// The name looked at without opening what it names: a path-only descriptor, whose
// closing drops no lock, and what it is.
int Nombrar(const QByteArray& ruta, struct stat& st) {
    const int nombrado = ::open(ruta.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (nombrado < 0) return Fallar(MotivoDeError(errno), errno);
    if (::fstat(nombrado, &st) != 0) {
        const int error = errno;
        ::close(nombrado);
        return Fallar(MotivoDeError(error), error);
    }
    return nombrado;
}

// Reads up to `maximo` + 1 bytes; false on a read error.
bool LeerHasta(int fd, qint64 maximo, QByteArray& bytes) {
    constexpr qint64 kTrozo = 64 * 1024;
    bytes.clear();
    for (;;) {
        const qint64 falta = maximo + 1 - bytes.size();
        if (falta <= 0) return true;
        const qint64 antes = bytes.size();
        bytes.resize(antes + std::min(falta, kTrozo));
        const ssize_t n = ::read(fd, bytes.data() + antes, static_cast<size_t>(bytes.size() - antes));
        if (n < 0 && errno == EINTR) {
            bytes.resize(antes);
            continue;
        }
        bytes.resize(antes + std::max<ssize_t>(n, 0));
        if (n < 0) return false;
        if (n == 0) return true;
    }
}

// Reads up to `maximo` + 1 bytes of the plain file `visto`, named by `nombrado`,
// unless the process holds a descriptor of it: closing the one opened here would
// drop the locks taken through that one. False, with Motivo(), when not read.
bool LeerSinCerrarAjenos(int nombrado, const QByteArray& ruta, const struct stat& visto, qint64 maximo,
                         QByteArray& bytes) {
    QMutexLocker lock(&lectores());
    if (AbiertoEnElProceso(visto, nombrado)) {
        Fallar(MotivoAbierto(), EPERM);
        return false;
    }
    const int fd = Reabrir(nombrado, ruta, visto, O_RDONLY);
    if (fd < 0) return false;
    const bool leido = LeerHasta(fd, maximo, bytes);
    const int error = errno;
    ::close(fd);
    if (!leido) Fallar(MotivoDeError(error), error);
    return leido;
}

// Writes `bytes` into `fd`, the new (empty) file `nueva`, syncs and closes it,
// then gives it the name `ruta` in one step; on any failure `nueva` is removed
// and nothing else changes.
constexpr mode_t kModoQueTiene = static_cast<mode_t>(-1);

bool Colocar(int fd, const QByteArray& nueva, const QByteArray& ruta, const QByteArray& bytes, mode_t modo) {
    bool ok = (modo == kModoQueTiene || ::fchmod(fd, modo) == 0) && EscribirTodo(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(nueva.constData(), ruta.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(nueva.constData());
        Fallar(MotivoDeError(error), error);
        return false;
    }
    // The new name itself is kept by the folder: it is synced too.
    const QByteArray carpeta = QFile::encodeName(QFileInfo(QFile::decodeName(ruta)).absolutePath());
    if (const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

struct Avisos {
    QMutex mutex;
    QSet<QString> dichos;
    QStringList textos;
    Avisador avisador;
};

Avisos& avisos() {
    static Avisos a;
    return a;
}

}  // namespace

QString Motivo() { return tMotivo; }

bool EscribirTodo(int fd, const QByteArray& bytes) {
    qsizetype hecho = 0;
    while (hecho < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + hecho, static_cast<size_t>(bytes.size() - hecho));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += n;
    }
    return true;
}

int AbrirExistente(const QString& ruta, int flags) {
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = Nombrar(path, st);
    if (nombrado < 0) return -1;
    int fd = -1;
    if (!S_ISREG(st.st_mode))
        Fallar(MotivoDeTipo(st), EPERM);
    else if (st.st_nlink == 0)  // removed since it was named: the name is free
        Fallar(MotivoDeError(ENOENT), ENOENT);
    else if (st.st_nlink != 1)
        Fallar(MotivoDeNombres(st), EPERM);
    else
        fd = Reabrir(nombrado, path, st, flags);
    const int error = errno;
    ::close(nombrado);
    errno = error;
    return fd;
}

int Abrir(const QString& ruta, int flags, mode_t modo) {
    const QByteArray path = QFile::encodeName(ruta);
    flags &= ~(O_CREAT | O_EXCL);
    // Twice at most: a file made by someone else between the two opens is looked at.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = AbrirExistente(ruta, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        if (made >= 0) return made;
        if (errno != EEXIST) return Fallar(MotivoDeError(errno), errno);
    }
    return -1;
}

int AbrirSeparando(const QString& ruta, int flags, mode_t modo, qint64 maximo) {
    struct stat st{};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        if (!Separar(ruta, maximo)) return -1;
        Avisar(ruta, QStringLiteral("El archivo %1 tenía %2 nombres (enlaces duros): tiene desde ahora una copia "
                                    "propia, y el otro nombre queda como estaba.")
                         .arg(QDir::toNativeSeparators(ruta))
                         .arg(st.st_nlink));
    }
    return Abrir(ruta, flags, modo);
}

bool Separar(const QString& ruta, qint64 maximo) {
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = Nombrar(path, st);
    if (nombrado < 0) return false;
    bool hecho = false;
    QByteArray bytes;
    if (!S_ISREG(st.st_mode)) {
        Fallar(MotivoDeTipo(st), EPERM);
    } else if (st.st_nlink == 1) {
        hecho = true;
    } else if (st.st_size > maximo) {
        Fallar(MotivoDeNombres(st) + QStringLiteral(" y ") + MotivoDeTamano(maximo), EPERM);
    } else if (LeerSinCerrarAjenos(nombrado, path, st, maximo, bytes)) {
        if (bytes.size() > maximo) {
            Fallar(MotivoDeNombres(st) + QStringLiteral(" y ") + MotivoDeTamano(maximo), EPERM);
        } else {
            // The copy is made under a new name beside it, then takes the name in one step.
            QByteArray nueva = path + ".XXXXXX";
            const int copia = ::mkostemp(nueva.data(), O_CLOEXEC);
            if (copia < 0) Fallar(MotivoDeError(errno), errno);
            else hecho = Colocar(copia, nueva, path, bytes, st.st_mode & 07777);
        }
    }
    const int error = errno;
    ::close(nombrado);
    errno = error;
    return hecho;
}

bool Reemplazar(const QString& ruta, const QByteArray& bytes, const QString& auxiliar) {
    // A name of its own, made here: created or nothing, never one that exists.
    static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray nueva;
    int fd = -1;
    for (int intento = 0; fd < 0 && intento < 100; ++intento) {
        nueva = QFile::encodeName(auxiliar) + '.';
        for (int i = 0; i < 6; ++i) nueva += kLetras[QRandomGenerator::global()->bounded(int(sizeof kLetras) - 1)];
        fd = ::open(nueva.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Fallar(MotivoDeError(errno), errno);
        return false;
    }
    const QByteArray path = QFile::encodeName(ruta);
    struct stat viejo{};
    const mode_t modo = ::lstat(path.constData(), &viejo) == 0 && S_ISREG(viejo.st_mode) ? viejo.st_mode & 07777
                                                                                         : kModoQueTiene;
    return Colocar(fd, nueva, path, bytes, modo);
}

Turno::Turno(const QString& ruta, int esperaMs) {
    const QFileInfo info(ruta);
    const QString archivo = QDir(info.absolutePath()).filePath(info.fileName().toUpper() + QStringLiteral(".LCK"));
    archivo_ = QFile::encodeName(archivo);
    QElapsedTimer reloj;
    reloj.start();
    for (int vueltas = 0;;) {
        const int fd = Abrir(archivo, O_RDONLY, 0666);
        // The writers before may have made it and removed it again meanwhile.
        if (fd < 0 && (errno == ENOENT || errno == EEXIST || errno == EAGAIN) && ++vueltas < 100) continue;
        if (fd < 0) return;
        int hecho;
        while ((hecho = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EINTR || errno == EWOULDBLOCK) &&
               reloj.elapsed() < esperaMs)
            QThread::msleep(2);
        const int error = errno;
        // The writer before may have ended its turn and removed the file: the turn
        // is that of the file the name holds now.
        struct stat abierto{}, nombrado{};
        const bool mismo = hecho == 0 && ::fstat(fd, &abierto) == 0 && ::lstat(archivo_.constData(), &nombrado) == 0 &&
                           MismoArchivo(abierto, nombrado);
        if (mismo) {
            fd_ = fd;
            return;
        }
        ::close(fd);
        if (hecho != 0 && error != EWOULDBLOCK && error != EINTR) {
            Fallar(MotivoDeError(error), error);
            return;
        }
        // Another writer had its turn meanwhile: the wait is for the next one's.
        if (hecho == 0) reloj.restart();
        else if (reloj.elapsed() >= esperaMs) {
            Fallar(QStringLiteral("otro programa lo está escribiendo y no terminó en %1 segundos").arg(esperaMs / 1000),
                   EWOULDBLOCK);
            return;
        }
    }
}

Turno::~Turno() {
    if (fd_ < 0) return;
    // Removed while it is held: a writer waiting on it sees that it is no longer
    // the file of the name and takes the next one.
    ::unlink(archivo_.constData());
    ::close(fd_);
}

Lectura Leer(const QString& ruta, qint64 maximo) {
    Lectura lectura;
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = Nombrar(path, st);
    if (nombrado < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            lectura.estado = Lectura::Rechazado;
            lectura.motivo = tMotivo;
        }
        return lectura;
    }
    lectura.estado = Lectura::Rechazado;
    if (!S_ISREG(st.st_mode)) {
        lectura.motivo = MotivoDeTipo(st);
    } else if (st.st_size > maximo) {
        lectura.motivo = MotivoDeTamano(maximo);
    } else if (!LeerSinCerrarAjenos(nombrado, path, st, maximo, lectura.bytes)) {
        lectura.motivo = tMotivo;
    } else if (lectura.bytes.size() > maximo) {
        lectura.motivo = MotivoDeTamano(maximo);
    } else {
        lectura.estado = Lectura::Leido;
    }
    ::close(nombrado);
    if (!lectura.leido()) {
        lectura.bytes.clear();
        tMotivo = lectura.motivo;
    }
    return lectura;
}

void Avisar(const QString& ruta, const QString& texto, const QString& asunto) {
    Avisos& a = avisos();
    Avisador avisador;
    {
        QMutexLocker lock(&a.mutex);
        QString clave = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
        if (!asunto.isEmpty()) clave += QChar(0) + asunto;
        if (a.dichos.contains(clave)) return;
        a.dichos.insert(clave);
        a.textos.append(texto);
        avisador = a.avisador;
    }
    if (avisador) avisador(texto);
    else std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

void AvisarRechazo(const QString& ruta, const QString& consecuencia) {
    Avisar(ruta, QStringLiteral("No se usa el archivo %1: %2. %3")
                     .arg(QDir::toNativeSeparators(ruta), Motivo(), consecuencia));
}

Avisador SetAvisador(Avisador avisador) {
    Avisos& a = avisos();
    QStringList textos;
    Avisador anterior;
    {
        QMutexLocker lock(&a.mutex);
        anterior = std::exchange(a.avisador, avisador);
        textos = a.textos;
    }
    if (avisador)
        for (const QString& texto : textos) avisador(texto);
    return anterior;
}

void AvisarEnCajas() {
    SetAvisador([](const QString& texto) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
            return;
        }
        // Shown when the event loop gets to it: never in the middle of the work
        // that met the file, whichever thread that was.
        QMetaObject::invokeMethod(
            app, [texto] { vb::MsgBox(texto, vb::vbOKOnly + vb::vbExclamation); }, Qt::QueuedConnection);
    });
}

void ResetAvisos() {
    Avisos& a = avisos();
    QMutexLocker lock(&a.mutex);
    a.dichos.clear();
    a.textos.clear();
}

void SimularSinProc(bool sinProc) { gSinProc.store(sinProc); }

}  // namespace ArchivoPropio
