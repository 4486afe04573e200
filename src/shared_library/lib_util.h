#pragma once
// LibUtil: text, number and path conversions and the error dialog of the shared
// library. Instances hold no state; the program-wide one is libUtil().
//
// Numeric texts are read with the regional separators (vb::RegionalSettings):
// blanks around the number, a leading sign, the decimal separator and thousands
// separators between groups of three digits ("1.234.567,5" under ","). A text that
// is not a number that way but is a plain number with the other one of "." and ","
// as decimal separator ("1234.5" or "-0.25" under ",") is read that way too; a
// text that fits both ("1.234" under ",") is read the regional way. A value that already is a number
// (QVariant holding a number or a vb::Currency) converts without going through
// text, so callers hand over field values as they come.
#include "platform/vb/currency.h"
#include "platform/vb/vb_error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QWidget;

class LibUtil {
public:
    // The text right-justified in `width` characters, blanks on the left. A longer
    // text comes back whole, so that no digit of an amount is lost.
    QString AlinearDerecha(const QString& texto, int width) const;
    // The text left-justified in exactly `width` characters, blanks on the right;
    // a longer text is cut.
    QString AlinearIzquierda(const QString& texto, int width) const;

    // A number to Currency (rounding to even at the fourth decimal). An empty,
    // blank or non-numeric text gives 0; a number beyond Currency raises error 6.
    vb::Currency TextoAMoneda(const QVariant& texto) const;
    // A number to a whole number (rounding to even). An empty, blank or
    // non-numeric text gives 0; beyond 32 bits raises error 6.
    int TextoAEntero(const QVariant& texto) const;
    // A number to a Double. An empty, blank or non-numeric text gives 0.
    double TextoADoble(const QVariant& texto) const;
    // True for a number or a text that reads as one; false for empty text and Null.
    bool EsNumerico(const QVariant& valor) const;
    // What a number typed by the clerk into a field that keeps `decimales`
    // decimals (0 to 4) reads as: read one way only, under the regional decimal
    // and thousands separators, blanks around it ignored, a thousands separator
    // only between groups of three digits after a leading group that is not 0.
    // The value is kept exactly or the text is refused, never rounded:
    //   Vacio        blank text;
    //   NoNumerico   not a number under the regional separators, also when it
    //                would be one with the other separator's meaning ("0,750"
    //                where "." is the decimal separator);
    //   Decimales    a digit other than 0 beyond the decimals the field keeps;
    //   Excede       beyond the largest amount stored exactly (Currency::MaxStored).
    struct NumeroTecleado {
        enum class Estado { Leido, Vacio, NoNumerico, Decimales, Excede };
        Estado estado = Estado::Vacio;
        vb::Currency valor;  // the value read, when Leido
        bool leido() const { return estado == Estado::Leido; }
    };
    NumeroTecleado LeerNumeroTecleado(const QString& texto, int decimales) const;

    // Splits a path at its last "/" or "\": the folder with its trailing separator,
    // the name without extension, the extension without its dot (in its own case)
    // and the whole file name.
    void DescomponerRuta(const QString& ruta, QString& carpeta, QString& nombre, QString& extension,
                         QString& archivo) const;
    // True when the text is empty or only blanks.
    bool EstaVacio(const QString& texto) const;
    // The value, with Null (an invalid or null QVariant) replaced by an empty text.
    QVariant ValorNoNulo(const QVariant& valor) const;
    // Number of words separated by blanks, tabs or line breaks.
    int ContarPalabras(const QString& texto) const;
    // The text without any occurrence of the given characters.
    QString QuitarCaracteres(const QString& texto, const QString& c1, const QString& c2 = {},
                             const QString& c3 = {}) const;
    // Every occurrence of `buscar` replaced, letter case ignored.
    QString Reemplazar(const QString& texto, const QString& buscar, const QString& reemplazo) const;
    QString ReemplazarTexto(const QString& texto, const QString& buscar, const QString& reemplazo) const;
    // True when the trimmed code is made of letters and digits only; such a code is
    // filled with leading zeros as text, any other through a numeric mask.
    bool ValidarCodigo(const QString& texto) const;
    // Lets the operator pick a date in a calendar (shown through vb::ShowModal, in
    // Spanish whatever the locale). The text starts the calendar when it is a date
    // in any form a date field takes (vb::LeerFecha), else today does; the text
    // receives the chosen date in the regional short format. Closed without a
    // choice, the calendar leaves the text as it was and answers false.
    bool ElegirFecha(QString& fecha) const;
    // Per-window set-up called first in a window's load; nothing beyond that.
    void PrepararFormulario(QWidget* formulario, int opcion = 0) const;
    // Called first in some error handlers; nothing to restore here.
    QVariant Restablecer(int opcion = 0) const;
    // A card-number text without blanks and separators (letters and digits kept).
    QString LimpiarTexto(const QString& texto) const;
    // The trimmed code right-aligned in `width` characters, blanks on the left; a
    // code of exactly that length comes back unchanged and a longer one whole.
    // Without a width, the value as display text.
    QString FormatearCodigo(const QVariant& codigo, std::optional<int> width = std::nullopt) const;
    // Shows the error in a modal box (vb::MsgBox) and returns the answer: 4 retry,
    // 5 go on, anything else leave. The default buttons are Abort, Retry, Ignore
    // with the critical icon (18). An error numbered 0 shows nothing and gives 0.
    int MostrarError(const vb::VbError& error, std::optional<int> botones = std::nullopt,
                     const std::optional<QString>& rutina = std::nullopt) const;
    // A reversible encoding (hexadecimal UTF-8) for values kept in text files. It
    // hides nothing: never use it to protect a password.
    QString Codificar(const QString& texto) const;
    // The inverse of Codificar; a text that Codificar cannot have made comes back as is.
    QString Decodificar(const QString& texto) const;
    // The folder ending in the separator ("/"; a folder already ending in "\" is
    // kept). An empty folder stays empty.
    QString RutaConBarra(const QString& carpeta) const;
    // True when the value equals an item of the list (trimmed, letter case ignored).
    bool EstaEnLista(const QString& valor, const QStringList& lista) const;
    // A fixed-length field without its fill: cut at the first NUL, trailing blanks removed.
    QString LimpiarCampoFijo(const QString& campo) const;

    // Display text of a value: numbers and dates in the regional form, Null as "".
    QString TextoDeValor(const QVariant& valor) const;
};

LibUtil& libUtil();
