// The cost-centre line collector: collecting an entry line, distributing it with
// or without the window, the placeholders, and the rows read back from
// statement lists and existing entries.
#include "cost_centres/cls_ccosto.h"
#include "platform/vb/testing/scripted_operator.h"

#include "cost_centres/ccosto_test_fixture.h"
#include "cost_centres/ventanas_ccosto_test.h"
#include "shared_library/lib_util.h"

namespace {

using ccostotest::CCostoTest;
using ccostotest::Filas;

// Builds an entry line in the collector's pipe-separated form: account, amount, side D, currency,
// date 15/02/2025, voucher type, branch 0001, number 00000042 and letter X, ending in a separator;
// the collecting test reads pieces 5 to 8 back as TC, Sucursal, Numero and Letra.
QString Linea(const QString& cuenta, const QString& importe, const QString& moneda = QStringLiteral("   1"),
              const QString& tc = QStringLiteral("OPG")) {
    // The currency defaults to four characters, "   1"; the collecting test passes "" and "2" to
    // show that both come out as four characters, "   1" and "   2".
    return cuenta + QStringLiteral("|") + importe + QStringLiteral("|D|") + moneda + QStringLiteral("|15/02/2025|") + tc +
           QStringLiteral("|0001|00000042|X|");
}

// The keys of the entry line being split, as the save passes them: the entry
// number is left for the placeholder step.
ModCCosto::ClaveLineaAsiento Clave(const QString& cuenta, const QString& secuencia = QStringLiteral("3")) {
    // The fields are period 2025, month 2, register type OP, an empty entry number, the account,
    // side D and the sequence; with both entry number and sequence left empty the collected line
    // carries the @@@@9999 and @@@@8888 placeholders, which ActualizaHayCuentasCC2 later fills.
    return {QStringLiteral("2025"), 2, QStringLiteral("OP"), QString(), cuenta, QStringLiteral("D"), secuencia};
}

// Each test owns one ClsCCosto. Its Lineas() list holds a first slot and, at index 1, the line the
// last HayCuentasCC2 call collected. Each call starts the list again, which the loop in the
// collecting test relies on when it reuses cc_ across cases.
class ColectorTest : public CCostoTest {
protected:
    // The save's three calls for one line; the text it appends to its list.
    QString Distribuir(const QString& cuenta, const QString& importe, const QString& asiento = QStringLiteral("77")) {
        QString linea = Linea(cuenta, importe);
        // An account without cost centres is told apart from one whose split is empty: the former
        // gives this marker, the latter an empty text, as
        // AnAccountWithNothingToDistributeGivesAnEmptyText checks.
        if (!cc_.HayCuentasCC2(linea, nullptr, {}, Clave(cuenta))) return QStringLiteral("<sin centros>");
        // Builds the statements for the collected line and shows the window when the split asks
        // for it; a cancelled window gives "CANCELADO" in upper case, so the comparison ignores
        // case.
        QString texto = cc_.SCriptCCosto(true, {});
        if (texto.compare(QStringLiteral("cancelado"), Qt::CaseInsensitive) == 0) return texto;
        // Puts the entry number given here and the current gSecuenciaCC in place of the
        // placeholders, as the save does once the entry is numbered; the default 77 is what the
        // stored rows then show.
        return cc_.ActualizaHayCuentasCC2(texto, asiento);
    }

