#pragma once
// Test helper (test programs only): a pair of connected pseudo-terminals made by
// socat, so that what one end is sent can be read exactly at the other end; and a
// pseudo-terminal whose far end the test holds itself, for a printer that stops
// taking bytes or goes away.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace ptytest {

class ParPty {
public:
    ParPty() {
        socat_.setProcessChannelMode(QProcess::MergedChannels);
        socat_.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                               QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
        if (!socat_.waitForStarted(kEsperaMs)) return;
        // socat names both ends, then announces its transfer loop.
        static const QRegularExpression extremo(QStringLiteral("PTY is (\\S+)"));
        QByteArray salida;
        const QDeadlineTimer limite(kEsperaMs);
        while (!salida.contains("starting data transfer loop") && !limite.hasExpired()) {
            if (!socat_.waitForReadyRead(static_cast<int>(limite.remainingTime()))) break;
            salida += socat_.readAll();
        }
        for (auto it = extremo.globalMatch(QString::fromLocal8Bit(salida)); it.hasNext();)
            extremos_ << it.next().captured(1);
    }
    ~ParPty() {
        socat_.kill();
        socat_.waitForFinished(kEsperaMs);
    }
    ParPty(const ParPty&) = delete;
    ParPty& operator=(const ParPty&) = delete;

    bool listo() const { return extremos_.size() == 2; }
    // The end the program writes to, and the end the test reads from.
    QString escritura() const { return extremos_.value(0); }
    QString lectura() const { return extremos_.value(1); }

    static constexpr int kEsperaMs = 10000;

private:
    QProcess socat_{};
    QStringList extremos_;
};

// A pseudo-terminal whose far end (the master) the test holds and reads only when
// asked: once the terminal's buffers are full, a write to the program's end waits
// for good, as with a printer that stalls; closing the far end is a printer gone.
class PtySinLector {
public:
    PtySinLector() {
        maestro_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (maestro_ < 0 || ::grantpt(maestro_) != 0 || ::unlockpt(maestro_) != 0) {
            cerrar();
            return;
        }
        dispositivo_ = QString::fromLocal8Bit(::ptsname(maestro_));
    }
    ~PtySinLector() { cerrar(); }
    PtySinLector(const PtySinLector&) = delete;
    PtySinLector& operator=(const PtySinLector&) = delete;

    bool listo() const { return maestro_ >= 0; }
    // The end the program writes to.
    QString dispositivo() const { return dispositivo_; }

    void cerrar() {
        if (maestro_ >= 0) ::close(maestro_);
        maestro_ = -1;
    }

    // Everything the program's end was sent, once the program has closed it (the
    // far end then reads what is left and an error after it).
    QByteArray LeerTodo() {
        QByteArray leido;
        char bloque[4096];
        for (;;) {
            pollfd espera{maestro_, POLLIN, 0};
            if (::poll(&espera, 1, ParPty::kEsperaMs) <= 0) break;
            const ssize_t n = ::read(maestro_, bloque, sizeof bloque);
            if (n <= 0) break;
            leido.append(bloque, n);
        }
        return leido;
    }

private:
    int maestro_ = -1;
    QString dispositivo_;
};

// Reads from the open port until `cantidad` bytes have come, or until nothing
// more comes within the wait.
inline QByteArray LeerBytes(QSerialPort& puerto, qsizetype cantidad) {
    QByteArray leido = puerto.readAll();
    while (leido.size() < cantidad && puerto.waitForReadyRead(ParPty::kEsperaMs)) leido += puerto.readAll();
    return leido;
}

}  // namespace ptytest
