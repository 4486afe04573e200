#pragma once
// Workstations under load: the payment window, never shown, into which
// generated orders are entered and saved by the word GRABAR as the operator
// does it, the database they share, the processes that run them side by side or
// get killed in the middle of a save, and the check of what they leave in the
// database.
//
// The workstation program (mvpagos-puesto, puesto.cpp) is built on this; the
// load tests and the benchmarks drive it through CorrerPuestos / CorrerCaidas.
#include "payment_order/frm_mv_pagos.h"
#include "posting/frm_mv_pagos_datos.h"

#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ado {
class Connection;
}

namespace carga {

// What the generated orders need of a company: the login's user, the
// configuration, the fiscal year, a cash box and a bank, the payment-means and
// supplier accounts, the suppliers' cost-centre splits and the receipt book of
// payment orders ("OPG", letter X, branch 1, numbering from 1). T-SQL.
QString DatosEmpresa(const QString& usuario);

// A database shared by the workstations: "<nombre>.db" in `carpeta`.
struct Base {
    QString carpeta;
    QString nombre;
    QString login;
    QString clave;
    // The suite's parameter string that opens it.
    QString Parametros() const;
    QString CadenaConexion() const;
    QString Archivo() const;
};

// Makes the database from the schema text (SQLite statements), adds its login
// (a small work factor: workstations start quickly) and the company data.
// Throws vb::VbError.
Base CrearBase(const QString& carpeta, const QString& nombre, const QString& esquema);

// One generated order: the supplier and the payment grid's rows.
struct Orden {
    QString cuenta;
    QString nombre;
    QString concepto;
    QVector<FilaPagos> filas;
};

// 1 to 8 rows, of every kind in turn (cash, dollars at the company's quote,
// each withholding, bank account, own cheques and third-party cheques numbered
// by workstation and order so that no cheque repeats, due in the four weeks
// after today): any nine orders of a workstation hold every kind.
Orden GenerarOrden(QRandomGenerator& azar, int puesto, int numero);

// The third-party cheques the orders pay with, as a collection leaves them in the
// portfolio (debit lines of the cheque account), so that the payment window
// finds each one: T-SQL statements, none when no order pays with a cheque.
QStringList ChequesEnCartera(const QVector<Orden>& ordenes);

// A payment window that counts the attempts of one GRABAR and keeps the number
// an order was saved under.
template <class Ventana>
class Registro : public Ventana {
public:
    void Inicializa() override;
    void MostrarTotal(const QString& total) override;

    int intentos = 0;  // write attempts of the last GRABAR
    bool guardado = false;
    QString numero;  // "0001-00000042-X" of the saved order
    bool grabando = false;
};

// A workstation: the payment window, loaded as at start-up and never shown. An
// order is entered into its fields and grid and saved by the word GRABAR of its
// toolbar, as F2 does: every field and cell rule of the window judges it first.
class Puesto : public Registro<FrmMvPagos> {
public:
    Puesto();
    bool DatosValidos() override;

    bool rechazado = false;  // the last GRABAR was refused by a rule
    bool imprimir = false;   // its saves print the receipt
};

// The save alone: the order goes from the window's state to the save-and-retry
// loop of the word GRABAR, no field or cell checked before. The tests of the
// save's own transaction drive it, saving one order again and again.
class Grabador : public Registro<FrmMvPagosDatos> {};

struct Resultado {
    QString numero;
    int intentos = 0;
    // "guardado", "agotado" (21 duplicates in a row), "rechazado" (a rule of the
    // window refused the order; its words are in the message boxes) or "error"
    QString resultado;
    QString recibo;  // the receipt's file the save printed, when it printed one
};

// Fills the window with the order as the operator would: the supplier, its
// voucher number, the date, the concept, the grid, each dollar row's account
// through the quote window. The window's print toggle is pressed when its
// `imprimir` is set (the receipt goes where the company's printing of payment
// orders sends it), the save alone's released.
// The filling is one action of the operator, as the window's keys are: a
// damaged file met in it is told in one box. False when it met one.
bool LlenarOrden(Puesto& puesto, const Orden& orden);
bool LlenarOrden(Grabador& grabador, const Orden& orden);

// LlenarOrden, then the word GRABAR, a second action, unless the filling met a
// damaged file (its box told it: the operator saves nothing there), so that an
// order meets at most one box about the damage. `mensajes` holds what the
// message boxes of this order showed.
Resultado GrabarOrden(Puesto& puesto, const Orden& orden, const QStringList& mensajes);
Resultado GrabarOrden(Grabador& grabador, const Orden& orden, const QStringList& mensajes);

// What the workstations left in the database.
struct Estado {
    int comprobantes = 0;  // saved payment orders
    long primero = 0;      // lowest and highest voucher number
    long ultimo = 0;
    long libro = 0;        // the receipt book's next number
    QStringList numeros;   // "0001-00000042-X" of every saved order
    QStringList fallas;    // every broken rule, in words; empty when all hold
};

// The rules: PRAGMA integrity_check is ok; every saved order is whole (header,
// balanced entry lines under one entry number of its own, under each line whose
// account takes cost centres the rows of its split and under no other line any,
// one audit row, one control row) and nothing is there of an order without its
// header; voucher numbers are used once and without
// gaps from the first; the receipt book stands at the highest number plus one.
Estado Verificar(ado::Connection& conexion);

// Runs `puestos` workstation processes at once, each saving `ordenes` orders,
// and waits for them (at most `limiteMs`; a process still running then is
// killed and reported). `espera`: the command time-out in seconds. Each
// workstation stands for a computer of its own, "PUESTO<n>": its key names it,
// and its folder of orders left unsettled is its own. With `imprimir`, every
// save prints its receipt, each workstation from its own receipt rows.
struct Corrida {
    int guardadas = 0;
    int agotadas = 0;
    int rechazadas = 0;      // refused by a rule of the window
    int errores = 0;
    int reintentos = 0;      // write attempts beyond the first, all orders
    int renumeradas = 0;     // orders written more than once (a number collided)
    int otroNumero = 0;      // orders saved under another number than the window showed
    int maxIntentos = 0;
    qint64 milisegundos = 0; // from the first start to the last end
    QVector<qint64> msPorOrden;  // each order's GRABAR, in milliseconds, sorted
    QStringList numeros;     // numbers reported saved
    QMap<QString, QString> recibos;  // by number reported saved: the receipt's file printed
    QStringList mensajes;    // message boxes other than the announced number (a refusal's words too),
                             // and windows not accepted
    QStringList problemas;   // processes that failed or hung
    // The p-th percentile (0 to 100) of msPorOrden; 0 without orders.
    qint64 Percentil(double p) const;
};
Corrida CorrerPuestos(const Base& base, const QString& programa, int puestos, int ordenes, int espera,
                      int limiteMs, bool imprimir = false);

// Kills workstation processes (SIGKILL) at random moments while they save,
// `simultaneos` at a time, until at least `grabaciones` saves were started;
// after every kill the database is opened and checked. Stops at the first
// broken rule.
struct Caidas {
    int muertes = 0;
    int grabaciones = 0;  // saves started: orders saved plus the ones killed
    Estado estado;        // the last check
};
Caidas CorrerCaidas(const Base& base, const QString& programa, int grabaciones, int simultaneos, quint32 semilla);

}  // namespace carga