    ClsCCosto cc_;
};

TEST_F(ColectorTest, CollectingALineReadsItsNineFieldsAndTakesTheKeysOfItsEntryLine) {
    // Neither the configured period nor the voucher type's subdiary ("PG" for
    // OPG) names the entry line: its own keys do.
    ModGlobal::gPeriodo = 2024;
    struct Caso {
        const char* nombre;
        QString linea;
        ModCCosto::ClaveLineaAsiento clave;
        bool recogida;
        // What is left of the line afterwards: a collected line is consumed entirely, an account
        // without cost centres loses only its account piece, and a blank line stays as it was.
        QString resto;
        QString moneda;
        QString asiento;
        QString secuencia;
    };
    // Period 2026, month 6, entry 4 and sequence 2 match neither gPeriodo nor anything in the
    // lines, so any of them found on a collected line can only have come from the key.
    const ModCCosto::ClaveLineaAsiento completa{"2026", 6, "OP", "4", "5.1", "D", "2"};
    const Caso casos[] = {
        {"blank line", "  ", completa, false, "  ", {}, {}, {}},
        {"account without cost centres keeps the rest", Linea("1.1", "10"), completa, false,
         "10|D|   1|15/02/2025|OPG|0001|00000042|X|", {}, {}, {}},
        {"own split", Linea("5.1", "100,5"), completa, true, "", "   1", "4", "2"},
        {"empty currency", Linea("5.1", "1", "", "PG"), completa, true, "", "   1", "4", "2"},
        {"currency aligned", Linea("5.3", "1", "2"), completa, true, "", "   2", "4", "2"},
        {"CC_DIST empty but not null counts", Linea("5.8", "1"), completa, true, "", "   1", "4", "2"},
        {"entry number and sequence not known yet", Linea("5.1", "1"), Clave("5.1", QString()), true, "", "   1",
         "@@@@9999", "@@@@8888"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString linea = c.linea;
        // The line is passed by reference and rewritten to what the collector did not take.
        EXPECT_EQ(cc_.HayCuentasCC2(linea, nullptr, {}, c.clave), c.recogida);
        EXPECT_EQ(linea, c.resto);
        ASSERT_EQ(cc_.Lineas().size(), c.recogida ? 2 : 1);
        if (!c.recogida) continue;
        const LineaCCosto& l = cc_.Lineas()[1];
        EXPECT_EQ(l.Moneda, c.moneda);
        EXPECT_EQ(l.TipoReg, c.clave.tipoReg);
        EXPECT_EQ(l.Periodo, c.clave.periodo);
        EXPECT_EQ(l.MesOperativo, c.clave.mesOperativo);
        EXPECT_EQ(l.NumeroAsiento, c.asiento);
        EXPECT_EQ(l.Secuencia, c.secuencia);
        // TC, branch, number and letter come from pieces 5 to 8 of the line, so for the default
        // voucher they join to "OPG000100000042X".
        EXPECT_EQ(l.TC + l.Sucursal + l.Numero + l.Letra, c.linea.section(QLatin1Char('|'), 5, 8).remove('|'));
    }
}

TEST_F(ColectorTest, ALineWithTooFewFieldsRaises) {
    // Four pieces, three fields and an empty one after the last separator, fewer than the nine the
    // collector reads.
    QString linea = QStringLiteral("5.1|100|D|");
    EXPECT_THROW(cc_.HayCuentasCC2(linea, nullptr, {}, Clave("5.1")), vb::VbError);
}

TEST_F(ColectorTest, ASplitTakenWithoutAskingBecomesStatementsThatTheDatabaseAccepts) {
    // 5.1 splits 50% to A1 and 50% to V1 and is taken without asking, so a line of 200 gives two
    // shares of 100 and no window.
    const QString texto = Distribuir(QStringLiteral("5.1"), QStringLiteral("200"));
    EXPECT_EQ(operator_.modalCount(), 0);
    // Each statement is preceded by a line break, so the text can be appended to the save's own
    // list as it stands.
    ASSERT_TRUE(texto.startsWith(QStringLiteral("\r\nINSERT INTO MV_ASIENTOSCCOSTO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("@@@@")));
    // Last grid row first.
    EXPECT_LT(texto.indexOf(QStringLiteral("'V1'")), texto.indexOf(QStringLiteral("'A1'")));
    // Distributing a line does not move the global sequence counter; the stored SECUENCIA, 3,
    // comes from the key.
    EXPECT_EQ(ModGlobal::gSecuenciaCC, 0);
    Exec(texto);
    // Every key column comes from Clave and from the entry number 77 given to Distribuir;
    // Porcentaje 50 and Importe 100 are each half of the 200 line.
    EXPECT_EQ(Rows(QStringLiteral("SELECT PERIODO, [NUMERO ASIENTO], [DEBE-HABER], Tipo_Reg, MES_OPERATIVO, CUENTA, "
                                  "SECUENCIA, CCosto, Porcentaje, Importe FROM MV_ASIENTOSCCOSTO ORDER BY CCosto")),
              (QList<QVariantList>{
                  {"2025", 77, "D", "OP", 2, "5.1", 3, "A1", 50.0, QVariant::fromValue(vb::Currency::FromLong(100))},
                  {"2025", 77, "D", "OP", 2, "5.1", 3, "V1", 50.0, QVariant::fromValue(vb::Currency::FromLong(100))}}));
}

// The amounts written for a line add up to the line: the last share takes what
// rounding each share, or the window's acceptance limit, left over, and the
// window shows it in the share's cell before a second Aceptar takes the split.
TEST_F(ColectorTest, TheSharesOfALineAddUpToTheLine) {
    // A table that covers 60% of its lines and is taken without asking.
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, CC_DIST, USACCOSTOS) VALUES "
                        "('5.9', 'Tabla parcial', '  D3', 1)"));
    // PIDECONFIRMACION 1 lets a table's split be taken without asking (setting it to 0 makes D2
    // ask in the test on splits taken without asking), yet 60% fails the check, so this line still
    // opens the window.
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS_CCDIST (CODIGO, NOMBRE, CONCEPTO, CCOSTO, PORCENTAJE, "
                        "PIDECONFIRMACION) VALUES ('  D3', 'Parcial', 'Fijo', 'A1', 60, 1)"));
    // Shares whose last one is too small to take the rounding, taken without asking.
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, CC_DIST, USACCOSTOS) VALUES "
                        "('5.10', 'Reparto desparejo', NULL, 1)"));
    // 50.4% + 50.4% + 0.1% of 10 gives 5.04, 5.04 and 0.01, which is 0.09 over; P1's 0.01 cannot
    // give up 0.09 without going below zero, so V1 ends at 4.95.
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, VARIABLEPORUD, Pideconfirmacion) "
                        "VALUES ('5.10', 'A1', 50.4, 0, 1), ('5.10', 'V1', 50.4, 0, 1), ('5.10', 'P1', 0.1, 0, 1)"));
    struct Caso {
        const char* nombre;
        const char* cuenta;
        const char* importe;
        std::function<void(FrmConfirmaCCosto&)> editar;
        QStringList filas;  // CCosto|Importe
        int aceptar;        // the Aceptar clicks the window takes (0: it is not shown)
    };
    const Caso casos[] = {
        {"three thirds of 10 round to 9.99", "5.2", "10", {}, {"A1|3.33", "P1|3.34", "V1|3.33"}, 2},
        {"the operator's amounts, 0.40 short but accepted", "5.2", "100",
         [](FrmConfirmaCCosto& f) {
             // Amounts only: 33 + 33 + 33.6 is 99.6, 0.40 short of 100 but inside the acceptance
             // limit, so the last row, P1, takes the 0.40 and is stored as 34.
             f.FgCCosto->setTextMatrix(1, 4, QStringLiteral("33"));
             f.FgCCosto->setTextMatrix(2, 4, QStringLiteral("33"));
             f.FgCCosto->setTextMatrix(3, 4, QStringLiteral("33,6"));
         },
         {"A1|33", "P1|34", "V1|33"}, 2},
        {"three thirds of -10 round to -9.99", "5.2", "-10", {}, {"A1|-3.33", "P1|-3.34", "V1|-3.33"}, 2},
        // The last share cannot go below zero: the one before it takes the difference.
        {"50.4 + 50.4 + 0.1 % of 10 add up to 10.09", "5.10", "10", {}, {"A1|5.04", "P1|0.01", "V1|4.95"}, 0},
        // A table that covers part of the line is shown, as the account's own
        // rows would be, and refused until the operator makes it whole.
        {"a table that covers part of the line", "5.9", "100",
         [](FrmConfirmaCCosto& f) {
             // A first Aceptar on the loaded 60% is refused with the out-of-limits box, the one
             // box this case expects; once the row is made 100% of 100, the loop's first Aceptar
             // takes it.
             f.CmdAceptar_Click();
             EXPECT_NE(f.result(), QDialog::Accepted);
             f.FgCCosto->setTextMatrix(1, 3, QStringLiteral("100"));
             f.FgCCosto->setTextMatrix(1, 4, QStringLiteral("100"));
         },
         {"A1|100"}, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from an empty table, so the rows read below are this case's only.
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOSCCOSTO"));
        // A fresh operator for each case, so shown() holds only this case's boxes.
        vb::testing::ScriptedOperator op;
        int clics = 0;
        QString mostrado;  // the last share's amount when the second Aceptar comes
        op.modal([&](QDialog& d) {
            auto& frm = static_cast<FrmConfirmaCCosto&>(d);
            if (c.editar) c.editar(frm);
            // Up to two clicks: the first may refuse with the rounding box and write the remainder
            // into the last share. clics keeps the number of the accepting click, 0 when the
            // window never opens and 3 when neither click is accepted.
            for (clics = 1; clics <= 2; ++clics) {
                frm.CmdAceptar_Click();
                if (d.result() == QDialog::Accepted) break;
                // What the refused click left in the last grid row, later compared with the amount
                // stored for P1, the last row of 5.2's split.
                mostrado = frm.FgCCosto->TextMatrix(frm.FgCCosto->Rows() - 1, 4);
            }
            return d.result();
        });
        // Runs the statements the split produced, so the stored rows can be read back.
        Exec(Distribuir(QString::fromLatin1(c.cuenta), QString::fromLatin1(c.importe)));
        QStringList filas;
        for (const QVariantList& fila : Rows(QStringLiteral("SELECT CCosto, Importe FROM MV_ASIENTOSCCOSTO ORDER BY CCosto")))
            filas << fila[0].toString() + QLatin1Char('|') + fila[1].value<vb::Currency>().toInvariantString();
        EXPECT_EQ(filas, c.filas);
        EXPECT_EQ(clics, c.aceptar);
        if (c.aceptar == 1) {
            ASSERT_EQ(op.shown().size(), 1);
            EXPECT_TRUE(op.shown()[0].prompt.startsWith(QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES")));
        }
        if (c.aceptar == 2) {
            ASSERT_EQ(op.shown().size(), 1);
            EXPECT_TRUE(op.shown()[0].prompt.startsWith(QStringLiteral("El reparto no suma el importe total")));
            // The amount shown in the last share between the two clicks is the one stored, so the
            // window's remainder and the written one agree; TextoAMoneda reads the shown text with
            // the regional separator.
            EXPECT_EQ(libUtil().TextoAMoneda(mostrado).toInvariantString(), c.filas[1].section('|', 1));
        }
    }
}

TEST_F(ColectorTest, ConfirmationRuleDecidesWhetherTheWindowIsShown) {
    struct Caso {
        const char* cuenta;
        int ventanas;
    };
    const Caso casos[] = {
        {"5.1", 0},  // flag true, 50 + 50
        {"5.2", 1},  // flag true, but 33.33 + 33.33 + 33.34 rounds to 99
        {"5.3", 1},  // distribution table that asks
        {"5.7", 0},  // distribution table that does not ask: 50.5 + 49.5 rounds to 100 and passes the check
        {"5.5", 1},  // no flag
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cuenta);
        vb::testing::ScriptedOperator op;
        // The operator accepts every window as loaded, so the cases differ only in how many
        // windows open.
        op.modal([](QDialog& d) {
            static_cast<FrmConfirmaCCosto&>(d).CmdAceptar_Click();
            return d.result();
        });
        Distribuir(QString::fromLatin1(c.cuenta), QStringLiteral("100"));
        // A window opens only when the rule asks for confirmation; each case's comment gives the
        // account's reason.
        EXPECT_EQ(op.modalCount(), c.ventanas);
    }
}

// A split taken without asking is made without building the window, and the
// rows it writes are the rows the window writes when the account asks and the
// operator accepts the split as loaded.
TEST_F(ColectorTest, ASplitTakenWithoutAskingBuildsNoWindowAndWritesWhatTheAcceptedWindowWrites) {
    struct Caso {
        const char* nombre;
        const char* cuenta;
        const char* importe;
        const char* pedir;  // makes the account ask
    };
    const Caso casos[] = {
        {"own rows that pass the check; halves of a cent", "5.1", "100,01",
         "UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0 WHERE CODIGO = '5.1'"},
        {"a table that does not ask", "5.7", "100",
         "UPDATE MA_CUENTAS_CCDIST SET PIDECONFIRMACION = 0 WHERE CODIGO = '  D2'"},
    };
    // Clears the table, runs one text and reads back every column that identifies a row, so two
    // texts can be compared by what they store as well as by their wording.
    const auto guardadas = [&](const QString& texto) {
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOSCCOSTO"));
        Exec(texto);
        return Rows(QStringLiteral("SELECT PERIODO, [NUMERO ASIENTO], [DEBE-HABER], Tipo_Reg, Moneda, Fecha, "
                                   "MES_OPERATIVO, CUENTA, SECUENCIA, CCosto, Porcentaje, Importe "
                                   "FROM MV_ASIENTOSCCOSTO ORDER BY CCosto"));
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString cuenta = QString::fromLatin1(c.cuenta);
        const QString importe = QString::fromLatin1(c.importe);
        QString sinVentana, conVentana;
        {
            vb::testing::ScriptedOperator op;
            const ccostotest::VentanasConstruidas construidas;
            sinVentana = Distribuir(cuenta, importe);
            // No window object may be built for a split taken without asking, not just none shown.
            EXPECT_EQ(construidas.cantidad(), 0);
            EXPECT_EQ(op.modalCount(), 0);
            EXPECT_TRUE(op.shown().isEmpty());
        }
        // Flips the account's or table's confirmation flag, so the same split now asks and goes
        // through the window.
        Exec(QString::fromLatin1(c.pedir));
        {
            vb::testing::ScriptedOperator op;
            // Accepting as loaded leaves the grid as the collector would have taken it.
            op.modal([](QDialog& d) {
                static_cast<FrmConfirmaCCosto&>(d).CmdAceptar_Click();
                return d.result();
            });
            const ccostotest::VentanasConstruidas construidas;
            conVentana = Distribuir(cuenta, importe);
            EXPECT_EQ(construidas.cantidad(), 1);
            EXPECT_EQ(op.modalCount(), 1);
        }
        ASSERT_TRUE(sinVentana.contains(QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO"))) << sinVentana.toStdString();
        // Identical text, not just identical rows, so with and without the window the statements
        // are laid out the same and in the same order.
        EXPECT_EQ(sinVentana, conVentana);
        const QList<QVariantList> filas = guardadas(sinVentana);
        EXPECT_EQ(filas.size(), 2);
        EXPECT_EQ(filas, guardadas(conVentana));
    }
}

// A split taken without asking that fails the check of its rows: the refused
// row's message comes first, then the window, on that row with the editor ready
// for its cost centre, as the window's own check leaves it.
TEST_F(ColectorTest, ARowRefusedByTheCheckIsToldAndTheWindowOpensOnIt) {
    // 5.10's own rows include T, a cost centre marked as a title, which the check of a split taken
    // without asking refuses.
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, CC_DIST, USACCOSTOS) VALUES "
                        "('5.10', 'Con titulo', NULL, 1)"));
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, VARIABLEPORUD, Pideconfirmacion) "
                        "VALUES ('5.10', 'A1', 50, NULL, 1), ('5.10', 'T', 50, NULL, 1)"));
    QStringList avisos;
    // The boxes already shown when the window opens are copied here, so the test can check that
    // the message came before the window.
    operator_.modal([&](QDialog& d) {
        auto& frm = static_cast<FrmConfirmaCCosto&>(d);
        for (const vb::ShownBox& aviso : operator_.shown()) avisos << aviso.prompt;
        // The title joins voucher type, branch-number and letter from the line that Linea builds.
        EXPECT_EQ(frm.LblTitulo->text(), QStringLiteral("OPG 0001-00000042 X"));
        EXPECT_EQ(frm.lblImporte->text(), QStringLiteral("100,00"));
        EXPECT_EQ(Filas(frm), (QStringList{"1|A1|Administracion|50,00|50,00", "2|T|Titulo general|50,00|50,00"}));
        // The window opens on the refused row 2, column 1 (C.Costo), with the editor holding T and
        // tagged for the cost-centre rule.
        EXPECT_EQ(frm.FgCCosto->Row(), 2);
        EXPECT_EQ(frm.FgCCosto->Col(), 1);
        EXPECT_EQ(frm.txtEdit2->text(), QStringLiteral("T"));
        EXPECT_EQ(frm.txtEdit2->property("Tag").toString(), QStringLiteral("CCOSTO"));
        EXPECT_TRUE(frm.gErrorCampo);
        // Replacing T with P1 makes the split valid, so Aceptar closes the window accepted.
        frm.FgCCosto->setTextMatrix(2, 1, QStringLiteral("P1"));
        frm.CmdAceptar_Click();
        return d.result();
    });
    const ccostotest::VentanasConstruidas construidas;
    const QString texto = Distribuir(QStringLiteral("5.10"), QStringLiteral("100"));
    EXPECT_EQ(avisos, QStringList{"El centro de Costos es Titulo, seleccione otro!"});
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(construidas.cantidad(), 1);
    // Each statement ends with cost centre, percentage and amount; 50% of 100 is 50 for both rows.
    EXPECT_TRUE(texto.contains(QStringLiteral("'P1',50,50)"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("'A1',50,50)"))) << texto.toStdString();
}

