#include "posting/conciliaciones.h"

#include "app/archivos_datos.h"
#include "platform/vb/currency.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/posting_comun.h"

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <optional>

namespace ModConciliaciones {

using namespace posting;

namespace {

// An entry line as an INSERT statement of the list writes it.
struct LineaInsertada {
    QString cuenta;
    QString fecha;
    QString importe;
    QString debeHaber;
};

// A stored entry line that a DELETE statement of the list removes.
struct LineaBorrada {
    QString cuenta;
    QVariant fecha;
    QVariant importe;
    QString debeHaber;
};

// The finished reconciliation that holds an account and date.
struct Conciliacion {
    QString numero;
    QString desde;
    QString hasta;
};

// The position of a column in a column list, 0 when the list lacks it.
int PosicionColumna(const QString& columnas, const QString& nombre) {
    const QString separador = QStringLiteral(",");
    const int posicion = PosicionEnLista(columnas, nombre, separador);
    if (posicion <= 0) return 0;
    return ModGlobal::ObtenerCampo(columnas, posicion, separador).compare(nombre, CI) == 0 ? posicion : 0;
}

// The entry line of the first "INSERT INTO MV_ASIENTOS" of an element (the
// cost-centre table's statements are read the same way).
std::optional<LineaInsertada> LeerLineaInsertada(const QString& elemento) {
    static const QString kInsert = QStringLiteral("INSERT INTO MV_ASIENTOS");
    const int donde = elemento.indexOf(kInsert, 0, CI);
    if (donde < 0) return std::nullopt;
    const int abre = elemento.indexOf(QLatin1Char('('), donde + kInsert.size());
    if (abre < 0) return std::nullopt;
    const int cierra = elemento.indexOf(QLatin1Char(')'), abre);
    if (cierra < 0) return std::nullopt;
    const QString columnas = elemento.mid(abre + 1, cierra - abre - 1);
    if (!columnas.contains(QLatin1String("CUENTA"), CI)) return std::nullopt;
    const int values = elemento.indexOf(QLatin1String("VALUES"), cierra, CI);
    if (values < 0) return std::nullopt;
    const int abreValores = elemento.indexOf(QLatin1Char('('), values);
    if (abreValores < 0) return std::nullopt;

    const QStringList valores = PartirValores(elemento.mid(abreValores + 1));
    const auto valor = [&](const QString& columna) {
        const int posicion = PosicionColumna(columnas, columna);
        return posicion > 0 && posicion <= valores.size() ? valores.at(posicion - 1) : QString();
    };
    return LineaInsertada{valor(QStringLiteral("CUENTA")), valor(QStringLiteral("Fecha")),
                          valor(QStringLiteral("IMPORTE")), valor(QStringLiteral("[Debe-Haber]"))};
}

// The condition of the first DELETE of entry lines in an element; nothing when
// the element deletes none.
std::optional<QString> CondicionDeBorrado(const QString& elemento) {
    for (const QString& cabeza : {QStringLiteral("DELETE MV_ASIENTOS"), QStringLiteral("DELETE FROM MV_ASIENTOS")}) {
        const int donde = elemento.indexOf(cabeza + QLatin1Char(' '), 0, CI);
        if (donde >= 0) return elemento.mid(donde + cabeza.size());
    }
    return std::nullopt;
}

// A date written by a statement against the stored one, as dates.
bool MismaFecha(const QString& escrita, const QVariant& guardada) {
    const std::optional<QDateTime> a = ModGlobal::TextoAFecha(escrita);
    const std::optional<QDateTime> b = guardada.typeId() == QMetaType::QDateTime
                                           ? std::optional<QDateTime>(guardada.toDateTime())
                                           : ModGlobal::TextoAFecha(libUtil().TextoDeValor(guardada));
    if (a && b) return *a == *b;
    return escrita.trimmed() == libUtil().TextoDeValor(guardada).trimmed();
}

// An amount written as an SQL number against the stored one, as amounts.
bool MismoImporte(const QString& escrito, const QVariant& guardado) {
    vb::Currency importe;
    return vb::Currency::TryParse(escrito.trimmed(), QLatin1Char('.'), importe) &&
           importe == libUtil().TextoAMoneda(libUtil().ValorNoNulo(guardado));
}

bool MismaCuenta(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), CI) == 0; }

