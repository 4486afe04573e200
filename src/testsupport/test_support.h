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

// Path of a file of the source tree (db/schema.sql, ...).
QString sourcePath(const QString& relative);

}  // namespace testsupport

// Readable QString values in GoogleTest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
