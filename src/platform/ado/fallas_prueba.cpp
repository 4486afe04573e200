/*
 * Arms injected faults for tests, which the engine's detail hooks consult. A counted statement
 * fault records every statement's text and fails the k-th. A read fault fails the first statement
 * holding a fragment, and only once. A disk fault fails reads of one file from a given read on.
 * QuitarFalla disarms all three, and ocurrida records whether any of them fired. Only the disk
 * state is under a mutex.
 */
#include "platform/ado/fallas_prueba.h"

#include <QFileInfo>
#include <atomic>
#include <mutex>

namespace ado::testing {
namespace {

std::atomic<bool> contando{false};
int objetivo = 0;
int contadas = 0;
QStringList textos;
long nativoFalla = 0;
bool ocurrida = false;
std::atomic<bool> lecturaArmada{false};
QString fragmentoLectura;
int codigoLectura = 0;
std::atomic<bool> discoArmado{false};
std::mutex discoLock;
// Canonical, so different spellings of the same file compare equal.
QString archivoDisco;  // canonical path
int lecturasDisco = 0;
int desdeDisco = 0;

}  // namespace

void FallarSentencia(int k, long nativo) {
    objetivo = k;
    contadas = 0;
    textos.clear();
    nativoFalla = nativo;
    ocurrida = false;
    contando = true;
}

void FallarLectura(const QString& fragmento, int codigo) {
    fragmentoLectura = fragmento;
    codigoLectura = codigo;
    ocurrida = false;
    lecturaArmada = true;
}

void FallarLecturasDeDisco(const QString& archivo, int desde) {
    const std::lock_guard<std::mutex> lock(discoLock);
    archivoDisco = QFileInfo(archivo).canonicalFilePath();
    lecturasDisco = 0;
    desdeDisco = desde;
    discoArmado = true;
}

void QuitarFalla() {
    discoArmado = false;
    lecturaArmada = false;
    contando = false;
    // contadas, textos and ocurrida are kept, so a test can still read them after disarming.
    objetivo = 0;
}

int SentenciasContadas() { return contadas; }

QStringList TextosContados() { return textos; }

bool FallaOcurrida() { return ocurrida; }

namespace detail {

bool FallaDebida(const QString& sql, long& nativo, QString& descripcion) {
    if (!contando.load(std::memory_order_relaxed)) return false;
    textos.append(sql);
    // With k = 3 the third statement fails; later ones pass because the count has gone past
    // objetivo. With k = 0 no statement ever fails.
    if (++contadas != objetivo) return false;
    ocurrida = true;
    nativo = nativoFalla;
    descripcion = QStringLiteral("Statement %1 of the transaction failed (injected fault).").arg(contadas);
    return true;
}

bool LecturaFallida(const QString& sql, int& codigo) {
    if (!lecturaArmada.load(std::memory_order_relaxed)) return false;
    if (!sql.contains(fragmentoLectura, Qt::CaseInsensitive)) return false;
    // Disarms itself, so only the first matching statement fails.
    lecturaArmada = false;
    ocurrida = true;
    codigo = codigoLectura;
    return true;
}

bool LecturaDeDiscoFallida(const char* nombre) {
    if (!discoArmado.load(std::memory_order_relaxed)) return false;
    const QString ruta = QFileInfo(QString::fromUtf8(nombre)).canonicalFilePath();
    const std::lock_guard<std::mutex> lock(discoLock);
    if (ruta != archivoDisco) return false;
    // With desde = 2 the first read passes and the second and every later read fail; with 0 or 1
    // the first read already fails.
    if (++lecturasDisco < desdeDisco) return false;
    ocurrida = true;
    return true;
}

}  // namespace detail
}  // namespace ado::testing
