/*
 * File checks and copying, the fiscal-period and account-permission lookups, a record-existence
 * query, the server's clock, and conversions of text to dates, numbers and 16-bit integers. The
 * lookups build T-SQL with DB_Dll::SQLValue literals and read it through gDB()'s recordsets,
 * opening and closing them within the call; only ExisteRegistro may fill a recordset the caller
 * owns. ObtienePeriodo uses all three conversions: TextoAFecha for its date, then ValorNumerico
 * and AEntero16 for the Periodo column.
 */
#include "app/archivos_datos.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <memory>

namespace ModGlobal {
namespace {

// Empty paths and folders count as missing; otherwise the file must actually open for reading, so
// an existing but unreadable file also gives false.
bool SeAbreParaLeer(const QString& ruta) {
    if (ruta.isEmpty() || QFileInfo(ruta).isDir()) return false;
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly);
}

// A number as the platform writes it into SQL: "." as the decimal point, no blanks.
QString NumeroSQL(double valor) { return QString::number(valor, 'g', 15); }

}  // namespace

// Double quotes anywhere in the path are removed first, so a quoted path is checked as the bare
// one.
bool ExisteArchivo(const QString& ruta) {
    QString limpia = ruta;
    limpia.remove(QLatin1Char('"'));
    return SeAbreParaLeer(limpia);
}

bool ArchivoAccesible(const QString& ruta) { return SeAbreParaLeer(ruta); }

bool CopiarArchivo(const QString& origen, const QString& destino) {
    if (!ExisteArchivo(origen)) return false;
    QFile fuente(origen);
    // Files of kLimiteCopia bytes or more are refused before the destination is opened.
    if (!fuente.open(QIODevice::ReadOnly) || fuente.size() >= kLimiteCopia) return false;

    // First the remainder of the length divided by 32768, then blocks of 16384.
    constexpr qint64 kBloque = 16384;
    const qint64 largo = fuente.size();
    QSaveFile copia(destino);
    if (!copia.open(QIODevice::WriteOnly)) return false;
    const auto copiar = [&](qint64 bytes) {
        const QByteArray datos = fuente.read(bytes);
        return datos.size() == bytes && copia.write(datos) == bytes;
    };
    // For a 50,000-byte file the first read is 50000 % 32768 = 17232 bytes, then 2 * (50000 /
    // 32768) = 2 blocks of 16384, covering all 50,000; a short read or write stops the loop.
    bool completa = copiar(largo % (2 * kBloque));
    for (qint64 i = 0; completa && i < 2 * (largo / (2 * kBloque)); ++i) completa = copiar(kBloque);
    // A QSaveFile that is not committed removes its temporary file.
    return completa && copia.commit();
}

// A parsed date is rewritten as dd/MM/yyyy ("2024-03-05" becomes '05/03/2024'), and unparsed text
// is quoted as given. The first fiscal-year row spanning the date supplies Periodo; with no row
// the result is 0.
int16_t ObtienePeriodo(const QString& fecha) {
    const std::optional<QDateTime> leida = TextoAFecha(fecha);
    const QString texto = leida ? leida->toString(QStringLiteral("dd/MM/yyyy")) : fecha;
    const QString literal = DB_Dll::SQLValue(texto, QStringLiteral("'"));
    QString sql = QStringLiteral("Select * from MV_EJERCICIOS  with(nolock)  where [FECHA DESDE] <= ") + literal +
                  QStringLiteral(" and [FECHA HASTA] >= ") + literal;
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs);
    int16_t periodo = 0;
    if (!rs.Eof()) periodo = AEntero16(ValorNumerico(libUtil().ValorNoNulo(rs.value(QStringLiteral("Periodo"))).toString()));
    gDB().CierraRecordset(rs);
    return periodo;
}

