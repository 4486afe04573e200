/*
 * Holds the payment window's header fields and grid rows and computes the payment total.
 * CamposCabecera and FilasPagos keep their values in their own containers until bound; after that,
 * every read and write goes to the bound control or grid. Inicializa clears the order's state and
 * header fields, leaves one empty data row and recomputes the total. ObtieneTotales classifies
 * each row with ClasificarFila, rewrites its amount in money format and sums only payment-means
 * rows.
 */
#include "posting/frm_mv_pagos_datos.h"

#include "app/formatting.h"
#include "app/inicio.h"
#include "payment_means/medios_pago.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "shared_library/lib_util.h"

using posting::CI;

// Names are trimmed and uppercased, so " numero" and "NUMERO" are one field. A binding is checked
// before stored text.
QString CamposCabecera::Texto(const QString& campo) const {
    const QString clave = campo.trimmed().toUpper();
    const auto enlace = enlaces_.constFind(clave);
    if (enlace != enlaces_.cend()) return enlace->leer();
    return textos_.value(clave);
}

void CamposCabecera::PonerTexto(const QString& campo, const QString& texto) {
    const QString clave = campo.trimmed().toUpper();
    const auto enlace = enlaces_.constFind(clave);
    // A bound field's text goes only to its control. Text stored before the binding stays in
    // textos_ but is no longer read.
    if (enlace != enlaces_.cend()) enlace->escribir(texto);
    else textos_.insert(clave, texto);
}

void CamposCabecera::Enlazar(const QString& campo, std::function<QString()> leer,
                             std::function<void(const QString&)> escribir) {
    // Binding a name again replaces the earlier binding.
    enlaces_.insert(campo.trimmed().toUpper(), Enlace{std::move(leer), std::move(escribir)});
}

// The bound grid's title row is not counted, so a grid with only that row has size 0.
int FilasPagos::size() const { return grilla_ ? grilla_->Rows() - 1 : static_cast<int>(filas_.size()); }

QString FilasPagos::Celda(int fila, int columna) const {
    if (fila < 0 || columna < 0 || fila >= size()) return QString();
    // Columns past the grid's Cols read as "".
    if (grilla_) return columna < grilla_->Cols() ? grilla_->TextMatrix(fila + 1, columna) : QString();
    return filas_.at(fila).value(columna);
}

void FilasPagos::PonerCelda(int fila, int columna, const QString& texto) {
    if (grilla_) {
        grilla_->setTextMatrix(fila + 1, columna, texto);
        return;
    }
    FilaPagos& celdas = filas_[fila];
    while (celdas.size() <= columna) celdas.append(QString());
    celdas[columna] = texto;
}

FilasPagos& FilasPagos::operator=(const QVector<FilaPagos>& filas) {
    if (!grilla_) {
        filas_ = filas;
        return *this;
    }
    // One extra row is kept for the title. Columns a row lacks are written as "".
    grilla_->setRows(static_cast<int>(filas.size()) + 1);
    for (int i = 0; i < filas.size(); ++i)
        for (int c = 0; c < grilla_->Cols(); ++c) grilla_->setTextMatrix(i + 1, c, filas[i].value(c));
    return *this;
}

FrmMvPagosDatos::FrmMvPagosDatos() = default;
FrmMvPagosDatos::~FrmMvPagosDatos() = default;

void FrmMvPagosDatos::Inicializa() {
    bNuevo = false;
    bOrdenIncierta = false;
    NumeroPropuesto.clear();
    for (const char* campo : {"CABCUENTA", "CABNOMBRE", "SUCURSAL", "NUMERO", "LETRA", "FECHA", "CONCEPTO"})
        txtFields.PonerTexto(QLatin1String(campo), QString());
    // A single empty row is left. Its blank code makes ObtieneTotales skip it, so the total
    // becomes zero.
    Filas = QVector<FilaPagos>{FilaPagos()};
    ObtieneTotales();
}

FrmMvPagosDatos::ClaseFila FrmMvPagosDatos::ClasificarFila(const QString& texto) {
    const QString codigo = texto.trimmed();
    if (codigo.isEmpty()) return ClaseFila::Vacia;
    // Applied-voucher codes are matched with case ignored, before any payment-means lookup.
    for (const char* tipo : {"PG", "OPG", "NCC"})
        if (codigo.compare(QLatin1String(tipo), CI) == 0) return ClaseFila::Imputacion;
    QString descripcion, cuenta;
    if (ast::EsMedioDePagoEfectivoORetencion(codigo, descripcion, QString())) return ClaseFila::MedioDePago;
    if (ModMediosDePago::EsCheque(codigo, descripcion, QString())) return ClaseFila::MedioDePago;
    if (ast::EsChequePropio(codigo, cuenta, QString(), descripcion)) return ClaseFila::MedioDePago;
    // Cleared so that an account written by EsChequePropio does not reach the DB lookup.
    cuenta.clear();
    if (ast::EsMedioDePagoDB(codigo, cuenta, QString(), descripcion)) return ClaseFila::MedioDePago;
    return ClaseFila::Otra;
}

void FrmMvPagosDatos::ObtieneTotales() {
    using namespace ModMediosDePago;
    vb::Currency total;
    for (int i = 0; i < Filas.size(); ++i) {
        try {
            // Rows with an empty code are skipped, and their amounts are left unformatted.
            const ClaseFila clase = ClasificarFila(Celda(i, kColCpte));
            if (clase == ClaseFila::Vacia) continue;
            // Each amount is rounded once, to the configured decimals (half to
            // even), and the rounded amount is both what the cell shows and what
            // is added up: the posted total always equals the cells.
            const QString texto = ModGlobal::FmtMoneda(
                libUtil().TextoDeValor(QVariant::fromValue(libUtil().TextoAMoneda(Celda(i, kColImporte)))), -1, false);
            Filas.PonerCelda(i, kColImporte, texto);
            // Imputacion and Otra rows are reformatted but not added.
            if (clase == ClaseFila::MedioDePago) total = total + libUtil().TextoAMoneda(texto);
        } catch (const vb::VbError&) {
            // A row that cannot be read is left out, as it stands.
        }
    }
    // A row that raised VbError was left out of this total.
    TotalMediosPago = total;
    MostrarTotal(libUtil().TextoDeValor(QVariant::fromValue(total)));
}