TEST_F(ColectorTest, TheWindowShowsTheVoucherAndTheOperatorsEditsReachTheStatements) {
    QString titulo;
    operator_.modal([&](QDialog& d) {
        auto& frm = static_cast<FrmConfirmaCCosto&>(d);
        titulo = frm.LblTitulo->text();
        // Cells are written directly, bypassing the cell rules: P1 becomes 40/40 and V1
        // 26.67/26.67, so with A1's loaded 33.33 the split adds up to 100.
        frm.FgCCosto->setTextMatrix(3, 3, QStringLiteral("40"));
        frm.FgCCosto->setTextMatrix(3, 4, QStringLiteral("40"));
        frm.FgCCosto->setTextMatrix(2, 4, QStringLiteral("26,67"));
        frm.FgCCosto->setTextMatrix(2, 3, QStringLiteral("26,67"));
        frm.CmdAceptar_Click();
        return d.result();
    });
    const QString texto = Distribuir(QStringLiteral("5.2"), QStringLiteral("100"));
    EXPECT_EQ(titulo, QStringLiteral("OPG 0001-00000042 X"));
    EXPECT_TRUE(texto.contains(QStringLiteral("'P1',40,40)"))) << texto.toStdString();
    // Statements write numbers with '.' although the grid shows ','.
    EXPECT_TRUE(texto.contains(QStringLiteral("'V1',26.67,26.67)")));
}

