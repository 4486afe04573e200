// The cost-centre window: the default split and its sources, the list of
// distribution tables, the cell rules, the acceptance limit and the keyboard.
#include "cost_centres/frm_confirma_ccosto.h"
#include "platform/vb/testing/scripted_operator.h"

#include "cost_centres/ccosto_test_fixture.h"

#include "lookup/lib_frm_cons3_tree.h"

#include "platform/ui/grid.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTreeWidget>
#include <QPushButton>

namespace {

using ccostotest::CCostoTest;
using ccostotest::Filas;

// Whole units of currency; FromRaw elsewhere takes ten-thousandths.
vb::Currency Pesos(int64_t unidades) { return vb::Currency::FromLong(unidades); }

// Each test starts with a fresh, unloaded window made in SetUp; cases that need a clean one
// replace frm_.
class VentanaTest : public CCostoTest {
protected:
    void SetUp() override {
        CCostoTest::SetUp();
        frm_ = std::make_unique<FrmConfirmaCCosto>();
    }

    // Runs the rules of a column on the current row with a typed value.
    void Regla(int fila, int columna, const QString& valor) {
        frm_->FgCCosto->setRow(fila);
        frm_->FgCCosto->setCol(columna);
        frm_->TextPropiedades(frm_->txtEdit2, columna);
        frm_->txtEdit2->setText(valor);
        frm_->CampoValida(frm_->txtEdit2);
    }

    // Keyboard tests need the window shown and active with focus on the grid, or key clicks sent
    // to the focus widget would miss it.
    void Mostrar() {
        frm_->show();
        frm_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
        frm_->FgCCosto->setFocus();
    }

    QWidget* Grilla() const { return QApplication::focusWidget(); }

    std::unique_ptr<FrmConfirmaCCosto> frm_;
};

TEST_F(VentanaTest, WindowLayout) {
    EXPECT_EQ(frm_->windowTitle(), QStringLiteral("Confirmación de Centros de Costo"));
    EXPECT_EQ(frm_->FgCCosto->Rows(), 1);
    EXPECT_EQ(frm_->FgCCosto->Cols(), 5);
    QStringList titulos;
    for (int c = 0; c < 5; ++c) titulos << frm_->FgCCosto->TextMatrix(0, c);
    EXPECT_EQ(titulos, (QStringList{"Línea", "C.Costo", "Descripción", "Porcentaje", "Importe"}));
    EXPECT_EQ(frm_->CmdAceptar->text(), QStringLiteral("[F2]  Aceptar"));
    EXPECT_EQ(frm_->CmdCancelar->text(), QStringLiteral("[ESC] Cancelar"));
    EXPECT_TRUE(frm_->txtEdit2->isHidden());
    // Before any load no table is chosen. Item 0 is the blank entry that empties the grid, and
    // each table shows as code, name and concept.
    EXPECT_EQ(frm_->cboTablasDist->currentIndex(), -1);
    EXPECT_EQ(frm_->cboTablasDist->count(), 3);
    EXPECT_EQ(frm_->cboTablasDist->itemText(1), QStringLiteral("  D1    - Reparto - Comun"));
}

TEST_F(VentanaTest, DefaultSplitComesFromTheFirstSourceThatApplies) {
    struct Caso {
        const char* nombre;
        QString cuenta;
        QString dist;
        bool resultado;
        bool hay;
        QStringList filas;
        QString combo;
    };
    const Caso casos[] = {
        {"blank account", "  ", "", false, false, {}, ""},
        {"own rows", "5.1", "", true, true, {"1|A1|Administracion|50,00|100,00", "2|V1|Ventas|50,00|100,00"}, ""},
        {"the account's table", "5.3", "", true, true,
         {"1|A1|Administracion|60,00|120,00", "2|P1|Produccion|40,00|80,00"}, "  D1    - Reparto - Comun"},
        {"a table given outranks the account's", "5.3", "D2", true, true,
         {"1|V1|Ventas|50,50|101,00", "2|P1|Produccion|49,50|99,00"}, "  D2    - Mitades - Fijo"},
        {"an empty table: no fall-back to own rows", "5.4", "", true, false, {}, ""},
        {"rows of the user's business unit", "5.5", "", true, true,
         {"1|P1|Produccion|70,00|140,00", "2|V1|Ventas|30,00|60,00"}, ""},
        {"marked account without rows", "5.6", "", true, false, {}, ""},
        {"no rows and no mark", "1.1", "", false, false, {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        // Every case loads a line of 200, so each share's amount is its percentage of 200.
        EXPECT_EQ(frm_->CargarCcostos(c.cuenta, Pesos(200), c.dist, {}), c.resultado);
        // The result says an account applies and gHayCCostos says rows were found; 5.4 and 5.6
        // apply but have no rows.
        EXPECT_EQ(frm_->gHayCCostos, c.hay);
        EXPECT_EQ(frm_->CuentaCC, c.cuenta);
        EXPECT_EQ(Filas(*frm_), c.filas);
        // The list shows the table the rows came from, blank when they are the account's own rows.
        EXPECT_EQ(frm_->cboTablasDist->currentText(), c.combo);
        // The total is shown only after a load that applies; otherwise the label keeps "...".
        if (c.resultado) EXPECT_EQ(frm_->lblImporte->text(), QStringLiteral("200,00"));
        else EXPECT_EQ(frm_->lblImporte->text(), QStringLiteral("..."));
    }
    frm_ = std::make_unique<FrmConfirmaCCosto>();
    // Raw 1234500 is 123.45; the account label joins code and description.
    frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromRaw(1234500), {}, {});
    EXPECT_EQ(frm_->lblCuenta->text(), QStringLiteral("5.1 Gastos sin confirmar"));
    EXPECT_EQ(frm_->lblImporte->text(), QStringLiteral("123,45"));
}

// The line amount shows as the grid's amounts do: the configured decimals,
// without thousands separators.
TEST_F(VentanaTest, TheLineAmountShowsAsTheAmounts) {
    const struct {
        int64_t raw;
        const char* texto;
    } casos[] = {
        {10000000, "1000,00"},
        {5001200, "500,12"},
        {5000, "0,50"},
        {0, "0,00"},
        {-2500000, "-250,00"},
        {5497558138799900, "549755813879,99"},
    };
    // Shown with the configured two decimals and no thousands separator; the last case, near the
    // largest amount, keeps its cents.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromRaw(c.raw), {}, {});
        EXPECT_EQ(frm_->lblImporte->text(), QLatin1String(c.texto));
    }
    // Swapping the separators changes the label and the grid's percentages and amounts at the next
    // load.
    vb::RegionalSettings regional = vb::RegionalSettings::Current();
    regional.decimalSeparator = QLatin1Char('.');
    regional.thousandsSeparator = QLatin1Char(',');
    vb::RegionalSettings::Set(regional);
    frm_ = std::make_unique<FrmConfirmaCCosto>();
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(1000), {}, {});
    EXPECT_EQ(frm_->lblImporte->text(), QStringLiteral("1000.00"));
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|A1|Administracion|50.00|500.00", "2|V1|Ventas|50.00|500.00"}));
}

