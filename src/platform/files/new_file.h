#pragma once
// A new file in the folder of the name it is made for, written whole through its
// own descriptor and only then given that name. Where the file system allows it,
// the file has no name at all until then (O_TMPFILE); elsewhere it has a new name
// of its own beside the target ("<target>.XXXXXX.part"). Nothing is ever written
// through a name, so a name swapped meanwhile (a link to another file) is never
// written through, and the name is given as a link of the file's own descriptor,
// never by moving a name that someone could have replaced; only where the file
// system has no hard links is its temporary name moved, looked at before and after.
#include <QByteArray>
#include <sys/stat.h>

namespace files {

class NewFile {
public:
    // Made for `target`, with mode 0600 until told otherwise. `namedTemporary`
    // makes it under a name of its own even where it could have none. fd() is -1
    // when it could not be made, with the system's error in error().
    explicit NewFile(const QByteArray& target, bool namedTemporary = false);
    // Made in the folder open as `folder` (the descriptor is duplicated), for the
    // name `target` there: every name it makes, gives or removes is looked up
    // from that descriptor, never from a path, and so are the names passed to
    // link() and replace().
    NewFile(int folder, const QByteArray& target, bool namedTemporary = false);
    // A file that was not given a name is gone with the object, and so is its
    // temporary name.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }
    // Its temporary name, or "" when it has none.
    const QByteArray& temporary() const { return temporary_; }
    // The file itself (its device and inode, from its descriptor).
    const struct stat& made() const { return made_; }

    // Gives the file the name `name`, never over a file (EEXIST then): the
    // system's error, or 0. Its temporary name stays until dropTemporary().
    // Where the file system has no hard links (a FAT stick, a share without
    // unix extensions), the temporary name itself is moved to `name` by a
    // rename that never replaces a file, and is gone; where it cannot rename so
    // either, the link's error (EPERM, EOPNOTSUPP or ENOSYS) is returned.
    int link(const QByteArray& name);
    // Gives the file the name `name` in one step in place of the file that had
    // it: first under a fresh name of its own beside `name`, then moved over it.
    // Drops the temporary name and writes the folder to the disk: the system's
    // error, or 0; on failure `name` is as it was.
    int replace(const QByteArray& name);
    // Removes the temporary name, when it still names this file: the system's
    // error, or 0.
    int dropTemporary();

private:
    void make(const QByteArray& target, bool namedTemporary);
    int moveTemporary(const QByteArray& name, int linkError);
    bool stillNamed(const QByteArray& path) const;

    int folder_;  // what names are looked up from: a folder's descriptor, or AT_FDCWD
    QByteArray temporary_;
    int fd_ = -1;
    int error_ = 0;
    struct stat made_ {};
    bool named_ = false;
};

// The folder of the path `path` ("." for a bare name).
QByteArray FolderOf(const QByteArray& path);

// Writes a folder's entries to the disk, so that a name given there survives a
// power cut: the system's error, or 0.
int SyncFolder(const QByteArray& folder);

}  // namespace files