TEST_F(ColectorTest, CancellingOrClosingTheWindowCancelsTheSave) {
    // Three ways out: the Cancel button, Escape pressed on the grid, and closing the window after
    // showing it.
    const std::function<void(FrmConfirmaCCosto&)> acciones[] = {
        [](FrmConfirmaCCosto& f) { f.CmdCancelar_Click(); },
        [](FrmConfirmaCCosto& f) { QTest::keyClick(f.FgCCosto, Qt::Key_Escape); },
        [](FrmConfirmaCCosto& f) {
            f.show();
            f.close();
        },
    };
    for (const auto& accion : acciones) {
        operator_.modal([&](QDialog& d) {
            accion(static_cast<FrmConfirmaCCosto&>(d));
            return d.result();
        });
        // 5.3's table asks, so each way out reaches the window, and the cancel marker comes back
        // in upper case.
        EXPECT_EQ(Distribuir(QStringLiteral("5.3"), QStringLiteral("100")), QStringLiteral("CANCELADO"));
        // A cancelled save leaves the global sequence counter untouched.
        EXPECT_EQ(ModGlobal::gSecuenciaCC, 0);
    }
}

TEST_F(ColectorTest, AnAccountWithNothingToDistributeGivesAnEmptyText) {
    // 5.4's table has no rows; its own rows are not a fall-back.
    EXPECT_EQ(Distribuir(QStringLiteral("5.4"), QStringLiteral("100")), QString());
    // 1.1 has no cost centres, so HayCuentasCC2 refuses it and Distribuir returns its marker.
    EXPECT_EQ(Distribuir(QStringLiteral("1.1"), QStringLiteral("100")), QStringLiteral("<sin centros>"));
    // Neither case opens a window.
    EXPECT_EQ(operator_.modalCount(), 0);
}