TEST_F(VentanaTest, TheUnitsSplitFallsBackToTheGeneralOneWhenTheUnitHasNoRows) {
    // Unit 7 has none of 5.5's unit rows, so the general row, A1 at 100%, is loaded: 10.
    ModGlobal::gUnidadNegocio = QStringLiteral("7");
    frm_->CargarCcostos(QStringLiteral("5.5"), Pesos(10), {}, {});
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|A1|Administracion|100,00|10,00"}));
}

// A statement of the load outside its row loop fails (the account's own rows
// lack their business-unit flag): Ignore goes on with the next statement and the
// rows are loaded; Abort leaves the load with nothing loaded.
TEST_F(VentanaTest, AFailingStatementOfTheLoadAnsweredIgnoreGoesOnWithTheNext) {
    // Without the business-unit column, a statement of the load outside its row loop fails and
    // shows the error box, answered from the queued responses.
    Exec(QStringLiteral("ALTER TABLE MA_CUENTASCCOSTO DROP COLUMN VARIABLEPORUD"));
    const struct {
        const char* nombre;
        std::initializer_list<int> respuestas;
        int dialogos;
        bool resultado;
        QStringList filas;
    } casos[] = {
        {"ignore", {vb::vbIgnore}, 1, true, {"1|A1|Administracion|50,00|5,00", "2|V1|Ventas|50,00|5,00"}},
        {"retry, then ignore", {vb::vbRetry, vb::vbIgnore}, 2, true,
         {"1|A1|Administracion|50,00|5,00", "2|V1|Ventas|50,00|5,00"}},
        {"abort", {vb::vbAbort}, 1, false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        const int antes = operator_.shown().size();
        // One queued answer for each box the failing statement raises; Retry runs it again, and it
        // fails again.
        operator_.answers(c.respuestas);
        EXPECT_EQ(frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(10), {}, {}), c.resultado);
        // One box for each answer given.
        ASSERT_EQ(operator_.shown().size(), antes + c.dialogos);
        EXPECT_TRUE(operator_.shown()[antes].prompt.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error")))
            << operator_.shown()[antes].prompt.toStdString();
        EXPECT_EQ(frm_->gHayCCostos, c.resultado);
        // Abort loads nothing; Ignore loads the own rows as usual.
        EXPECT_EQ(Filas(*frm_), c.filas);
    }
}

TEST_F(VentanaTest, ChoosingATableReloadsTheGrid) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(10), {}, {});
    // Index 2 is D2: 50.5% and 49.5% of the line of 10 give 5.05 and 4.95. On this path the
    // percentages show as "50,5" and "49,5".
    frm_->cboTablasDist->setCurrentIndex(2);
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|V1|Ventas|50,5|5,05", "2|P1|Produccion|49,5|4,95"}));
    // Index 0 empties the grid.
    frm_->cboTablasDist->setCurrentIndex(0);
    EXPECT_TRUE(Filas(*frm_).isEmpty());
}