// With blocking on, an account is refused only when MA_CUENTAS_USUARIOS lists it for some group
// but not for the user's; a user with no group, or an unlisted account, is allowed.
bool CuentaHabilitadaUsuario(const QString& usuario, const QString& cuenta) {
    if (!gBloqueoCuentasActivo) return true;
    const QString grupo = gDB()
                              .DatosTabla(QStringLiteral("TA_USUARIOS"), usuario, QStringLiteral("GRUPO"),
                                          QStringLiteral("NOMBRE"), 8)
                              .toString();
    if (grupo.trimmed().isEmpty()) return true;
    const QString tabla = QStringLiteral("MA_CUENTAS_USUARIOS");
    const QString condicion = QStringLiteral(" CUENTA = ") + DB_Dll::SQLValue(cuenta, QStringLiteral("'")) +
                              QStringLiteral(" AND GRUPOUSER = ") +
                              DB_Dll::SQLValue(grupo, QStringLiteral("'"));
    if (gDB().ExisteEnTabla(tabla, QString(), QString(), nullptr, 8, condicion)) return true;
    return !gDB().ExisteEnTabla(tabla, cuenta, QStringLiteral("CUENTA"), nullptr, 8, QString());
}

// Without rs, a private forward-only, read-only recordset is used and closed again. A caller's rs
// is closed if open, then reopened with its own cursor and lock types (forward-only, read-only
// when soloLectura) and left open on the result.
bool ExisteRegistro(const QString& tabla, const QString& valor, const QString& columna, ado::Recordset* rs,
                    int tipo, const QString& filtro, bool soloLectura) {
    QString sql;
    bool hallado = false;
    std::unique_ptr<ado::Recordset> propio;
    ado::Recordset* destino = rs;

    const std::vector<vb::Step> pasos = {
        [&] {
            // Type code 8 compares the trimmed column with a quoted literal, 7 inserts the trimmed
            // text, 3 to 5 insert the value read as a number ("12.50abc" becomes 12.5), and other
            // codes insert the text unchanged. A non-empty filtro replaces all this and gets "
            // WHERE " prefixed unless it already contains one.
            if (filtro.isEmpty()) {
                const QString cabeza = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral("  with(nolock)  WHERE ");
                switch (tipo) {
                    case 8:
                        sql = cabeza + QStringLiteral("LTRIM(RTRIM(") + columna + QStringLiteral(")) =") +
                              DB_Dll::SQLValue(valor, QStringLiteral("'"));
                        break;
                    case 7: sql = cabeza + columna + QStringLiteral(" = ") + valor.trimmed() + QLatin1Char(' '); break;
                    case 3:
                    case 4:
                    case 5: sql = cabeza + columna + QStringLiteral(" = ") + NumeroSQL(ValorNumerico(valor)); break;
                    default: sql = cabeza + columna + QStringLiteral(" = ") + valor; break;
                }
            } else {
                const bool tieneWhere = filtro.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive);
                sql = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  ") +
                      (tieneWhere ? QStringLiteral(" ") : QStringLiteral(" WHERE ")) + filtro;
            }
        },
        [&] { sql = gDB().SS_TSinonimos(sql); },
        [&] {
            if (!destino) {
                propio = std::make_unique<ado::Recordset>();
                destino = propio.get();
            } else if (destino->State() != ado::adStateClosed) {
                destino->Close();
            }
        },
        [&] {
            const bool propia = propio != nullptr;
            const int cursor = propia || soloLectura ? ado::adOpenForwardOnly : destino->CursorType();
            const int bloqueo = propia || soloLectura ? ado::adLockReadOnly : destino->LockType();
            destino->Open(sql, &gDB().gCnn, cursor, bloqueo);
        },
        [&] { hallado = !destino->Eof(); },
        [&] {
            if (propio && propio->State() != ado::adStateClosed) propio->Close();
        },
    };
    // An error that BaseDanada::Reportar takes up answers abort; any other shows its message with
    // Abort, Retry and Ignore and returns the choice to RunSteps.
    vb::RunSteps(pasos, [](const vb::VbError& error) {
        if (BaseDanada::Reportar(error)) return int(vb::vbAbort);
        return vb::MsgBox(error.Description, vb::vbCritical + vb::vbAbortRetryIgnore,
                          QStringLiteral("Aviso al Operador"));
    });
    return hallado;
}

