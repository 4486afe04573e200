#pragma once
// What every test program does first, before its application object.
#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

inline void PrepareTestProcess() {
    // Test discovery runs this binary outside ctest's environment.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        QByteArray dir = QDir::tempPath().toLocal8Bit() + "/mvpagos-test-runtime-" + QByteArray::number(getuid());
        mkdir(dir.constData(), 0700);
        chmod(dir.constData(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
    }
    QStandardPaths::setTestModeEnabled(true);
}

}  // namespace testsupport