TEST_F(ColectorTest, PlaceholdersTakeTheEntryNumberAndTheSequenceText) {
    // Every occurrence of both placeholders is replaced, not just the first.
    QString texto = QStringLiteral("(@@@@9999,@@@@8888) (@@@@9999,@@@@8888)");
    ModGlobal::gSecuenciaCC = 0;
    // A sequence that is not negative is written with a leading space: 0 gives " 0". The text is
    // both changed in place and returned.
    EXPECT_EQ(cc_.ActualizaHayCuentasCC2(texto, QStringLiteral("12")), QStringLiteral("(12, 0) (12, 0)"));
    EXPECT_EQ(texto, QStringLiteral("(12, 0) (12, 0)"));
    texto = QStringLiteral("@@@@8888");
    ModGlobal::gSecuenciaCC = -1;
    // A negative sequence has no leading space: -1 gives "-1".
    EXPECT_EQ(cc_.ActualizaHayCuentasCC2(texto, QStringLiteral("1")), QStringLiteral("-1"));
}

TEST_F(ColectorTest, EarlierStatementsGiveTheEntryNumberAndTheRows) {
    // Statements for entry 31, as an earlier line of the same save would have produced them.
    const QString previas = Distribuir(QStringLiteral("5.1"), QStringLiteral("200"), QStringLiteral("31"));
    QString linea = Linea(QStringLiteral("5.1"), QStringLiteral("100"));
    // With those statements passed in, the entry number the key leaves empty is taken from them
    // instead of becoming a placeholder.
    ASSERT_TRUE(cc_.HayCuentasCC2(linea, nullptr, previas, Clave(QStringLiteral("5.1"))));
    EXPECT_EQ(cc_.Lineas()[1].NumeroAsiento, QStringLiteral("31"));

    FrmConfirmaCCosto frm;
    // The window loads its rows from the same statements; V1 comes first because they were written
    // last grid row first.
    EXPECT_TRUE(frm.CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromLong(100), {}, previas));
    EXPECT_TRUE(frm.gHayCCostos);
    // Line numbers are the pieces' indexes, blank pieces included.
    EXPECT_EQ(Filas(frm), (QStringList{"1|V1|Ventas|50,00|50,00", "2|A1|Administracion|50,00|50,00"}));
}