// Starts from today at midnight. A server row replaces it with milliseconds dropped, so
// 10:30:15.250 becomes 10:30:15. A value that is neither a date nor parseable text raises a type
// mismatch before the assignment, so the earlier value stays.
QDateTime FechaServidor() {
    QDateTime resultado(QDate::currentDate(), QTime(0, 0));
    ado::Recordset rs;
    bool hayFila = false;
    vb::RunStepsIgnoringErrors({
        [&] {
            QString sql = QStringLiteral("select  getDate() as fecha");
            gDB().AbrirRecordset(sql, rs);
        },
        [&] {
            hayFila = !rs.Eof();
            if (!hayFila) return;
            const QVariant valor = rs.value(QStringLiteral("fecha"));
            QDateTime fecha = valor.typeId() == QMetaType::QDateTime ? valor.toDateTime()
                                                                      : TextoAFecha(valor.toString()).value_or(QDateTime());
            if (!fecha.isValid()) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
            resultado = fecha.addMSecs(-fecha.time().msec());
        },
        [&] {
            // Only with no server row and gUtilizarFechaDia set does a parseable FECHAOPERHASTA
            // setting replace today's date.
            if (hayFila || !gUtilizarFechaDia) return;
            QString aux;
            if (const auto configurada = TextoAFecha(Cfg(QStringLiteral("FECHAOPERHASTA"), aux)))
                resultado = *configurada;
        },
        [&] { gDB().CierraRecordset(rs); },
    });
    return resultado;
}

int16_t AEntero16(double valor) {
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4. The negated range test also sends NaN to the overflow.
    const double redondeado = std::nearbyint(valor);
    if (!(redondeado >= -32768.0 && redondeado <= 32767.0)) vb::RaiseOverflow();
    return static_cast<int16_t>(redondeado);
}

std::optional<QDateTime> TextoAFecha(const QString& texto) {
    static const QRegularExpression patron(QStringLiteral(
        "^\\s*(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = patron.match(texto);
    if (!m.hasMatch()) return std::nullopt;
    int dia = m.captured(1).toInt();
    const int mes = m.captured(2).toInt();
    int anio = m.captured(3).toInt();
    // A first group of three or four digits means year first, so "2024-03-05" swaps to day 5, year
    // 2024. Otherwise a two-digit year below 30 falls in the 2000s ("05/03/24" is 2024, "05/03/95"
    // is 1995), and a three-digit year is rejected.
    const bool anioPrimero = m.captured(1).size() > 2;
    if (anioPrimero) std::swap(dia, anio);
    else if (m.captured(3).size() <= 2) anio += anio < 30 ? 2000 : 1900;
    else if (m.captured(3).size() != 4) return std::nullopt;
    const QDate fecha(anio, mes, dia);
    // Missing time groups read as 0, so a date alone gives midnight; impossible dates such as
    // 31/02/2024 give nullopt.
    const QTime hora(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!fecha.isValid() || !hora.isValid()) return std::nullopt;
    return QDateTime(fecha, hora);
}

double ValorNumerico(const QString& texto) {
    // Only the leading number is read, so "12.5kg" gives 12.5, "1,234" gives 1 and text with no
    // number gives 0; a result that is not finite raises an overflow.
    static const QRegularExpression patron(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = patron.match(texto);
    if (!m.hasMatch()) return 0.0;
    const double valor = m.captured(0).trimmed().toDouble();
    if (!std::isfinite(valor)) vb::RaiseOverflow();
    return valor;
}

}  // namespace ModGlobal