void Avisar(const QString& cuenta, const Conciliacion& c) {
    vb::MsgBox(QStringLiteral("La cuenta ") + cuenta.trimmed() + QStringLiteral(" se encuentra en la Conciliación Nro ") +
                   c.numero.trimmed() + QStringLiteral(" (") + c.desde + QStringLiteral(" - ") + c.hasta +
                   QStringLiteral(") la misma se encuentra finalizada, por lo que su acción será cancelada.  Para "
                                  "completarla deberá solicitar la apertura momentanea de dicha conciliación"),
               vb::vbInformation + vb::vbOKOnly, QStringLiteral("Aviso al Usuario"));
}

class Guardia {
public:
    explicit Guardia(const QStringList& lista) : lista_(lista) {}

    bool Verificar(bool alta, bool modificacion) {
        if (alta) return NuevasLineas() && !salir_;
        const bool libre = modificacion ? LineasCambiadas() : LineasBorradas();
        return libre && !salir_;
    }

private:
    // Runs one step under the error dialog: 4 runs it again, 5 goes on without
    // it, any other answer makes the guard leave. True when the step finished.
    bool Paso(const std::function<void()>& paso) {
        if (salir_) return false;
        bool terminado = false;
        const vb::StepResult r = vb::RunSteps({[&] {
                                                  paso();
                                                  terminado = true;
                                              }},
                                              [](const vb::VbError& error) { return libUtil().MostrarError(error); });
        if (!r.completed()) salir_ = true;
        return terminado;
    }

    // The finished reconciliation holding the account and date, if any. A
    // lookup that could not be made raises: reading a closed recordset fails.
    std::optional<Conciliacion> Buscar(const QString& cuenta, const QString& fecha) {
        std::optional<Conciliacion> hallada;
        ado::Recordset rs;
        Paso([&] {
            AbrirLectura(QStringLiteral("SELECT * FROM VT_CUENTAS_CONC  with(nolock)  WHERE CUENTA=") + Quoted(cuenta) +
                             QStringLiteral(" AND FECHAD<=") + Quoted(fecha) + QStringLiteral(" AND FECHAH>=") +
                             Quoted(fecha),
                         rs);
            if (!rs.Eof())
                hallada = Conciliacion{Texto(rs, QStringLiteral("IDCONCILIACION")), Texto(rs, QStringLiteral("FechaD")),
                                       Texto(rs, QStringLiteral("FechaH"))};
            gDB().CierraRecordset(rs);
        });
        return hallada;
    }

    // The stored lines that the condition of a DELETE removes.
    QList<LineaBorrada> LeerBorradas(const QString& condicion) {
        QList<LineaBorrada> lineas;
        if (condicion.trimmed().isEmpty()) return lineas;
        ado::Recordset rs;
        Paso([&] {
            lineas.clear();
            AbrirLectura(QStringLiteral("SELECT * FROM MV_ASIENTOS  with(nolock)  ") + condicion, rs);
            for (; !rs.Eof(); rs.MoveNext())
                lineas.append(LineaBorrada{Texto(rs, QStringLiteral("Cuenta")), rs.value(QStringLiteral("fecha")),
                                           rs.value(QStringLiteral("Importe")),
                                           Texto(rs, QStringLiteral("Debe-Haber"))});
            gDB().CierraRecordset(rs);
        });
        return lineas;
    }

    // Every deleted line of the list, each element's in turn.
    QList<LineaBorrada> TodasLasBorradas() {
        QList<LineaBorrada> todas;
        for (const QString& elemento : lista_)
            if (const auto condicion = CondicionDeBorrado(elemento)) todas += LeerBorradas(*condicion);
        return todas;
    }