TEST_F(VentanaTest, CellRules) {
    struct Caso {
        const char* nombre;
        int fila;
        int columna;
        QString valor;
        QString mensaje;  // empty: accepted
        QString fila1;    // row 1 afterwards
        QString editor;
    };
    // Row 1 as loaded on a line of 200, expected after every refused value.
    const QString inicial = QStringLiteral("1|A1|Administracion|50,00|100,00");
    const Caso casos[] = {
        {"percentage recomputes the amount", 1, 3, "25", "", "1|A1|Administracion|50,00|50,00", "25,00"},
        {"percentage 0", 1, 3, "0", "", "1|A1|Administracion|50,00|0,00", "0,00"},
        {"percentage 100", 1, 3, "100", "", "1|A1|Administracion|50,00|200,00", "100,00"},
        {"percentage above 100", 1, 3, "100,01", "El porcentaje debe ser un valor entre 0 y 100!!!", inicial, "100,01"},
        {"negative percentage", 1, 3, "-1", "El porcentaje debe ser un valor entre 0 y 100!!!", inicial, "-1"},
        {"percentage not numeric", 1, 3, "x", "Debe ingresar un valor numérico!!!", inicial, "x"},
        {"blank percentage with a cost centre", 1, 3, " ", "Debe ingresar un porcentaje!!!", inicial, " "},
        {"amount recomputes the percentage", 1, 4, "50", "", "1|A1|Administracion|25,00|100,00", "50,00"},
        {"amount equal to the total", 1, 4, "200", "", "1|A1|Administracion|100,00|100,00", "200,00"},
        {"amount above the total", 1, 4, "200,01", "El importe no puede ser mayor al importe total!!!", inicial,
         "200,01"},
        {"negative amount", 1, 4, "-5", "Debe ingresar un valor positivo!!!", inicial, "-5"},
        {"blank amount with a cost centre", 1, 4, "", "Debe ingresar un importe!!!", inicial, ""},
        {"unknown cost centre", 1, 1, "ZZ", "El Centro de Costo ingresado es inexistente.", inicial, "ZZ"},
        {"title cost centre", 1, 1, "T", "El centro de Costos es Titulo, seleccione otro!",
         "1|A1|Titulo general|50,00|100,00", "T"},
        {"repeated in another row, any case", 1, 1, "v1", "El Centro de Costo se repite en la línea 2",
         "1|A1|Ventas|50,00|100,00", "v1"},
        {"same code in its own row", 1, 1, "a1", "", inicial, "a1"},
        {"blank cost centre with an amount", 1, 1, "", "Debe ingresar un Centro de Costo.", inicial, ""},
        {"percentage keeps its four decimals", 1, 3, "33,3333", "", "1|A1|Administracion|50,00|66,67", "33,3333"},
        {"percentage with a fifth decimal", 1, 3, "33,33333", "El porcentaje admite hasta 4 decimales!!!", inicial,
         "33,33333"},
        {"amount keeps its four decimals", 1, 4, "50,1234", "", "1|A1|Administracion|25,0617|100,00", "50,1234"},
        {"amount gives a percentage of four decimals", 1, 4, "66,67", "", "1|A1|Administracion|33,335|100,00",
         "66,67"},
        {"amount with a fifth decimal", 1, 4, "50,12345", "El importe admite hasta 4 decimales!!!", inicial,
         "50,12345"},
        // Read one way only: never with the other separator's meaning.
        {"percentage with the other separator", 1, 3, "12.5", "Debe ingresar un valor numérico!!!", inicial, "12.5"},
        {"percentage with a thousands separator", 1, 3, "0.750", "Debe ingresar un valor numérico!!!", inicial,
         "0.750"},
        {"amount with the other separator", 1, 4, "20.5", "Debe ingresar un valor numérico!!!", inicial, "20.5"},
        {"percentage beyond any amount", 1, 3, "99999999999999999999",
         "El porcentaje debe ser un valor entre 0 y 100!!!", inicial, "99999999999999999999"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        vb::testing::ScriptedOperator op;
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        // Each case starts from 5.1 on 200: A1 and V1 at 50% and 100.
        frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
        Regla(c.fila, c.columna, c.valor);
        // gErrorCampo is set exactly when the rule showed a box.
        EXPECT_EQ(frm_->gErrorCampo, !c.mensaje.isEmpty());
        ASSERT_EQ(op.shown().size(), c.mensaje.isEmpty() ? 0 : 1);
        if (!c.mensaje.isEmpty()) {
            EXPECT_EQ(op.shown()[0].prompt, c.mensaje);
            EXPECT_EQ(op.shown()[0].title, QStringLiteral("Aviso al operador..."));
            // Every refusal is a critical box titled "Aviso al operador...".
            EXPECT_EQ(op.shown()[0].buttons, vb::vbCritical);
        }
        // The rule rewrites only the other column: typing 25 leaves the percentage cell at 50,00
        // and makes the amount 25% of 200, 50,00. The edited cell is written when the editor is
        // committed, which the thirds test does by copying. A refused title or repeated code still
        // fills in its description.
        EXPECT_EQ(Filas(*frm_)[0], c.fila1);
        // The editor keeps the value: formatted when accepted (25 becomes 25,00, 33,3333 stays)
        // and as typed when refused. For example, 66,67 of 200 gives exactly 33,335%.
        EXPECT_EQ(frm_->txtEdit2->text(), c.editor);
    }
}

// A split's percentages are shown as the source keeps them, to four decimals,
// and stored so: the stored rows read back add up as the source does.
TEST_F(VentanaTest, PercentagesAreShownAndStoredAsKeptToFourDecimals) {
    const struct {
        const char* nombre;
        QStringList porcentajes;  // the account's own split, as stored
        QStringList mostrados;
    } casos[] = {
        {"sevenths", QStringList(7, QStringLiteral("14.2857")), QStringList(7, QStringLiteral("14,2857"))},
        {"thirds", {"33.3333", "33.3333", "33.3334"}, {"33,3333", "33,3333", "33,3334"}},
        {"halves and quarters", {"50", "25", "12.5", "12.5"}, {"50,00", "25,00", "12,50", "12,50"}},
        {"three decimals", {"0.125", "99.875"}, {"0,125", "99,875"}},
    };
    // Seven cost centres that are not titles, for 5.9's splits.
    const QStringList centros = {"C1", "C2", "C3", "C4", "C5", "C6", "C7"};
    for (const QString& c : centros)
        Exec(QStringLiteral("INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION, Titulo) VALUES ('%1', 'Centro %1', 0)").arg(c));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // 5.9's own rows and the stored shares are cleared, so each case's split stands alone.
        Exec(QStringLiteral("DELETE FROM MA_CUENTASCCOSTO WHERE CODIGO = '5.9'"));
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOSCCOSTO"));
        for (int i = 0; i < c.porcentajes.size(); ++i)
            Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) "
                                "VALUES ('5.9', '%1', %2, 1)")
                     .arg(centros[i], c.porcentajes[i]));
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        // A line of 700.
        ASSERT_TRUE(frm_->CargarCcostos(QStringLiteral("5.9"), Pesos(700), {}, {}));
        QStringList mostrados;
        // Percentages show at least two decimals and up to four, as kept: 14.2857 shows 14,2857
        // and 50 shows 50,00.
        for (int r = 1; r < frm_->FgCCosto->Rows(); ++r) mostrados << frm_->FgCCosto->TextMatrix(r, ModCCosto::kColPorcentaje);
        EXPECT_EQ(mostrados, c.mostrados);
        // Entry 77, month 2, register type OP, side D and sequence 3; the account is left empty
        // here.
        const ModCCosto::ClaveLineaAsiento clave{QStringLiteral("2025"), 2, QStringLiteral("OP"), QStringLiteral("77"),
                                                 QString(), QStringLiteral("D"), QStringLiteral("3")};
        // The script's statements are separated by line breaks; blank pieces are skipped and each
        // statement is run on its own.
        for (const QString& sentencia :
             frm_->SCriptCCosto(clave, QStringLiteral("   1"), QStringLiteral("15/02/2025")).split(QStringLiteral("\r\n")))
            if (!sentencia.trimmed().isEmpty()) Exec(sentencia);
        QStringList guardados;
        for (const QVariantList& fila : Rows(QStringLiteral("SELECT Porcentaje FROM MV_ASIENTOSCCOSTO ORDER BY CCosto")))
            guardados << libUtil().TextoAMoneda(fila.value(0)).toInvariantString();
        // Read back, each percentage equals what the source stored, so seven sevenths add up to
        // 99.9999 as stored.
        EXPECT_EQ(guardados, c.porcentajes);
    }
}

