#pragma once
// Test fixture of the receipt builder: a fresh embedded database (db/schema.sql,
// recibos_test_data.sql and, for a derived fixture, a
// schema text of its own), the main data-access object connected to it, a
// scripted operator, two configured decimals under a "," workstation, and
// helpers that write a saved payment order's rows and read the receipt back.
#include "app/configuracion.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "receipts/imp_recibos.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <utility>
#include <vector>

namespace recibostest {

inline const QString kSucursal = QStringLiteral("0001");
inline const QString kNumero = QStringLiteral("00000042");
inline const QString kLetra = QStringLiteral("X");
inline const QString kId = kSucursal + kNumero + kLetra;
inline const QString kProveedor = QStringLiteral("2101001");
inline const QString kPuesto = QStringLiteral("PC1|OPERADOR");

inline QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// One receipt row as text; a Null column reads "<null>".
struct Fila {
    QString tipo;
    QStringList columnas;  // COLUMNA1 .. COLUMNA11 at indexes 0 .. 10
    QString columna(int n) const { return columnas.value(n - 1); }
};

inline void PonerRegional(QChar decimal) {
    vb::RegionalSettings r;
    r.decimalSeparator = decimal;
    r.thousandsSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    r.currencyDigits = 2;
    r.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    vb::RegionalSettings::Set(r);
}

class RecibosTest : public datatest::DatabaseTest {
protected:
    explicit RecibosTest(QString esquemaExtra = {}) : esquemaExtra_(std::move(esquemaExtra)) {}

    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        PonerRegional(QLatin1Char(','));
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
        ModGlobal::gPuestoUsuario = kPuesto;
    }

    void ResetState() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        ModGlobal::testing::ResetGlobalsInicio();
        vb::testing::ResetRegionalSettings();
    }

    QString ExtraSchema() const override {
        return datatest::SourceText("tests/receipts/recibos_test_data.sql") + QLatin1Char('\n') + esquemaExtra_;
    }

    void SetCfg(const QString& clave, const QString& valor) {
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + Q(clave));
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (") + Q(clave) + QLatin1Char(',') +
             Q(valor) + QLatin1Char(')'));
    }

    // An entry line of the saved order OPG 0001-00000042-X, its type as the
    // save writes it; `extras` are further columns with their SQL literals.
    void Linea(const QString& cuenta, const QString& importe,
               const std::vector<std::pair<QString, QString>>& extras = {}, const QString& tipo = QStringLiteral("OPG")) {
        QString columnas = QStringLiteral("TC, SUCURSAL, NUMERO, LETRA, Cuenta, Importe");
        QString valores = Q(tipo) + QLatin1Char(',') + Q(kSucursal) + QLatin1Char(',') + Q(kNumero) +
                          QLatin1Char(',') + Q(kLetra) + QLatin1Char(',') + Q(cuenta) + QLatin1Char(',') + importe;
        for (const auto& [columna, valor] : extras) {
            columnas += QStringLiteral(", ") + columna;
            valores += QStringLiteral(", ") + valor;
        }
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (") + columnas + QStringLiteral(") VALUES (") + valores +
             QLatin1Char(')'));
    }

    // An application printed with the voucher `tcPrint` kId.
    void Aplicacion(const QString& tcoOrigen, const QString& sucursal, const QString& numero, const QString& letra,
                    const QString& importe, const QString& tc = QStringLiteral("OPG"),
                    const QString& idComprobante = kId, const QString& cuenta = kProveedor,
                    const QString& tcPrint = QStringLiteral(" OPG")) {
        Exec(QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, CUENTA, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, "
                            "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT) "
                            "VALUES (") +
             Q(tc) + QLatin1Char(',') + Q(idComprobante) + QLatin1Char(',') + Q(cuenta) + QLatin1Char(',') +
             Q(tcoOrigen) + QLatin1Char(',') + Q(sucursal + numero + letra) + QLatin1Char(',') + Q(sucursal) +
             QLatin1Char(',') + Q(numero) + QLatin1Char(',') + Q(letra) + QLatin1Char(',') + importe +
             QLatin1Char(',') + Q(tcPrint) + QLatin1Char(',') + Q(kId) + QLatin1Char(')'));
    }

    // Runs the builder as the save does; returns the formula array.
    QStringList Generar(const QString& tc = QStringLiteral("OPG"), const QString& cuenta = kProveedor,
                        int copias = 1, int lineas = -1) {
        QStringList formulas{QString()};
        IMP_Recibos::GeneraAuxiliarRecibo_PagoCobranza(tc, kSucursal, kNumero, kLetra, cuenta, formulas, copias,
                                                       lineas);
        return formulas;
    }

    // The workstation's receipt rows in the order they were written.
    std::vector<Fila> Filas(const QString& usuario = kPuesto) {
        std::vector<Fila> filas;
        const auto rows = datatest::QueryRows(
            admin_, QStringLiteral("SELECT TIPO, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA6, "
                                   "COLUMNA7, COLUMNA8, COLUMNA9, COLUMNA10, COLUMNA11 FROM AUX_MV_CPTE WHERE "
                                   "USUARIO = ") +
                        Q(usuario) + QStringLiteral(" ORDER BY rowid"));
        for (const QVariantList& row : rows) {
            Fila f;
            f.tipo = row.value(0).toString();
            for (int i = 1; i < row.size(); ++i)
                f.columnas << (row[i].isNull() ? QStringLiteral("<null>") : row[i].toString());
            filas.push_back(f);
        }
        return filas;
    }

    // The value of a formula of the array ("<missing>" when absent).
    static QString Formula(const QStringList& formulas, const QString& nombre) {
        const QString inicio = nombre + QStringLiteral(" = '");
        for (const QString& f : formulas)
            if (f.startsWith(inicio) && f.endsWith(QLatin1Char('\''))) return f.mid(inicio.size()).chopped(1);
        return QStringLiteral("<missing>");
    }

    QString esquemaExtra_;
};

}  // namespace recibostest
