/*
 * Opens the program's embedded database on a background thread during start-up and hands the
 * result to the first connection open that asks for the same database. AdelantarConexion reads the
 * login from the command line, records the target in the shared Adelantada state, starts
 * std::async and installs tomar as the engine override. tomar, under the state's mutex, checks
 * that the requested open names the same login keys and file, and then moves the future into a
 * MotorAdelantado, at most once. That engine's open waits for the thread, relays the notices it
 * left in Preparacion, and then forwards every later call to the engine the thread built, or
 * rethrows the thread's failure.
 */
#include "app/conexion_adelantada.h"
#include "app/conexion_adelantada_estado.h"

#include "app/inicio.h"
#include "data/sql_text.h"
#include "platform/ado/engine_notices.h"
#include "platform/ado/engine.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include <exception>
#include <future>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace ModGlobal {

// A function-local static, built on first use and shared by the starting thread and the thread
// that later opens. Its own mutex guards every field.
Adelantada& adelantada() {
    static Adelantada a;
    return a;
}

namespace {

// Only the four login keys are compared, so other attributes may differ. QMap::value gives an
// empty string for a missing key, so a key missing from both maps counts as equal.
bool mismaBase(const QMap<QString, QString>& a, const QMap<QString, QString>& b) {
    for (const char* clave : {"server", "database", "uid", "pwd"}) {
        const QString k = QLatin1String(clave);
        if (a.value(k) != b.value(k)) return false;
    }
    return true;
}

// The engine that the open asks for: it waits for the thread and then is the
// engine the thread opened.
class MotorAdelantado : public ado::Engine {
public:
    MotorAdelantado(std::future<Apertura> apertura, QString archivo, std::shared_ptr<Preparacion> preparacion)
        : apertura_(std::move(apertura)), archivo_(std::move(archivo)), preparacion_(std::move(preparacion)) {}

    QString providerName() const override { return motor_ ? motor_->providerName() : QString(); }
    // Polls every 50 ms instead of blocking on the future, so notices that the background thread
    // posted can be relayed from this thread while it waits.
    void open(const ado::ConnectionSettings& settings, ado::Errors& errors) override {
        while (apertura_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            std::unique_lock lock(preparacion_->mutex);
            // exchange reads and clears the flag in one step under the lock. The fields are copied
            // and the lock is released before notifying, so the background thread's notice
            // callbacks are not held up while listeners run. Each notice overwrites the one before
            // it, so only the latest is relayed.
            if (!std::exchange(preparacion_->nueva, false)) continue;
            const QString puesto = preparacion_->puesto;
            const qint64 ms = preparacion_->ms;
            const bool comprobacion = preparacion_->comprobacion;
            lock.unlock();
            if (comprobacion)
                ado::detail::NotifyCheck(ms);
            else
                ado::detail::NotifyPreparation(puesto, ms);
        }
        // get() can be called only once; after it the future holds nothing.
        Apertura a = apertura_.get();
        // The thread's errors are appended before the rethrow, so the caller sees the same errors
        // and then the same exception that a direct open would give.
        if (a.falla) {
            for (const ado::Error& e : a.errores.items()) errors.Append(e);
            // The thread that opened counted the file's failure as its own: it
            // is this thread's to tell.
            for (const ado::Error& e : a.errores.items()) {
                // Only the first error with a Damaged or Disk failure is noted; other kinds are
                // passed on in errors only.
                if (e.Failure != ado::FileFailure::Damaged && e.Failure != ado::FileFailure::Disk) continue;
                ado::detail::NoteFailedFile(archivo_, e.Description, e.Failure);
                break;
            }
            std::rethrow_exception(a.falla);
        }
        // The timeout and isolation level come from this open's settings, because the background
        // open used settings built from the command line.
        motor_ = std::move(a.motor);
        motor_->setCommandTimeout(settings.commandTimeout);
        motor_->setIsolationLevel(settings.isolationLevel, errors);
    }
    void close() override {
        if (motor_) motor_->close();
    }
    bool isOpen() const override { return motor_ && motor_->isOpen(); }
    // These forwarders dereference motor_, so they need open to have succeeded first.
    void setCommandTimeout(int seconds) override { motor_->setCommandTimeout(seconds); }
    void setIsolationLevel(int level, ado::Errors& errors) override { motor_->setIsolationLevel(level, errors); }
    void setDefaultDatabase(const QString& name, ado::Errors& errors) override { motor_->setDefaultDatabase(name, errors); }
    ado::ExecOutcome execute(const QString& sql, ado::Errors& errors) override { return motor_->execute(sql, errors); }
    ado::ExecOutcome executeStreaming(const QString& sql, ado::Errors& errors,
                                      std::unique_ptr<ado::RowStream>& stream) override {
        return motor_->executeStreaming(sql, errors, stream);
    }
    ado::ResultSet openSchema(int schema, const QVariantList& criteria, ado::Errors& errors) override {
        return motor_->openSchema(schema, criteria, errors);
    }
    QVector<QVariant> insertRow(const ado::RowChange& row, ado::Errors& errors) override {
        return motor_->insertRow(row, errors);
    }
    void updateRow(const ado::RowChange& row, const QVector<QVariant>& original, ado::Errors& errors) override {
        motor_->updateRow(row, original, errors);
    }

private:
    std::future<Apertura> apertura_;
    QString archivo_;  // the database file the thread opened
    std::shared_ptr<Preparacion> preparacion_;
    std::unique_ptr<ado::Engine> motor_;
};

// Returns null to let the usual open go ahead. It refuses when the connection was already taken,
// was never started, the open carries a separate user id or password, or the login keys differ.
std::unique_ptr<ado::Engine> tomar(const ado::ConnectionSettings& settings) {
    Adelantada& a = adelantada();
    std::lock_guard lock(a.mutex);
    if (a.tomada || !a.apertura.valid() || !settings.userId.isEmpty() || !settings.password.isEmpty() ||
        !mismaBase(a.atributos, settings.attributes))
        return nullptr;
    // The file that this open would use, now that the application folder is known.
    const QString archivo =
        ado::kProgramEngines.embedded->databaseFile(settings.attributes.value(QStringLiteral("database")).trimmed());
    // Both paths go through cleanPath, so for example "/opt/mv/./Empresa.db" and
    // "/opt/mv/Empresa.db" match.
    if (archivo.isEmpty() || QDir::cleanPath(archivo) != QDir::cleanPath(a.archivo)) return nullptr;
    // The future is moved out with the flag set, so a second open with identical settings goes the
    // usual way.
    a.tomada = true;
    return std::make_unique<MotorAdelantado>(std::move(a.apertura), a.archivo, a.preparacion);
}

// The application folder as vb::AppPath gives it, read before the application
// object exists: MVPAGOS_HOME or the executable's folder.
QString carpetaAplicacion() {
    // A non-empty MVPAGOS_HOME wins. Otherwise the program's path is read from /proc/self/exe;
    // canonicalFilePath gives an empty string where that link does not exist, and that empty
    // result stops AdelantarConexion.
    if (const char* home = std::getenv("MVPAGOS_HOME"); home && *home)
        return QDir::cleanPath(QString::fromLocal8Bit(home));
    const QString programa = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return programa.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(programa).absolutePath());
}

}  // namespace

