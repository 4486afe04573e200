/*
 * Tests MSComm, the serial-port object. Each property setter gets valid and invalid values, and a
 * rejected value must raise a VbError with a given Number while the property keeps the value of a
 * new object (9600,n,8,1 and port 1). A port number names a device, and the environment variable
 * MVPAGOS_COM<n> can replace it. PuertoAsignado sets that variable for one scope, so a test can
 * point a port at a socat pseudo-terminal pair or at a device that does not exist.
 */
#include "printing/mscomm.h"

#include "platform/vb/vb_error.h"
#include "printing/par_pty_test_helper.h"

#include <gtest/gtest.h>

namespace {

// Sets MVPAGOS_COM<n> while the object lives.
class PuertoAsignado {
public:
    // The variable name is built once and kept so that the destructor unsets the same variable;
    // the device name is stored in the local 8-bit encoding.
    PuertoAsignado(int puerto, const QString& dispositivo) : variable_("MVPAGOS_COM" + QByteArray::number(puerto)) {
        qputenv(variable_.constData(), dispositivo.toLocal8Bit());
    }
    ~PuertoAsignado() { qunsetenv(variable_.constData()); }

private:
    QByteArray variable_;
};

// Only VbError is caught, so any other exception escapes and fails the test; a normal return gives
// 0, which the tables below use for "no error".
long NumeroDeError(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

// Each case uses a fresh MSComm, so a rejected string is compared against the initial settings:
// "9600,n,8" lacks its stop-bit field, raises 380, and Settings() still reads 9600,n,8,1. Parity
// letters pass in either case, and 1.5 stop bits is accepted.
TEST(MSCommTest, SettingsAreCheckedWhenSet) {
    const struct {
        const char* settings;
        long error;
    } casos[] = {
        {"9600,n,8,1", 0},       {"19200,E,7,2", 0},   {"4800,o,5,1.5", 0}, {"115200,m,8,1", 0},
        {"2400,s,6,1", 0},       {"9600,n,8", 380},    {"9600,x,8,1", 380}, {"9600,n,9,1", 380},
        {"9600,n,4,1", 380},     {"rapido,n,8,1", 380}, {"0,n,8,1", 380},   {"9600,n,8,3", 380},
        {"9600,n,8,1,1", 380},
    };
    for (const auto& c : casos) {
        MSComm com;
        EXPECT_EQ(NumeroDeError([&] { com.setSettings(QString::fromLatin1(c.settings)); }), c.error) << c.settings;
        EXPECT_EQ(com.Settings(), c.error ? QStringLiteral("9600,n,8,1") : QString::fromLatin1(c.settings));
    }
}

// The accepted range is 1 to 255 inclusive; 0, -1 and 256 raise 8002 and leave CommPort() at 1.
TEST(MSCommTest, PortNumberMustBeBetweenOneAnd255) {
    const struct {
        int puerto;
        long error;
    } casos[] = {{1, 0}, {3, 0}, {255, 0}, {0, 8002}, {-1, 8002}, {256, 8002}};
    for (const auto& c : casos) {
        MSComm com;
        EXPECT_EQ(NumeroDeError([&] { com.setCommPort(c.puerto); }), c.error) << c.puerto;
        EXPECT_EQ(com.CommPort(), c.error ? 1 : c.puerto);
    }
}

// Without the variable, port n names ttyS<n-1>. An override applies only to the port it names, so
// port 3 is redirected while port 4 keeps ttyS3.
TEST(MSCommTest, PortNamesTheStandardDeviceUnlessTheEnvironmentNamesOne) {
    EXPECT_EQ(MSComm::Dispositivo(1), QStringLiteral("ttyS0"));
    EXPECT_EQ(MSComm::Dispositivo(3), QStringLiteral("ttyS2"));
    const PuertoAsignado asignado(3, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(MSComm::Dispositivo(3), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(MSComm::Dispositivo(4), QStringLiteral("ttyS3"));
}

// Port 7 is redirected to the writing end of the socat pair while QSerialPort reads the other end,
// so any byte that setOutput alters, adds or drops shows in the comparison.
TEST(MSCommTest, BytesSentReachTheOtherEndUnchanged) {
    ptytest::ParPty par;
    ASSERT_TRUE(par.listo());
    QSerialPort lector;
    lector.setPortName(par.lectura());
    ASSERT_TRUE(lector.open(QIODevice::ReadOnly)) << lector.errorString().toStdString();

    const PuertoAsignado asignado(7, par.escritura());
    MSComm com;
    com.setCommPort(7);
    com.setPortOpen(true);
    ASSERT_TRUE(com.PortOpen());
    // Control sequences, line ends, NUL and bytes above 127 pass as they are.
    const QByteArray primero("\x1b\x21\x20\x0d\x1b\x61\x01" "Caf\xe9\n", 12);
    const QByteArray segundo("\r\n\x1dV\x00\xff", 6);
    com.setOutput(primero);
    com.setOutput(segundo);
    // Two writes arrive as one stream: LeerBytes waits for 12 + 6 = 18 bytes, and the two buffers
    // joined must match byte for byte.
    EXPECT_EQ(ptytest::LeerBytes(lector, primero.size() + segundo.size()), primero + segundo);

    // The port number cannot change while open; opening twice is refused.
    EXPECT_EQ(NumeroDeError([&] { com.setCommPort(2); }), 8000);
    EXPECT_EQ(NumeroDeError([&] { com.setPortOpen(true); }), 8005);
    com.setPortOpen(false);
    EXPECT_FALSE(com.PortOpen());
    com.setPortOpen(false);  // closing a closed port does nothing
    // Output on a closed port raises 8018.
    EXPECT_EQ(NumeroDeError([&] { com.setOutput("x"); }), 8018);
}

// Opening a device name that does not exist raises 8002, and PortOpen() stays false.
TEST(MSCommTest, OpeningAPortWithoutDeviceFails) {
    const PuertoAsignado asignado(9, QStringLiteral("no-such-serial-device"));
    MSComm com;
    com.setCommPort(9);
    EXPECT_EQ(NumeroDeError([&] { com.setPortOpen(true); }), 8002);
    EXPECT_FALSE(com.PortOpen());
}

}  // namespace
