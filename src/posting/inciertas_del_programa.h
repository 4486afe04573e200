#pragma once
// What this program keeps of the uncertain orders while it runs: the orders it
// kept (each file's lock held) and what it last saw of their folder. A program
// started again keeps nothing of it.
#include "posting/grabacion_incierta.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <ctime>
#include <optional>
#include <vector>

namespace posting {

// An order kept by this program: its file (none when it could not be
// written) and the descriptor that holds the file's lock while the program runs.
struct OrdenPropia {
    OrdenIncierta orden;
    QString ruta;
    int fd = -1;
};

// The folder as it was when it was last gone through: whether it was there,
// when it last changed, and whether it held an order of the database left
// unsettled. While it stays so, a save need not go through it again.
struct Vistazo {
    bool visto = false;
    bool existe = false;
    timespec cambio{};
    bool pendientes = false;
};

struct InciertasDelPrograma {
    std::vector<OrdenPropia> propias;
    Vistazo vistazo;
    // The kept files already told as unreadable or not this workstation's, by
    // device, inode, size and time of change: each is told once.
    QSet<QString> avisados;
    // The kept files another running program holds, by the same identity, with
    // the order each held when it was read (none: not one): read again only
    // once changed.
    QHash<QString, std::optional<OrdenIncierta>> ajenas;
};

// Never destroyed: nothing kept here is needed after the program ends, and a
// static object's destructor may look at it as the program exits.
InciertasDelPrograma& inciertasDelPrograma();

}  // namespace posting
