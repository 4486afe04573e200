/*
 * Arms injected faults for the tests and counts what the engine does meanwhile. There are four
 * kinds: one statement of a transaction chosen by its rank, the first read whose SQL holds a
 * fragment, reads of one disk file from a chosen rank, and one chosen call on that file. Every
 * Fail* call installs kHooks into sqlite::faultHooks, and the four hook functions at the end read
 * and update the shared state below. Tests arm first, run the code, then read the counters.
 * ClearFaults disarms but leaves the hooks installed and the counters readable.
 */
#include "platform/sqlite/testing/test_faults.h"

#include "platform/sqlite/sqlite_fault_hooks.h"

#include <QFileInfo>
#include <atomic>
#include <limits>
#include <mutex>

namespace ado::testing {
namespace {

// Set last by FailStatement, after objetivo and the other fields, and read relaxed by fallaDebida
// before it touches them.
std::atomic<bool> contando{false};
int objetivo = 0;
int contadas = 0;
QStringList textos;
long nativoFalla = 0;
bool ocurrida = false;
std::atomic<bool> lecturaArmada{false};
QString fragmentoLectura;
int codigoLectura = 0;
// Guards every field from archivoDisco to llamadasDisco; the hooks and the counters' readers take
// it.
std::mutex discoLock;
QString archivoDisco;  // canonical path
int lecturasDisco = 0;
int desdeDisco = 0;
bool diariosDisco = false;
bool discoFallo = false;  // a read or call of the disk failed since it was armed
int escriturasTrasFalla = 0;
int llamadaFallida = 0;  // the call of FailDiskCall to fail (1-based), 0 for none
int errorLlamada = 0;
int llamadasDisco = 0;

// True when `nombre` names the failing disk's file, or one of its journals with
// `diario`.
bool EsDelDisco(const char* nombre, bool diario) {
    QString ruta = QString::fromUtf8(nombre);
    // A journal's name is compared by its database's path: "/d/x.db-wal" becomes "/d/x.db" before
    // canonicalisation.
    if (diario) {
        for (const QLatin1String sufijo : {QLatin1String("-wal"), QLatin1String("-journal")})
            if (ruta.endsWith(sufijo)) ruta.chop(sufijo.size());
    }
    return QFileInfo(ruta).canonicalFilePath() == archivoDisco;
}

// Installs the engine's hook (the functions at the end of this file).
void instalar();

}  // namespace

// k is 1-based, since the hook pre-increments the count: with k = 3 the third statement after
// arming fails, and the others run.
void FailStatement(int k, long native) {
    instalar();
    objetivo = k;
    contadas = 0;
    textos.clear();
    nativoFalla = native;
    ocurrida = false;
    contando = true;
}

void FailRead(const QString& fragment, int code) {
    instalar();
    fragmentoLectura = fragment;
    codigoLectura = code;
    ocurrida = false;
    // One-shot: lecturaFallida clears this on its first match, so only one read fails.
    lecturaArmada = true;
}

// Every matching read from rank `from` fails: with from = 2 the first read passes and the second
// and later ones fail.
void FailDiskReads(const QString& file, int from, bool journals) {
    instalar();
    const std::lock_guard<std::mutex> lock(discoLock);
    archivoDisco = QFileInfo(file).canonicalFilePath();
    lecturasDisco = 0;
    desdeDisco = from;
    diariosDisco = journals;
    discoFallo = false;
    escriturasTrasFalla = 0;
    llamadaFallida = 0;
    llamadasDisco = 0;
    ocurrida = false;
    sqlite::diskFaultArmed = true;
}

void FailDiskCall(const QString& file, int k, int error) {
    instalar();
    const std::lock_guard<std::mutex> lock(discoLock);
    archivoDisco = QFileInfo(file).canonicalFilePath();
    lecturasDisco = 0;
    // No read count reaches this, so only the k-th call fails.
    desdeDisco = std::numeric_limits<int>::max();  // reads are the system's
    diariosDisco = true;
    discoFallo = false;
    escriturasTrasFalla = 0;
    llamadaFallida = k;
    errorLlamada = error;
    llamadasDisco = 0;
    ocurrida = false;
    sqlite::diskFaultArmed = true;
}

// Only disarms; counts and texts stay readable, and the hooks stay installed.
void ClearFaults() {
    sqlite::diskFaultArmed = false;
    lecturaArmada = false;
    contando = false;
    objetivo = 0;
}

int CountedStatements() { return contadas; }

QStringList CountedTexts() { return textos; }

bool FaultFired() { return ocurrida; }

int DiskReads() {
    const std::lock_guard<std::mutex> lock(discoLock);
    return lecturasDisco;
}

int WritesAfterFailure() {
    const std::lock_guard<std::mutex> lock(discoLock);
    return escriturasTrasFalla;
}

int DiskCalls() {
    const std::lock_guard<std::mutex> lock(discoLock);
    return llamadasDisco;
}

void ForgetFailedDisks() {
    sqlite::FailedDisks& d = sqlite::failedDisks();
    const std::lock_guard<std::mutex> guard(d.lock);
    d.files.clear();
}

namespace {

// While counting, records each statement's text; only the objetivo-th returns true, and the ones
// after it pass again.
bool fallaDebida(const QString& sql, long& nativo, QString& descripcion) {
    if (!contando.load(std::memory_order_relaxed)) return false;
    textos.append(sql);
    if (++contadas != objetivo) return false;
    ocurrida = true;
    nativo = nativoFalla;
    descripcion = QStringLiteral("Statement %1 of the transaction failed (injected fault).").arg(contadas);
    return true;
}

bool lecturaFallida(const QString& sql, int& codigo) {
    if (!lecturaArmada.load(std::memory_order_relaxed)) return false;
    if (!sql.contains(fragmentoLectura, Qt::CaseInsensitive)) return false;
    lecturaArmada = false;
    ocurrida = true;
    codigo = codigoLectura;
    return true;
}

bool lecturaDeDiscoFallida(const char* nombre, bool diario) {
    const std::lock_guard<std::mutex> lock(discoLock);
    // Journal reads fail only when armed with journals.
    if (diario && !diariosDisco) return false;
    if (!EsDelDisco(nombre, diario)) return false;
    if (++lecturasDisco < desdeDisco) return false;
    discoFallo = true;
    ocurrida = true;
    return true;
}

// Returns 0 to let the call go on, otherwise errorLlamada. With llamadaFallida 0 nothing fails,
// since the count starts at 1.
int escrituraDeDisco(const char* nombre, bool diario) {
    const std::lock_guard<std::mutex> lock(discoLock);
    if (!EsDelDisco(nombre, diario)) return 0;
    if (discoFallo) ++escriturasTrasFalla;
    if (++llamadasDisco != llamadaFallida) return 0;
    discoFallo = true;
    ocurrida = true;
    return errorLlamada;
}

// Order follows the fields of sqlite::FaultHooks.
const sqlite::FaultHooks kHooks{fallaDebida, lecturaFallida, lecturaDeDiscoFallida, escrituraDeDisco};

void instalar() { sqlite::faultHooks.store(&kHooks, std::memory_order_release); }

}  // namespace
}  // namespace ado::testing
