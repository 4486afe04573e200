// The receipt's totals block: the withholdings completed from the voucher
// header, and the eleven report formulas.
#include "app/formatting.h"
#include "data/db_dll.h"
#include "printing/importe_en_letras.h"
#include "app/tipo_comprobante.h"
#include "receipts/constructor_recibo.h"
#include "shared_library/lib_util.h"

namespace IMP_Recibos::detail {

namespace {

// Converts the total with the library's value-to-text conversion; DineroDe then formats that text
// as money with FmtMoneda's -1 and false arguments.
QString TextoDe(const vb::Currency& total) { return libUtil().TextoDeValor(QVariant::fromValue(total)); }

QString DineroDe(const vb::Currency& total) { return ModGlobal::FmtMoneda(TextoDe(total), -1, false); }

// The first letter of every word in upper case, the others in lower case.
QString NombrePropio(const QString& texto) {
    // A character is upper-cased when it opens the text or follows a space, and lower-cased
    // otherwise: "UN MIL PESOS" gives "Un Mil Pesos".
    QString salida = texto;
    bool inicio = true;
    for (QChar& c : salida) {
        c = inicio ? c.toUpper() : c.toLower();
        inicio = c == QLatin1Char(' ');
    }
    return salida;
}

}  // namespace

// Falls back on the voucher header view for the withholding totals. Each read runs as its own step
// and changes a total only when the view opened with a row, so a failed open leaves the totals as
// they were.
void ConstructorRecibo::RespaldoDesdeCabecera() {
    const QString sentencia = QStringLiteral("SELECT * From V_MV_CPTE ") + QStringLiteral(" WHERE ") +
                              ModGlobal::CondicionTC(QStringLiteral("TC"), tipo_) + QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(idComprobante_);
    ado::Recordset cabecera;
    const auto abrir = [&] {
        paso_([&] {
            QString texto = sentencia;
            gDB().AbrirRecordset(texto, cabecera, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        });
    };
    const auto leer = [&](vb::Currency& total, const char* campo) {
        paso_([&] {
            if (cabecera.State() == ado::adStateOpen && !cabecera.Bof())
                total = libUtil().TextoAMoneda(Texto(cabecera.value(QLatin1String(campo))));
        });
    };
    const auto cerrar = [&] { paso_([&] { gDB().CierraRecordset(cabecera); }); };

    // Example: with no entry lines and zero withholdings, all five fields are read; with entry
    // lines, only the SUSS total is read below, and only while it is still zero.
    if (totalRetGanancias_ + totalRetIVA_ + totalRetIBrutos_ + totalDescuentos_ == vb::Currency() &&
        asientos_.cantidad == 0) {
        abrir();
        leer(totalRetGanancias_, "RetGan_Importe");
        leer(totalRetIVA_, "RetIVA_importe");
        leer(totalRetIBrutos_, "RETIBR_Importe");
        leer(totalDescuentos_, "ImpDescuento1");
        leer(totalRetSUSS_, "retsuss_importe");
        cerrar();
    }
    if (totalRetSUSS_ == vb::Currency()) {
        abrir();
        leer(totalRetSUSS_, "retsuss_importe");
        cerrar();
    }
}

// The counter is raised first, then the list is cut or padded to end exactly at it, so each call
// writes the last element. Starting from contador_ 0, the first call fills index 1 of a 2-element
// list, and eleven calls leave 12 elements; an empty list gets "" at index 0.
void ConstructorRecibo::AgregarFormula(const QString& nombre, const std::function<QString()>& valor) {
    paso_([&] { ++contador_; });
    paso_([&] {
        while (formulas_.size() < contador_ + 1) formulas_.append(QString());
        while (formulas_.size() > contador_ + 1) formulas_.removeLast();
    });
    paso_([&] { formulas_[contador_] = nombre + QStringLiteral(" = '") + valor() + QLatin1Char('\''); });
}

void ConstructorRecibo::ArmarFormulas() {
    AgregarFormula(QStringLiteral("Prm_ImporteCpte"), [&] { return DineroDe(totalImporteCpte_); });
    // Any comma in the formatted applied amount becomes a dot; the other amounts keep FmtMoneda's
    // text.
    AgregarFormula(QStringLiteral("Prm_ImporteAplicado"),
                   [&] { return DineroDe(totalAplicado_).replace(QLatin1Char(','), QLatin1Char('.')); });
    AgregarFormula(QStringLiteral("Prm_ImporteSaldo"), [&] { return DineroDe(totalSaldo_); });
    AgregarFormula(QStringLiteral("Prm_ImporteEnLetras"), [&] {
        // The payment-means total in words, with " Pesos " as the currency word, put into
        // NombrePropio's case.
        return NombrePropio(ModGlobal::ImporteEnLetras(TextoDe(totalMediosPago_), 0, QStringLiteral(" Pesos ")));
    });
    AgregarFormula(QStringLiteral("Prm_ImporteMP"), [&] { return DineroDe(totalMediosPago_); });
    AgregarFormula(QStringLiteral("Prm_RetGanancias"), [&] { return DineroDe(totalRetGanancias_); });
    // The IVA and other withholdings print together under the IVA formula.
    AgregarFormula(QStringLiteral("Prm_RetIVA"), [&] { return DineroDe(totalRetIVA_ + totalRetOtras_); });
    AgregarFormula(QStringLiteral("Prm_RetIBrtos"), [&] { return DineroDe(totalRetIBrutos_); });
    AgregarFormula(QStringLiteral("Prm_RetSUSS"), [&] { return DineroDe(totalRetSUSS_); });
    AgregarFormula(QStringLiteral("Prm_DescuentosOtorgados"), [&] { return DineroDe(totalDescuentos_); });
    // The concept as typed: the report engine takes a formula's value from between
    // its first and last apostrophes, so one inside it prints as it stands.
    AgregarFormula(QStringLiteral("Prm_Concepto"), [&] { return concepto_; });
}

}  // namespace IMP_Recibos::detail
