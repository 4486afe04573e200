// Payment-means accounts: the kind predicates and the list of accounts.
#include "payment_means/medios_pago.h"

#include "data/db_dll.h"
#include "lookup/consultas_negocio.h"
#include "shared_library/lib_util.h"

#include <QHash>
#include <optional>
#include <initializer_list>

namespace {

constexpr auto CI = Qt::CaseInsensitive;

// The account row a predicate judges, read from MA_CUENTAS.
struct Cuenta {
    QString codigo;
    QString descripcion;
    QString medioDePago;
    QString tipoVista;
};

QString Texto(ado::Recordset& rs, const char* columna) {
    return libUtil().ValorNoNulo(rs.value(QLatin1String(columna))).toString().trimmed();
}

Cuenta LeerFila(ado::Recordset& rs) {
    return {Texto(rs, "Codigo"), Texto(rs, "Descripcion"), Texto(rs, "MedioDePago"), Texto(rs, "TipoVista")};
}

// The accounts read while a LecturaCuentasUnica is alive, by how they were looked for.
thread_local QHash<QString, std::optional<Cuenta>>* leidas = nullptr;

template <typename Leer>
std::optional<Cuenta> Memorizada(const QString& clave, Leer leer) {
    if (!leidas) return leer();
    if (const auto it = leidas->constFind(clave); it != leidas->cend()) return *it;
    const std::optional<Cuenta> cuenta = leer();
    leidas->insert(clave, cuenta);
    return cuenta;
}

// The first account whose trimmed `columna` equals the trimmed key.
std::optional<Cuenta> BuscarPorColumna(const QString& columna, const QString& clave) {
    return Memorizada(columna.toUpper() + QLatin1Char('|') + clave.trimmed(), [&]() -> std::optional<Cuenta> {
        ado::Recordset rs;
        if (!gDB().ExisteEnTabla(QStringLiteral("ma_cuentas"), clave.trimmed(), columna, &rs, ado::adBSTR, {}, true))
            return std::nullopt;
        return LeerFila(rs);
    });
}

// The account of an optional code; when no account has it, the account whose
// code is that text.
std::optional<Cuenta> BuscarPorCodigoOpcional(const QString& codigoOpcional) {
    return Memorizada(QStringLiteral("BUSCARCUENTA|") + codigoOpcional, [&]() -> std::optional<Cuenta> {
        ado::Recordset rs;
        QString codigo = codigoOpcional;
        bool porCodigoOpcional = true;
        if (!ModGlobal::BuscarCuenta(codigo, &rs, true, porCodigoOpcional)) return std::nullopt;
        return LeerFila(rs);
    });
}

// Key choice of the predicates that prefer the account code: `codigo` when it
// is not "", otherwise the optional code when it is not blank.
std::optional<Cuenta> BuscarPorCodigoPrimero(const QString& codigoOpcional, const QString& codigo,
                                             bool opcionalConBuscarCuenta) {
    if (codigo != QString()) return BuscarPorColumna(QStringLiteral("Codigo"), codigo);
    if (codigoOpcional.trimmed().isEmpty()) return std::nullopt;
    return opcionalConBuscarCuenta ? BuscarPorCodigoOpcional(codigoOpcional.trimmed())
                                   : BuscarPorColumna(QStringLiteral("CodigoOpcional"), codigoOpcional);
}

// Key choice of the predicates that prefer the optional code: `codigoOpcional`
// when it is not "", otherwise the account code when it is not blank.
std::optional<Cuenta> BuscarPorOpcionalPrimero(const QString& codigoOpcional, const QString& codigo) {
    if (codigoOpcional != QString()) return BuscarPorColumna(QStringLiteral("CodigoOpcional"), codigoOpcional);
    if (codigo.trimmed().isEmpty()) return std::nullopt;
    return BuscarPorColumna(QStringLiteral("Codigo"), codigo);
}

bool EsDeClase(const Cuenta& cuenta, std::initializer_list<const char*> clases) {
    for (const char* clase : clases)
        if (cuenta.medioDePago.compare(QLatin1String(clase), CI) == 0) return true;
    return false;
}

// EsCheque and EsTarjeta: the description is written only when the account exists.
bool EsClasePorCodigo(const QString& codigoOpcional, QString& descripcion, const QString& codigo, const char* clase) {
    const std::optional<Cuenta> cuenta = BuscarPorCodigoPrimero(codigoOpcional, codigo, false);
    if (!cuenta) return false;
    descripcion = cuenta->descripcion;
    return EsDeClase(*cuenta, {clase});
}

// EsChequePropio and EsMedioDePagoDB: code and description written only when found.
template <typename Prueba>
bool EsClasePorOpcional(const QString& codigoOpcional, QString& codigo, QString& descripcion, Prueba prueba) {
    const std::optional<Cuenta> cuenta = BuscarPorOpcionalPrimero(codigoOpcional, codigo);
    if (!cuenta) return false;
    codigo = cuenta->codigo;
    descripcion = cuenta->descripcion;
    return prueba(*cuenta);
}

}  // namespace

