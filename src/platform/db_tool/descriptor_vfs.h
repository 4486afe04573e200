#pragma once
// A VFS whose files are descriptors the tool made itself: SQLite reads and
// writes a new file through it and never opens, looks up or removes a name.
#include <string>

namespace ado::sqlite::recovery {

// The VFS's name for sqlite3_open_v2, registered on first use.
const char* DescriptorVfs();

// Lets SQLite open the descriptor `fd` through the VFS as the database `name`,
// until the name is dropped; the VFS opens a duplicate of it.
void AddDescriptor(const std::string& name, int fd);
void DropDescriptor(const std::string& name);

}  // namespace ado::sqlite::recovery