// A percentage's share is the exact product rounded once, half to even, to the
// amount's decimals, and an amount's percentage the exact quotient rounded once
// to four decimals; the same share wherever a percentage is laid out: typed in
// the window, the account's own rows, a table chosen in the list, the rows
// stored for the line and the statements of a split taken before. Computed
// through doubles, or rounded to four decimals first, each case below lands a
// cent (or a ten-thousandth of a percent) off.
TEST_F(VentanaTest, ASharesAmountAndPercentageAreTheExactFiguresRoundedOnce) {
    const struct {
        const char* nombre;
        int64_t total;           // the line, in ten-thousandths
        const char* porcentaje;  // as stored
        const char* importe;     // as the grid shows it
    } importes[] = {
        {"0.00505 is past the half cent", 10100, "0.5", "0,01"},
        {"a fourth decimal of 5 with more behind it", 2469900, "95.7387", "236,47"},
        {"a seventh", 46501400, "14.2857", "664,31"},
        {"a seventh of a line near the largest amount", 5488242053509100, "14.2857", "78403379503,81"},
        {"a line below zero", -2469900, "95.7387", "-236,47"},
        {"a third", 2000000, "33.3333", "66,67"},
    };
    for (const auto& c : importes) {
        SCOPED_TRACE(c.nombre);
        // For example, 10100 is 1.01, whose 0.5% is exactly 0.00505, past the half cent, so it
        // rounds up to 0.01.
        const vb::Currency total = vb::Currency::FromRaw(c.total);
        const QString porcentaje = QString::fromLatin1(c.porcentaje);
        // 5.9's only own row and the only table, D7, both give A1 the case's percentage.
        Exec(QStringLiteral("DELETE FROM MA_CUENTASCCOSTO WHERE CODIGO = '5.9'"));
        Exec(QStringLiteral("DELETE FROM MA_CUENTAS_CCDIST"));
        Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) "
                            "VALUES ('5.9', 'A1', %1, 1)")
                 .arg(porcentaje));
        Exec(QStringLiteral("INSERT INTO MA_CUENTAS_CCDIST (CODIGO, NOMBRE, CONCEPTO, CCOSTO, PORCENTAJE, "
                            "PIDECONFIRMACION) VALUES ('  D7', 'Prueba', 'Caso', 'A1', %1, 1)")
                 .arg(porcentaje));
        QStringList calculados;
        // Typed in the window over a share of the line.
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), total, {}, {});
        // The rules read only the regional ",", so the stored form's "." is swapped before typing.
        Regla(1, ModCCosto::kColPorcentaje, QString(porcentaje).replace(QLatin1Char('.'), QLatin1Char(',')));
        EXPECT_FALSE(frm_->gErrorCampo);
        calculados << frm_->FgCCosto->TextMatrix(1, ModCCosto::kColImporte);
        // The account's own rows, loaded without the window.
        RepartoCCosto propio;
        ASSERT_TRUE(propio.CargarCcostos(QStringLiteral("5.9"), total, {}, {}));
        // Celda reads the share loaded without the window, as the grid would show it.
        calculados << propio.Celda(1, ModCCosto::kColImporte);
        // A distribution table chosen in the list.
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.9"), total, {}, {});
        // The window is built after the tables were replaced, so index 1 is D7, the only table.
        frm_->cboTablasDist->setCurrentIndex(1);
        ASSERT_TRUE(frm_->cboTablasDist->currentText().startsWith(QStringLiteral("  D7")));
        calculados << frm_->FgCCosto->TextMatrix(1, ModCCosto::kColImporte);
        // The rows stored for the line, read again.
        ado::Recordset rs;
        QString sql = QStringLiteral("SELECT CCOSTO, PORCENTAJE FROM MA_CUENTASCCOSTO WHERE CODIGO = '5.9'");
        gDB().AbrirRecordset(sql, rs);
        // CargarCcostosEdit reloads the grid from these rows and takes each share from the total
        // the window was loaded with.
        frm_->CargarCcostosEdit(rs);
        gDB().CierraRecordset(rs);
        calculados << frm_->FgCCosto->TextMatrix(1, ModCCosto::kColImporte);
        // The statements of a split taken before.
        ModCCosto::FilaCCosto fila{{QStringLiteral("2025"), 2, QStringLiteral("OP"), QStringLiteral("77"),
                                    QStringLiteral("5.9"), QStringLiteral("D"), QStringLiteral("3")},
                                   QStringLiteral("   1"),
                                   QStringLiteral("15/02/2025"),
                                   QStringLiteral("A1"),
                                   porcentaje,
                                   QStringLiteral("0")};
        RepartoCCosto anterior;
        // The leading '\r' matches the texts the collector writes.
        anterior.CargarCcostos(QStringLiteral("5.9"), total, {}, QLatin1Char('\r') + ModCCosto::SentenciaCCosto(fila));
        // The header row plus A1.
        ASSERT_EQ(anterior.Filas(), 2);
        calculados << anterior.Celda(1, ModCCosto::kColImporte);
        // All five sources give the same amount.
        EXPECT_EQ(calculados, QStringList(5, QString::fromLatin1(c.importe)));
    }
    // Worked ties: 1.09 of 1.28 is exactly 85.15625%, which goes to the even 85.1562; 1.15 gives
    // 89.84375%, which goes to 89.8438.
    const struct {
        const char* nombre;
        int64_t total;
        const char* importe;     // as typed
        const char* porcentaje;  // as the grid shows it
    } porcentajes[] = {
        {"85.15625 % is a tie to the even ten-thousandth", 12800, "1,09", "85,1562"},
        {"89.84375 % is a tie to the even ten-thousandth", 12800, "1,15", "89,8438"},
        {"a line below zero", -12800, "-1,09", "85,1562"},
        {"a four-decimal amount", 848000, "16,2021", "19,1062"},
        {"two thirds of the line", 2000000, "66,67", "33,335"},
    };
    for (const auto& c : porcentajes) {
        SCOPED_TRACE(c.nombre);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromRaw(c.total), {}, {});
        // The typed amount recomputes the percentage of the same row.
        Regla(1, ModCCosto::kColImporte, QString::fromLatin1(c.importe));
        EXPECT_FALSE(frm_->gErrorCampo);
        EXPECT_EQ(frm_->FgCCosto->TextMatrix(1, ModCCosto::kColPorcentaje), QString::fromLatin1(c.porcentaje));
    }
    // None of the cases raised a box.
    EXPECT_TRUE(operator_.shown().isEmpty()) << operator_.shown().value(0).prompt.toStdString();
}

