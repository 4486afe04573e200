#pragma once
// The receipt builder's working state for one call, shared by its stretches:
// the frame and the row loop (imp_recibos.cpp), the applied-vouchers column
// (columna_aplicados.cpp), the payment-means column (columna_medios_pago.cpp)
// and the totals and formulas (formulas_recibo.cpp). Every statement runs as a
// step of PasosRecibo.
#include "platform/ado/ado.h"
#include "platform/vb/currency.h"
#include "receipts/pasos_recibo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

namespace IMP_Recibos::detail {

// One of the two lists the row loop walks.
struct Lista {
    ado::Recordset rs;
    long cantidad = 0;
    // True while the list stands on a record.
    bool Actual() const { return rs.State() == ado::adStateOpen && !rs.Bof() && !rs.Eof(); }
};

class ConstructorRecibo {
public:
    ConstructorRecibo(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                      const QString& cuenta, QStringList& formulas, int32_t copias, int32_t lineas);
    // Builds the receipt, in a transaction of its own when `enTransaccion` and
    // the database opens one; a stop of the operator ends it here. False when
    // the transaction was rolled back because an error would have asked the
    // operator inside it (or the commit failed): nothing of it stays.
    bool Ejecutar(bool enTransaccion);

private:
    // Frame and rows.
    void Construir();
    void AbrirLista(Lista& lista, const QString& sentencia);
    void EmpezarFila();
    void GuardarFila();
    void Poner(const char* columna, const std::function<QVariant()>& valor);
    void OtrosComprobantes();
    void FilasDeRelleno();
    void Copias();
    // Applied-vouchers column.
    void LlenarAplicado();
    void FechaEImporteDesdeOrigen(const QString& tipoOrigen, const QString& idOrigen);
    void FechaEImporteDesdeCabecera(const QString& tipoOrigen, const QString& idOrigen, const QString& sucursal,
                                    const QString& numero, const QString& letra);
    // A direct lookup on the connection; true when it found a row. A lookup
    // that fails leaves no result behind.
    bool Consultar(const QString& sentencia);
    QVariant Resultado(const char* campo) const;
    // Payment-means column.
    void LlenarMedioDePago();
    void SumarImporte(vb::Currency& total);
    // Totals and formulas.
    void RespaldoDesdeCabecera();
    void ArmarFormulas();
    void AgregarFormula(const QString& nombre, const std::function<QString()>& valor);

    PasosRecibo paso_;
    // Arguments.
    QString tc_, sucursal_, numero_, letra_;
    QStringList& formulas_;
    int32_t copias_, lineas_;
    // Derived at the start.
    QString tipo_;            // tc trimmed, right-aligned in 4 characters
    QString idComprobante_;   // sucursal + numero + letra
    QString cuenta_;          // the account filter, trimmed ("" = none)
    QString clausulaCuenta_;  // " AND CUENTA = '...' " or ""
    bool cobranza_ = false;
    bool pago_ = false;
    // Shared state.
    bool incluirCuit_ = false;
    QString ctaDescuento_;
    QString concepto_;
    vb::Currency totalImporteCpte_, totalAplicado_, totalSaldo_, totalMediosPago_;
    vb::Currency totalRetGanancias_, totalRetIVA_, totalRetOtras_, totalRetIBrutos_, totalRetSUSS_,
        totalDescuentos_;
    int16_t contador_ = 0;
    ado::Recordset recibo_;
    Lista aplicados_;
    Lista asientos_;
    bool aplicadosConducen_ = true;
    // What the row being built shows: a settled voucher, a payment means.
    bool transaccion_ = false;  // the rows are written inside a transaction
    bool filaConAplicado_ = false;
    bool filaConMedio_ = false;
    std::shared_ptr<ado::Recordset> consulta_;
};

// Helpers of the stretches.
QString Texto(const QVariant& valor);          // the value as text, Null as ""
QString Dinero(const QVariant& valor);         // money text with the configured decimals
QString Literal(const QString& texto);         // a text between apostrophes for SQL
bool Igual(const QString& a, const QString& b);  // letter case ignored

}  // namespace IMP_Recibos::detail
