/*
 * RAII guards for tests that each change one piece of process state in the constructor and put it
 * back in the destructor: an environment variable, the MVPAGOS_HOME folder, a folder's mode
 * together with root's capabilities, and the file-size limit along with the SIGXFSZ handler.
 * AppHome builds on EnvVar. Guards that are nested undo their changes in reverse order of
 * construction. sourcePath resolves files against the MV_SOURCE_DIR define.
 */
#include "testsupport/test_support.h"

#include <QFile>
#include <csignal>
#include <linux/capability.h>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

EnvVar::EnvVar(const char* name, const QByteArray& value) : name_(name) {
    // The earlier value is copied because a later setenv may overwrite the string that getenv
    // returned.
    if (const char* p = std::getenv(name)) {
        previous_ = p;
        hadPrevious_ = true;
    }
    setenv(name, value.constData(), 1);
}

EnvVar::~EnvVar() {
    // Only the name pointer is kept, so the caller's string must outlive the object.
    if (hadPrevious_)
        setenv(name_, previous_.constData(), 1);
    else
        unsetenv(name_);
}

// dir_ is declared before home_, so the folder exists when home_ reads its path, and the variable
// is restored before the folder is removed.
AppHome::AppHome() : dir_(std::make_unique<QTemporaryDir>()), home_("MVPAGOS_HOME", dir_->path().toLocal8Bit()) {}

QString AppHome::path() const { return dir_->path(); }

QString AppHome::file(const QString& name) const { return dir_->path() + "/" + name; }

namespace {
// The powers that pass over a file's mode, which root has.
constexpr int kPowersOverModes[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool setEffectivePowers(bool on) {
    // Version 3 spreads the sets over two structs; powers below 32 live in data[0].
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int power : kPowersOverModes) {
        const __u32 bit = 1u << power;  // every power here is below 32
        // Raising sets only the bits that are also permitted; a power that is not permitted cannot
        // be made effective.
        if (on) data[0].effective |= bit & data[0].permitted;
        else data[0].effective &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}
}  // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder)) {
    struct stat st {};
    // If stat fails, mode_ keeps its default of 0700. The 07777 mask keeps the permission and
    // special bits and drops the file type.
    if (::stat(folder_.constData(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(folder_.constData(), 0555);
    // Powers are dropped only for root. If capset fails, withoutPowers_ stays false and the
    // destructor does not try to raise them.
    withoutPowers_ = ::geteuid() == 0 && setEffectivePowers(false);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Powers come back before the chmod, so root can restore the mode of a folder it does not own.
    if (withoutPowers_) setEffectivePowers(true);
    ::chmod(folder_.constData(), mode_);
}

FileSizeLimit::FileSizeLimit(long long bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft
    // limit back.
    previousCur_ = static_cast<long long>(limit.rlim_cur);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previousCur_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

QString sourcePath(const QString& relative) {
#ifdef MV_SOURCE_DIR
    // MV_SOURCE_DIR is a compile-time define; without it the path is relative to the working
    // directory.
    return QString::fromUtf8(MV_SOURCE_DIR) + "/" + relative;
#else
    return relative;
#endif
}

}  // namespace testsupport
