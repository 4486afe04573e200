#pragma once
// A VFS whose files are descriptors the tool opened itself: SQLite reads and
// writes a new file, or reads a held one, through it and never opens, looks up
// or removes a name.
#include <QString>
#include <string>

namespace ado::sqlite::recovery {

// The VFS's name for sqlite3_open_v2, registered on first use.
const char* DescriptorVfs();

// Lets SQLite open the descriptor `fd` through the VFS as the database `name`,
// until the name is dropped; the VFS opens a duplicate of it.
void AddDescriptor(const std::string& name, int fd);
// The same for a file that is only read (`fd` its descriptor, `path` its own
// path): every write to it fails, and its reads are noted as the engine's own
// reads are. With `name` + "-wal" registered too, that is its write-ahead
// journal; without it, a journal that its header asks for is an empty one.
void AddReadOnlyDescriptor(const std::string& name, int fd, const QString& path);
void DropDescriptor(const std::string& name);

}  // namespace ado::sqlite::recovery
