#include "shared_library/base_danada.h"

#include "platform/ado/avisos_motor.h"

#include <exception>

namespace BaseDanada {
namespace {

const QString kTitulo = QStringLiteral("Base de datos dañada");

// The current action (outside any: since the last one ended, or a reset). The
// boxes and the reporters run on the windows' thread.
struct Estado {
    int profundidad = 0;  // actions open, one inside the other
    quint64 marca = 0;    // ado::ErroresBaseDanada() when the action began
    bool avisada = false;     // the box was shown in the action
    bool registrada = false;  // the damage went to the error log in the action
    QString hecho;            // what the action did that stands
};

Estado& estado() {
    static Estado e;
    return e;
}

void Empezar() {
    Estado& e = estado();
    e.marca = ado::ErroresBaseDanada();
    e.avisada = false;
    e.registrada = false;
    e.hecho.clear();
}

// Inside an action: the box about the damage passes once, every other box and
// window after the damage is refused.
bool Mostrar(const vb::ShownBox& caja) {
    if (!Hallada()) return true;
    Estado& e = estado();
    if (caja.title != kTitulo || e.avisada) return false;
    e.avisada = true;
    return true;
}

}  // namespace

Accion::Accion() {
    Estado& e = estado();
    exterior_ = e.profundidad++ == 0;
    if (!exterior_) return;
    excepciones_ = std::uncaught_exceptions();
    // Damage met before the action and not told yet (by a connection opened
    // ahead, on its own thread) is this action's to tell.
    if (!Hallada() || e.avisada) Empezar();
    filtro_.emplace(&Mostrar, [] { return !Hallada(); });
}

Accion::~Accion() {
    Estado& e = estado();
    if (exterior_) {
        // Damage met where errors pass in silence ends the action with its box;
        // not while the program is ending by an exception.
        if (std::uncaught_exceptions() == excepciones_ && Hallada() && !e.avisada) Avisar();
        filtro_.reset();
        Empezar();
    }
    --e.profundidad;
}

bool Hallada() { return ado::ErroresBaseDanada() != estado().marca; }

void Avisar() {
    Estado& e = estado();
    if (e.avisada) return;
    const ado::BaseDanada danada = ado::UltimaBaseDanada();
    const QString dano = QStringLiteral("La base de datos \"%1\" está dañada: una lectura falló con \"%2\".")
                             .arg(danada.archivo, danada.detalle);
    const QString consejo = QStringLiteral("No siga grabando en esta base: avise al administrador para que la "
                                           "verifique con \"mvpagos-db check %1\" y, si hace falta, restaure su "
                                           "última copia de seguridad.")
                                .arg(danada.archivo);
    const QString texto = e.hecho.isEmpty()
                              ? dano + QStringLiteral("\r\n\r\nNo se ha grabado nada. ") + consejo
                              : e.hecho + QStringLiteral("\r\n\r\n") + dano + QStringLiteral("\r\n\r\n") + consejo;
    // Inside an action its filter notes the box when it reaches the operator (a
    // box held for after a transaction is shown then).
    if (e.profundidad == 0) e.avisada = true;
    vb::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, kTitulo);
}

void NotarHecho(const QString& hecho) { estado().hecho = hecho; }

bool Reportar(const vb::VbError&, QString& registro) {
    registro.clear();
    if (!Hallada()) return false;
    Estado& e = estado();
    if (!e.registrada) {
        e.registrada = true;
        const ado::BaseDanada danada = ado::UltimaBaseDanada();
        registro = QStringLiteral("La base de datos \"%1\" está dañada: %2").arg(danada.archivo, danada.detalle);
    }
    Avisar();
    return true;
}

bool Reportar(const vb::VbError& error) {
    QString registro;
    return Reportar(error, registro);
}

void Reset() { Empezar(); }

}  // namespace BaseDanada
