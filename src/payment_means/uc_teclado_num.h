#pragma once
// UCTecladoNum: an on-screen numeric keypad that a window places beside its
// amount boxes, so that numbers can be entered with the mouse or a touch screen.
// It keeps the number being typed in a text of its own (TxtImporte, whose
// content is not seen) and reports every change of that text through
// CambioImporte and the press of its OK key through ImporteAceptado; the host
// decides which of its boxes receives the number.
//
// The digit and point keys start a new number when pressed for the first time
// after the control was created or after its OK key. While a digit or Backspace
// is held down on the physical keyboard in the keypad's text, the matching
// on-screen key is shown pressed. Enter in the keypad's text does nothing.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>

class QLineEdit;
class QPushButton;


class UCTecladoNum : public QWidget {
    Q_OBJECT

public:
    explicit UCTecladoNum(QWidget* parent = nullptr);

    // The write-only property Importe: replaces the keypad's text; a different
    // text raises CambioImporte.
    void setImporte(const QString& texto);

    // Raises CambioImporte with the current text.
    void TeclaPulsada();
    // Raises ImporteAceptado.
    void TeclaOK();
    // Gives the on-screen key of a virtual-key number the pressed colour or the
    // rest colour: Backspace "Supr", the digits of either keyboard their digit key.
    // Other keys colour nothing.
    void ColorTeclaPresionada(int KeyCode, bool presionada);

    // Keys: the index of a key is its digit; index 10 is the decimal point.
    std::array<QPushButton*, 11> CmbBoton{};
    QPushButton* CmdBorrar;
    QPushButton* CmdAceptar;
    QLineEdit* TxtImporte;

    const QColor ColorPresionado{0, 255, 0};
    const QColor ColorNormal;

signals:
    // Every change of the keypad's text, with the new text.
    void CambioImporte(const QString& valor);
    // The OK key has been pressed; the text is already the text of its amount.
    void ImporteAceptado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CmbBoton_MouseDown(int Index);
    void CmbBoton_MouseUp(int Index);
    void CmdBorrar_Click();
    void CmdAceptar_Click();
    void Colorear(QPushButton* tecla, bool presionada);
    int IndiceDe(QObject* objeto) const;

    // An on-screen digit or point has been pressed since creation or since OK.
    bool Editando = false;
};
