#pragma once
// What the connection opened ahead keeps while the program runs
// (conexion_adelantada.h).
#include "platform/ado/engine.h"

#include <QMap>
#include <QString>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

namespace ModGlobal {

// What the thread that opened the connection leaves.
struct Apertura {
    std::unique_ptr<ado::Engine> motor;
    ado::Errors errores;
    std::exception_ptr falla;
};

// The preparation of the database that the opening thread tells (ado::PreparationNotice),
// or its check after a crash (ado::CheckNotice, `comprobacion`), for the thread
// that waits for the open to tell it in its turn.
struct Preparacion {
    std::mutex mutex;
    bool nueva = false;
    bool comprobacion = false;
    QString puesto;
    qint64 ms = 0;
};

struct Adelantada {
    std::mutex mutex;
    QMap<QString, QString> atributos;  // server, database, uid, pwd
    QString archivo;                   // the database file opened
    std::future<Apertura> apertura;
    std::shared_ptr<Preparacion> preparacion;
    bool tomada = false;
    bool instalada = false;  // the engine override is ours
};

Adelantada& adelantada();

}  // namespace ModGlobal