namespace ast {

QString ListaCuentasMedioDePago(QString& texto, QString& codigos) {
    texto.clear();
    codigos.clear();
    QString resultado;
    QString sql = QStringLiteral(
        "Select Codigo,CodigoOpcional,Descripcion from ma_cuentas where (MedioDePago is not null AND MEDIODEPAGO <> "
        "'') order by CodigoOpcional");
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString opcional = libUtil().ValorNoNulo(rs.value(QStringLiteral("CodigoOpcional"))).toString();
        if (opcional.trimmed().isEmpty()) continue;
        texto += opcional + QStringLiteral(": ") +
                 libUtil().ValorNoNulo(rs.value(QStringLiteral("Descripcion"))).toString() + QStringLiteral("\r\n");
        resultado += QStringLiteral(" , ") + opcional;
        codigos += QStringLiteral(" , ") + libUtil().ValorNoNulo(rs.value(QStringLiteral("Codigo"))).toString();
    }
    gDB().CierraRecordset(rs);
    return resultado;
}

bool EsMedioDePagoEfectivoORetencion(const QString& codigoOpcional, QString& descripcion, const QString& codigo) {
    descripcion.clear();
    const std::optional<Cuenta> cuenta = BuscarPorCodigoPrimero(codigoOpcional, codigo, true);
    if (!cuenta) return false;
    descripcion = cuenta->descripcion;
    return EsDeClase(*cuenta, {"EF", "RI", "RG", "RB", "RO"});
}

bool EsChequePropio(const QString& codigoOpcional, QString& codigo, const QString&, QString& descripcion) {
    return EsClasePorOpcional(codigoOpcional, codigo, descripcion, [](const Cuenta& cuenta) {
        return cuenta.tipoVista.compare(QLatin1String("BC"), CI) == 0 && EsDeClase(cuenta, {"CH"});
    });
}

bool EsMedioDePagoDB(const QString& codigoOpcional, QString& codigo, const QString&, QString& descripcion) {
    return EsClasePorOpcional(codigoOpcional, codigo, descripcion,
                              [](const Cuenta& cuenta) { return EsDeClase(cuenta, {"DB"}); });
}

}  // namespace ast

namespace ModMediosDePago {

bool EsCheque(const QString& codigoOpcional, QString& descripcion, const QString& codigo) {
    return EsClasePorCodigo(codigoOpcional, descripcion, codigo, "CH");
}

bool EsTarjeta(const QString& codigoOpcional, QString& descripcion, const QString& codigo) {
    return EsClasePorCodigo(codigoOpcional, descripcion, codigo, "TJ");
}

LecturaCuentasUnica::LecturaCuentasUnica() : propia_(leidas == nullptr) {
    if (propia_) leidas = new QHash<QString, std::optional<Cuenta>>();
}

LecturaCuentasUnica::~LecturaCuentasUnica() {
    if (!propia_) return;
    delete leidas;
    leidas = nullptr;
}

QString CodigoPorOpcional(const QString& codigoOpcional) {
    if (!leidas) {
        return gDB()
            .DatosTabla(QStringLiteral("ma_cuentas"), codigoOpcional, QStringLiteral("Codigo"),
                        QStringLiteral("CodigoOpcional"))
            .toString()
            .trimmed();
    }
    const std::optional<Cuenta> cuenta = BuscarPorColumna(QStringLiteral("CodigoOpcional"), codigoOpcional);
    return cuenta ? cuenta->codigo : QString();
}

}  // namespace ModMediosDePago
