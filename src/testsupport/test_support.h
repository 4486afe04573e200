#pragma once
// Helpers shared by the test programs.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A fresh application folder for one test: MVPAGOS_HOME points at it while the
// object lives, and is restored afterwards.
class AppHome {
public:
    AppHome();
    ~AppHome();
    AppHome(const AppHome&) = delete;
    AppHome& operator=(const AppHome&) = delete;
    // The folder, without a trailing separator.
    QString path() const;
    // A file inside the folder.
    QString file(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// Path of a file of the source tree (db/schema.sql, ...).
QString sourcePath(const QString& relative);

}  // namespace testsupport
