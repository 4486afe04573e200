// The receipt-book update of a save: the book of the voucher's number moves on
// to the next number, as statements for the save's transaction or at once.
#include "posting/numeracion.h"

#include "posting/posting_comun.h"
#include "app/tipo_comprobante.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ast {

using namespace posting;

namespace {

// Joins the UPDATE and the control-row INSERT in the script, and also ends the INSERT.
const QString kCrLf = QStringLiteral("\r\n");

// The number as it goes into the UPDATE: the caller's text when it is a plain
// number (a leading blank kept), otherwise the number it reads as, so that the
// text can never add anything to the statement.
QString NumeroEnSentencia(const QString& numero) {
    // Compiled once. Only digits with surrounding blanks pass unchanged, so " 42" stays as typed.
    // Text such as "42a" or "4.2" is read by TextoAMoneda and written back by NumeroPlano.
    static const QRegularExpression soloDigitos(QStringLiteral("^\\s*\\d+\\s*$"));
    return soloDigitos.match(numero).hasMatch() ? numero
                                                : NumeroPlano(libUtil().TextoAMoneda(numero).toDouble());
}

// Holds references to the caller's arguments, so the letter and script that ActualizarLibro sets
// reach ConsultaComprobante's caller directly.
struct Actualizacion {
    const QString& tc;
    const QString& sucursal;
    const QString& numero;
    QString& letra;
    bool generaScript;
    QString& script;
    bool registraControl;
};

// The book's row is positioned; `conComparacion` applies the main path's rules
// (no UPDATE when the book already stands at or beyond the number, or when the
// caller asks to leave it out); `condicionTalonario` is the UPDATE's condition
// on the book.
void ActualizarLibro(Actualizacion& a, ado::Recordset& libro, bool conComparacion, bool omiteActualizacion,
                     const QString& condicionTalonario) {
    // An empty letter becomes "X", which is written back to the caller's letra. The letter picks
    // the book's columns, so "A" reads A_SUC_DEFAULT and A_ULTIMO_NRO.
    if (a.letra.trimmed().isEmpty()) a.letra = QStringLiteral("X");
    const QString L = a.letra.trimmed();
    const QString ultimo = L + QStringLiteral("_ULTIMO_NRO");
    // The book's default branch for the letter must equal the voucher's branch, both read by
    // TextoADoble. When they differ, nothing is updated or scripted and the script keeps what it
    // held.
    if (libUtil().TextoADoble(libUtil().ValorNoNulo(libro.value(L + QStringLiteral("_SUC_DEFAULT"))).toString()) !=
        libUtil().TextoADoble(a.sucursal))
        return;

    bool actualiza = true;
    // The main path skips books already at the number or beyond. With the book at 41, number 42
    // updates (42 > 42 is false), while number 41 does not (42 > 41). A null last number always
    // updates.
    if (conComparacion && !libro.value(ultimo).isNull() &&
        libUtil().TextoAMoneda(libro.value(ultimo)) + vb::Currency::FromLong(1) > libUtil().TextoAMoneda(a.numero))
        actualiza = false;

    // In direct mode the row is edited in place. The modification time is cut to the minute, and
    // Update runs even when nothing was set. No control row is written in this mode.
    if (!a.generaScript) {
        if (actualiza) {
            libro.Fields().Item(ultimo).setValue(libUtil().TextoAMoneda(a.numero).toDouble());
            QDateTime ahora = QDateTime::currentDateTime();
            ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute()));
            libro.Fields().Item(QStringLiteral("fechahora_modificacion")).setValue(ahora);
        }
        libro.Update();
        return;
    }
    // The script is replaced, not appended to, and only when updating. The UPDATE's condition ends
    // with the receipt book number gTalonario after the caller's condition text.
    if (actualiza && !omiteActualizacion)
        a.script = QStringLiteral(" UPDATE V_TA_CPTE SET ") + L + QStringLiteral("_ULTIMO_NRO = ") +
                   NumeroEnSentencia(a.numero) + QStringLiteral(" WHERE ") +
                   ModGlobal::CondicionTC(QStringLiteral("CODIGO"), a.tc) + condicionTalonario + QString::number(gTalonario);

    // A control row is added for books whose Sistema is "Contable" (case ignored), when the caller
    // asks, or for type OC. It records the number minus one: number 42 is recorded as 41, through
    // Rellenar with width 8.
    const bool contable = libUtil().ValorNoNulo(libro.value(QStringLiteral("Sistema"))).toString().compare(
                              QLatin1String("Contable"), CI) == 0;
    if (contable || a.registraControl || a.tc.trimmed().compare(QLatin1String("OC"), CI) == 0) {
        const QString coma = QStringLiteral(",");
        a.script += kCrLf + QStringLiteral(" INSERT INTO V_MV_CTROL_CPTE (TC,SUCURSAL,NUMERO,LETRA) VALUES (") +
                    Quoted(libUtil().FormatearCodigo(a.tc, 4)) + coma +
                    Quoted(Rellenar(libUtil().TextoAMoneda(a.sucursal).toDouble(), 4)) + coma +
                    Quoted(Rellenar(libUtil().TextoAMoneda(a.numero).toDouble() - 1, 8)) + coma + Quoted(L) +
                    QStringLiteral(")") + kCrLf;
    }
}

}  // namespace

