/*
 * Implements the MSComm serial control over QSerialPort. The setters check their values before
 * storing them, and the settings text is parsed twice: once when set, to reject bad text early,
 * and again when the port opens. Every failure is raised as vb::VbError with the control's own
 * numbers. The expected order is CommPort and Settings while closed, then setPortOpen(true), then
 * setOutput, then setPortOpen(false).
 */
#include "printing/mscomm.h"

#include "platform/vb/vb_error.h"

#include <QStringList>

namespace {

// Each waitForBytesWritten call waits at most this many milliseconds, so a long output can wait
// several times.
constexpr int kEsperaSalidaMs = 10000;

// Tags every error with the source "MSComm", so callers see it as they would the control's own
// errors.
[[noreturn]] void Error(long numero, const QString& descripcion) {
    throw vb::VbError(numero, descripcion, QStringLiteral("MSComm"));
}

}  // namespace

void MSComm::setCommPort(int puerto) {
    // The open check comes first, so changing the port while it is open raises 8000 even for a
    // number out of range.
    if (PortOpen()) Error(kErrPuertoAbierto, QStringLiteral("Operation not valid while the port is opened"));
    if (puerto < 1 || puerto > kPuertoMaximo) Error(kErrNumeroPuerto, QStringLiteral("Invalid port number"));
    commPort_ = puerto;
}

// "9600,n,8,1" gives 9600 baud, NoParity, Data8 and OneStop. Any bad part, or a part count other
// than four, raises 380.
MSComm::Linea MSComm::LeerSettings(const QString& settings) {
    const QStringList partes = settings.split(QLatin1Char(','));
    const auto invalido = [] { Error(kErrValorInvalido, QStringLiteral("Invalid property value")); };
    if (partes.size() != 4) invalido();
    bool ok = false;
    Linea linea{};
    linea.baudios = partes[0].trimmed().toInt(&ok);
    // toInt rejects text such as "9600.5" or a blank part; a zero or negative rate is rejected as
    // well.
    if (!ok || linea.baudios <= 0) invalido();

    // Parity is lowercased first, so "N" is taken like "n".
    const QString paridad = partes[1].trimmed().toLower();
    if (paridad == QLatin1String("n")) linea.paridad = QSerialPort::NoParity;
    else if (paridad == QLatin1String("e")) linea.paridad = QSerialPort::EvenParity;
    else if (paridad == QLatin1String("o")) linea.paridad = QSerialPort::OddParity;
    else if (paridad == QLatin1String("m")) linea.paridad = QSerialPort::MarkParity;
    else if (paridad == QLatin1String("s")) linea.paridad = QSerialPort::SpaceParity;
    else invalido();

    const int datos = partes[2].trimmed().toInt(&ok);
    if (!ok || datos < 5 || datos > 8) invalido();
    // The cast holds because QSerialPort::DataBits values equal the bit counts 5 to 8.
    linea.datos = static_cast<QSerialPort::DataBits>(datos);

    // Stop bits are matched exactly, so "1.0" is rejected.
    const QString parada = partes[3].trimmed();
    if (parada == QLatin1String("1")) linea.parada = QSerialPort::OneStop;
    else if (parada == QLatin1String("1.5")) linea.parada = QSerialPort::OneAndHalfStop;
    else if (parada == QLatin1String("2")) linea.parada = QSerialPort::TwoStop;
    else invalido();
    return linea;
}

// Parses only to validate and throws the result away, so rejected text leaves settings_ unchanged;
// text set while the port is open takes effect at the next open.
void MSComm::setSettings(const QString& settings) {
    LeerSettings(settings);
    settings_ = settings;
}

// With MVPAGOS_COM3 unset, port 3 is "ttyS2".
QString MSComm::Dispositivo(int puerto) {
    const QByteArray variable = "MVPAGOS_COM" + QByteArray::number(puerto);
    if (qEnvironmentVariableIsSet(variable.constData())) return qEnvironmentVariable(variable.constData());
    return QStringLiteral("ttyS%1").arg(puerto - 1);
}

void MSComm::setPortOpen(bool abrir) {
    if (!abrir) {
        if (PortOpen()) port_.close();
        return;
    }
    if (PortOpen()) Error(kErrYaAbierto, QStringLiteral("Port already open"));
    // The settings are parsed before the device is touched, so bad text raises 380 and the port
    // stays closed.
    const Linea linea = LeerSettings(settings_);
    port_.setPortName(Dispositivo(commPort_));
    if (!port_.open(QIODevice::ReadWrite)) {
        // The error is read before clearError. A missing device maps to 8002; any other cause,
        // such as busy or no access, maps to 8010.
        const QSerialPort::SerialPortError causa = port_.error();
        const QString detalle = port_.errorString();
        port_.clearError();
        if (causa == QSerialPort::DeviceNotFoundError) Error(kErrNumeroPuerto, QStringLiteral("Invalid port number"));
        Error(kErrNoDisponible, QStringLiteral("The hardware is not available (%1)").arg(detalle));
    }
    // The first setter that fails stops the chain, and the port is closed so it is not left open
    // with a half-set line.
    if (!port_.setBaudRate(linea.baudios) || !port_.setParity(linea.paridad) || !port_.setDataBits(linea.datos) ||
        !port_.setStopBits(linea.parada)) {
        const QString detalle = port_.errorString();
        port_.close();
        Error(kErrEstadoLinea, QStringLiteral("Could not set comm state (%1)").arg(detalle));
    }
}

void MSComm::setOutput(const QByteArray& datos) {
    if (!PortOpen()) Error(kErrPuertoCerrado, QStringLiteral("Operation valid only when the port is open"));
    // A short write raises 8020.
    if (port_.write(datos) != datos.size()) Error(kErrSalida, port_.errorString());
    // Loops because one wait may return after only part of the buffer is written; a timeout raises
    // 8020.
    while (port_.bytesToWrite() > 0)
        if (!port_.waitForBytesWritten(kEsperaSalidaMs)) Error(kErrSalida, port_.errorString());
}
