#pragma once
// A damaged database file, or a disk that failed or is full under one, told to
// the operator in the program's own box: the file, what failed, and what to do
// (check the file; for a disk, check the disk before any restore, and the
// program writes nothing more into that database until it starts again; for a
// full disk, free space). The error
// reporters (LibUtil::MostrarError, DB_Dll::TratamientoErrores,
// ModGlobal::MensajeError) and the connection's opening ask here first, so that
// the failure is told in this box and no generic error box comes before it or
// follows from it.
//
// It is told once per action of the operator (a key, a click, a word of the
// toolbar, with all that it sets off): once the action has met it, the action
// ends with the box. A window the action opened closes after it, no other box
// and no window of that action is shown. What the next action meets is told as
// itself: a lock time-out, a full disk or a closed recordset of its own is no
// consequence of damage met before.
//
// Only what the windows' thread met counts: damage that a connection of another
// thread meets (a report, the statistics) is that thread's. The actions, the
// notes and the box are the windows' thread's alone: used from another thread,
// they do nothing (a debug build stops there).
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace BaseDanada {

// The one way to ask whether a piece of work met a failing file: made before
// it, Hallada() tells afterwards whether the connections of the calling thread
// met a damaged file or a failing disk since, even where the error itself was
// passed over.
class Marca {
public:
    Marca();
    bool Hallada() const;

private:
    quint64 desde_;
};

// One action of the operator, from its event handler's start to its end. While
// the outermost one lives, every message box and modal window is put to it:
// after damage was met in the action, each is answered as refused unseen, the
// program's box about the damage alone is shown, once, and the modal windows
// the action opened are closed after it. When it ends, damage met and not yet
// told (where errors pass in silence) is told; when it ends by an exception, that
// damage, with what the action noted, is left to the next action to tell, as is
// damage met outside any action. An action inside another one is part of it. On
// the windows' thread only: elsewhere it is no action.
class Accion {
public:
    Accion();
    ~Accion();
    Accion(const Accion&) = delete;
    Accion& operator=(const Accion&) = delete;

private:
    bool enVentanas_ = false;  // made on the windows' thread
    bool exterior_ = false;
    int excepciones_ = 0;
    std::optional<vb::BoxFilter> filtro_;
};

// True when the current action met a damaged file or a failing disk (outside
// any action: since the last one ended, or since a reset).
bool Hallada();

// Shows the program's box about the file that failed last, unless the current
// action has shown it already.
void Avisar();

// What the current action has done that stands (an order committed, under its
// number) and what it left undone: the box about damage met after it begins with
// this text instead of saying that nothing was saved.
void NotarHecho(const QString& hecho);

// What damage met in the work that follows means beyond it (no order can be
// saved without the number the damage kept from being read): the box about
// damage met while it is noted says it after the damage. An empty text ends it;
// so does the end of the action, once the damage met in it was told.
void NotarConsecuencia(const QString& consecuencia);

// What a commit that fails after its pages went into the journal leaves
// unknown (the order, under its number, may be stored, and how to find out):
// the box about such a failure says it instead of saying that nothing was
// saved. An empty text ends it; so does the end of the action.
void NotarIncierto(const QString& incierto);

// For a reporter, before its own box: true when `error` is to be told as the
// damage, that is, the current action met a damaged file or a failing disk (the
// error is the failure itself, or came after it, such as an operation on the
// recordset the damage left unopened, 3704 or 3709). The program's box is then
// shown, once per action, and the reporter leaves the procedure (answer
// vbAbort) without a box of its own. `registro` holds the reporter's line for
// the error log, with the error's own words; the first report of the action
// adds to it the file and what failed. Off the windows' thread: false.
bool Reportar(const vb::VbError& error, QString& registro);
bool Reportar(const vb::VbError& error);

// Forgets the damage met so far: what is found from now on is the next
// action's own.
void Empezar();

}  // namespace BaseDanada
