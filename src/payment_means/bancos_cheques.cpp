// Banks, chequebooks and cheques.
#include "payment_means/bancos_cheques.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/ado/ado.h"
#include "platform/ado/engine.h"
#include "platform/ado/stored_schema.h"
#include "platform/vb/interaction.h"
#include "shared_library/lib_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ast {

int16_t gDigitosCapitulo = 0;
int16_t gDigitosSubCapitulo = 0;
int16_t gDigitosRubro = 0;
int16_t gDigitosSubRubro = 0;
int16_t gDigitosCuenta = 0;
int16_t gDigitosSubCuenta = 0;
int16_t gFinCapitulo = 0;
int16_t gFinSubCapitulo = 0;
int16_t gFinRubro = 0;
int16_t gFinSubRubro = 0;
int16_t gFinCuenta = 0;
int16_t gFinSubCuenta = 0;

}  // namespace ast

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Configuracion(const char* clave) {
    QString auxiliar;
    return ModGlobal::Cfg(QLatin1String(clave), auxiliar);
}

// The leading number of a configuration value as a 16-bit whole number
// (nearest, halves to even); beyond the range raises error 6.
int16_t DigitosConfigurados(const char* clave) {
    const double valor = std::nearbyint(data::Val(Configuracion(clave)));
    if (valor < -32768.0 || valor > 32767.0) vb::RaiseOverflow();
    return static_cast<int16_t>(valor);
}

QString Quoted(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

QString IdBancoSQL(const QString& idBanco) { return Quoted(libUtil().FormatearCodigo(idBanco.trimmed(), 4)); }

QString Texto(ado::Recordset& rs, const char* columna) {
    return libUtil().ValorNoNulo(rs.value(QLatin1String(columna))).toString();
}

// Digits of the bank segment that follows a title code: the next level's
// digits when the title ends exactly at a level; otherwise the configuration
// is incoherent, which is reported, and the segment is empty.
int DigitosSegmentoBanco(const QString& titulo) {
    using namespace ast;
    const std::array<std::pair<int16_t, int16_t>, 5> niveles = {{{gFinCapitulo, gDigitosSubCapitulo},
                                                                 {gFinSubCapitulo, gDigitosRubro},
                                                                 {gFinRubro, gDigitosSubRubro},
                                                                 {gFinSubRubro, gDigitosCuenta},
                                                                 {gFinCuenta, gDigitosSubCuenta}}};
    for (const auto& [fin, digitos] : niveles)
        if (titulo.size() == fin) return digitos;
    vb::MsgBox(QStringLiteral("Incoherencia en la configuracion del Total de Digitos del Plan de Cuentas!, detectado "
                              "al intentar asignar la cuenta Banco"),
               vb::vbCritical, QStringLiteral("Atención"));
    return 0;
}

int DigitosSegmentoBancoActual(const QString& titulo) {
    ast::LeeDigitosPlanCuentas();
    ast::CalculaPosicionesPlanCuentas();
    return DigitosSegmentoBanco(titulo);
}

// The bank id filled with zeros to `n` characters: a code of letters and
// digits as text (its last n characters), any other value as a number.
QString IdBancoConCeros(const QString& idBanco, int n) {
    if (libUtil().ValidarCodigo(idBanco)) return (QString(n, QLatin1Char('0')) + idBanco.trimmed()).right(n);
    if (!libUtil().EsNumerico(idBanco)) return idBanco;
    const double valor = std::round(libUtil().TextoADoble(idBanco));
    const QString digitos = QString::number(std::fabs(valor), 'f', 0).rightJustified(n, QLatin1Char('0'));
    return valor < 0 ? QStringLiteral("-") + digitos : digitos;
}

// True when the program's connection is on the embedded engine, whose schema
// reads its own cheques by key (platform/ado/stored_schema.h).
bool EnLaBaseIncorporada() {
    return ado::IsEmbeddedServer(ado::ParseConnectionString(gDB().gCnn.ConnectionString()).value(QStringLiteral("server")));
}

// Opens a read-only list of chequebooks (or cheques) on the statement.
void Abrir(QString sql, ado::Recordset& rs) {
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
}

QString ChequerasDeCuentaSQL(const QString& cuenta) {
    return QStringLiteral("Select * from V_TA_CTRL_CHEQUERAS  with(nolock)  Where CuentaBanco  = ") + Quoted(cuenta) +
           QStringLiteral(" or CuentaBancoDiferido  = ") + Quoted(cuenta) + QLatin1Char(' ');
}

}  // namespace