// Runs its steps in order through RunSteps, and every step sees tc as the numbering type set by
// the first step.
void ConsultaComprobante(QString& tc, const QString& sistema, const QString& sucursal, const QString& numero,
                         QString& letra, bool generaScript, QString& script, bool registraControl,
                         bool omiteActualizacion) {
    // The caller's tc is restored only when every step completed. After a handled error, tc may
    // still hold the numbering type.
    const QString tcPasado = tc;
    Actualizacion a{tc, sucursal, numero, letra, generaScript, script, registraControl};
    ado::Recordset libro;
    bool libroPrincipal = false;
    // A dynamic cursor with optimistic locking lets the direct path edit the row and call Update.
    const int cursor = ado::adOpenDynamic;
    const int bloqueo = ado::adLockOptimistic;
    const auto abrir = [&](const QString& sql) {
        QString sentencia = sql;
        gDB().AbrirRecordset(sentencia, libro, &gDB().gCnn, cursor, bloqueo, -1, true);
    };
    const vb::StepResult r = vb::RunSteps(
        {
            [&] { tc = ObtieneTCNumeracion(tc); },
            [&] {
                QString descartado;
                // The text output of the validation is not used here.
                ValidaNumeroComprobante(tc, sucursal, numero, letra, descartado, QString());
            },
            [&] {
                abrir(QStringLiteral("SELECT * FROM V_TA_CPTE  with(nolock)  WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), tc) +
                      QStringLiteral(" AND TALONARIO =") + QString::number(gTalonario));
            },
            [&] {
                // A row of V_TA_CPTE for this receipt book takes the compared path. Otherwise the
                // next step looks in TA_Comprobantes for the trimmed system.
                libroPrincipal = !libro.Eof();
                if (!libroPrincipal) return;
                ActualizarLibro(a, libro, true, omiteActualizacion, QStringLiteral(" AND TALONARIO="));
            },
            [&] {
                if (libroPrincipal) return;
                abrir(QStringLiteral("SELECT * FROM TA_Comprobantes WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), tc) +
                      QStringLiteral(" AND SISTEMA = ") + Quoted(sistema.trimmed()) +
                      QStringLiteral(" AND TALONARIO = ") + QString::number(gTalonario));
                if (!libro.Eof()) {
                    // The fallback path neither compares nor leaves the update out.
                    ActualizarLibro(a, libro, false, false, QStringLiteral(" AND TALONARIO ="));
                    return;
                }
                // The last lookup ignores the receipt book and updates nothing. It only warns when
                // the type has no book, or clears the script when the book is marked Externo.
                abrir(QStringLiteral("SELECT * FROM V_TA_CPTE  with(nolock)  WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), tc));
                if (libro.Eof())
                    vb::MsgBox(QStringLiteral("Error en grabación del Comprobante, no se ha encontrado el comprobante "
                                              "configurado"),
                               vb::vbCritical, QStringLiteral("ATENCION"));
                else if (!libro.value(QStringLiteral("Externo")).isNull() && Bandera(libro, QStringLiteral("Externo")))
                    script.clear();
            },
            [&] { gDB().CierraRecordset(libro); },
        },
        [](const vb::VbError& error) {
            // Any step's error is handled under this routine's name, and the handler's answer goes
            // back to RunSteps.
            return gDB().TratamientoErrores(error, {}, QStringLiteral("ConsultaComprobante"));
        });
    if (r.completed()) tc = tcPasado;
}

}  // namespace ast
