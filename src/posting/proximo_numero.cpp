// The next free voucher number: the receipt-book selection and the search past
// the numbers that the voucher kind's tables already hold.
#include "posting/numeracion.h"

#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "posting/posting_comun.h"
#include "app/tipo_comprobante.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ast {

using namespace posting;

namespace {

bool EsTipo(const QString& tc, std::initializer_list<const char*> tipos) {
    for (const char* t : tipos)
        if (tc.trimmed().compare(QLatin1String(t), CI) == 0) return true;
    return false;
}

// Drops a leading "*" of a filter value; true when there was one.
bool QuitarAsterisco(QString& valor) {
    const QString recortado = valor.trimmed();
    if (recortado.size() <= 1 || !recortado.startsWith(QLatin1Char('*'))) return false;
    valor = recortado.mid(1);
    return true;
}

// True when the voucher date is past the book's expiry. Dates are compared as
// dates; a value that is not a date is compared as text.
bool Vencido(const QString& fecha, const QVariant& vence) {
    const auto f = data::LeerFecha(fecha);
    const bool esFecha = vence.typeId() == QMetaType::QDateTime || vence.typeId() == QMetaType::QDate;
    const auto v = esFecha ? std::optional<QDate>(vence.toDate()) : data::LeerFecha(vence.toString());
    if (f && v) return *f > *v;
    return fecha.compare(libUtil().TextoDeValor(vence).trimmed(), CI) > 0;
}

vb::Reporter Reportero(const char* rutina) {
    return [rutina](const vb::VbError& error) {
        return gDB().TratamientoErrores(error, {}, QLatin1String(rutina));
    };
}

}  // namespace

