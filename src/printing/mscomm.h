#pragma once
// MSComm: the serial-port control of the original platform, as far as this
// program uses it (port number, line settings, opening and closing, output of
// bytes), over QSerialPort.
//
// Port n is the device named by the environment variable MVPAGOS_COM<n> when it
// is set (a USB adapter, a pseudo-terminal), else the n-th standard serial
// device (ttyS<n-1>). Failures raise vb::VbError with the control's numbers:
//   380  invalid property value (settings)
//   8000 operation not valid while the port is open
//   8002 invalid port number (no such device)
//   8005 port already open
//   8010 the hardware is not available (in use, or no access)
//   8015 could not set the line settings
//   8018 operation valid only when the port is open
//   8020 the device did not take the output
#include <QByteArray>
#include <QSerialPort>
#include <QString>

class MSComm {
public:
    static constexpr long kErrValorInvalido = 380;
    static constexpr long kErrPuertoAbierto = 8000;
    static constexpr long kErrNumeroPuerto = 8002;
    static constexpr long kErrYaAbierto = 8005;
    static constexpr long kErrNoDisponible = 8010;
    static constexpr long kErrEstadoLinea = 8015;
    static constexpr long kErrPuertoCerrado = 8018;
    static constexpr long kErrSalida = 8020;

    static constexpr int kPuertoMaximo = 255;

    int CommPort() const { return commPort_; }
    // 1 to kPuertoMaximo; raises 8002 outside, 8000 while the port is open.
    void setCommPort(int puerto);

    // "baud,parity,data bits,stop bits", parity one of n, e, o, m, s; data bits 5
    // to 8; stop bits 1, 1.5 or 2. Default "9600,n,8,1". Taken when the port opens.
    QString Settings() const { return settings_; }
    void setSettings(const QString& settings);

    bool PortOpen() const { return port_.isOpen(); }
    // True opens port CommPort with the settings; False closes it (closing a
    // closed port does nothing).
    void setPortOpen(bool abrir);

    // Sends the bytes and waits until the device has taken them.
    void setOutput(const QByteArray& datos);

    // The device name of port `puerto`.
    static QString Dispositivo(int puerto);

private:
    struct Linea {
        qint32 baudios;
        QSerialPort::Parity paridad;
        QSerialPort::DataBits datos;
        QSerialPort::StopBits parada;
    };
    static Linea LeerSettings(const QString& settings);

    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    QSerialPort port_;
};
