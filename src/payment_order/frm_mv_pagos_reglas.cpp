// The rule engine of the payment window: one frame for every field, the rules of
// the header fields here, those of the grid cells beside the grid editor.
#include "payment_order/frm_mv_pagos.h"

#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/formatting.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "posting/numeracion.h"
#include "posting/tooltip.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QDate>
#include <QLineEdit>

namespace {

const QString kObligatorios = QStringLiteral(
    "SUCURSAL , NUMERO , LETRA , NOMBRE , DOMICILIO , LOCALIDAD , CODIGOPOSTAL , CondicionIVA , DOCUMENTOTIPO , "
    "IDCOND_CPRA_VTA , IDPROVINCIA , CLASEPR , IdMotivoVta");

bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString TextoCampo(ado::Recordset& rs, const QString& columna) {
    return libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(columna)));
}

// A column read as a Boolean; Null (or empty) is False.
bool Booleano(ado::Recordset& rs, const QString& columna) {
    const QVariant valor = libUtil().ValorNoNulo(rs.value(columna));
    if (valor.toString().trimmed().isEmpty()) return false;
    if (valor.typeId() == QMetaType::Bool) return valor.toBool();
    bool numero = false;
    const double d = valor.toString().trimmed().toDouble(&numero);
    if (numero) return d != 0;
    return ModGlobal::TextoABooleano(valor.toString().trimmed(), false);
}

QString Ceros(int valor, int digitos) { return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

}  // namespace

void FrmMvPagos::CampoValida(QLineEdit* control) {
    bError = false;
    if (!control) return;
    const QString texto = control->text().trimmed();
    const QString nombreControl = control->property(kDataFieldProperty).toString();
    const QString campo = nombreControl.trimmed();
    Tag = control->property("Tag").toString().trimmed();

    QString mensaje;
    Regla regla = Regla::Acepta;
    const BaseDanada::Marca danos;
    const vb::StepResult resultado = vb::RunSteps(
        {[&] {
            if (!campo.isEmpty() && texto.isEmpty() && kObligatorios.contains(campo, Qt::CaseInsensitive)) {
                mensaje = QStringLiteral("Se debe informar el Campo: ") + nombreControl;
                regla = Regla::Rechaza;
            } else if (Igual(campo, "FECHA")) {
                regla = ReglaFecha(control, texto, mensaje);
            } else if (Igual(campo, "CABCUENTA")) {
                regla = ReglaCuenta(control, texto, mensaje);
            } else if (Igual(campo, "SUCURSAL")) {
                regla = ReglaFormato(control, texto, 4, QStringLiteral("Sucursal"), mensaje);
            } else if (Igual(campo, "NUMERO")) {
                regla = ReglaFormato(control, texto, 8, QStringLiteral("Numero"), mensaje);
            } else if (Igual(campo, "LETRA")) {
                regla = ReglaLetra(control, mensaje);
            } else {
                bool encontrada = false;
                regla = ReglaGrilla(control, campo, texto, mensaje, encontrada);
            }
        }},
        [](const vb::VbError& error) {
            return libUtil().MostrarError(error, std::nullopt, QStringLiteral("CAMPO_VALIDA"));
        });
    // A rule that met a damaged file judged nothing: the damage is the one word
    // said, and the value is not taken.
    if (danos.Hallada()) {
        BaseDanada::Avisar();
        bError = true;
        return;
    }
    if (!resultado.completed()) {
        // A rule that failed and was left did not accept its value.
        bError = true;
        return;
    }
    switch (regla) {
    case Regla::Rechaza:
        // A rule without a message refused what the operator himself cancelled.
        if (!mensaje.isEmpty()) vb::MsgBox(mensaje, vb::vbCritical, QStringLiteral("Aviso al operador..."));
        bError = true;
        return;
    case Regla::Termina:
        bError = false;
        return;
    case Regla::Acepta:
        break;
    }
    if (!bGrabando) ObtieneTotales();
    bError = false;
}

FrmMvPagos::Regla FrmMvPagos::ReglaFecha(QLineEdit* control, const QString& texto, QString& mensaje) {
    if (texto.isEmpty()) {
        control->setText(QDate::currentDate().toString(vb::RegionalSettings::Current().shortDateFormat));
        mensaje = QStringLiteral("Debe informar la fecha!!!");
        return Regla::Rechaza;
    }
    const std::optional<QDate> fecha = data::LeerFecha(texto);
    if (!fecha || !fecha->isValid()) {
        mensaje = QStringLiteral("La Fecha Ingresada no es válida!!!");
        return Regla::Rechaza;
    }
    if (!ast::FechaEnRangoOperativo(*fecha)) {
        mensaje = QStringLiteral("La Fecha Ingresada esta fuera del Rango de Fechas Posibles");
        return Regla::Rechaza;
    }
    return Regla::Acepta;
}