// F2 with a cell still being edited takes that cell through its rule, as Enter
// would, before the rows are read: a value refused stops the acceptance there.
TEST_F(VentanaTest, F2WithACellStillBeingEditedPutsItThroughItsRuleFirst) {
    const QString fueraDeLimites = QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!");
    const struct {
        const char* nombre;
        int columna;
        const char* texto;
        QString fila1;     // row 1 afterwards
        QString aviso;     // the first box's text begins so; empty: none
        bool aceptado;
    } casos[] = {
        {"a percentage moves its amount", ModCCosto::kColPorcentaje, "90", "1|A1|Administracion|90,00|180,00",
         fueraDeLimites, false},
        {"an amount moves its percentage", ModCCosto::kColImporte, "150", "1|A1|Administracion|75,00|150,00",
         fueraDeLimites, false},
        {"a split that adds up is accepted", ModCCosto::kColImporte, "100", "1|A1|Administracion|50,00|100,00", {},
         true},
        {"a refused percentage stops there", ModCCosto::kColPorcentaje, "x", "1|A1|Administracion|50,00|100,00",
         QStringLiteral("Debe ingresar un valor numérico!!!"), false},
        {"a fifth decimal stops there", ModCCosto::kColPorcentaje, "50,00001", "1|A1|Administracion|50,00|100,00",
         QStringLiteral("El porcentaje admite hasta 4 decimales!!!"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Boxes shown by earlier cases are skipped through this count.
        const qsizetype antes = operator_.shown().size();
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
        Mostrar();
        frm_->FgCCosto->setRow(1);
        frm_->FgCCosto->setCol(c.columna);
        // Return on the grid opens the editor on the chosen cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_FALSE(frm_->txtEdit2->isHidden());
        frm_->txtEdit2->clear();
        QTest::keyClicks(frm_->txtEdit2, QString::fromUtf8(c.texto));
        // F2 pressed in the editor commits the cell through its rule before Aceptar reads the
        // rows.
        QTest::keyClick(frm_->txtEdit2, Qt::Key_F2);
        // 90% of 200 is 180 and 150 of 200 is 75%, and neither split then adds up to 200, so the
        // out-of-limits box follows; a refused value leaves the row as loaded.
        EXPECT_EQ(Filas(*frm_)[0], c.fila1);
        const QStringList avisos = Prompts().mid(antes);
        if (c.aviso.isEmpty()) {
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('\n').toStdString();
        } else {
            ASSERT_FALSE(avisos.isEmpty());
            EXPECT_TRUE(avisos[0].startsWith(c.aviso)) << avisos[0].toStdString();
        }
        // Only a split adding up to 200 (100 + 100) closes the window accepted.
        EXPECT_EQ(frm_->result() == QDialog::Accepted, c.aceptado);
        // The window is destroyed before the next case builds its own.
        frm_.reset();
    }
}

// The confirmation rule gives the same answer on the window's grid as on the
// split loaded without the window.
TEST_F(VentanaTest, TheConfirmationRuleAnswersAlikeWithAndWithoutTheWindow) {
    const struct {
        const char* cuenta;
        bool pide;
    } casos[] = {
        {"5.1", false},  // own flag, 50 + 50 and valid cost centres
        {"5.2", true},   // own flag, but the shares round to 99
        {"5.3", true},   // the table asks
        {"5.5", true},   // no flag
        {"5.7", false},  // the table does not ask
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuenta);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QString::fromLatin1(c.cuenta), Pesos(100), {}, {});
        RepartoCCosto reparto;
        // The same account and amount loaded without a window.
        reparto.CargarCcostos(QString::fromLatin1(c.cuenta), Pesos(100), {}, {});
        EXPECT_EQ(frm_->Pideconfirmacion(), c.pide);
        EXPECT_EQ(reparto.Pideconfirmacion(), c.pide);
    }
    // Neither kind of load shows a box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(VentanaTest, EmptyRowsAreNeitherCheckedNorRepeated) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
    // Adds blank rows 3 and 4; the check skips them and does not count their empty codes as
    // repeats.
    frm_->FgCCosto->setRows(5);
    EXPECT_TRUE(frm_->ValidarLineas());
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(VentanaTest, AnAmountOnALineOfZeroIsReportedAsAFailure) {
    // Abort ends the rules where they failed; Ignore goes on with the next
    // statement, which writes the accepted amount back without a percentage;
    // Retry runs the failing statement again.
    const struct {
        const char* nombre;
        std::initializer_list<int> respuestas;
        int dialogos;
        const char* editor;
    } casos[] = {
        {"abort", {vb::vbAbort}, 1, "0"},
        {"ignore", {vb::vbIgnore}, 1, "0,00"},
        {"retry, then ignore", {vb::vbRetry, vb::vbIgnore}, 2, "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A line of zero; frm_ is reused, so each case reloads 5.1 over the previous state.
        frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency(), {}, {});
        const QString porcentaje = frm_->FgCCosto->TextMatrix(1, 3);
        const int antes = operator_.shown().size();
        operator_.answers(c.respuestas);
        // Turning an amount of 0 into a percentage of a zero line fails with error 11.
        Regla(1, 4, QStringLiteral("0"));
        ASSERT_EQ(operator_.shown().size(), antes + c.dialogos);
        EXPECT_TRUE(operator_.shown()[antes].prompt.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (11)")));
        // Abort leaves the editor's "0" as typed; Ignore, after a Retry or not, reaches the next
        // statement, which formats it as 0,00.
        EXPECT_EQ(frm_->txtEdit2->text(), QString::fromUtf8(c.editor));
        // The percentage cell keeps its loaded value in every case.
        EXPECT_EQ(frm_->FgCCosto->TextMatrix(1, 3), porcentaje);
    }
}

TEST_F(VentanaTest, TypedThirdsAreKeptAndAddUpOnALargeLine) {
    // A line of 3,000,000 on 5.2's three rows.
    frm_->CargarCcostos(QStringLiteral("5.2"), Pesos(3000000), {}, {});
    ASSERT_EQ(frm_->FgCCosto->Rows(), 4);
    const QString tercios[] = {"33,3333", "33,3333", "33,3334"};
    for (int fila = 1; fila <= 3; ++fila) {
        Regla(fila, 3, tercios[fila - 1]);
        ASSERT_FALSE(frm_->gErrorCampo);
        EXPECT_EQ(frm_->txtEdit2->text(), tercios[fila - 1]);
        // The rule leaves the edited cell to its caller, so the editor's accepted text is copied
        // in, as committing it would.
        frm_->FgCCosto->setTextMatrix(fila, 3, frm_->txtEdit2->text());
    }
    // 33.3333% of 3,000,000 is 999,999 and 33.3334% is 1,000,002; the three add to 3,000,000
    // exactly, so Aceptar shows no box.
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|A1|Administracion|33,3333|999999,00", "2|V1|Ventas|33,3333|999999,00",
                                         "3|P1|Produccion|33,3334|1000002,00"}));
    frm_->CmdAceptar_Click();
    EXPECT_TRUE(operator_.shown().isEmpty()) << operator_.shown().value(0).prompt.toStdString();
    EXPECT_EQ(frm_->result(), QDialog::Accepted);
}

