#pragma once
// Files that the program appends to or rewrites in place, beside its databases
// (the error log, the connection list, the query definitions): opened only when
// the name is the file's one and only name.
#include <QString>
#include <sys/types.h>

namespace ArchivoPropio {

// A descriptor of the file `ruta` opened with `flags` (O_WRONLY or O_RDWR, with
// O_APPEND or O_TRUNC), or -1. An existing file is opened only when it is a plain
// file with no other name: neither a symbolic link nor a second name (hard link)
// of another file, such as a database, is ever written through, and no
// descriptor of such a file is opened or closed. The name is looked at without
// opening what it names, then what was looked at is opened, through /proc. A
// missing file is created with `modo` (less the umask).
int Abrir(const QString& ruta, int flags, mode_t modo);

}  // namespace ArchivoPropio