    // A stored date goes into the lookup in the unambiguous form "yyyyMMdd HH:mm:ss",
    // which does not depend on the regional date format.
    std::optional<Conciliacion> BuscarBorrada(const LineaBorrada& linea) {
        const QVariant& fecha = linea.fecha;
        const QString texto = fecha.typeId() == QMetaType::QDateTime
                                  ? fecha.toDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"))
                                  : libUtil().TextoDeValor(fecha);
        return Buscar(linea.cuenta, texto);
    }

    bool NuevasLineas() {
        for (const QString& elemento : lista_) {
            const auto linea = LeerLineaInsertada(elemento);
            if (!linea) continue;
            if (const auto c = Buscar(linea->cuenta, linea->fecha)) {
                Avisar(linea->cuenta, *c);
                return false;
            }
            if (salir_) return false;
        }
        return true;
    }

    bool LineasBorradas() {
        for (const QString& elemento : lista_) {
            const auto condicion = CondicionDeBorrado(elemento);
            if (!condicion) continue;
            for (const LineaBorrada& linea : LeerBorradas(*condicion)) {
                if (const auto c = BuscarBorrada(linea)) {
                    Avisar(linea.cuenta, *c);
                    return false;
                }
                if (salir_) return false;
            }
        }
        return true;
    }

    // A reconciled line may only be deleted when the list puts it back as it
    // was; lines of other accounts are judged as new lines.
    bool LineasCambiadas() {
        QList<LineaInsertada> insertadas;
        for (const QString& elemento : lista_)
            if (const auto linea = LeerLineaInsertada(elemento)) insertadas.append(*linea);
        const QList<LineaBorrada> borradas = TodasLasBorradas();
        if (salir_) return false;

        for (const LineaBorrada& borrada : borradas) {
            const auto c = BuscarBorrada(borrada);
            if (salir_) return false;
            if (!c) continue;
            bool repuesta = false;
            for (const LineaInsertada& nueva : insertadas) {
                if (!MismaCuenta(nueva.cuenta, borrada.cuenta)) continue;
                repuesta = true;
                if (!MismaFecha(nueva.fecha, borrada.fecha) || !MismoImporte(nueva.importe, borrada.importe) ||
                    nueva.debeHaber.trimmed().compare(borrada.debeHaber.trimmed(), CI) != 0) {
                    Avisar(borrada.cuenta, *c);
                    return false;
                }
            }
            if (!repuesta) {
                Avisar(borrada.cuenta, *c);
                return false;
            }
        }

        for (const LineaInsertada& nueva : insertadas) {
            const bool cuentaBorrada = std::any_of(borradas.cbegin(), borradas.cend(), [&](const LineaBorrada& b) {
                return MismaCuenta(b.cuenta, nueva.cuenta);
            });
            if (cuentaBorrada) continue;
            if (const auto c = Buscar(nueva.cuenta, nueva.fecha)) {
                Avisar(nueva.cuenta, *c);
                return false;
            }
            if (salir_) return false;
        }
        return true;
    }

    const QStringList& lista_;
    bool salir_ = false;
};

}  // namespace

QStringList PartirValores(const QString& texto) {
    QStringList valores;
    QString actual;
    bool enTexto = false;
    int anidados = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (enTexto) {
            if (c != QLatin1Char('\'')) actual += c;
            else if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\'')) actual += texto.at(++i);
            else enTexto = false;
        } else if (c == QLatin1Char('\'')) {
            enTexto = true;
        } else if (c == QLatin1Char(',') && anidados == 0) {
            valores.append(actual.trimmed());
            actual.clear();
        } else if (c == QLatin1Char(')') && anidados == 0) {
            break;
        } else {
            if (c == QLatin1Char('(')) ++anidados;
            if (c == QLatin1Char(')')) --anidados;
            actual += c;
        }
    }
    valores.append(actual.trimmed());
    return valores;
}

bool VerificaConciliaciones(const QStringList& ListaDeSentencias, bool Alta, bool Modificacion, bool /*Baja*/) {
    return Guardia(ListaDeSentencias).Verificar(Alta, Modificacion);
}

}  // namespace ModConciliaciones
