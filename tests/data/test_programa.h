#pragma once
// Test helper: a stand-in for a program that the code under test starts. The
// stand-in is a shell script that writes the arguments it received, one per
// line after their count, into "<name>.args" beside itself.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <optional>

namespace testprog {

// Writes the stand-in at `ruta`, executable.
inline void CrearProgramaQueAnota(const QString& ruta) {
    QFile guion(ruta);
    if (!guion.open(QIODevice::WriteOnly)) return;
    guion.write("#!/bin/sh\n"
                "salida=\"$0.args\"\n"
                "printf '%s\\n' \"$#\" \"$@\" > \"$salida.tmp\" && mv \"$salida.tmp\" \"$salida\"\n");
    guion.close();
    guion.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the stand-in at `ruta` received, waiting for it up to
// `esperaMs`; nothing when it did not run.
inline std::optional<QStringList> ArgumentosRecibidos(const QString& ruta, int esperaMs = 10000) {
    const QString salida = ruta + QStringLiteral(".args");
    QElapsedTimer reloj;
    reloj.start();
    while (!QFileInfo::exists(salida)) {
        if (reloj.elapsed() > esperaMs) return std::nullopt;
        QThread::msleep(10);
    }
    QFile f(salida);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lineas.isEmpty() && lineas.last().isEmpty()) lineas.removeLast();
    if (lineas.isEmpty() || lineas.first().toInt() != lineas.size() - 1) return std::nullopt;
    lineas.removeFirst();
    return lineas;
}

}  // namespace testprog
