#include "platform/ado/fallas_prueba.h"

#include <atomic>

namespace ado::testing {
namespace {

std::atomic<bool> contando{false};
int objetivo = 0;
int contadas = 0;
long nativoFalla = 0;
bool ocurrida = false;

}  // namespace

void FallarSentencia(int k, long nativo) {
    objetivo = k;
    contadas = 0;
    nativoFalla = nativo;
    ocurrida = false;
    contando = true;
}

void QuitarFalla() {
    contando = false;
    objetivo = 0;
}

int SentenciasContadas() { return contadas; }

bool FallaOcurrida() { return ocurrida; }

namespace detail {

bool FallaDebida(long& nativo, QString& descripcion) {
    if (!contando.load(std::memory_order_relaxed)) return false;
    if (++contadas != objetivo) return false;
    ocurrida = true;
    nativo = nativoFalla;
    descripcion = QStringLiteral("Statement %1 of the transaction failed (injected fault).").arg(contadas);
    return true;
}

}  // namespace detail
}  // namespace ado::testing
