#include "shared_library/base_danada.h"

#include "platform/ado/engine_notices.h"
#include "platform/ado/shell_words.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <exception>

namespace BaseDanada {
namespace {

const QString kTitulo = QStringLiteral("Base de datos dañada");
const QString kTituloDisco = QStringLiteral("Falla del disco de la base de datos");
const QString kTituloLleno = QStringLiteral("Disco de la base de datos lleno");

// The current action (outside any: since the last one ended, or a reset). It
// lives on the windows' thread, where the boxes and the reporters run.
struct Estado {
    int profundidad = 0;  // actions open, one inside the other
    quint64 marca = 0;    // ado::FailedFiles() when the action began
    bool avisada = false;     // the box was shown in the action
    bool registrada = false;  // the failure went to the error log in the action
    QString hecho;            // what the action did that stands
    QString consecuencia;     // what damage met now means beyond it
    QString incierto;         // what a commit that failed leaves unknown
    QList<QPointer<QDialog>> modales;  // the modal windows open when the action began
};

bool EnVentanas() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

Estado& estado() {
    static Estado e;
    return e;
}

// The state, from the windows' thread alone. Elsewhere none: a call from another
// thread is a fault of its caller, which a debug build stops at, and no part of
// the operator's action, which it leaves as it was.
Estado* estadoEnVentanas(const char* quien) {
    if (EnVentanas()) return &estado();
    Q_ASSERT_X(false, quien, "BaseDanada used off the windows' thread");
    return nullptr;
}

bool EsCaja(const QString& titulo) { return titulo == kTitulo || titulo == kTituloDisco || titulo == kTituloLleno; }

QString Titulo(ado::FileFailure falla) {
    return falla == ado::FileFailure::Disk ? kTituloDisco : falla == ado::FileFailure::DiskFull ? kTituloLleno : kTitulo;
}

// Inside an action: the box about the damage passes once, every other box and
// window after the damage is refused. A box that comes before the damage was
// told tells it in its place: the action never ends at the damage in silence.
bool Mostrar(const vb::ShownBox& caja) {
    if (!Hallada()) return true;
    Estado& e = estado();
    if (EsCaja(caja.title)) {
        if (e.avisada) return false;
        e.avisada = true;
        return true;
    }
    if (!e.avisada) Avisar();
    return false;
}

// The modal windows shown now, each a dialog in its own loop.
QList<QDialog*> VentanasModales() {
    QList<QDialog*> ventanas;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return ventanas;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialogo = qobject_cast<QDialog*>(w);
        if (dialogo && dialogo->isVisible() && dialogo->windowModality() != Qt::NonModal) ventanas << dialogo;
    }
    return ventanas;
}

// The action ends at the damage: the modal windows it opened close, unseen by
// their own closing code (which would ask the operator about what they hold).
void CerrarVentanas(const Estado& e) {
    for (QDialog* dialogo : VentanasModales()) {
        const bool previa = std::any_of(e.modales.cbegin(), e.modales.cend(),
                                        [dialogo](const QPointer<QDialog>& p) { return p.data() == dialogo; });
        if (!previa) dialogo->QDialog::done(QDialog::Rejected);
    }
}

QString Texto(const ado::FailedFile& falla, const QString& hecho, const QString& consecuencia, const QString& incierto) {
    const bool disco = falla.failure == ado::FileFailure::Disk;
    const bool lleno = falla.failure == ado::FileFailure::DiskFull;
    // A commit that failed after its pages went into the journal may have stored
    // them: the file is then not said to be as it was, nor anything unsaved.
    const bool incierta = falla.uncertain && hecho.isEmpty();
    QString que =
        lleno   ? QStringLiteral("El disco que guarda la base de datos \"%1\" está lleno: \"%2\".").arg(falla.file, falla.detail)
        : disco ? QStringLiteral("El disco que guarda la base de datos \"%1\" falló: \"%2\".").arg(falla.file, falla.detail)
                : QStringLiteral("La base de datos \"%1\" está dañada: una lectura falló con \"%2\".")
                      .arg(falla.file, falla.detail);
    if ((disco || lleno) && !incierta) que += QStringLiteral(" El archivo quedó como estaba.");
    const QString dicho = consecuencia.isEmpty() ? que : que + QStringLiteral("\r\n\r\n") + consecuencia;
    const QString consejo =
        lleno   ? QStringLiteral("Libere espacio en ese disco, o avise al administrador para que lo haga, y vuelva a "
                                 "intentarlo.")
        : disco ? QStringLiteral("El programa no grabará nada más en esta base hasta que se vuelva a iniciar: avise al "
                                 "administrador para que revise ese disco. No restaure ninguna copia de seguridad antes de "
                                 "que el disco esté revisado: el archivo puede estar entero, y una copia descartaría lo "
                                 "grabado después de ella.")
                : QStringLiteral("No siga grabando en esta base: avise al administrador para que la verifique con "
                                 "mvpagos-db check %1 y, si hace falta, restaure su última copia de seguridad.")
                      .arg(ado::ShellQuoted(falla.file));
    if (incierta) {
        const QString queda =
            incierto.isEmpty()
                ? QStringLiteral("Lo que se estaba grabando puede haber quedado grabado: no se sabrá hasta que el programa "
                                 "se vuelva a iniciar. Verifíquelo entonces antes de volver a grabarlo.")
                : incierto;
        return dicho + QStringLiteral("\r\n\r\n") + queda + QStringLiteral("\r\n\r\n") + consejo;
    }
    return hecho.isEmpty() ? dicho + QStringLiteral("\r\n\r\nNo se ha grabado nada. ") + consejo
                           : hecho + QStringLiteral("\r\n\r\n") + dicho + QStringLiteral("\r\n\r\n") + consejo;
}

}  // namespace