FrmMvPagos::Regla FrmMvPagos::ReglaCuenta(QLineEdit* control, const QString& texto, QString& mensaje) {
    const auto deLaOrden = [this](const QString& codigo) {
        return !cuentaDeLaOrden_.isEmpty() && codigo.trimmed().compare(cuentaDeLaOrden_, Qt::CaseInsensitive) == 0;
    };
    // Passing through the account of the order in hand (Tab, a click, the focus
    // given back after a refused save) leaves the order as it stands: filling it
    // again would renumber it and empty its grid.
    if (!bGrabando && deLaOrden(texto) && !txtFields.Texto(QStringLiteral("CABNOMBRE")).trimmed().isEmpty())
        return Regla::Termina;
    QString cuenta = texto;
    if (!texto.isEmpty()) {
        ado::Recordset rs;
        bool encontrada = gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), texto, QStringLiteral("CODIGO"), &rs);
        if (!encontrada) {
            encontrada = gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), texto, QStringLiteral("CODIGOOPCIONAL"), &rs);
            if (!encontrada) {
                const QString cr = QStringLiteral("\r");
                mensaje = QStringLiteral("Atención, para que la cuenta sea valida se debe cumplir que:") + cr + cr +
                          QStringLiteral("* La CUENTA existe") + cr + QStringLiteral("* La CUENTA es un CLIENTE") + cr +
                          QStringLiteral("* La cuenta tiene datos adicionales") + cr + cr +
                          QStringLiteral("Verifique los datos y vuelva a intentarlo!!!");
                return Regla::Rechaza;
            }
            control->setText(TextoCampo(rs, QStringLiteral("Codigo")));
            cuenta = control->text();
        }
        if (Booleano(rs, QStringLiteral("BLOQUEO"))) {
            mensaje = QStringLiteral("La cuenta ") + cuenta + QStringLiteral(" se encuentra BLOQUEADA.");
            return Regla::Rechaza;
        }
        if (!ModGlobal::CuentaHabilitadaUsuario(ModGlobal::gUsuarioLogeado, cuenta)) {
            mensaje = QStringLiteral("La Cuenta: ") + cuenta + QStringLiteral(" está reservada.");
            return Regla::Rechaza;
        }
        if (Booleano(rs, QStringLiteral("Titulo"))) {
            mensaje = QStringLiteral("Cuenta Titulo NO habilitada ");
            return Regla::Rechaza;
        }
        const QString medio = TextoCampo(rs, QStringLiteral("MedioDePago")).trimmed();
        if (Igual(medio, "EF") || Igual(medio, "CH")) {
            mensaje = QStringLiteral(
                "Cuenta NO habilitada para Ordenes de Pago, la cuenta ingresada no debe ser las habilitada para Medios "
                "de Pago");
            return Regla::Rechaza;
        }
        const QString descripcion = TextoCampo(rs, QStringLiteral("Descripcion")).trimmed();
        gDB().CierraRecordset(rs);
        // The same account reached by its optional code, or typed again after the
        // field was emptied, keeps the order too; only its name is shown again.
        const bool otraCuenta = !deLaOrden(cuenta);
        if (!bGrabando) {
            txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), descripcion);
            if (otraCuenta) {
                txtFields.PonerTexto(QStringLiteral("CONCEPTO"), QStringLiteral("O. de Pago: ") + descripcion);
                const BaseDanada::Marca danos;
                MostrarNumeroCambiado({});
                AsignarNumeroComprobante();
                // Without its number no order can be saved: the account is not
                // taken, and nothing of it stays on the window.
                if (danos.Hallada()) {
                    txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), QString());
                    txtFields.PonerTexto(QStringLiteral("CONCEPTO"), QString());
                    return Regla::Rechaza;
                }
            }
        }
        DetalleOn(true);
        if (!bGrabando && otraCuenta) InicializaGrids();
        if (!bGrabando) cuentaDeLaOrden_ = cuenta.trimmed();
    } else if (!bGrabando) {
        txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), QString());
    }
    if (!bGrabando) HabilitarNumeracion();
    Tooltip::MostrarAlertaCuenta(cuenta);
    return Regla::Acepta;
}

void FrmMvPagos::HabilitarNumeracion() {
    const bool habilitar = NumeracionModificable();
    for (const char* nombre : {"SUCURSAL", "NUMERO", "LETRA"})
        if (QLineEdit* campo = Campo(QLatin1String(nombre))) campo->setEnabled(habilitar);
}

// The branch and the number are whole numbers of at most `digitos` digits, kept in
// their format ("0000", "00000000"): the voucher id that the save writes into the
// header, its lines, the audit and the control row is these texts as they stand,
// so nothing else may pass (a sign, a decimal point, a quote).
FrmMvPagos::Regla FrmMvPagos::ReglaFormato(QLineEdit* control, const QString& texto, int digitos,
                                           const QString& nombre, QString& mensaje) {
    bool cifras = !texto.isEmpty() && texto.size() <= digitos;
    for (const QChar c : texto) cifras = cifras && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!cifras) {
        mensaje = QStringLiteral("Campo ") + nombre + QStringLiteral(": Se requiere un numero entero de hasta ") +
                  QString::number(digitos) + QStringLiteral(" digitos");
        return Regla::Rechaza;
    }
    control->setText(texto.rightJustified(digitos, QLatin1Char('0')));
    return Regla::Acepta;
}

