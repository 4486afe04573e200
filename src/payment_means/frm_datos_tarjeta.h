#pragma once
// FrmDatosTarjeta: the dialog "Datos Tarjeta de Crédito" that takes the data of
// a credit-card payment: card (member) number, coupon number, instalments,
// authorisation code and remarks. A magnetic-card reader that types the card's
// track into the card-number field fills the card number and, in the remarks,
// the holder's name.
//
// The host sets the public members, shows the dialog modally (vb::ShowModal) and
// reads the members afterwards: the trimmed field texts after Aceptar, five
// empty texts after Cancelar (or Esc). The members are copied into the fields
// when the dialog is shown for the first time.
#include "shared_library/lib_controles.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class FrmDatosTarjeta : public QDialog {
    Q_OBJECT
public:
    explicit FrmDatosTarjeta(QWidget* parent = nullptr);

    // The card account, shown in the title label.
    QString pCodigoCta;
    QString pDescripcionCta;
    // The five data values.
    QString SocioNro;
    QString CuponNro;
    QString Cuotas;
    QString Autorizacion;
    QString Observaciones;

    QLabel* lblTarjeta;
    // The field array "txtFields", each field carrying its DataField: SOCIO,
    // CUPONNRO, CUOTAS and AUTORIZACION are one-line boxes, OBSERVACIONES a
    // multi-line box. Code finds them by DataField (Campo), never by position.
    ControlArray txtFields;
    QPushButton* CmdAceptar;
    QPushButton* CmdCancelar;

    // The field of a DataField (letter case ignored); nullptr when none.
    QWidget* Campo(const QString& dataField) const;
    // A field's text and its replacement.
    static QString Texto(const QWidget* campo);
    static void PonerTexto(QWidget* campo, const QString& texto);

    // Members into fields, trimmed.
    void AsignarDatos();
    // Trimmed fields into members.
    void TomarDatos();
    // Empties the five data members.
    void InicializaDatos();
    // Field validation: no field has a rule, so no value is refused; clears the
    // error flag.
    void CampoValida(QWidget* campo);

    // Esc and the window's close box: the same as Cancelar.
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Form_Load();
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    // Enter in a field.
    void CampoAceptado(QWidget* campo);
    // Enter in the card-number field: a card track, or a typed number.
    void SocioAceptado(QWidget* campo);
    void TerminarCampo(QWidget* campo);

    bool bError = false;
    bool cargado_ = false;
};
