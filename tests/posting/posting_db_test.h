#pragma once
// Test fixture of the numbering procedures: a fresh embedded database
// (db/schema.sql) in the test's own
// application folder, the main data-access object connected to it as an
// administrator, a scripted operator for every box, and a second connection for
// arranging and inspecting rows.
#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/sentencias.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "payment_means/grilla_pagos.h"
#include "posting/frm_mv_pagos_datos.h"
#include "posting/numeracion.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "posting/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <QStringList>
#include <initializer_list>
#include <utility>
#include <gtest/gtest.h>

namespace postingtest {

inline void ResetProgramState() {
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    ModGlobal::testing::ResetGlobalsSentencias();
    ModGlobal::testing::ResetGlobalsAcceso();
    ModGlobal::gConfidencialidad = false;
    ast::testing::ResetGlobalsNumeracion();
    vb::testing::ResetRegionalSettings();
}

inline QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// A row of the payment grid holding these texts in these columns, the rest empty.
inline FilaPagos Fila(std::initializer_list<std::pair<int, const char*>> celdas) {
    FilaPagos fila;
    for (int i = 0; i < ModMediosDePago::kColumnasGrillaPagos; ++i) fila.append(QString());
    for (const auto& [columna, texto] : celdas) fila[columna] = QString::fromUtf8(texto);
    return fila;
}

// One receipt book of a voucher type for one letter.
struct Libro {
    QString codigo = QStringLiteral(" OPG");
    int talonario = 1;
    QString letra = QStringLiteral("X");
    int sucursal = 1;
    int desde = 1;
    int hasta = 1000;
    QVariant ultimo = 1;
    QString extra;  // further "column = value" assignments, comma first
};

class DatabaseTest : public datatest::DatabaseTest {
protected:
    void ResetState() override { ResetProgramState(); }

    // Sets (or, with an invalid value, removes) a configuration key.
    void SetCfg(const QString& clave, const QVariant& valor) {
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + Q(clave));
        if (valor.isValid())
            Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (") + Q(clave) +
                 QLatin1Char(',') + Q(valor.toString()) + QLatin1Char(')'));
    }

    void AddLibro(const Libro& l) {
        Exec(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, TALONARIO) VALUES (%1, %2)").arg(Q(l.codigo)).arg(l.talonario));
        const QString L = l.letra;
        Exec(QStringLiteral("UPDATE V_TA_CPTE SET %1_SUC_DEFAULT = %2, %1_NRO_DESDE = %3, %1_NRO_HASTA = %4, "
                            "%1_ULTIMO_NRO = %5 %6 WHERE CODIGO = %7 AND TALONARIO = %8")
                 .arg(L)
                 .arg(l.sucursal)
                 .arg(l.desde)
                 .arg(l.hasta)
                 .arg(l.ultimo.isValid() ? l.ultimo.toString() : QStringLiteral("NULL"))
                 .arg(l.extra, Q(l.codigo))
                 .arg(l.talonario));
    }
};

}  // namespace postingtest
