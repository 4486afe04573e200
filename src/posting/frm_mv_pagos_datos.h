#pragma once
// FrmMvPagosDatos: the payment window's state and the procedures of the window
// that need no widget: the save of an order, its save-and-retry loop, the voucher
// number and the save settings. The window FrmMvPagos derives from it, so its
// members (bNuevo, bError, TC, ...) are the window's own; the header fields, the
// grid rows, the cash box and the print toggle read and write the window's
// controls once the window binds them, and keep their values here otherwise
// (tests, the workstation driver).
#include "cost_centres/cls_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ado/ado.h"
#include "platform/vb/currency.h"
#include "platform/vb/interaction.h"
#include "posting/grabacion_incierta.h"
#include "posting/numeracion.h"
#include "shared_library/base_danada.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ui {
class Grid;
}

// A value that lives here until a control is bound to it; then the control holds it.
template <typename T>
class ValorEnlazado {
public:
    ValorEnlazado() = default;
    ValorEnlazado(const T& valor) : valor_(valor) {}  // NOLINT: assigned like the value itself
    ValorEnlazado& operator=(const T& valor) {
        if (escribir_) escribir_(valor);
        else valor_ = valor;
        return *this;
    }
    T operator()() const { return leer_ ? leer_() : valor_; }
    operator T() const { return (*this)(); }  // NOLINT
    void Enlazar(std::function<T()> leer, std::function<void(const T&)> escribir) {
        leer_ = std::move(leer);
        escribir_ = std::move(escribir);
    }

private:
    T valor_{};
    std::function<T()> leer_;
    std::function<void(const T&)> escribir_;
};

// The header text fields by DataField, names matched with letter case ignored.
// A field never set reads as "". A field bound to a control reads and writes it.
class CamposCabecera {
public:
    QString Texto(const QString& campo) const;
    void PonerTexto(const QString& campo, const QString& texto);
    void Enlazar(const QString& campo, std::function<QString()> leer, std::function<void(const QString&)> escribir);

private:
    struct Enlace {
        std::function<QString()> leer;
        std::function<void(const QString&)> escribir;
    };
    QMap<QString, QString> textos_;
    QMap<QString, Enlace> enlaces_;
};

// One data row of the payment grid: ModMediosDePago::kColumnasGrillaPagos cells.
using FilaPagos = QStringList;

// The payment grid's data rows (below its title row), 0-based. Bound to the
// window's grid, row i is the grid's row i + 1.
class FilasPagos {
public:
    int size() const;
    QString Celda(int fila, int columna) const;
    void PonerCelda(int fila, int columna, const QString& texto);
    FilasPagos& operator=(const QVector<FilaPagos>& filas);
    void Enlazar(ui::Grid* grilla) { grilla_ = grilla; }
    ui::Grid* Grilla() const { return grilla_; }

private:
    QVector<FilaPagos> filas_;
    ui::Grid* grilla_ = nullptr;
};

class FrmMvPagosDatos {
public:
    FrmMvPagosDatos();
    virtual ~FrmMvPagosDatos();
    FrmMvPagosDatos(const FrmMvPagosDatos&) = delete;
    FrmMvPagosDatos& operator=(const FrmMvPagosDatos&) = delete;

    // Controls' values.
    CamposCabecera txtFields;              // "SUCURSAL", "NUMERO", "LETRA", "FECHA", "CABCUENTA", "CABNOMBRE", "CONCEPTO"
    FilasPagos Filas;                      // the payment grid's data rows
    ValorEnlazado<QString> cboCaja;        // the selected cash-box item: its code comes first
    ValorEnlazado<bool> BotonImprimir;     // the print toggle pressed
    ValorEnlazado<bool> TbarImpVisible{true};  // the print toolbar shown

    // Window members.
    bool bNuevo = false;
    ado::Recordset rsFormulario;
    QString TablaActiva;
    bool bError = false;
    bool bGrabando = false;
    // The order on screen is the one whose save this program keeps as possibly
    // stored, whatever was changed in it since: until the window is cleared.
    bool bOrdenIncierta = false;
    QString TC;
    bool bOPG = false;
    bool bAsientoOPG = false;
    std::unique_ptr<ClsCCosto> oCCosto;
    bool bNumeroDuplicado = false;
    QString NumeroAsignado;
    // The receipt book gave no number for the window (damage met there, its
    // books used up, a number outside its range): the window shows none, and a
    // save reads it first.
    bool NumeroSinLeer = false;
    // The number the receipt book last proposed into the window ("0001
    // 00000001X"): while the window still shows it, the operator typed none.
    QString NumeroPropuesto;
    vb::Currency TotalMediosPago;

    // Cell text of a data row (0-based); "" beyond the grid.
    QString Celda(int fila, int columna) const { return Filas.Celda(fila, columna); }

    // The voucher type of the mode: "OPG" in payment-order mode, else "PG".
    QString FNTC() const { return bOPG ? QStringLiteral("OPG") : QStringLiteral("PG"); }

    // Saves the order the window holds. The outcome is left in bError (the save
    // failed or was refused: a configuration gap, cancelled cost centres, a
    // finished reconciliation, a failed batch, an error the operator left on)
    // and bNumeroDuplicado (the batch failed on a duplicate key, so the caller
    // renumbers and saves again). An order that is not new is only told about.
    // gCaja receives the order's cash box.
    void ActualizarDatos();

    // The receipt of a saved order, built and printed when the print toggle is on.
    void ImprimirRecibo(const QString& idComprobante, const QString& cuentaProveedor);
    // The receipt of the order the writing pass wrote (voucher id, supplier
    // account), printed once the word GRABAR has committed it, since the report
    // reads the order through a connection of its own.
    std::optional<std::pair<QString, QString>> ReciboDiferido;