void AdelantarConexion() {
    QString servidor, base, usuario, clave;
    try {
        const QString texto = LineaDeComando();
        servidor = LeerItemParametro(texto, QStringLiteral("@Server"), QString());
        base = LeerItemParametro(texto, QStringLiteral("@DbName"), QString());
        usuario = LeerItemParametro(texto, QStringLiteral("@Usuario"), QString());
        clave = LeerItemParametro(texto, QStringLiteral("@Password"), QString());
    } catch (const vb::VbError&) {
        return;  // start-up reports it in its turn
    }
    // Without a user or a server nothing is started, and a server written with a leading '#' is
    // skipped as well.
    if (usuario.trimmed().isEmpty() || servidor.trimmed().isEmpty() || servidor.startsWith(QLatin1Char('#'))) return;
    servidor = ExtraerServidor(servidor);
    const ado::EmbeddedEngine* embebido = ado::kProgramEngines.embedded;
    if (!embebido || !ado::IsEmbeddedServer(servidor)) return;
    const QString carpeta = carpetaAplicacion();
    const QString nombre = base.trimmed();
    // A name holding '/' could point outside the application folder, so it is refused. Example:
    // folder /opt/mv and base "Empresa" give /opt/mv/Empresa.db.
    if (carpeta.isEmpty() || nombre.isEmpty() || nombre.contains(QLatin1Char('/'))) return;
    const QString archivo = QDir(carpeta).filePath(nombre + QStringLiteral(".db"));
    if (!QFileInfo(archivo).isFile()) return;

    using data::ValorConexion;
    ado::ConnectionSettings ajustes;
    ajustes.connectionString = QStringLiteral("PROVIDER=SQLOLEDB;Server=") + ValorConexion(servidor) +
                               QStringLiteral(";Database =") + ValorConexion(base) + QStringLiteral(";UId=") +
                               ValorConexion(usuario) + QStringLiteral(";Pwd=") + ValorConexion(clave) +
                               QLatin1Char(';');
    // These parsed attributes are what tomar later compares with the real open's attributes, so
    // server, database, uid and pwd must come out equal for the handoff to happen.
    ajustes.attributes = ado::ParseConnectionString(ajustes.connectionString);

    Adelantada& a = adelantada();
    std::lock_guard lock(a.mutex);
    // While a future is already stored, a second call leaves the first open in place.
    if (a.apertura.valid()) return;
    a.atributos = ajustes.attributes;
    a.archivo = archivo;
    a.tomada = false;
    auto preparacion = std::make_shared<Preparacion>();
    a.preparacion = preparacion;
    // The lambda captures copies of the settings, the file name, the engine pointer and the shared
    // Preparacion, so the thread never touches Adelantada.
    a.apertura = std::async(std::launch::async, [ajustes, archivo, embebido, preparacion] {
        Apertura r;
        // These callbacks only record the latest notice in Preparacion; MotorAdelantado::open
        // tells it on the waiting thread.
        ado::SetPreparationNotice([preparacion](const QString& puesto, qint64 ms) {
            const std::lock_guard lock(preparacion->mutex);
            preparacion->nueva = true;
            preparacion->comprobacion = false;
            preparacion->puesto = puesto;
            preparacion->ms = ms;
        });
        ado::SetCheckNotice([preparacion](qint64 ms) {
            const std::lock_guard lock(preparacion->mutex);
            preparacion->nueva = true;
            preparacion->comprobacion = true;
            preparacion->puesto.clear();
            preparacion->ms = ms;
        });
        // Any exception, including one from makeOnFile, is kept in falla instead of leaving the
        // future, and a partly opened engine is dropped.
        try {
            r.motor = embebido->makeOnFile(archivo);
            r.motor->open(ajustes, r.errores);
        } catch (...) {
            r.falla = std::current_exception();
            r.motor.reset();
        }
        return r;
    });
    // The override is installed while the mutex is still held, so tomar, which takes the same
    // mutex, always finds the state complete. instalada records that the override is this
    // module's.
    ado::SetEngineOverride(tomar);
    a.instalada = true;
}

}  // namespace ModGlobal