namespace {

// The receipt-book selection; the books whose TALONARIO is in `llenos` count as
// used up. True when a book was chosen.
bool ElegirLibro(const QString& tc, QString& sucursal, QString& numero, QString& letra, bool& modificaNumeracion,
                 const QString& fecha, const QString& uNegocio, QString& nroHasta, const QSet<qint64>& llenos) {
    const QString codigo = CodigoTipo(tc);
    QString filtro;
    bool agotado = false;
    bool elegido = false;
    ado::Recordset usuario;
    ado::Recordset libros;
    const auto librosDe = [&](const QString& sql) { AbrirLectura(sql, libros); };
    vb::RunSteps(
        {
            [&] {
                if (!EsTipo(tc, {"OT", "FC", "NC", "ND"}) || !sucursal.trimmed().isEmpty()) return;
                if (!ModGlobal::ExisteRegistro(QStringLiteral("TA_Usuarios"), ModGlobal::gUsuarioLogeado,
                                               QStringLiteral("Nombre"), &usuario, ado::adBSTR, QString(), true))
                    return;
                const QString sucot = Texto(usuario, QStringLiteral("sucot"));
                if (sucot.isEmpty() || sucot == QLatin1String("0000")) return;
                sucursal = QStringLiteral("*") + sucot;
                const QString letot = Texto(usuario, QStringLiteral("letot")).trimmed();
                if (!letot.isEmpty()) letra = letot;
            },
            [&] {
                if (letra.trimmed().isEmpty()) letra = QStringLiteral("X");
                if (QuitarAsterisco(letra))
                    filtro = QStringLiteral(" AND (LETRAs LIKE(") + Quoted(QStringLiteral("%") + letra + QStringLiteral("%")) +
                             QStringLiteral(")) ");
            },
            [&] {
                if (!QuitarAsterisco(sucursal)) return;
                filtro = QStringLiteral(" AND A_SUC_DEFAULT = ") + Quoted(sucursal);
                ado::Recordset prueba;
                AbrirLectura(QStringLiteral("SELECT * FROM V_TA_CPTE  WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), codigo) +
                                 QStringLiteral(" ") + filtro,
                             prueba);
                if (prueba.Eof()) filtro.clear();
                gDB().CierraRecordset(prueba);
            },
            [&] {
                if (uNegocio.trimmed().isEmpty()) {
                    librosDe(QStringLiteral("SELECT * FROM V_TA_CPTE   WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), codigo) + filtro +
                             QStringLiteral(" ORDER BY TALONARIO"));
                    return;
                }
                librosDe(QStringLiteral("SELECT * FROM V_TA_CPTE WHERE  ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), codigo) +
                         QStringLiteral(" AND (UNEGOCIO = ") + Quoted(libUtil().FormatearCodigo(uNegocio, 4)) +
                         QStringLiteral(" OR (UNEGOCIO = '' OR UNEGOCIO is null) ) ") + filtro +
                         QStringLiteral("  ORDER BY TALONARIO"));
                if (libros.Eof())
                    librosDe(QStringLiteral("SELECT * FROM V_TA_CPTE  WHERE ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), codigo) +
                             QStringLiteral(" ORDER BY TALONARIO"));
            },
            [&] {
                if (!libros.Eof()) return;
                sucursal = QStringLiteral("1");
                numero = QStringLiteral("1");
                letra = QStringLiteral("X");
            },
            [&] {
                for (; !libros.Eof() && !elegido; libros.MoveNext()) {
                    const QVariant letras = libros.value(QStringLiteral("Letras"));
                    if (!EsTipo(tc, {"OT"}) && !letras.isNull() && !letras.toString().contains(letra.trimmed(), CI)) {
                        letra = letras.toString().left(1);
                        if (letra.trimmed().isEmpty()) letra = QStringLiteral("X");
                    }
                    const QString L = letra.trimmed();
                    const QVariant ultimo = libros.value(L + QStringLiteral("_ULTIMO_NRO"));
                    const QVariant hasta = libros.value(L + QStringLiteral("_NRO_HASTA"));
                    if (ultimo.isNull() || hasta.isNull() ||
                        !(libUtil().TextoADoble(ultimo) < libUtil().TextoADoble(hasta)) ||
                        llenos.contains(qint64(Numero(libros, QStringLiteral("Talonario"))))) {
                        agotado = true;
                        continue;
                    }
                    const QVariant vence = libros.value(QStringLiteral("Vence") + L);
                    if (!fecha.isEmpty() && !libUtil().TextoDeValor(vence).trimmed().isEmpty() && Vencido(fecha, vence))
                        continue;
                    const double sucursalLibro = Numero(libros, L + QStringLiteral("_SUC_DEFAULT"));
                    if (EsTipo(tc, {"FC", "OT", "PR"}) && !sucursal.trimmed().isEmpty() &&
                        data::Val(sucursal) != sucursalLibro)
                        continue;
                    sucursal = Rellenar(sucursalLibro, 4);
                    // The book gives no number below its first: a next number of 0,
                    // or one set just before the range, gives the range's first.
                    const double proximo = Numero(libros, L + QStringLiteral("_ULTIMO_NRO"));
                    const double primero = Numero(libros, L + QStringLiteral("_NRO_DESDE"));
                    numero = Rellenar(std::max({proximo, primero, 1.0}), 8);
                    nroHasta = Rellenar(Numero(libros, L + QStringLiteral("_NRO_HASTA")), 8);
                    gTalonario = Entero16(Numero(libros, QStringLiteral("Talonario")));
                    modificaNumeracion = Bandera(libros, QStringLiteral("Modificanumeracion"));
                    agotado = false;
                    elegido = true;
                }
            },
            [&] {
                letra = letra.trimmed();
                if (!elegido && agotado)
                    vb::MsgBox(QStringLiteral("Todos los talonarios del comprobante ") + tc +
                                   QStringLiteral(" se encuentran utilizados, debe dar de alta un nuevo talonario para "
                                                  "el comprobante ") +
                                   tc,
                               vb::vbOKOnly);
            },
            [&] {
                gDB().CierraRecordset(libros);
                gDB().CierraRecordset(usuario);
            },
        },
        Reportero("Obtener_Nro_Comprobante_Contable"));
    return elegido;
}

QString UltimoDe(ado::Recordset& rs) { return Texto(rs, QStringLiteral("ULTIMO")); }

}  // namespace

void Obtener_Nro_Comprobante_Contable(const QString& tc, QString& sucursal, QString& numero, QString& letra,
                                      bool& modificaNumeracion, const QString& fecha, const QString& uNegocio,
                                      QString& nroHasta) {
    ElegirLibro(tc, sucursal, numero, letra, modificaNumeracion, fecha, uNegocio, nroHasta, {});
}

void Obtener_Nro_Comprobante(const QString& tc, QString& sucursal, QString& numero, QString& letra,
                             bool& modificaNumeracion, bool verificar, const QString&, const QString& uNegocio) {
    if (tc.isEmpty()) return;
    ado::Recordset usado;
    ado::Recordset maximo;
    const auto id = [&] { return sucursal + numero + letra; };
    // The last number of the chosen book ("99999999" without one).
    QString hasta;
    const auto numeroDe = [](const QString& texto) { return Rellenar(data::Val(texto), 8); };

    // Numbers of the travel and stock kinds: the voucher's id, then the highest id
    // of its branch and letter.
    const auto ponerseAlDia = [&](const char* tabla) {
        AbrirLectura(QStringLiteral("SELECT * From ") + QLatin1String(tabla) + QStringLiteral("  with(nolock)  WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND IDCOMPROBANTE = ") + Quoted(id()),
                     usado);
        if (usado.Eof()) return;
        AbrirLectura(QStringLiteral("SELECT MAX(idcomprobante) AS ULTIMO From ") + QLatin1String(tabla) +
                         QStringLiteral(" WHERE ") + ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,1,4)= ") +
                         Quoted(sucursal) + QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,13,1) = ") + Quoted(letra),
                     maximo);
        if (maximo.Eof() || maximo.value(QStringLiteral("ULTIMO")).isNull()) return;
        const QString ultimo = UltimoDe(maximo).mid(4, 8);
        if (!(libUtil().TextoAMoneda(numero) > libUtil().TextoAMoneda(ultimo)))
            numero = Rellenar(libUtil().TextoAMoneda(ultimo).toDouble() + 1, 8);
    };

    // The proposal is posted: the highest posted number of the branch and letter
    // from it to the book's end, plus one.
    const auto renumerarDesdeAsientos = [&] {
        const QString n = NumeroDeColumna(QStringLiteral("NUMERO"));
        AbrirLectura(QStringLiteral("SELECT MAX(") + n + QStringLiteral(") AS ULTIMO From MV_ASIENTOS with(nolock) WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUCURSAL= ") + Quoted(sucursal) +
                         QStringLiteral(" AND LETRA = ") + Quoted(letra) + QStringLiteral(" AND ") +
                         NumeroEntre(QStringLiteral("NUMERO"), data::Val(numero), data::Val(hasta)),
                     maximo);
        const bool ninguno = maximo.Eof() || maximo.value(QStringLiteral("ULTIMO")).isNull();
        numero = ninguno ? QStringLiteral("00000001") : Rellenar(Numero(maximo, QStringLiteral("ULTIMO")) + 1, 8);
        if (!EsTipo(tc, {"CBFP"})) return;
        AbrirLectura(QStringLiteral("SELECT MAX(idcomprobante) AS ULTIMO From V_MV_CPTE WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), tc) +
                         QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,1,4)= ") + Quoted(sucursal) +
                         QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,13,1) = ") + Quoted(letra),
                     maximo);
        if (maximo.Eof() || maximo.value(QStringLiteral("ULTIMO")).isNull()) return;
        const vb::Currency ultimo = libUtil().TextoAMoneda(UltimoDe(maximo).mid(4, 8));
        if (libUtil().TextoAMoneda(numero) < ultimo) numero = Rellenar(ultimo.toDouble() + 1, 8);
    };

    const auto renumerarDesdeCompras = [&] {
        AbrirLectura(QStringLiteral("SELECT MAX(NUMERO) AS ULTIMO From C_MV_CPTE  with(nolock) WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND SUCURSAL = ") + Quoted(sucursal) +
                         QStringLiteral(" AND NUMERO < '99999999' AND LETRA = ") + Quoted(letra) + QStringLiteral(" "),
                     maximo);
        const bool ninguno = maximo.Eof() || maximo.value(QStringLiteral("ULTIMO")).isNull();
        numero = ninguno ? QStringLiteral("00000001") : Rellenar(data::Val(UltimoDe(maximo)) + 1, 8);
    };

    // Every number of the branch and letter, from the proposed one to the book's
    // last, that anything of the voucher type holds: a header (voided or not), an
    // entry line, a control row (of the type or of the one whose numbering it
    // borrows), whichever way the type is written. The proposal moves to the first
    // number none of them holds, so that a number another program left behind
    // never stops the book. Each read goes through a key that starts with the type
    // and ends at the book's last number, so it costs what the book's held numbers
    // from the proposal on cost, whatever the company's history.
    const auto pasarTomados = [&](const QString& tcNumeracion) {
        const QString desde = Quoted(numeroDe(numero));
        // Entry lines and control rows may carry the number in any width
        // ('2' as well as '00000002'): their numbers are compared as numbers.
        const QString n = NumeroDeColumna(QStringLiteral("NUMERO"));
        const QString delLibro = QStringLiteral(" AND SUCURSAL = ") + Quoted(sucursal) + QStringLiteral(" AND LETRA = ") +
                                 Quoted(letra) + QStringLiteral(" AND ") +
                                 NumeroEntre(QStringLiteral("NUMERO"), data::Val(numero), data::Val(hasta));
        // One statement for every table: it is read inside the save's write
        // transaction, where each statement sent costs more than its rows.
        QString sql =
            QStringLiteral("SELECT DISTINCT ") + n + QStringLiteral(" AS N FROM MV_ASIENTOS with(nolock) WHERE ") +
            ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + delLibro +
            QStringLiteral(" UNION ALL SELECT ") + NumeroDeColumna(QStringLiteral("SUBSTRING(IDCOMPROBANTE,5,8)")) +
            QStringLiteral(" AS N FROM V_MV_CPTE with(nolock) WHERE ") +
            ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + QStringLiteral(" AND IDCOMPROBANTE >= ") +
            Quoted(sucursal + numeroDe(numero)) + QStringLiteral(" AND IDCOMPROBANTE <= ") +
            Quoted(sucursal + numeroDe(hasta) + letra) + QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,1,4) = ") +
            Quoted(sucursal) + QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,13,1) = ") + Quoted(letra) +
            QStringLiteral(" AND SUBSTRING(IDCOMPROBANTE,5,8) >= ") + desde +
            QStringLiteral(" UNION ALL SELECT ") + n + QStringLiteral(" AS N FROM V_MV_CTROL_CPTE with(nolock) WHERE ") +
            ModGlobal::CondicionTC(QStringLiteral("TC"), tc) + delLibro;
        if (ModGlobal::CondicionTC(QStringLiteral("TC"), tcNumeracion) != ModGlobal::CondicionTC(QStringLiteral("TC"), tc))
            sql += QStringLiteral(" UNION ALL SELECT ") + n + QStringLiteral(" AS N FROM V_MV_CTROL_CPTE with(nolock) WHERE ") +
                   ModGlobal::CondicionTC(QStringLiteral("TC"), tcNumeracion) + delLibro;
        QSet<qint64> tomados;
        AbrirLectura(sql, maximo);
        for (; !maximo.Eof(); maximo.MoveNext()) tomados.insert(std::llround(Numero(maximo, QStringLiteral("N"))));
        gDB().CierraRecordset(maximo);
        qint64 libre = qint64(data::Val(numero));
        while (tomados.contains(libre)) ++libre;
        numero = Rellenar(double(libre), 8);
    };

    // A book whose free numbers from its next one on are all held counts as used
    // up: the search starts again, as it was called, on the books after it, until
    // one gives a number or none is left (the selection then says that all are
    // used up).
    const QString sucursalDada = sucursal, numeroDado = numero, letraDada = letra;
    const bool modificaDada = modificaNumeracion;
    QSet<qint64> llenos;
    for (;;) {
        bool elegido = false;
        bool lleno = false;
        hasta = QStringLiteral("99999999");
        vb::RunSteps(
            {
                [&] {
                    elegido = ElegirLibro(ObtieneTCNumeracion(tc), sucursal, numero, letra, modificaNumeracion,
                                          QString(), uNegocio, hasta, llenos);
                },
                [&] {
                    if (!verificar) return;
                    if (EsTipo(tc, {"VJ"})) {
                        ponerseAlDia("MV_VIAJES");
                    } else if (libUtil().EstaEnLista(tc, {QStringLiteral("AJP"), QStringLiteral("AJN"), QStringLiteral("VS"),
                                                          QStringLiteral("IR")})) {
                        ponerseAlDia("V_MV_STOCK");
                    } else {
                        QString texto;
                        if (ExisteAsiento(tc, sucursal, numero, letra, texto, QString(), true)) {
                            renumerarDesdeAsientos();
                        } else if (EsTipo(tc, {"OC"})) {
                            AbrirLectura(QStringLiteral("SELECT * From C_MV_CPTE  with(nolock)  WHERE ") +
                                             ModGlobal::CondicionTC(QStringLiteral("TC"), tc) +
                                             QStringLiteral(" AND IDCOMPROBANTE = ") + Quoted(id()),
                                         usado);
                            if (!usado.Eof()) renumerarDesdeCompras();
                        } else if (!EsTipo(tc, {"OPG", "PG", "FC", "NC", "ND", "NP", "GF", "PR", "RM", "TK", "TKFC",
                                                "FP", "VJ", "IR", "VS", "SI", "AJP", "AJN", "TRP"})) {
                            QString borrado = QStringLiteral("DELETE V_MV_CTROL_CPTE WHERE ") +
                                              ModGlobal::CondicionTC(QStringLiteral("TC"), tc) +
                                              QStringLiteral(" AND SUCURSAL = ") + Quoted(sucursal) +
                                              QStringLiteral(" AND NUMERO = ") + Quoted(numero) +
                                              QStringLiteral(" AND LETRA = ") + Quoted(letra);
                            long filas = 0;
                            gDB().EjecutaConsultaSQL(borrado, filas);
                        }
                    }
                },
                [&] {
                    if (!verificar || EsTipo(tc, {"VJ", "OC", "AJP", "AJN", "VS", "IR"})) return;
                    pasarTomados(ObtieneTCNumeracion(tc));
                    lleno = elegido && data::Val(numero) > data::Val(hasta);
                },
                [&] {
                    gDB().CierraRecordset(usado);
                    gDB().CierraRecordset(maximo);
                },
            },
            Reportero("Obtener_Nro_Comprobante"));
        if (!lleno || llenos.contains(gTalonario)) break;
        llenos.insert(gTalonario);
        sucursal = sucursalDada;
        numero = numeroDado;
        letra = letraDada;
        modificaNumeracion = modificaDada;
    }
}

}  // namespace ast
