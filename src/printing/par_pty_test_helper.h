#pragma once
// Test helper (test programs only): a pair of connected pseudo-terminals made by
// socat, so that what one end is sent can be read exactly at the other end.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>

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

// Reads from the open port until `cantidad` bytes have come, or until nothing
// more comes within the wait.
inline QByteArray LeerBytes(QSerialPort& puerto, qsizetype cantidad) {
    QByteArray leido = puerto.readAll();
    while (leido.size() < cantidad && puerto.waitForReadyRead(ParPty::kEsperaMs)) leido += puerto.readAll();
    return leido;
}

}  // namespace ptytest
