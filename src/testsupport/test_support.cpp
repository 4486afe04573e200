#include "testsupport/test_support.h"

#include <cstdlib>

namespace testsupport {

AppHome::AppHome() : dir_(std::make_unique<QTemporaryDir>()) {
    if (const char* p = std::getenv("MVPAGOS_HOME")) {
        previous_ = p;
        hadPrevious_ = true;
    }
    setenv("MVPAGOS_HOME", dir_->path().toLocal8Bit().constData(), 1);
}

AppHome::~AppHome() {
    if (hadPrevious_)
        setenv("MVPAGOS_HOME", previous_.constData(), 1);
    else
        unsetenv("MVPAGOS_HOME");
}

QString AppHome::path() const { return dir_->path(); }

QString AppHome::file(const QString& name) const { return dir_->path() + "/" + name; }

QString sourcePath(const QString& relative) {
#ifdef MV_SOURCE_DIR
    return QString::fromUtf8(MV_SOURCE_DIR) + "/" + relative;
#else
    return relative;
#endif
}

}  // namespace testsupport
