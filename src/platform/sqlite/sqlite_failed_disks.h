#pragma once
// The databases whose disk failed under this process (canonical paths), with
// SQLite's and the system's words for the failure: nothing more is written into
// them until the program starts again. Never destroyed: a connection held by a
// static object closes as the program exits and asks for it then.
#include <QHash>
#include <QString>
#include <mutex>

namespace ado::sqlite {

struct FailedDisks {
    std::mutex lock;
    QHash<QString, QString> files;
};
inline FailedDisks& failedDisks() {
    static FailedDisks* const disks = new FailedDisks;
    return *disks;
}

}  // namespace ado::sqlite
