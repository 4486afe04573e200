#pragma once
// Helpers shared by the test programs.
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

namespace testsupport {

// An environment variable set to `value` while the object lives; its earlier
// value, or its absence, comes back afterwards.
class EnvVar {
public:
    EnvVar(const char* name, const QByteArray& value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// A fresh application folder for one test: MVPAGOS_HOME points at it while the
// object lives, and is restored afterwards.
class AppHome {
public:
    AppHome();
    AppHome(const AppHome&) = delete;
    AppHome& operator=(const AppHome&) = delete;
    // The folder, without a trailing separator.
    QString path() const;
    // A file inside the folder.
    QString file(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    EnvVar home_;
};

// The folder may not be written while the object lives, as a shared installation's
// application folder: its mode is 0555 and, when the tests run as root (whom no
// mode stops), the calling thread works without the powers that pass over a
// file's mode until the object ends, as the folder's owner, wherever it lies.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QByteArray folder_;
    unsigned mode_ = 0700;
    bool withoutPowers_ = false;
};

// A disk that is full for this process while the object lives: no file may grow
// beyond `bytes` (a write past it fails with EFBIG, its signal ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long previousCur_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// Path of a file of the source tree (db/schema.sql, ...).
QString sourcePath(const QString& relative);

}  // namespace testsupport

// Readable QString values in GoogleTest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
