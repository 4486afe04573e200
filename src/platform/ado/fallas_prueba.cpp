#include "platform/ado/fallas_prueba.h"

#include <atomic>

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

void QuitarFalla() {
    lecturaArmada = false;
    contando = false;
    objetivo = 0;
}

int SentenciasContadas() { return contadas; }

QStringList TextosContados() { return textos; }

bool FallaOcurrida() { return ocurrida; }

namespace detail {

bool FallaDebida(const QString& sql, long& nativo, QString& descripcion) {
    if (!contando.load(std::memory_order_relaxed)) return false;
    textos.append(sql);
    if (++contadas != objetivo) return false;
    ocurrida = true;
    nativo = nativoFalla;
    descripcion = QStringLiteral("Statement %1 of the transaction failed (injected fault).").arg(contadas);
    return true;
}

bool LecturaFallida(const QString& sql, int& codigo) {
    if (!lecturaArmada.load(std::memory_order_relaxed)) return false;
    if (!sql.contains(fragmentoLectura, Qt::CaseInsensitive)) return false;
    lecturaArmada = false;
    ocurrida = true;
    codigo = codigoLectura;
    return true;
}

}  // namespace detail
}  // namespace ado::testing