void Empezar() {
    Estado& e = estado();
    e.marca = ado::FailedFiles();
    e.avisada = false;
    e.registrada = false;
    e.hecho.clear();
    e.consecuencia.clear();
    e.incierto.clear();
}

Marca::Marca() : desde_(ado::FailedFiles()) {}

bool Marca::Hallada() const { return ado::FailedFiles() != desde_; }

Accion::Accion() {
    Estado* estadoAccion = estadoEnVentanas("Accion");
    if (!estadoAccion) return;
    enVentanas_ = true;
    Estado& e = *estadoAccion;
    exterior_ = e.profundidad++ == 0;
    if (!exterior_) return;
    excepciones_ = std::uncaught_exceptions();
    // Damage met before the action and not told yet is this action's to tell.
    if (!Hallada() || e.avisada) Empezar();
    e.modales.clear();
    for (QDialog* dialogo : VentanasModales()) e.modales << dialogo;
    filtro_.emplace(&Mostrar, [] { return !Hallada(); });
}

Accion::~Accion() {
    if (!enVentanas_) return;
    Estado& e = estado();
    if (exterior_) {
        // Damage met where errors pass in silence ends the action with its box;
        // not while the action ends by an exception (no box while it unwinds): the
        // damage, with what the action noted, is then the next action's to tell.
        const bool porExcepcion = std::uncaught_exceptions() != excepciones_;
        const bool porDecir = Hallada() && !e.avisada;
        if (!porExcepcion && porDecir) Avisar();
        filtro_.reset();
        if (!porExcepcion || !porDecir) Empezar();
        e.modales.clear();
    }
    --e.profundidad;
}

bool Hallada() { return EnVentanas() && ado::FailedFiles() != estado().marca; }

void Avisar() {
    Estado* estadoAccion = estadoEnVentanas("Avisar");
    if (!estadoAccion || estadoAccion->avisada) return;
    Estado& e = *estadoAccion;
    const ado::FailedFile falla = ado::LastFailedFile();
    const QString titulo = Titulo(falla.failure);
    // Inside an action its filter notes the box when it reaches the operator (a
    // box held for after a transaction is shown then).
    if (e.profundidad == 0) e.avisada = true;
    vb::MsgBox(Texto(falla, e.hecho, e.consecuencia, e.incierto), vb::vbCritical + vb::vbOKOnly, titulo);
    if (e.profundidad > 0 && e.avisada) CerrarVentanas(e);
}

void NotarHecho(const QString& hecho) {
    if (Estado* e = estadoEnVentanas("NotarHecho")) e->hecho = hecho;
}

void NotarConsecuencia(const QString& consecuencia) {
    if (Estado* e = estadoEnVentanas("NotarConsecuencia")) e->consecuencia = consecuencia;
}

void NotarIncierto(const QString& incierto) {
    if (Estado* e = estadoEnVentanas("NotarIncierto")) e->incierto = incierto;
}

bool Reportar(const vb::VbError&, QString& registro) {
    if (!Hallada()) return false;
    Estado& e = estado();
    if (!e.registrada) {
        e.registrada = true;
        const ado::FailedFile falla = ado::LastFailedFile();
        const QString nota = falla.failure == ado::FileFailure::Disk
                                 ? QStringLiteral("falló el disco de la base de datos \"%1\": %2")
                             : falla.failure == ado::FileFailure::DiskFull
                                 ? QStringLiteral("el disco de la base de datos \"%1\" está lleno: %2")
                                 : QStringLiteral("la base de datos \"%1\" está dañada: %2");
        registro += QStringLiteral(" (") + nota.arg(falla.file, falla.detail) + QLatin1Char(')');
    }
    Avisar();
    return true;
}

bool Reportar(const vb::VbError& error) {
    QString registro;
    return Reportar(error, registro);
}

}  // namespace BaseDanada