namespace ast {

void LeeDigitosPlanCuentas() {
    gDigitosCapitulo = DigitosConfigurados("Digitos_Capitulo");
    gDigitosSubCapitulo = DigitosConfigurados("Digitos_SubCapitulo");
    gDigitosRubro = DigitosConfigurados("Digitos_Rubro");
    gDigitosSubRubro = DigitosConfigurados("Digitos_SubRubro");
    gDigitosCuenta = DigitosConfigurados("Digitos_Cuenta");
    gDigitosSubCuenta = DigitosConfigurados("Digitos_SubCuenta");
}

void CalculaPosicionesPlanCuentas() {
    gFinCapitulo = DigitosConfigurados("DIGITOS_CAPITULO");
    gFinSubCapitulo = static_cast<int16_t>(gFinCapitulo + DigitosConfigurados("DIGITOS_SUBCAPITULO"));
    gFinRubro = static_cast<int16_t>(gFinSubCapitulo + DigitosConfigurados("DIGITOS_RUBRO"));
    gFinSubRubro = static_cast<int16_t>(gFinRubro + DigitosConfigurados("DIGITOS_SUBRUBRO"));
    gFinCuenta = static_cast<int16_t>(gFinSubRubro + DigitosConfigurados("DIGITOS_CUENTA"));
    gFinSubCuenta = static_cast<int16_t>(gFinCuenta + DigitosConfigurados("DIGITOS_SUBCUENTA"));
}

QString ObtieneIdBancoDeCuenta(const QString& cuenta, const QString&, const QString&) {
    const int n = DigitosSegmentoBancoActual(Configuracion("TituloBancos"));
    const QString recortada = cuenta.trimmed();
    if (recortada.size() < n) return cuenta;
    QString idDelCodigo = recortada.right(n);
    while (idDelCodigo.startsWith(QLatin1Char('0'))) idDelCodigo.remove(0, 1);

    ado::Recordset rs;
    Abrir(ChequerasDeCuentaSQL(recortada), rs);
    const QString idBanco = rs.Eof() ? idDelCodigo : Texto(rs, "IdBanco");
    gDB().CierraRecordset(rs);
    return idBanco;
}

QString ObtieneCuentaBanco(const QString& idBancoOCuenta, bool diferido, bool esCuenta) {
    QString titulo = Configuracion("TituloBancos");
    ado::Recordset rs;
    if (esCuenta || idBancoOCuenta.trimmed().size() > titulo.trimmed().size()) {
        Abrir(ChequerasDeCuentaSQL(idBancoOCuenta.trimmed()), rs);
        const bool usada = !rs.Eof();
        gDB().CierraRecordset(rs);
        return usada ? idBancoOCuenta : QString();
    }
    if (diferido) titulo = Configuracion("TITULOBANCOSDIFERIDO");
    const QString idConCeros = IdBancoConCeros(idBancoOCuenta, DigitosSegmentoBancoActual(titulo));

    Abrir(QStringLiteral("Select * from V_TA_CTRL_CHEQUERAS  with(nolock)  Where IdBanco  = ") +
              IdBancoSQL(idBancoOCuenta),
          rs);
    const QString cuenta =
        rs.Eof() ? titulo + idConCeros : Texto(rs, diferido ? "CuentaBancoDiferido" : "CuentaBanco");
    gDB().CierraRecordset(rs);
    return cuenta;
}

bool BuscaChequeEnCartera(const QString& idBanco, const QString& nroComprobanteBancario, ado::Recordset& rs,
                          const vb::Currency& importe) {
    Abrir(QStringLiteral("SELECT * FROM V_ChequesEnCartera Where IdBanco = ") + IdBancoSQL(idBanco) +
              QStringLiteral(" and NroComprobanteBancario = ") + Quoted(nroComprobanteBancario.trimmed()),
          rs);
    if (rs.Eof()) return false;
    if (importe > vb::Currency() && rs.RecordCount() > 1) {
        while (!rs.Eof() && libUtil().TextoAMoneda(rs.value(QStringLiteral("Importe"))) != importe) rs.MoveNext();
        if (rs.Eof()) rs.MoveFirst();
    }
    return true;
}

std::optional<QString> NumeroChequePropio(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    qsizetype ceros = 0;
    while (ceros < t.size() - 1 && t[ceros] == QLatin1Char('0')) ++ceros;
    return t.mid(ceros);
}

QString LecturaCheque(const QString& texto) {
    QString lectura;
    // Plain ASCII, as nearly every stored cheque is, has no form to fold.
    if (std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (const QChar c : texto)
            if (c.isLetterOrNumber()) lectura += c.toLower();
        return lectura;
    }
    // Case folding after the compatibility fold, which it may leave unfolded
    // again; digits of any script are read as the digits they are.
    const QString plegado = texto.normalized(QString::NormalizationForm_KC)
                                .toCaseFolded()
                                .normalized(QString::NormalizationForm_KC);
    for (const char32_t c : plegado.toUcs4()) {
        if (QChar::isDigit(c))
            lectura += QLatin1Char(static_cast<char>('0' + QChar::digitValue(c)));
        else if (QChar::isLetterOrNumber(c))
            lectura += QString::fromUcs4(&c, 1);
    }
    return lectura;
}

namespace {

// An own cheque read once, to be compared with many stored texts.
class ChequeLeido {
public:
    explicit ChequeLeido(const ChequePropio& cheque)
        : serie_(LecturaCheque(cheque.serie)), numero_(NumeroChequePropio(LecturaCheque(cheque.numero))) {}

