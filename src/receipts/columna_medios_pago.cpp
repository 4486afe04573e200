// The right half of a receipt row: one payment means of the voucher (cash,
// cheque or bank line, card), and the withholding and discount totals of the
// lines that are no payment means.
#include "app/configuracion.h"
#include "data/db_dll.h"
#include "payment_means/medios_pago.h"
#include "platform/vb/regional.h"
#include "receipts/constructor_recibo.h"
#include "receipts/imp_recibos.h"
#include "shared_library/lib_util.h"

#include <QDateTime>

namespace IMP_Recibos {

namespace {

// Returns `codigo` when ma_cuentas holds that account with the given MedioDePago letter, and empty
// otherwise; callers compare the answer with the account they passed.
QString CuentaDeTipo(const QString& codigo, const char* medioDePago) {
    if (codigo.isEmpty()) return {};
    QString sentencia = QStringLiteral("select * from ma_cuentas where codigo = ") + detail::Literal(codigo) +
                        QStringLiteral(" and MedioDePago = ") + detail::Literal(QLatin1String(medioDePago));
    ado::Recordset rs;
    gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    return rs.Bof() ? QString() : codigo;
}

}  // namespace

// The four withholding kinds differ only in their MedioDePago letter: RI, RG, RB and RO.
QString CuentaRetIVA(const QString& codigo) { return CuentaDeTipo(codigo, "RI"); }
QString CuentaRetGanancias(const QString& codigo) { return CuentaDeTipo(codigo, "RG"); }
QString CuentaRetIBrutos(const QString& codigo) { return CuentaDeTipo(codigo, "RB"); }
QString CuentaRetOtras(const QString& codigo) { return CuentaDeTipo(codigo, "RO"); }

namespace detail {

namespace {

// The order follows the order of the tests in LlenarMedioDePago: the first class that matches a
// line wins.
enum class Clase { RetOtras, RetIVA, RetIBrutos, RetGanancias, Descuento, Efectivo, Cheque, Tarjeta, Ninguna };

}  // namespace

// Adds the current entry line's Importe, parsed from its text, to `total`.
void ConstructorRecibo::SumarImporte(vb::Currency& total) {
    paso_([&] { total += libUtil().TextoAMoneda(Texto(asientos_.rs.value(QStringLiteral("Importe")))); });
}

// A line that is no payment means only adds to its total, and the loop moves to the next line. One
// call may therefore consume several lines; it stops on the first cash, cheque or card line, or at
// the end.
void ConstructorRecibo::LlenarMedioDePago() {
    const auto campo = [&](const char* nombre) { return asientos_.rs.value(QLatin1String(nombre)); };
    for (;;) {
        QString cuenta;
        bool titular = false;
        paso_([&] { cuenta = Texto(campo("Cuenta")); });
        // A line is the holder's when its account, cuenta_ and the applied row's account all
        // agree; the next step also counts a cash or withholding account equal to cuenta_.
        paso_([&] {
            const QString cuentaAplicada =
                aplicados_.Actual() ? Texto(aplicados_.rs.value(QStringLiteral("CUENTA"))) : QString();
            titular = !cuenta_.isEmpty() && Igual(cuenta, cuenta_) && Igual(cuentaAplicada, cuenta_);
        });
        paso_([&] {
            QString descripcion;
            if (!titular && ast::EsMedioDePagoEfectivoORetencion(QString(), descripcion, cuenta) && Igual(cuenta, cuenta_))
                titular = true;
        });
        paso_([&] {
            // From the first line that is not the holder's, a discount account equal to the
            // holder's own is dropped, so later lines on that account are not counted as
            // discounts.
            if (!titular && Igual(ctaDescuento_, cuenta_)) ctaDescuento_.clear();
        });
        paso_([&] {
            // The concept is the first non-blank Detalle met, kept for the later lines.
            if (concepto_.trimmed().isEmpty()) concepto_ = Texto(campo("Detalle")).trimmed();
        });

        Clase clase = Clase::Ninguna;
        QString descripcion;
        // A classification step passed over leaves the class found so far (none
        // before the first test), and the row goes on with it.
        paso_([&] {
                // Withholdings and the discount are tested before payment means. Cash,
                // EsMedioDePagoDB means and cards count only for a line that is not the holder's,
                // while EsCheque and EsChequePropio count for any line.
                QString codigo = cuenta;
                if (CuentaRetOtras(cuenta) == cuenta) clase = Clase::RetOtras;
                else if (CuentaRetIVA(cuenta) == cuenta) clase = Clase::RetIVA;
                else if (CuentaRetIBrutos(cuenta) == cuenta) clase = Clase::RetIBrutos;
                else if (CuentaRetGanancias(cuenta) == cuenta) clase = Clase::RetGanancias;
                else if (Igual(cuenta, ctaDescuento_)) clase = Clase::Descuento;
                else if (ast::EsMedioDePagoEfectivoORetencion(QString(), descripcion, cuenta) && !titular)
                    clase = Clase::Efectivo;
                else if (ModMediosDePago::EsCheque(QString(), descripcion, cuenta) ||
                         ast::EsChequePropio(QString(), codigo, QString(), descripcion) ||
                         (ast::EsMedioDePagoDB(QString(), codigo, QString(), descripcion) && !titular))
                    clase = Clase::Cheque;
                else if (ModMediosDePago::EsTarjeta(QString(), descripcion, cuenta) && !titular)
                    clase = Clase::Tarjeta;
        });

        switch (clase) {
        case Clase::RetOtras: {
            bool suss = false;
            paso_([&] {
                QString aux;
                // A setting CTA_RET_OTRA_<account> of "SU" sends the line's amount to
                // totalRetSUSS_ instead of totalRetOtras_.
                suss = Igual(ModGlobal::Cfg(QStringLiteral("CTA_RET_OTRA_") + cuenta, aux), QStringLiteral("SU"));
            });
            SumarImporte(suss ? totalRetSUSS_ : totalRetOtras_);
            break;
        }
        case Clase::RetIVA: SumarImporte(totalRetIVA_); break;
        case Clase::RetIBrutos: SumarImporte(totalRetIBrutos_); break;
        case Clase::RetGanancias: SumarImporte(totalRetGanancias_); break;
        case Clase::Descuento: SumarImporte(totalDescuentos_); break;
        case Clase::Ninguna: break;
        case Clase::Efectivo:
            Poner("COLUMNA4", [&] { return descripcion; });
            break;
        case Clase::Cheque:
            Poner("COLUMNA4", [&] {
                const QVariant propio = campo("ChPropio");
                // The "(Propio)" mark needs ChPropio set and true; Null counts as not own.
                return descripcion + (!propio.isNull() && propio.toBool() ? QStringLiteral("(Propio)") : QString());
            });
            Poner("COLUMNA5", [&] {
                QString numero = Texto(campo("NROCOMPROBANTEBANCARIO")).toUpper();
                const QString observaciones = Texto(campo("tj_observaciones")).trimmed();
                // With incluirCuit_, the line's non-blank observations follow the number in
                // parentheses, after QuitarCaracteres with "-" and "/".
                if (incluirCuit_ && !observaciones.isEmpty())
                    numero += QStringLiteral(" (") +
                              libUtil().QuitarCaracteres(observaciones, QStringLiteral("-"), QStringLiteral("/")) +
                              QLatin1Char(')');
                return numero;
            });
            Poner("COLUMNA6", [&] {
                const QString banco = Texto(campo("IdBanco"));
                // The bank id always shows, followed by "-" and the bank's description from
                // V_TA_BANCOS.
                return banco + QLatin1Char('-') +
                       gDB()
                           .DatosTabla(QStringLiteral("V_TA_BANCOS"), banco, QStringLiteral("DESCRIPCION"),
                                       QStringLiteral("IDBANCO"), ado::adBSTR, {}, true, false)
                           .toString();
            });
            Poner("COLUMNA7", [&]() -> QVariant {
                const QVariant vencimiento = campo("Vencimiento");
                // The due date in the regional short date format, or empty when the line has none.
                return vencimiento.isNull()
                           ? QString()
                           : vencimiento.toDateTime().date().toString(vb::RegionalSettings::Current().shortDateFormat);
            });
            break;
        case Clase::Tarjeta:
            // Card lines always carry the "(Propio)" mark, unlike cheques.
            Poner("COLUMNA4", [&] { return descripcion + QStringLiteral("(Propio)"); });
            Poner("COLUMNA5", [&] { return Texto(campo("TJ_NroCupon")).toUpper(); });
            Poner("COLUMNA6", [&]() -> QVariant {
                const QVariant socio = campo("TJ_NroSocio");
                if (socio.isNull()) return {};
                return QStringLiteral("Socio: ") + libUtil().TextoDeValor(socio);
            });
            Poner("COLUMNA7", [&] { return QStringLiteral(" Nº Cuotas ") + Texto(campo("TJ_cuotas")); });
            break;
        }
        if (clase != Clase::Efectivo && clase != Clase::Cheque && clase != Clase::Tarjeta) {
            // Nothing of this line shows (a withholding, a discount or no payment
            // means at all): the row takes the next line, if there is one, so that
            // no row is left empty among the values.
            bool otra = false;
            paso_([&] {
                // When the move leaves no current line, the row ends without payment columns and
                // filaConMedio_ keeps its value.
                asientos_.rs.MoveNext();
                otra = asientos_.Actual();
            });
            if (!otra) return;
            continue;
        }
        // Set only here, when the row received a payment means.
        filaConMedio_ = true;
        // The amount is rewritten with two decimals and the regional separator, e.g. "1500" shows
        // as 1500.00 or 1500,00.
        Poner("COLUMNA8", [&] {
            return libUtil()
                .TextoAMoneda(Texto(campo("Importe")))
                .toFixed(2, vb::RegionalSettings::Current().decimalSeparator);
        });
        SumarImporte(totalMediosPago_);
        Poner("COLUMNA10", [] { return QStringLiteral("   1"); });
        return;
    }
}

}  // namespace detail

}  // namespace IMP_Recibos
