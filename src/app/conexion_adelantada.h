#pragma once
// The program's connection opened ahead, while its window is built: on the
// embedded engine the login's password check is the longest step of start-up.
namespace ModGlobal {

// Reads the server, database, user and password of the command line and, when
// they name an embedded database whose file is there, starts opening it on
// another thread (it may be called before the application object exists). The
// first Connection::Open for that very database file and login takes the
// opened connection, or the failure it met (the same errors, raised the same
// way); any other open goes its usual way. Does nothing without those items.
void AdelantarConexion();

}  // namespace ModGlobal