    bool Es(const QString& guardado) const {
        const QString leido = LecturaCheque(guardado);
        return numero_ && leido.startsWith(serie_) && NumeroChequePropio(leido.mid(serie_.size())) == numero_;
    }

    // The key of the embedded database's own cheques under which every stored
    // text that reads as this cheque is kept, unless it has no key: a stored
    // text that reads as the series, zeros and the number has the letters and
    // digits of both but its zeros (a text's key leaves out every zero, since a
    // stored text does not tell where its series ends). Nothing when no text
    // is this cheque.
    std::optional<QString> Clave() const {
        if (!numero_) return std::nullopt;
        return QString(serie_ + *numero_).remove(QLatin1Char('0'));
    }

private:
    QString serie_;
    std::optional<QString> numero_;
};

}  // namespace

bool EsElChequePropio(const QString& guardado, const ChequePropio& cheque) { return ChequeLeido(cheque).Es(guardado); }

bool ExisteChequeFirmado(const QString& cuenta, const ChequePropio& cheque, bool bajoBloqueo) {
    const ChequeLeido buscado(cheque);
    const std::optional<QString> clave = buscado.Clave();
    if (!clave) return false;
    const QString deLaCuenta = QStringLiteral(" Where CUENTA = ") + Quoted(cuenta.trimmed());
    // True when a stored text the statement gives is the cheque.
    const auto algunoEs = [&](const QString& sql) {
        ado::Recordset rs;
        Abrir(sql, rs);
        bool emitido = false;
        for (; !emitido && !rs.Eof(); rs.MoveNext()) emitido = buscado.Es(Texto(rs, "NroComprobanteBancario"));
        gDB().CierraRecordset(rs);
        return emitido;
    };
    if (EnLaBaseIncorporada())
        return algunoEs(QStringLiteral("SELECT NroComprobanteBancario FROM ") + QLatin1String(ado::kOwnChequesView) +
                        deLaCuenta +
                        QStringLiteral(" and Clave IN (") + Quoted(*clave) + QStringLiteral(", '") +
                        QLatin1String(ado::kKeylessCheque) + QStringLiteral("')"));
    const QString desdeFirmados = QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesFirmados ");
    if (!bajoBloqueo) return algunoEs(desdeFirmados + QStringLiteral(" with(nolock) ") + deLaCuenta);
    // Under the save's locks, the form the save stores the cheque in alone: a
    // concurrent save of the cheque waits here for this one's commit. With an
    // index on the ledger's Cuenta and NroComprobanteBancario (docs/sql-server.md) the
    // locks cover that key only. Then every own cheque of the account, as
    // committed, its locks let go as it is read.
    return algunoEs(desdeFirmados + QStringLiteral("with(updlock, holdlock)") + deLaCuenta +
                    QStringLiteral(" and NroComprobanteBancario = ") +
                    Quoted(cheque.serie.trimmed() + QLatin1Char('-') + cheque.numero.trimmed())) ||
           algunoEs(desdeFirmados + QStringLiteral("with(readcommitted)") + deLaCuenta);
}

bool ChequePropioEmitido(const QString& idBanco, const ChequePropio& cheque, bool bajoBloqueo) {
    // A bank whose two accounts are one has its cheques read once.
    QString leida;
    for (const bool diferido : {true, false}) {
        const QString cuenta = ObtieneCuentaBanco(idBanco, diferido, false).trimmed();
        if (cuenta.isEmpty() || cuenta == leida) continue;
        if (ExisteChequeFirmado(cuenta, cheque, bajoBloqueo)) return true;
        leida = cuenta;
    }
    return false;
}

bool ValidaNumeroChequera(const QString& idBanco, const QString& serie, double numero, bool mostrarMensaje) {
    const QString desdeChequeras = QStringLiteral("SELECT * FROM V_TA_CTRL_CHEQUERAS  with(nolock)  Where IDBANCO = ");
    const QString titulo = QStringLiteral("Atención!");
    ado::Recordset rs;
    Abrir(desdeChequeras + IdBancoSQL(idBanco) + QStringLiteral(" and SERIE = ") + Quoted(serie.trimmed()), rs);
    if (!rs.Eof()) {
        QString desde;
        QString hasta;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant primero = rs.value(QStringLiteral("Numero_Desde"));
            const QVariant ultimo = rs.value(QStringLiteral("Numero_Hasta"));
            if (libUtil().TextoADoble(primero) <= numero && numero <= libUtil().TextoADoble(ultimo)) {
                gDB().CierraRecordset(rs);
                return true;
            }
            desde = libUtil().TextoDeValor(primero);
            hasta = libUtil().TextoDeValor(ultimo);
        }
        gDB().CierraRecordset(rs);
        if (mostrarMensaje)
            vb::MsgBox(QStringLiteral("Rangos Habilitados: ") + kCrLf + QStringLiteral("Serie: ") + serie +
                           QStringLiteral(" Desde: ") + desde + QStringLiteral(" Hasta: ") + hasta,
                       vb::vbInformation, titulo);
        return false;
    }

    Abrir(desdeChequeras + IdBancoSQL(idBanco), rs);
    if (rs.Eof()) {
        vb::MsgBox(QStringLiteral("No hay Chequeras Habilitadas "), vb::vbInformation, titulo);
    } else {
        QString lineas;
        for (; !rs.Eof(); rs.MoveNext())
            lineas = QStringLiteral("Serie: ") + Texto(rs, "Serie") + QStringLiteral(" Desde: ") +
                     libUtil().TextoDeValor(rs.value(QStringLiteral("Numero_Desde"))) + QStringLiteral(" Hasta: ") +
                     libUtil().TextoDeValor(rs.value(QStringLiteral("Numero_Hasta"))) + kCrLf + lineas;
        vb::MsgBox(QStringLiteral("Chequeras Habilitadas:") + kCrLf + lineas, vb::vbInformation, titulo);
    }
    gDB().CierraRecordset(rs);
    return false;
}

}  // namespace ast