TEST_F(VentanaTest, LargeSharesShowWhole) {
    Mostrar();
    // Raw 5497558138879900 is 549,755,813,887.99; its thirds are the widest shares the grid has to
    // show.
    frm_->CargarCcostos(QStringLiteral("5.2"), vb::Currency::FromRaw(5497558138879900), {}, {});
    ASSERT_EQ(frm_->FgCCosto->Rows(), 4);
    const QFontMetrics medidas(frm_->FgCCosto->font());
    for (int fila = 1; fila < frm_->FgCCosto->Rows(); ++fila) {
        for (int columna : {3, 4}) {
            const QString texto = frm_->FgCCosto->TextMatrix(fila, columna);
            SCOPED_TRACE(texto.toStdString());
            // Column widths are in twips; divided by ui::kTwipsPerPixel they compare with the
            // text's width in pixels.
            EXPECT_GE(frm_->FgCCosto->ColWidth(columna) / ui::kTwipsPerPixel, medidas.horizontalAdvance(texto));
        }
    }
    // 33.34% of the line is 183,288,588,350.26.
    EXPECT_EQ(frm_->FgCCosto->TextMatrix(3, 4), QStringLiteral("183288588350,26"));
    EXPECT_LE(frm_->FgCCosto->ColumnsWidth(), frm_->FgCCosto->Width()) << "the grid needs horizontal scrolling";
    QFont negrita = frm_->lblImporte->font();
    negrita.setBold(true);
    // The label shows the total in bold, so its width is measured with a bold font.
    EXPECT_GE(frm_->lblImporte->width(), QFontMetrics(negrita).horizontalAdvance(frm_->lblImporte->text()))
        << frm_->lblImporte->text().toStdString();
}

