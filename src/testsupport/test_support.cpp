/*
 * Scoped test helpers. EnvVar sets an environment variable and restores it on destruction. AppHome
 * combines a temporary folder with an EnvVar that points MVPAGOS_HOME at it.
 */
#include "testsupport/test_support.h"

#include <cstdlib>

namespace testsupport {

// Only the name pointer is stored, so the string it points to must outlive the object.
EnvVar::EnvVar(const char* name, const QByteArray& value) : name_(name) {
    if (const char* p = std::getenv(name)) {
        previous_ = p;
        hadPrevious_ = true;
    }
    setenv(name, value.constData(), 1);
}

EnvVar::~EnvVar() {
    if (hadPrevious_)
        setenv(name_, previous_.constData(), 1);
    else
        unsetenv(name_);
}

// dir_ is declared before home_, so it is built first and its path can be used here. On
// destruction, MVPAGOS_HOME is restored before the folder is removed.
AppHome::AppHome() : dir_(std::make_unique<QTemporaryDir>()), home_("MVPAGOS_HOME", dir_->path().toLocal8Bit()) {}

QString AppHome::path() const { return dir_->path(); }

QString AppHome::file(const QString& name) const { return dir_->path() + "/" + name; }

// When MV_SOURCE_DIR is not defined, the path stays relative to the working directory.
QString sourcePath(const QString& relative) {
#ifdef MV_SOURCE_DIR
    return QString::fromUtf8(MV_SOURCE_DIR) + "/" + relative;
#else
    return relative;
#endif
}

}  // namespace testsupport