TEST_F(ColectorTest, StatementListsAreScannedForLinesWithCostCentres) {
    // Only the second statement is a full entry line for an account with cost centres; the others
    // are an UPDATE, a line for 1.1, one without an account and an INSERT ... SELECT.
    const QStringList lista = {
        QStringLiteral("UPDATE TA_TALONARIOS SET ULTIMO = 5"),
        QStringLiteral("INSERT INTO MV_ASIENTOS (PERIODO,[NUMERO ASIENTO],CUENTA,IMPORTE,[Debe-Haber],Tipo_Reg,Moneda,"
                       "Fecha,TC,Sucursal,Numero,Letra,Secuencia,Detalle) VALUES ('2025',9,'5.1',150.5,'D','PG','   1',"
                       "'15/02/2025','OPG','0001','00000042','X',3,'Pago')"),
        QStringLiteral("INSERT INTO MV_ASIENTOS (PERIODO,CUENTA,IMPORTE) VALUES ('2025','1.1',10)"),
        QStringLiteral("INSERT INTO MV_ASIENTOS (PERIODO,[NUMERO ASIENTO]) VALUES ('2025',9)"),
        QStringLiteral("INSERT INTO MV_ASIENTOS (PERIODO,CUENTA) SELECT '2025','5.1'"),
    };
    // Exactly one line is collected from the list.
    ASSERT_TRUE(cc_.HayCuentasCC(lista));
    ASSERT_EQ(cc_.Lineas().size(), 2);
    const LineaCCosto& l = cc_.Lineas()[1];
    EXPECT_EQ(l.Cuenta, QStringLiteral("5.1"));
    // Currency keeps four decimals, so 150.5 is raw 1505000.
    EXPECT_EQ(l.Importe, vb::Currency::FromRaw(1505000));
    // Entry 9, sequence 3, voucher OPG, letter X and the date come from the named columns of the
    // statement.
    EXPECT_EQ(l.NumeroAsiento + l.Secuencia + l.TC + l.Letra + l.Fecha, QStringLiteral("93OPGX15/02/2025"));
    // A list with no entry line collects nothing and returns false.
    EXPECT_FALSE(cc_.HayCuentasCC({QStringLiteral("UPDATE X SET Y = 1")}));
}