TEST_F(VentanaTest, AcceptanceLimit) {
    struct Caso {
        const char* nombre;
        QStringList importes;
        bool aceptado;
    };
    const Caso casos[] = {
        {"thirds off by a cent", {"33,33", "33,33", "33,33"}, true},
        {"just below half a unit", {"50", "49,51"}, true},
        {"exactly half a unit", {"50", "49,50"}, false},
        {"too much", {"60", "40,50"}, false},
        {"empty grid", {}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(100), {}, {});
        // Replaces the loaded rows with the case's rows, each percentage equal to its amount on a
        // line of 100.
        frm_->FgCCosto->setRows(static_cast<int>(c.importes.size()) + 1);
        for (int r = 1; r <= c.importes.size(); ++r) {
            frm_->FgCCosto->setTextMatrix(r, 0, QString::number(r));
            frm_->FgCCosto->setTextMatrix(r, 1, QStringList{"A1", "V1", "P1"}[r - 1]);
            frm_->FgCCosto->setTextMatrix(r, 3, c.importes[r - 1]);
            frm_->FgCCosto->setTextMatrix(r, 4, c.importes[r - 1]);
        }
        vb::Currency porc, importe;
        // The limit is half a unit: 99.51 passes, while 99.50, 100.50 and an empty grid fail.
        EXPECT_EQ(frm_->Validato(porc, importe), c.aceptado);
        // Validato returns the sums through its arguments; with percentages equal to amounts, the
        // two sums match.
        EXPECT_EQ(porc, importe);
    }
}

TEST_F(VentanaTest, AceptarOutsideTheLimitExplainsAndStaysOpen) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(100), {}, {});
    frm_->FgCCosto->setTextMatrix(2, 4, QStringLiteral("49,50"));
    frm_->FgCCosto->setTextMatrix(2, 3, QStringLiteral("49,50"));
    // gCancelar is set beforehand to show that a refused Aceptar leaves it as it was.
    frm_->gCancelar = true;
    frm_->CmdAceptar_Click();
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("ATENCIÓN"));
    // The box gives the expected and the resulting sums: row 2 at 49,50 makes 50 + 49,50 = 99,50
    // for both.
    EXPECT_EQ(operator_.shown()[0].prompt,
              QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!\r\n\r\nValores esperados:\r\n"
                             "    Porcentaje = 100.000\r\n    Importe = 100,00\r\nValores resultantes:\r\n"
                             "    Porcentaje = 99,50\r\n    Importe = 99,50\r\n\r\n"
                             "Por favor corrija los datos y vuelva a intentarlo."));
    EXPECT_TRUE(frm_->gCancelar);
    // The window stays open, not accepted.
    EXPECT_EQ(frm_->result(), QDialog::Rejected);
}

// On a line below zero the shares are below zero too: an amount is taken from
// 0 down to the line's total, and one of the other sign is refused by name.
TEST_F(VentanaTest, OnALineBelowZeroAnAmountGoesTheLinesWay) {
    const struct {
        const char* valor;
        QString mensaje;  // empty: accepted
        const char* fila1;
    } casos[] = {
        {"0", "", "1|A1|Administracion|0,00|-50,00"},
        {"-25", "", "1|A1|Administracion|25,00|-50,00"},
        {"-100", "", "1|A1|Administracion|100,00|-50,00"},
        {"-100,01", "El importe no puede ser mayor al importe total!!!", "1|A1|Administracion|50,00|-50,00"},
        {"5", "Debe ingresar un valor negativo!!!", "1|A1|Administracion|50,00|-50,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        vb::testing::ScriptedOperator op;
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        // 5.1 on a line of -100: row 1 loads at 50% and -50.
        frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(-100), {}, {});
        // -25 of -100 gives 25%; the amount cell keeps -50,00, since the rule writes only the
        // percentage.
        Regla(1, 4, QLatin1String(c.valor));
        ASSERT_EQ(op.shown().size(), c.mensaje.isEmpty() ? 0 : 1);
        if (!c.mensaje.isEmpty()) EXPECT_EQ(op.shown()[0].prompt, c.mensaje);
        EXPECT_EQ(Filas(*frm_)[0], QLatin1String(c.fila1));
    }
}