FrmMvPagos::Regla FrmMvPagos::ReglaLetra(QLineEdit* control, QString& mensaje) {
    TC = FNTC();
    const QString sucursal = Ceros(libUtil().TextoAEntero(txtFields.Texto(QStringLiteral("SUCURSAL"))), 4);
    const QString numero = Ceros(libUtil().TextoAEntero(txtFields.Texto(QStringLiteral("NUMERO"))), 8);
    // The letter is one of the book's letters, kept in upper case as the book and
    // the stored ids write it.
    QString letra = txtFields.Texto(QStringLiteral("LETRA")).trimmed().toUpper();
    const QStringList letras = QString::fromLatin1(ast::kLetrasValidas).split(QLatin1Char(','));
    if (!letras.contains(letra)) {
        mensaje = QStringLiteral(" La letra Informada no es Valida, la misma debe ser ") +
                  QString::fromLatin1(ast::kLetrasValidas);
        return Regla::Rechaza;
    }
    control->setText(letra);
    QString motivo;
    if (!ast::ValidaNumeroComprobante(NumerarEnBaseA(TC), sucursal, numero, letra, motivo, QString())) {
        mensaje = motivo;
        return Regla::Rechaza;
    }
    const QString id = (sucursal + numero + letra).trimmed();
    const QString idSql = DB_Dll::SQLValue(id, QStringLiteral("'"));
    const QString tomado = sucursal + QLatin1Char(' ') + numero + letra;
    // The number the receipt book gave, left as it was, or one the operator
    // cannot change: the book's own.
    const auto delLibro = [&] {
        return !NumeracionModificable() || (!NumeroPropuesto.isEmpty() && NumeroPropuesto == tomado);
    };
    // Whatever holds the number, the type written in any of its forms.
    const ast::Retencion retenido = ast::NumeroRetenido(FNTC(), sucursal, numero, letra);
    if (retenido == ast::Retencion::Anulado) {
        // The details of the voiding come from its last action row.
        ado::Recordset acciones;
        const bool hay = gDB().ExisteEnTabla(
            QStringLiteral("V_MV_cpteACCIONES"), QString(), QStringLiteral("IDCOMPROBANTE"), &acciones, ado::adBSTR,
            QStringLiteral(" WHERE RTRIM(LTRIM(IDCOMPROBANTE)) = ") + idSql +
                QStringLiteral(" AND ") + ModGlobal::CondicionTC(QStringLiteral("TC"), FNTC()) +
                QStringLiteral(" ORDER BY ID DESC"));
        if (!hay) {
            vb::MsgBox(QStringLiteral("El Comprobante Fue Anulado Previamente "), vb::vbCritical,
                       QStringLiteral("Aviso al operador"));
        } else {
            const auto t = [&](const char* columna) { return TextoCampo(acciones, QLatin1String(columna)).trimmed(); };
            vb::MsgBox(QStringLiteral("El Comprobante Fue Anulado Previamente en la Terminal ") + t("pc") +
                           QStringLiteral(" Por el Usuario de Red") + QLatin1Char(' ') + t("Usuario") +
                           QStringLiteral(" (") + t("SYSTEMUSER") + QStringLiteral(")") + QStringLiteral(" el ") +
                           t("FECHAHORA"),
                       vb::vbCritical, QStringLiteral("Aviso al operador"));
            gDB().CierraRecordset(acciones);
        }
        // The order on the window is a new one, whatever the window did before
        // (NUEVO, or an account typed after a save). A number the book gave is
        // replaced at the save by the next free one, which it tells; one the
        // operator typed is refused here by name, before the save asks anything.
        bNuevo = true;
        if (delLibro()) return Regla::Termina;
        mensaje = NumeroYaGrabado(tomado, retenido);
        return Regla::Rechaza;
    }
    if (retenido != ast::Retencion::Grabado) bNuevo = true;
    if (retenido == ast::Retencion::Libre) return Regla::Acepta;
    // A number the receipt book gave, left as it was, taken since: the order
    // is no less new, and the save takes the next free number. The window
    // shows that one now, and says so beside it.
    if (delLibro()) {
        if (!AsignarNumeroComprobante()) return Regla::Rechaza;
        bNuevo = true;
        MostrarNumeroCambiado(QStringLiteral("El ") + tomado + QStringLiteral(" ya fue tomado: la orden tendrá el ") +
                              NumeroVentana());
        return Regla::Acepta;
    }
    // A number the operator typed himself is refused, with the next free one.
    mensaje = NumeroYaGrabado(tomado, retenido);
    return Regla::Rechaza;
}
