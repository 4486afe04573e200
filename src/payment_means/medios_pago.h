#pragma once
// Payment-means accounts: which kind of payment means an account of MA_CUENTAS
// is (cash, withholding, cheque, own cheque, card, the "DB" kind), and the list
// of the payment-means accounts offered to the operator. Pure lookups: they
// change nothing, keep no state and show no message of their own; a failure
// while reading reaches the caller.
//
// Kinds (MedioDePago, trimmed, letter case ignored): "EF" cash; "RI", "RG",
// "RB", "RO" withholdings; "CH" cheque (with TipoVista "BC" an own cheque of a
// bank account of the firm, otherwise a cheque of the portfolio); "TJ" card; "DB".
#include <QString>

namespace ast {

// Every payment-means account that has an optional code. `texto` receives one
// line per account: the optional code, ": ", the description and CR LF; the
// result the optional codes and `codigos` the account codes, each preceded by
// " , ". Accounts without an optional code are left out.
QString ListaCuentasMedioDePago(QString& texto, QString& codigos);

// Cash or withholding account. The account is looked up by `codigo` when it is
// not "" (blanks count as given), otherwise by the trimmed `codigoOpcional`
// (its optional code, or failing that its account code). `descripcion`
// receives the trimmed description, "" when no account is found.
bool EsMedioDePagoEfectivoORetencion(const QString& codigoOpcional, QString& descripcion, const QString& codigo);

// Own cheque: kind "CH" on a "BC" account. The account is looked up by
// `codigoOpcional` when it is not "", otherwise by the trimmed `codigo`. When
// found, `codigo` receives its trimmed account code and `descripcion` its
// trimmed description; otherwise both stay as passed. The third argument is
// part of the callers' argument list and is not used.
bool EsChequePropio(const QString& codigoOpcional, QString& codigo, const QString&, QString& descripcion);

// Account of the "DB" kind; looked up and written back as EsChequePropio.
bool EsMedioDePagoDB(const QString& codigoOpcional, QString& codigo, const QString&, QString& descripcion);

}  // namespace ast

namespace ModMediosDePago {

// Cheque account ("CH", own or of the portfolio). The account is looked up by
// `codigo` when it is not "", otherwise by the trimmed `codigoOpcional` as an
// optional code. `descripcion` receives the trimmed description when found and
// stays as passed otherwise.
bool EsCheque(const QString& codigoOpcional, QString& descripcion, const QString& codigo);

// Card account ("TJ"); looked up and written back as EsCheque.
bool EsTarjeta(const QString& codigoOpcional, QString& descripcion, const QString& codigo);

// While one is alive (on the thread that made it), the predicates above and
// CodigoPorOpcional read each account of MA_CUENTAS once: a save, which asks
// about the same rows again and again, makes one for its duration.
class LecturaCuentasUnica {
public:
    LecturaCuentasUnica();
    ~LecturaCuentasUnica();
    LecturaCuentasUnica(const LecturaCuentasUnica&) = delete;
    LecturaCuentasUnica& operator=(const LecturaCuentasUnica&) = delete;

private:
    bool propia_;
};

// The trimmed code of the account whose optional code is `codigoOpcional`
// (trimmed); "" when there is none.
QString CodigoPorOpcional(const QString& codigoOpcional);

}  // namespace ModMediosDePago