// Aceptar takes a split only when its amounts add up to the line to the cent:
// the rounding goes to the last share that keeps the line's sign with it, and
// a difference that no share can take is told as one beyond the limits.
TEST_F(VentanaTest, AceptarTakesASplitOnlyWhenItAddsUpToTheLine) {
    // The start of the rounding box; the line number of the share that takes the remainder follows
    // it.
    const QString redondeo = QStringLiteral("El reparto no suma el importe total: la línea ");
    const struct {
        const char* nombre;
        vb::Currency total;
        QStringList importes;
        QStringList avisos;     // the start of each box, after the clicks
        QString ultimas;        // the amounts of the rows once the window is done
        bool aceptado;
    } casos[] = {
        {"thirds of -100", Pesos(-100), {"-33,33", "-33,33", "-33,33"}, {redondeo + "3 toma"}, "-33,33|-33,33|-33,34",
         true},
        {"the last share too small to take it", Pesos(10), {"5,04", "5,04", "0,01"}, {redondeo + "2 toma"},
         "5,04|4,95|0,01", true},
        {"no share can take it", vb::Currency::FromRaw(3000), {"0,35", "0,35"},
         {QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!"),
          QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!")},
         "0,35|0,35", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        vb::testing::ScriptedOperator op;
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        // 5.2 is loaded only to set the total; the rows are replaced below.
        frm_->CargarCcostos(QStringLiteral("5.2"), c.total, {}, {});
        frm_->FgCCosto->setRows(static_cast<int>(c.importes.size()) + 1);
        for (int r = 1; r <= c.importes.size(); ++r) {
            frm_->FgCCosto->setTextMatrix(r, 0, QString::number(r));
            frm_->FgCCosto->setTextMatrix(r, 1, QStringList{"A1", "V1", "P1"}[r - 1]);
            // All percentages are 33 and play no part; Aceptar weighs the amounts.
            frm_->FgCCosto->setTextMatrix(r, 3, QStringLiteral("33"));
            frm_->FgCCosto->setTextMatrix(r, 4, c.importes[r - 1]);
        }
        // The operator reads each box and accepts again.
        for (int i = 0; i < 2 && frm_->result() != QDialog::Accepted; ++i) frm_->CmdAceptar_Click();
        EXPECT_EQ(frm_->result() == QDialog::Accepted, c.aceptado);
        QStringList avisos, importes;
        for (const vb::ShownBox& caja : op.shown()) avisos << caja.prompt;
        ASSERT_EQ(avisos.size(), c.avisos.size());
        for (int i = 0; i < avisos.size(); ++i) EXPECT_TRUE(avisos[i].startsWith(c.avisos[i])) << avisos[i].toStdString();
        for (int r = 1; r < frm_->FgCCosto->Rows(); ++r) importes << frm_->FgCCosto->TextMatrix(r, 4);
        EXPECT_EQ(importes.join(QLatin1Char('|')), c.ultimas);
    }
}

TEST_F(VentanaTest, KeyboardEditingAndNavigation) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
    Mostrar();
    ui::Grid* g = frm_->FgCCosto;
    g->setRow(2);
    g->setCol(0);
    // A character typed on the Línea column moves right without opening the editor.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P"));
    EXPECT_EQ(g->Col(), 1);
    EXPECT_TRUE(frm_->txtEdit2->isHidden());
    // A typed character opens the editor with that character; Enter checks it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P"));
    ASSERT_FALSE(frm_->txtEdit2->isHidden());
    EXPECT_EQ(frm_->txtEdit2->text(), QStringLiteral("P"));
    QTest::keyClicks(frm_->txtEdit2, QStringLiteral("1"));
    // P1 passes its rule and its description, Produccion, is filled in; the cursor skips
    // Descripción and goes to Porcentaje.
    QTest::keyClick(frm_->txtEdit2, Qt::Key_Return);
    EXPECT_EQ(Filas(*frm_)[1], QStringLiteral("2|P1|Produccion|50,00|100,00"));
    EXPECT_EQ(g->Col(), 3);
    // Enter opens the editor on the cell's text; "." then "," give one separator.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(frm_->txtEdit2->text(), QStringLiteral("50,00"));
    frm_->txtEdit2->clear();
    QTest::keyClicks(frm_->txtEdit2, QStringLiteral("25.,5"));
    EXPECT_EQ(frm_->txtEdit2->text(), QStringLiteral("25,5"));
    QTest::keyClick(frm_->txtEdit2, Qt::Key_Return);
    // 25,5% of 200 is 51; committing from the editor writes the percentage cell too, and the
    // cursor moves to Importe.
    EXPECT_EQ(Filas(*frm_)[1], QStringLiteral("2|P1|Produccion|25,50|51,00"));
    EXPECT_EQ(g->Col(), 4);
    // Enter on Importe of the last row adds a row and goes to its C.Costo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on the grid opens the editor; Return in the editor commits the value and, since this
    // is the last row, adds row 3.
    QTest::keyClick(frm_->txtEdit2, Qt::Key_Return);
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 1);
    // The new row carries only its line number, 3.
    EXPECT_EQ(Filas(*frm_)[2], QStringLiteral("3||||"));
    // A refused value keeps the editor open.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A"));
    QTest::keyClicks(frm_->txtEdit2, QStringLiteral("1"));
    QTest::keyClick(frm_->txtEdit2, Qt::Key_Return);
    EXPECT_EQ(Prompts(), (QStringList{"El Centro de Costo se repite en la línea 1"}));
    EXPECT_FALSE(frm_->txtEdit2->isHidden());
    EXPECT_EQ(g->Row(), 3);
}

TEST_F(VentanaTest, GridKeysAddAndRemoveRows) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
    Mostrar();
    ui::Grid* g = frm_->FgCCosto;
    g->setRow(2);
    // Insert adds a blank row numbered 3 at the end, not at row 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|A1|Administracion|50,00|100,00", "2|V1|Ventas|50,00|100,00", "3||||"}));
    g->setRow(2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // Delete removes row 2 without renumbering the rest.
    EXPECT_EQ(Filas(*frm_), (QStringList{"1|A1|Administracion|50,00|100,00", "3||||"}));
    g->setRow(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // Delete on row 1 here blanks the row, line number included, instead of removing it.
    EXPECT_EQ(Filas(*frm_), (QStringList{"||||", "3||||"}));
}

TEST_F(VentanaTest, TheLookupFillsTheCostCentreCell) {
    frm_->CargarCcostos(QStringLiteral("5.1"), Pesos(200), {}, {});
    Mostrar();
    QString sql;
    // The lookup is a tree dialog; the handler records its query, selects the node "AP1" and
    // accepts.
    operator_.modal([&](QDialog& d) {
        auto& arbol = static_cast<Lib_FrmCons3Tree&>(d);
        sql = arbol.SQL;
        arbol.findChild<QTreeWidget*>(QStringLiteral("TreeV"))->setCurrentItem(arbol.Nodo(QStringLiteral("AP1")));
        arbol.findChild<QPushButton*>(QStringLiteral("CmdAceptar"))->click();
        return d.result();
    });
    ui::Grid* g = frm_->FgCCosto;
    g->setRow(2);
    g->setCol(3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // F5 opens the lookup only on the C.Costo column.
    EXPECT_EQ(operator_.modalCount(), 0);  // not on the C.Costo column
    g->setCol(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(sql, QStringLiteral("SELECT Codigo, DESCRIPCION FROM Ta_Ccosto ORDER BY Codigo"));
    // The chosen code fills the cell along with its description, the cursor moves to Porcentaje,
    // and no box is shown.
    EXPECT_EQ(Filas(*frm_)[1], QStringLiteral("2|P1|Produccion|50,00|100,00"));
    EXPECT_EQ(g->Col(), 3);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

}  // namespace
