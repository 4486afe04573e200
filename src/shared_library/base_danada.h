#pragma once
// A damaged database file, told to the operator in the program's own box: the
// file, SQLite's words and the check that finds the damage. The error reporters
// (LibUtil::MostrarError, DB_Dll::TratamientoErrores, ModGlobal::MensajeError)
// and the connection's opening ask here first, so that the damage is told in
// this box and no generic error box comes before it or follows from it.
//
// The damage is told once per action of the operator (a key, a click, a word of
// the toolbar, with all that it sets off): once the action has met it, no other
// box and no window of that action is shown, and the action ends with the box.
// What the next action meets is told as itself: a lock time-out, a full disk or
// a closed recordset of its own is no consequence of damage met before.
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"

#include <QString>
#include <optional>

namespace BaseDanada {

// One action of the operator, from its event handler's start to its end. While
// the outermost one lives, every message box and modal window is put to it:
// after damage was met in the action, each is answered as refused unseen, the
// program's box about the damage alone is shown, once. When it ends, damage met
// and not yet told (where errors pass in silence) is told. An action inside
// another one is part of it. Damage met outside any action and not told yet
// belongs to the next one.
class Accion {
public:
    Accion();
    ~Accion();
    Accion(const Accion&) = delete;
    Accion& operator=(const Accion&) = delete;

private:
    bool exterior_ = false;
    int excepciones_ = 0;
    std::optional<vb::BoxFilter> filtro_;
};

// True when the embedded engine met a damaged database file in the current
// action (outside any action: since the last one ended, or since a reset).
bool Hallada();

// Shows the program's box about the damaged file the embedded engine met last,
// unless the current action has shown it already.
void Avisar();

// What the current action has done that stands (an order committed, under its
// number) and what it left undone: the box about damage met after it begins with
// this text instead of saying that nothing was saved.
void NotarHecho(const QString& hecho);

// For a reporter, before its own box: true when `error` is to be told as the
// damage, that is, the embedded engine met a damaged database file in the
// current action (the error is the damage itself, or came after it, such as an
// operation on the recordset the damage left unopened, 3704 or 3709). The
// program's box is then shown, once per action, and the reporter leaves the
// procedure (answer vbAbort) without a box of its own. `registro` receives the
// line for the error log: the damage's own words for the first report of the
// action, nothing for the later ones.
bool Reportar(const vb::VbError& error, QString& registro);
bool Reportar(const vb::VbError& error);

// For tests: forgets the damage met so far.
void Reset();

}  // namespace BaseDanada