    // How ActualizarDatos runs; the word GRABAR runs both passes in turn.
    // Preguntas: the first pass, which asks the operator everything the save asks
    // (the cost-centre window included), makes every check and sends nothing.
    // Escritura: the pass inside the write transaction that the word GRABAR
    // holds; it asks nothing (the cost-centre answers of the first pass serve
    // again), writes the order and leaves the commit to the word.
    enum class FaseGrabacion { Preguntas, Escritura };
    FaseGrabacion Fase = FaseGrabacion::Preguntas;
    // The cost-centre statements the operator confirmed in the Preguntas pass,
    // each with the entry line it splits (its keys without the entry number, its
    // amount and currency), the entry number still a placeholder. The Escritura
    // pass gives each line that needs a split its own and uses every one, or
    // writes nothing.
    struct RespuestaCCosto {
        ModCCosto::ClaveLineaAsiento clave;
        vb::Currency importe;
        QString moneda;
        QString script;
    };
    QVector<RespuestaCCosto> RespuestasCCosto;
    // Made when the save began: a damaged file or a failing disk met after it
    // stops the save before its commit, even one passed over.
    BaseDanada::Marca DanosAlIniciar;
    // ado::EngineErrors() when the writing began (the transaction of the word
    // GRABAR): a statement that failed since, even one passed
    // over, stops the save before anything is sent.
    quint64 ErroresAlIniciar = 0;
    // The audit row the writing pass wrote, as written: FECHAHORA, PC,
    // SYSTEMUSER and Usuario. With the order they tell it apart from any other.
    QStringList AccionEscrita;

    // The next free voucher number of the mode into SUCURSAL, NUMERO and LETRA,
    // checked against its receipt book as a typed one is; sets TC. False, the
    // three fields empty and NumeroSinLeer set, when the book gave none: its
    // words were shown. Errors go to the shared library's error dialog.
    bool AsignarNumeroComprobante();
    // The number the window shows, as "0001 00000001X".
    QString NumeroVentana() const;
    // True when the voucher type lets the operator type the voucher's number
    // (TA_COMPROBANTES.ModificaNumeracion).
    bool NumeracionModificable();

    // The word GRABAR: validation, then the save, renumbering after each
    // duplicate key, at most 21 attempts; the renumbered number is announced.
    void Grabar();

    // Hooks of the window. Without a window: every order counts as valid, the
    // reset only clears the order's state, the focus goes nowhere.
    virtual bool DatosValidos() { return true; }
    virtual void Inicializa();
    virtual void FocoCuenta() {}
    // Beside the number: that the book's number on the window was replaced and
    // why ("": nothing to say).
    virtual void MostrarNumeroCambiado(const QString& texto) {}
    // The words that name the next free number ("El próximo número libre es
    // el 0001 00000002X."), for the refusal of a typed number already stored;
    // the number fields are left as they were.
    QString ProximoNumeroLibre();
    // The refusal of a number the operator typed that is already held
    // (`tomado` as the window shows it, "0001 00000050X"), in words that fit
    // what holds it: it names it and the next free one.
    QString NumeroYaGrabado(const QString& tomado, ast::Retencion retenido = ast::Retencion::Grabado);

    // How a grid row takes part in the order, from its code in column 0. One
    // answer serves the totals, the entry lines and the cost centres, so the
    // supplier's line always equals the sum of the payment lines.
    enum class ClaseFila {
        Vacia,        // no code: the row is ignored
        MedioDePago,  // cash, withholding, own or portfolio cheque, "DB": counted and posted
        Imputacion,   // an applied voucher ("PG", "OPG", "NCC"): neither counted nor posted
        Otra,         // any other code (a card or an ordinary account): refused by the cell rules
    };
    static ClaseFila ClasificarFila(const QString& codigo);

    // The payment totals: the sum of the amounts of the payment-means rows into
    // TotalMediosPago, every amount cell of a row with a code rewritten in the
    // money format, the total shown through MostrarTotal.
    void ObtieneTotales();
    virtual void MostrarTotal(const QString& total) {}

    // Save settings.
    // The voucher type whose receipt book numbers `tc` (configuration "NUM_" + the
    // trimmed tc, trimmed), or `tc` itself, untrimmed, when none is configured.
    static QString NumerarEnBaseA(const QString& tc);
    // The configuration value of "TIPOREGFACTURACION" as read: one blank when the
    // key is missing.
    static QString ObtieneTipoRegCont();
    // The trimmed accounting equivalent ("EQU_" + type) of FCC, NCC, NDC, PG and
    // OPG; "" for any other type or a missing key.
    static QString ObtieneEQCpteCont(const QString& tc);
    // Warns about each of the cash, third-party cheques, banks and customer
    // advances accounts that is not configured. Always False.
    static bool ValidaDatosConfiguracion();
    // The VAT, gross-income and income-tax withholding accounts of the first row of
    // TA_CUENTASIVA, trimmed; all "" when the table has no row.
    static void ObtieneCuentasRetPercep(QString& CtaRetIVA, QString& CtaRetIBtos, QString& CtaRetGan);

private:
    // The writing pass of the word GRABAR in its write transaction, with the
    // next free number after each duplicate key, at most 21 times. True when
    // the order was committed; its record then in `confirmada`, to be
    // forgotten once the operator is told. `vistos`: the boxes the first pass
    // showed, not shown again.
    bool GrabarRenumerando(QList<vb::ShownBox>& vistos, std::optional<posting::Anotada>& confirmada);
};
