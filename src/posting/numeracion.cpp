// Voucher numbers and receipt books: borrowed numbering, the letter rule, the
// operative date range, the validation of a typed number and the test for an
// entry that already carries a voucher.
#include "posting/numeracion.h"

#include "posting/posting_comun.h"
#include "app/tipo_comprobante.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

namespace ast {

// Starts at 0, so the first book lookup before any match asks for TALONARIO 0.
int16_t gTalonario = 0;

using namespace posting;

QString ObtieneTCNumeracion(const QString& tc) {
    // A borrowed type is returned trimmed, but `tc` itself is returned as given. Example: NUM_NC
    // set to "FC" gives "FC" for "NC".
    const QString prestado = Configuracion(QStringLiteral("NUM_") + tc.trimmed()).trimmed();
    return prestado.isEmpty() ? tc : prestado;
}

QString ObtieneLetraComprobante(const QString& condIvaEmpresa, const QString& condIvaProveedor) {
    // Example: a firm condition of 1 with supplier 3 gives "B", and with supplier 2 gives "A". A
    // firm condition of 2 gives "C".
    if (data::Val(condIvaEmpresa) != 1) return QStringLiteral("C");
    return data::Val(condIvaProveedor) > 2 ? QStringLiteral("B") : QStringLiteral("A");
}

bool FechaEnRangoOperativo(const QDate& fecha) {
    // Both bounds start at the zero date. An unreadable HASTA therefore leaves no later date
    // inside the range.
    const QDate fechaCero(1899, 12, 30);
    QDate desde = fechaCero;
    QDate hasta = fechaCero;
    bool dentro = false;
    const auto limite = [](const char* clave, const char* aviso, QDate& fechaLimite) {
        const auto leida = data::LeerFecha(Configuracion(QLatin1String(clave)));
        if (leida) fechaLimite = *leida;
        else vb::MsgBox(QString::fromUtf8(aviso), vb::vbCritical, QStringLiteral("AVISO AL OPERADOR"));
    };
    // The comparison runs last, so it sees each bound either as read or as left at the zero date.
    vb::RunStepsIgnoringErrors({
        [&] { limite("FECHAOPERDESDE", "Verifique la configuración FECHA DESDE en Fechas Operativas Posibles", desde); },
        [&] { limite("FECHAOPERHASTA", "Verifique la configuración FECHA HASTA en Fechas Operativas Posibles", hasta); },
        [&] { dentro = fecha >= desde && fecha <= hasta; },
    });
    return dentro;
}

namespace {

// The receipt book's column of letter `letra` ("A" + "_NRO_DESDE").
QString Columna(const QString& letra, const char* sufijo) { return letra + QLatin1String(sufijo); }

}  // namespace

// Returns true for an external type or a free-numbering book, even when `numero` is not positive.
// Otherwise the letter, expiry and range checks run in that order, and the first that fails ends
// the checks. The caller's `mensaje` is cleared on success and extended on failure.
bool ValidaNumeroComprobante(const QString& tc, const QString& sucursal, const QString& numero, QString& letra,
                             QString& mensaje, const QString& fecha) {
    const QString cr = QStringLiteral("\r");
    // A number that is not positive only sets the result to false here. The checks below still
    // run, but the range messages are skipped.
    const double nro = libUtil().TextoADoble(numero);
    bool resultado = nro > 0;

    // A blank letter is contained in any QString, so it passes this check and becomes "X" on the
    // next line.
    if (!QString::fromLatin1(kLetrasValidas).contains(letra.trimmed(), CI)) {
        mensaje = QStringLiteral(" La letra Informada no es Valida, la misma debe ser ") +
                  QString::fromLatin1(kLetrasValidas);
        return false;
    }
    if (letra.trimmed().isEmpty()) letra = QStringLiteral("X");

    // EXTERNO is read for the type's trimmed code. A non-empty value that reads as true accepts
    // any number without looking at the receipt books.
    const QString externo = gDB()
                                .DatosTabla(QStringLiteral("V_TA_CPTE"), tc.trimmed(), QStringLiteral("EXTERNO"),
                                            QStringLiteral("CODIGO"), ado::adBSTR, QString(), true, false)
                                .toString();
    if (!externo.isEmpty() && ModGlobal::TextoABooleano(externo, true)) {
        mensaje.clear();
        return true;
    }

    const QString codigo = CodigoTipo(tc);
    const QString L = letra.trimmed();
    const QString desde = Columna(L, "_NRO_DESDE");
    const QString hasta = Columna(L, "_NRO_HASTA");
    // Set when one of the branch's books is external, or free numbering (Modificanumeracion with
    // both range ends at 0). The chosen book is then accepted whatever its own range holds.
    bool paroEnLibre = false;
    {
        ado::Recordset rs;
        AbrirLectura(QStringLiteral("Select * from v_ta_cpte  with(nolock)  where ") +
                         ModGlobal::CondicionTC(QStringLiteral("codigo"), codigo) +
                         QStringLiteral(" and ") + Columna(L, "_SUC_DEFAULT") + QStringLiteral(" = ") +
                         NumeroPlano(libUtil().TextoAMoneda(sucursal).toDouble()),
                     rs);
        // The loop does not stop at a match, so the last book whose range holds the number sets
        // gTalonario. Example: book 1 covers 1–500, book 2 covers 501–1000, and 700 gives 2. With
        // no match, gTalonario keeps its previous value.
        while (!rs.Eof()) {
            // An Externo column holding Null counts as not external, without being read as a flag.
            const bool esExterno = rs.value(QStringLiteral("Externo")).isNull() ? false
                                                                                 : Bandera(rs, QStringLiteral("Externo"));
            if (esExterno || (Bandera(rs, QStringLiteral("Modificanumeracion")) && Numero(rs, desde) == 0 &&
                              Numero(rs, hasta) == 0)) {
                paroEnLibre = true;
                break;
            }
            if (Numero(rs, desde) <= nro && nro <= Numero(rs, hasta))
                gTalonario = Entero16(Numero(rs, QStringLiteral("Talonario")));
            rs.MoveNext();
        }
        gDB().CierraRecordset(rs);
    }

    // The book is looked up by gTalonario. This may come from the scan above or from an earlier
    // call.
    ado::Recordset libro;
    AbrirLectura(QStringLiteral("SELECT * FROM V_TA_CPTE  with(nolock)  WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), codigo) +
                     QStringLiteral(" and Talonario = ") + QString::number(gTalonario),
                 libro);
    // No book row with that TALONARIO means numbering is not configured, and the number is
    // refused.
    if (libro.Eof()) {
        gDB().CierraRecordset(libro);
        mensaje = QStringLiteral("Debe configurar la numeracióN de Comprobantes");
        return false;
    }
    // The chosen book itself may be free numbering, with the same test as the scan.
    if (paroEnLibre || (Bandera(libro, QStringLiteral("Modificanumeracion")) && Numero(libro, desde) == 0 &&
                        Numero(libro, hasta) == 0)) {
        gDB().CierraRecordset(libro);
        mensaje.clear();
        return true;
    }

    const QString control = QString::number(gTalonario);
    // Expiry is tested only when both a voucher date and a Vence<L> value are given. Example:
    // Vence 31/05/2025 and fecha 02/06/2025 make the book expired.
    const QVariant vence = libUtil().ValorNoNulo(libro.value(QStringLiteral("Vence") + L));
    if (!fecha.isEmpty() && !libUtil().TextoDeValor(vence).isEmpty()) {
        const auto fechaVoucher = data::LeerFecha(fecha);
        const QDate vencimiento = vence.toDateTime().date();
        // A voucher date that cannot be read raises a type mismatch to the caller.
        if (!fechaVoucher) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
        if (vencimiento < *fechaVoucher) {
            mensaje = QStringLiteral("El rango de numeracion del comprobante ") + tc + QStringLiteral(" Control nro: ") +
                      control +
                      QStringLiteral(" se encuenta vencida...! Debe dar de alta un nuevo talonario para el comprobante ") +
                      tc;
            resultado = false;
        }
    }
    if (resultado && nro < Numero(libro, desde)) {
        mensaje += cr + QStringLiteral("El Número de comprobante (") + NumeroPlano(nro) +
                   QStringLiteral(") no respeta el parametro NRO DESDE del comprobante (") + Texto(libro, desde) +
                   QStringLiteral(") , Nro de Control: ") + control;
        resultado = false;
    }
    if (resultado && nro > Numero(libro, hasta)) {
        mensaje += cr + QStringLiteral("El Número de comprobante (") + NumeroPlano(nro) +
                   QStringLiteral(") no respeta el parametro NRO HASTA del comprobante (") + Texto(libro, hasta) +
                   QStringLiteral(") , Nro de Control: ") + control;
        resultado = false;
    }
    gDB().CierraRecordset(libro);
    // The closing advice is always appended. The next line clears the whole message when the
    // number was accepted.
    mensaje += cr + cr + QStringLiteral("Verifique los datos desde la TABLA DE COMPROBANTES y vuelta a Intentarlo");
    if (resultado) mensaje.clear();
    return resultado;
}

// `sinBloqueo` adds the no-lock hint to the read, and `cuenta` narrows it to one account. Only the
// first matching line fills `texto`.
bool ExisteAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                   QString& texto, const QString& cuenta, bool sinBloqueo) {
    if (tc.trimmed().compare(QLatin1String("OC"), CI) == 0) return false;
    const QString filtroCuenta = cuenta.isEmpty() ? QString() : QStringLiteral(" AND CUENTA = ") + Quoted(cuenta);
    const QString inicio = sinBloqueo ? QStringLiteral("SELECT * FROM MV_ASIENTOS  with(nolock)  WHERE ")
                                      : QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE ");
    ado::Recordset rs;
    AbrirLectura(inicio + ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUCURSAL = ") +
                     Quoted(sucursal) + QStringLiteral(" AND NUMERO = ") + Quoted(numero) +
                     QStringLiteral(" AND LETRA = ") + Quoted(letra) + filtroCuenta,
                 rs);
    if (rs.Eof()) {
        gDB().CierraRecordset(rs);
        return false;
    }
    // A Null column gives an empty part. Example: month 6 and entry 42 give "06 - 000042".
    const auto parte = [&](const char* columna, int digitos) {
        const QVariant valor = rs.value(QLatin1String(columna));
        return valor.isNull() ? QString() : Rellenar(libUtil().TextoADoble(valor), digitos);
    };
    texto = parte("Mes_Operativo", 2) + QStringLiteral(" - ") + parte("numero asiento", 6);
    gDB().CierraRecordset(rs);
    return true;
}

// The header is found by exact text, sucursal + numero + letra. Entry lines and control rows are
// found by numeric value, so '2' matches '00000002'.
Retencion NumeroRetenido(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra) {
    ado::Recordset rs;
    AbrirLectura(QStringLiteral("SELECT Anulada FROM V_MV_CPTE with(nolock) WHERE ") +
                     ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND IDCOMPROBANTE = ") +
                     Quoted(sucursal + numero + letra),
                 rs);
    bool cabecera = false;
    bool vigente = false;
    // One header that is not voided makes the number Grabado, even beside voided ones. A blank
    // Anulada also counts as not voided.
    for (; !rs.Eof(); rs.MoveNext()) {
        cabecera = true;
        vigente = vigente || Texto(rs, QStringLiteral("Anulada")).trimmed().isEmpty() ||
                  !Bandera(rs, QStringLiteral("Anulada"));
    }
    gDB().CierraRecordset(rs);
    if (vigente) return Retencion::Grabado;
    // Headers exist and all are voided. Entry lines and control rows are not consulted in that
    // case.
    if (cabecera) return Retencion::Anulado;
    // Entry lines and control rows may carry the number in any width: it is
    // compared as a number.
    const QString delNumero = QStringLiteral(" AND SUCURSAL = ") + Quoted(sucursal) + QStringLiteral(" AND LETRA = ") +
                              Quoted(letra) + QStringLiteral(" AND ") +
                              NumeroEntre(QStringLiteral("NUMERO"), data::Val(numero), data::Val(numero));
    // Type "OC" skips entry lines and goes straight to control rows.
    if (tc.trimmed().compare(QLatin1String("OC"), CI) != 0) {
        AbrirLectura(QStringLiteral("SELECT NUMERO FROM MV_ASIENTOS with(nolock) WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + delNumero,
                     rs);
        const bool asiento = !rs.Eof();
        gDB().CierraRecordset(rs);
        if (asiento) return Retencion::Asiento;
    }
    const QString prestado = ObtieneTCNumeracion(tc);
    QString tipos = ModGlobal::CondicionTC(QStringLiteral("TC"), tc);
    // When the type borrows another's numbering, a control row of either type holds the number.
    // Example: "NC" borrowing "FC" also matches FC control rows.
    if (prestado.trimmed().compare(tc.trimmed(), CI) != 0)
        tipos = QLatin1Char('(') + tipos + QStringLiteral(" OR ") + ModGlobal::CondicionTC(QStringLiteral("TC"), prestado) +
                QLatin1Char(')');
    AbrirLectura(QStringLiteral("SELECT NUMERO FROM V_MV_CTROL_CPTE with(nolock) WHERE ") + tipos + delNumero, rs);
    const bool control = !rs.Eof();
    gDB().CierraRecordset(rs);
    return control ? Retencion::Control : Retencion::Libre;
}

}  // namespace ast
