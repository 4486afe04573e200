#pragma once
// Files that the program writes beside its databases (the error log, the
// connection list, the query definitions, the writers' queue): opened only when
// the name is the file's one and only name.
#include <QString>
#include <sys/types.h>

namespace ArchivoPropio {

// A descriptor of the existing file `ruta` opened with `flags`, or -1. It is
// opened only when it is a plain file with no other name: neither a symbolic link
// nor a second name (hard link) of another file, such as a database, is ever
// written through, and no descriptor of such a file is opened or closed (closing
// one would drop this process's locks on it). The name is looked at without
// opening what it names, then what was looked at is opened, through /proc.
int AbrirExistente(const QString& ruta, int flags);

// As AbrirExistente, and a missing file is created with `modo` (less the umask).
int Abrir(const QString& ruta, int flags, mode_t modo);

}  // namespace ArchivoPropio
