// The number of a new accounting entry within an operative month, period and
// record type.
#include "posting/numeracion.h"

#include "posting/posting_comun.h"
#include "platform/vb/step_runner.h"

namespace ast {

using namespace posting;

// Gives one more than the highest entry number already used for the month, period and record type,
// moved past any number the cost-centre table already holds. Returns 0 when the reads did not
// complete, which the entry pass treats as abandoned.
long ObtieneNroAsiento(int MesOperativo, const QString& Periodo, const QString& TipoReg) {
    const QString mes = QString::number(MesOperativo);
    const QString periodo = NumeroPlano(data::Val(Periodo));
    const QString tipoReg = TipoReg.trimmed();
    // An empty record type matches both rows holding the fixed marker value built here and rows
    // with an empty TIPO_REG.
    const QString condicionTipo =
        tipoReg.isEmpty()
            ? QStringLiteral(" AND (TIPO_REG = ") + Quoted(QString(QChar(0xFF)) + QStringLiteral("RS")) +
                  QStringLiteral(" OR TIPO_REG = '') AND PERIODO = ") + periodo
            : QStringLiteral(" AND TIPO_REG = ") + Quoted(tipoReg) + QStringLiteral(" AND PERIODO = ") + periodo;
    const auto mayor = [&](const char* tabla) {
        return QStringLiteral("SELECT MAX([NUMERO ASIENTO]) AS [NRO_ASIENTO] FROM ") + QLatin1String(tabla) +
               QStringLiteral(" WITH(NOLOCK) WHERE MES_OPERATIVO = ") + mes + condicionTipo;
    };

    long numero = 0;
    ado::Recordset maximo;
    ado::Recordset presencia;
    const vb::StepResult r = vb::RunSteps(
        {
            [&] {
                AbrirLectura(mayor("@ADMIN_MV_ASIENTOS"), maximo);
                const bool sinMaximo = maximo.Eof() || maximo.value(QStringLiteral("Nro_Asiento")).isNull();
                // No entries yet gives 1; a highest number of 7 gives 8.
                numero = sinMaximo ? 1 : static_cast<long>(Numero(maximo, QStringLiteral("Nro_Asiento"))) + 1;
                gDB().CierraRecordset(maximo);
            },
            [&] {
                AbrirLectura(QStringLiteral("SELECT [NUMERO ASIENTO] AS [NRO_ASIENTO] FROM @ADMIN_MV_ASIENTOSCCOSTO "
                                            "WITH(NOLOCK) WHERE MES_OPERATIVO = ") +
                                 mes + condicionTipo + QStringLiteral(" AND [NUMERO ASIENTO] = ") +
                                 QString::number(numero),
                             presencia);
                // When the cost-centre table has no row with the chosen number, that number
                // stands.
                if (presencia.Eof() || presencia.value(QStringLiteral("Nro_Asiento")).isNull()) return;
                AbrirLectura(mayor("@ADMIN_MV_ASIENTOSCCOSTO"), maximo);
                // Otherwise the number moves past that table's highest: with 8 taken there and 10
                // its highest, the result is 11.
                if (!maximo.Eof() && !maximo.value(QStringLiteral("Nro_Asiento")).isNull())
                    numero = static_cast<long>(Numero(maximo, QStringLiteral("Nro_Asiento"))) + 1;
            },
            [&] {
                gDB().CierraRecordset(presencia);
                gDB().CierraRecordset(maximo);
            },
        },
        [](const vb::VbError& error) {
            // Errors go to the database's error handling; an answer that ends the run makes the
            // function return 0.
            return gDB().TratamientoErrores(error, {}, QStringLiteral("ObtieneNroAsiento"));
        });
    return r.completed() ? numero : 0;
}

}  // namespace ast