// The rows read back are the rows the collector wrote for an entry line: they
// are found from the line's keys.
TEST_F(ColectorTest, ExistingEntryRowsAreReadBackAsStatements) {
    // Stores the two rows of entry 9 for 5.1, A1 and V1, 100 each of the 200 line.
    Exec(Distribuir(QStringLiteral("5.1"), QStringLiteral("200"), QStringLiteral("9")));
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOSCCOSTO")).toInt(), 2);
    struct Caso {
        const char* nombre;
        QString mes;
        QString tipoReg;
        QString secuencia;
        // Set when the search ignores the sequence.
        bool sinSecuencia;
        // When set, the statements read back carry this entry number instead of the stored one.
        QString nuevoAsiento;
        int filas;
        QString asiento;
    };
    const Caso casos[] = {
        {"the line's keys", "2", "OP", "3", false, "", 2, "9"},
        {"another line's sequence", "2", "OP", "5", false, "", 0, ""},
        {"searched again without sequence", "2", "OP", "5", true, "", 2, "9"},
        {"another register type", "2", "PG", "3", true, "", 0, ""},
        {"another month", "3", "OP", "3", true, "", 0, ""},
        {"new entry number", "2", "OP", "3", false, "40", 2, "40"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The arguments are period, month, entry, account, sequence, register type, TC, branch,
        // number, letter, a new entry number, an empty twelfth argument and whether to ignore the
        // sequence.
        const QString texto = cc_.LeeCCosto("2025", c.mes, "9", "5.1", c.secuencia, c.tipoReg, "OPG", "0001",
                                            "00000042", "X", c.nuevoAsiento, {}, c.sinSecuencia);
        EXPECT_EQ(texto.count(QStringLiteral("INSERT INTO")), c.filas);
        // Each row read back is also collected as a line, after the first slot.
        EXPECT_EQ(cc_.Lineas().size(), c.filas + 1);
        if (c.filas == 0) {
            EXPECT_EQ(texto, QString());
            continue;
        }
        // The text starts with a line break, like the collector's own.
        EXPECT_TRUE(texto.startsWith(QLatin1Char('\r')));
        EXPECT_TRUE(texto.contains(QStringLiteral("VALUES ('2025',") + c.asiento + QStringLiteral(",'D','OP','   1',")))
            << texto.toStdString();
        // The sequence is left as the @@@@8888 placeholder; A1's row reads 50% and 100.
        EXPECT_TRUE(texto.contains(QStringLiteral(",2,'5.1',@@@@8888,'A1',50,100)"))) << texto.toStdString();
    }
    // The records read number their sequence by position.
    const QString script = cc_.SCriptCCosto2();
    EXPECT_TRUE(script.startsWith(QStringLiteral("INSERT")));
    ASSERT_EQ(cc_.Lineas().size(), 3);
    // Each line gets its position, 1 or 2, as its sequence.
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(script.contains(QStringLiteral("'5.1',%1,'%2',50,100)\r\n").arg(i).arg(cc_.Lineas()[i].CCosto.trimmed())))
            << script.toStdString();
    // As in the collector's own text, the later line is written first.
    EXPECT_LT(script.indexOf(QStringLiteral("'5.1',2,")), script.indexOf(QStringLiteral("'5.1',1,")));
}

}  // namespace
