// The payment grid under a real X server, worked by keys and clicks as an
// operator works it: every row kind of the demo company finished by Enter alone,
// the quote window accepted and cancelled, amounts typed in odd ways, the
// window's size and scrolling, a bank-account row as it is stored, and one
// whole order refused, corrected and saved.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "cost_centres/frm_confirma_ccosto.h"
#include "lookup/lib_frm_cons3.h"
#include "payment_means/frm_cotiz.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "platform/vb/regional.h"
#include "posting/empresa_demo_test.h"
#include "testsupport/message_boxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

using namespace ModMediosDePago;
using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

// Works the quote window when it shows: types the quantity and presses
// Aceptar, or presses Cancelar. It runs on a timer, inside the window's own
// modal loop, as the message-box answerer does.
class OperadorCotizacion {
public:
    explicit OperadorCotizacion(QString cantidad, bool aceptar = true)
        : cantidad_(std::move(cantidad)), aceptar_(aceptar) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Atender(); });
        timer_.start(30);
    }
    int vistas() const { return vistas_; }
    QString cotizacion() const { return cotizacion_; }

private:
    void Atender() {
        auto* d = qobject_cast<FrmCotiz*>(QApplication::activeModalWidget());
        if (!d || d == atendida_) return;
        if (!d->isActiveWindow()) {
            d->activateWindow();
            return;
        }
        atendida_ = d;
        ++vistas_;
        cotizacion_ = d->TxtCotiz->text();
        if (!aceptar_) {
            QTest::mouseClick(d->CmdCancelar, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(d->TxtCantidad, Qt::LeftButton);
        QTest::keyClick(d->TxtCantidad, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d->TxtCantidad, cantidad_);
        QTest::mouseClick(d->CmdOK, Qt::LeftButton);
    }

    QString cantidad_;
    bool aceptar_;
    QTimer timer_;
    QPointer<FrmCotiz> atendida_;
    int vistas_ = 0;
    QString cotizacion_;
};

class GrillaUnderX : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // Real boxes and modal windows: the scripted operator restores these seams when the test ends.
        vb::SetMsgBoxHandler({});
        vb::SetModalHandler({});
    }

    void TearDown() override {
        if (w_) w_->hide();
        w_.reset();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    // The window loaded and in front, a new order for supplier 2.1.09.001, and
    // Shift+Enter from the header to the grid's first cell.
    void AbrirOrden() {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        g_ = w_->MSFlexGrid2;
        e_ = w_->txtEdit2;
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        ASSERT_TRUE(FocoEn(w_->Campo(QStringLiteral("CABCUENTA"))));
        Teclear(QStringLiteral("001"));
        Tecla(Qt::Key_Return);
        ASSERT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "Ferreteria del Puerto S.A.");
        Tecla(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(FocoEnLaGrilla());
        ASSERT_EQ(Cursor(), std::make_pair(1, int(kColCpte)));
    }

    static bool FocoEn(QWidget* widget) {
        return testsupport::WaitUntil([widget] { return QApplication::focusWidget() == widget; });
    }
    bool FocoEnLaGrilla() const {
        ui::Grid* grilla = g_;
        return testsupport::WaitUntil([grilla] {
            QWidget* foco = QApplication::focusWidget();
            return foco && grilla->isAncestorOf(foco) && foco->objectName() != QLatin1String("txtEdit2");
        });
    }
    // Without a window manager nobody gives the window the focus back after a
    // modal window of its own closes: the test does what the desktop would.
    void Reactivar() {
        if (w_->isActiveWindow()) return;
        w_->activateWindow();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->isActiveWindow(); }));
    }

    // Keys go to whatever holds the keyboard focus, one at a time: the first
    // character typed on the grid opens the editor, which takes the rest.
    static void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
        ASSERT_TRUE(testsupport::TeclaAlFoco(tecla, modificadores)) << "no widget has the focus";
    }
    static void Teclear(const QString& texto) {
        ASSERT_TRUE(testsupport::EscribirAlFoco(texto)) << "no widget has the focus";
    }
    // A cell's value typed and accepted with Enter; an empty value is Enter on
    // the empty cell alone, which accepts it as Enter in its editor does.
    void Celda(const QString& texto) {
        if (!texto.isEmpty()) {
            Teclear(texto);
            ASSERT_EQ(QApplication::focusWidget(), e_) << texto.toStdString();
        }
        Tecla(Qt::Key_Return);
    }
    // The cells a row needs, from its code on; the cursor is expected on the
    // first cell of the next row, the editor closed.
    void Fila(const QStringList& textos) {
        const int fila = g_->Row();
        for (const QString& t : textos) {
            ASSERT_NO_FATAL_FAILURE(Celda(t));
            ASSERT_TRUE(FocoEnLaGrilla()) << t.toStdString() << " at " << Cursor().first << "," << Cursor().second;
        }
        EXPECT_EQ(Cursor(), std::make_pair(fila + 1, int(kColCpte))) << textos.join(' ').toStdString();
        EXPECT_TRUE(e_->isHidden());
    }
    // A foreign-currency row: its code, then the quote window answered.
    void FilaDolares(const QString& cantidad) {
        const int fila = g_->Row();
        OperadorCotizacion cotizacion(cantidad);
        Teclear(QStringLiteral("USD"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(cotizacion.vistas(), 1);
        ASSERT_NO_FATAL_FAILURE(Reactivar());
        ASSERT_TRUE(FocoEnLaGrilla());
        EXPECT_EQ(Cursor(), std::make_pair(fila + 1, int(kColCpte)));
    }

    // A click on a data cell, where the operator sees it.
    void ClickEnCelda(int fila, int columna) {
        auto* vista = g_->findChild<QTableView*>();
        ASSERT_NE(vista, nullptr);
        const QModelIndex indice = vista->model()->index(fila - 1, columna);
        vista->scrollTo(indice);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(indice).center());
        ASSERT_TRUE(FocoEnLaGrilla());
        ASSERT_EQ(Cursor(), std::make_pair(fila, columna));
    }

    std::pair<int, int> Cursor() const { return {g_->Row(), g_->Col()}; }
    QString Texto(int fila, int columna) const { return g_->TextMatrix(fila, columna); }
    static QStringList Textos(const MessageBoxAnswerer& boxes) {
        QStringList textos;
        for (const auto& b : boxes.shown()) textos << b.text;
        return textos;
    }
    QStringList Asiento(const QString& columnas) {
        return postingtest::Filas(admin_, QStringLiteral("SELECT ") + columnas +
                                              QStringLiteral(" FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' ORDER BY "
                                                             "Secuencia"));
    }
    static QString Vence(int dias) {
        return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy"));
    }

    std::unique_ptr<FrmMvPagos> w_;
    ui::Grid* g_ = nullptr;
    QLineEdit* e_ = nullptr;
};

// The payment-means list of the first column (F5, No to the cheques): every
// column as wide as its caption, the short codes whole.
TEST_F(GrillaUnderX, TheListOfPaymentMeansShowsEveryCaptionAndCodeWhole) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    // No to the cheques; the cancelled list leaves the cell empty, which its rule refuses.
    MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("No")), BoxAnswer::Key(Qt::Key_Return)});
    QStringList cortadas;
    int vistas = 0;
    int filas = 0;  // of the list looked at
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* lista = qobject_cast<Lib_FrmCons3*>(QApplication::activeModalWidget());
        if (!lista || vistas > 0) return;
        ++vistas;
        auto* vista = lista->findChild<QTreeView*>();
        if (!vista) return;
        filas = vista->model()->rowCount();
        QHeaderView* cabecera = vista->header();
        const QFontMetrics medidas(vista->font());
        for (int c = 0; c < cabecera->count(); ++c) {
            const QString titulo = vista->model()->headerData(c, Qt::Horizontal).toString();
            if (cabecera->sectionSize(c) < cabecera->sectionSizeHint(c)) cortadas << titulo;
            for (int r = 0; r < vista->model()->rowCount(); ++r) {
                const QString valor = vista->model()->index(r, c).data().toString();
                if (titulo.startsWith(QLatin1String("Codigo"), Qt::CaseInsensitive) &&
                    medidas.horizontalAdvance(valor) > cabecera->sectionSize(c))
                    cortadas << valor;
            }
        }
        if (auto* cancelar = lista->findChild<QPushButton*>(QStringLiteral("CmdCancelar")))
            QTest::mouseClick(cancelar, Qt::LeftButton);
    });
    timer.start(30);
    Tecla(Qt::Key_F5);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vistas > 0 && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(boxes.WaitForAnswered(2));
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("Debe informar el Medio de Pago")) << boxes.shown()[1].text.toStdString();
    EXPECT_GT(filas, 0);
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(", ").toStdString();
}

// A row valued in dollars whose account is then changed to a local one loses its
// currency and quote: its amount is typed again and it is posted in pesos.
TEST_F(GrillaUnderX, ALocalAccountOverADollarRowClearsItsCurrencyAndQuote) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(FilaDolares(QStringLiteral("10")));
    ASSERT_EQ(Texto(1, kColMoneda), "2");
    ASSERT_FALSE(Texto(1, kColCotizacion).isEmpty());

    Tecla(Qt::Key_Up);
    ASSERT_EQ(Cursor(), std::make_pair(1, int(kColCpte)));
    Teclear(QStringLiteral("CAJA"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Texto(1, kColDescripcion), "Caja en pesos");
    EXPECT_EQ(Texto(1, kColMoneda), "");
    EXPECT_EQ(Texto(1, kColCotizacion), "");
    // The amount cell opens again.
    ASSERT_EQ(Cursor(), std::make_pair(1, int(kColImporte)));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("250")}));
    EXPECT_EQ(Texto(1, kColImporte), "250,00");
    EXPECT_EQ(w_->Panel(4), "250,00");
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
}

// Cancelling the quote window refuses the account: the editor stays open on it
// and the row keeps nothing of the foreign account.
TEST_F(GrillaUnderX, CancellingTheQuoteLeavesTheAccountRefusedAndTheRowUntouched) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    {
        OperadorCotizacion cotizacion(QString(), false);
        Teclear(QStringLiteral("USD"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(cotizacion.vistas(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(Reactivar());
    EXPECT_TRUE(w_->bError);
    EXPECT_FALSE(e_->isHidden());
    EXPECT_TRUE(FocoEn(e_));
    EXPECT_EQ(e_->text(), "USD");
    EXPECT_EQ(Cursor(), std::make_pair(1, int(kColCpte)));
    for (int c : {kColCpte, kColDescripcion, kColImporte, kColMoneda, kColCotizacion})
        EXPECT_EQ(Texto(1, c), "") << "column " << c;
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();

    // Esc drops it; the operator types another account and goes on.
    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(e_->isHidden());
    EXPECT_EQ(Texto(1, kColCpte), "");
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("40")}));
    EXPECT_EQ(Texto(1, kColImporte), "40,00");
    EXPECT_EQ(Texto(1, kColMoneda), "");
}

// The quote window takes only a quote above zero, a quantity that is a number
// and an amount up to the largest: a negative quote, a quantity of letters and
// quantities whose amount is beyond the largest (just beyond, and beyond any
// amount) are refused with a message and the window stays open until all are
// right.
TEST_F(GrillaUnderX, TheQuoteWindowRefusesANegativeQuoteAQuantityOfLettersAndAnOverflow) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return), BoxAnswer::Key(Qt::Key_Return),
                              BoxAnswer::Key(Qt::Key_Return), BoxAnswer::Key(Qt::Key_Return)});
    QStringList abiertaTras;  // after each refused Aceptar: whether the window stayed open
    bool atendida = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<FrmCotiz*>(QApplication::activeModalWidget());
        if (!d || atendida) return;
        if (!d->isActiveWindow()) {
            d->activateWindow();
            return;
        }
        atendida = true;
        const auto escribir = [](QLineEdit* caja, const QString& texto) {
            QTest::mouseClick(caja, Qt::LeftButton);
            QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(caja, texto);
        };
        const struct {
            const char* cotizacion;
            const char* cantidad;
        } intentos[] = {
            {"-5", "10"}, {"950", "abc"}, {"1195,25", "459950483"}, {"950", "99999999999999"}, {"950", "10"}};
        for (const auto& i : intentos) {
            if (!d->isVisible()) return;
            escribir(d->TxtCotiz, QLatin1String(i.cotizacion));
            escribir(d->TxtCantidad, QLatin1String(i.cantidad));
            QTest::mouseClick(d->CmdOK, Qt::LeftButton);
            abiertaTras << QStringLiteral("%1 x %2: %3")
                               .arg(QLatin1String(i.cotizacion), QLatin1String(i.cantidad),
                                    d->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            if (d->isVisible() && !d->isActiveWindow()) {
                d->activateWindow();
                testsupport::WaitUntil([d] { return d->isActiveWindow(); });
            }
        }
    });
    timer.start(30);
    Teclear(QStringLiteral("USD"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(atendida);
    timer.stop();
    ASSERT_NO_FATAL_FAILURE(Reactivar());
    EXPECT_EQ(abiertaTras, (QStringList{"-5 x 10: open", "950 x abc: open", "1195,25 x 459950483: open",
                                        "950 x 99999999999999: open", "950 x 10: closed"}));
    EXPECT_EQ(Textos(boxes), (QStringList{"La cotización debe ser mayor que cero",
                                          "El campo cantidad debe ser numérico",
                                          "El importe excede el máximo admitido de 549.755.813.888,00",
                                          "El importe excede el máximo admitido de 549.755.813.888,00"}));
    EXPECT_EQ(Texto(1, kColCotizacion), "950");
    EXPECT_EQ(Texto(1, kColImporte), "9500,00");
}

// Every row kind of the demo company is entered by its code, the cells it needs
// and Enter alone, and ends on the first cell of the next row.
TEST_F(GrillaUnderX, EveryRowKindOfTheDemoIsFinishedByEnterAlone) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    const struct {
        const char* tipo;
        QStringList celdas;
    } filas[] = {
        {"cash", {"CAJA", "100"}},
        {"income-tax withholding", {"RGAN", "10"}},
        {"VAT withholding", {"RIVA", "20"}},
        {"gross-income withholding", {"RIB", "30"}},
        {"social-security withholding", {"RSUS", "40"}},
        {"bank account: number and amount", {"GAL", "778899", "300"}},
        {"own cheque: series, number, due date, amount, clearing", {"CH1", "A", "1001", Vence(20), "200", ""}},
        {"portfolio cheque: bank, series and number", {"CH3", "7", "A", "5001"}},
    };
    for (const auto& f : filas) {
        SCOPED_TRACE(f.tipo);
        ASSERT_NO_FATAL_FAILURE(Fila(f.celdas));
    }
    ASSERT_NO_FATAL_FAILURE(FilaDolares(QStringLiteral("10")));
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();

    // The bank account's bank comes with the account: the demo's chequebook ties it to Galicia.
    EXPECT_EQ(Texto(6, kColCodBanco).trimmed(), "7");
    EXPECT_EQ(Texto(6, kColBanco), "Banco de Galicia");
    EXPECT_EQ(Texto(6, kColNumero), "778899");
    EXPECT_EQ(Texto(6, kColClearing), "");
    EXPECT_EQ(Texto(7, kColClearing), "48");
    EXPECT_EQ(Texto(8, kColImporte), "150000,00");
    EXPECT_EQ(Texto(9, kColMoneda), "2");
    EXPECT_EQ(g_->Rows(), 11);
}

// A bank-account row stores what it holds: its number as typed (no series, no
// "-" before it), no due date (NULL, not the zero date) and no clearing.
TEST_F(GrillaUnderX, ABankAccountRowIsStoredWithWhatWasTypedOnly) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("GAL"), QStringLiteral("778899"), QStringLiteral("300")}));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }))
        << Textos(boxes).join('\n').toStdString();
    EXPECT_FALSE(w_->bError);
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(Asiento(QStringLiteral("Cuenta, [DEBE-HABER], Importe, IdBanco, NroComprobanteBancario, Clearing, "
                                     "CASE WHEN Vencimiento IS NULL THEN 'NULL' ELSE "
                                     "CONVERT(varchar(19), Vencimiento, 120) END")),
              (QStringList{"2.1.09.001|D|300||||NULL", "1.1.02.001|H|300|   7|778899|0|NULL"}));
}

// Readable at the default size: every column whole on a 1280x800 screen, every
// title whole, the grid growing with the window and the current cell always in view.
TEST_F(GrillaUnderX, EveryColumnIsReadableAndTheCurrentCellIsAlwaysInView) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    const QRect marco = w_->frameGeometry();
    EXPECT_LE(marco.width(), 1280);
    EXPECT_LE(marco.height(), 800);
    EXPECT_LE(g_->ColumnsWidth(), g_->Width()) << "the grid needs horizontal scrolling";
    for (int c = 0; c <= kColClearing; ++c) {
        EXPECT_GE(g_->ColWidth(c), g_->TitleWidth(c)) << "title of column " << c;
        EXPECT_GT(g_->ColWidth(c), 0) << c;
    }
    // At least a dozen rows show.
    EXPECT_GE(g_->Height(), 12 * g_->CellHeight());

    const int anchoGrilla = g_->width();
    const int altoGrilla = g_->height();
    w_->resize(w_->width() + 120, w_->height() + 90);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return g_->width() > anchoGrilla && g_->height() > altoGrilla; }));

    // At the smallest size the amount is beyond the right edge: Enter takes the
    // view to it.
    w_->resize(w_->minimumSize());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return g_->width() < anchoGrilla; }));
    // Every header field shows its text whole and every toolbar button is shown.
    for (QLineEdit* campo : w_->txtFieldsControles) {
        if (campo->text().isEmpty()) continue;
        const int marco = campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, campo);
        const int hueco = campo->width() - 2 * (marco + 2);  // the frame and the line edit's own margin
        EXPECT_LE(campo->fontMetrics().horizontalAdvance(campo->text()), hueco) << campo->text().toStdString();
    }
    for (QAction* accion : w_->Utilvex1->actions())
        if (accion->isVisible()) EXPECT_TRUE(w_->Utilvex1->widgetForAction(accion)->isVisible()) << accion->text().toStdString();
    EXPECT_TRUE(w_->TbarImp->widgetForAction(w_->BotonImprimirAccion)->isVisible());
    EXPECT_GE(w_->cboCajaControl->width(), w_->cboCajaControl->sizeHint().width()) << "the cash box's name is cut";
    const auto aLaVista = [this] {
        return g_->CellLeft() >= 0 && g_->CellLeft() + g_->CellWidth() <= g_->Width() &&
               g_->CellTop() >= 0 && g_->CellTop() + g_->CellHeight() <= g_->Height();
    };
    Teclear(QStringLiteral("CAJA"));
    Tecla(Qt::Key_Return);
    ASSERT_EQ(Cursor(), std::make_pair(1, int(kColImporte)));
    EXPECT_TRUE(aLaVista());
    // Rows below the bottom edge come into view as they are reached.
    for (int i = 0; i < 12; ++i) {
        ASSERT_NO_FATAL_FAILURE(Celda(QStringLiteral("1")));
        ASSERT_NO_FATAL_FAILURE(Celda(QStringLiteral("CAJA")));
        EXPECT_TRUE(aLaVista()) << "row " << g_->Row();
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
}

// Long values show whole: a column widens to the longest description or bank
// name it holds and the window with it, within the screen, so no cell is cut
// with an ellipsis and the grid still needs no horizontal scrolling.
TEST_F(GrillaUnderX, LongDescriptionsAndBankNamesShowWhole) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    const int anchoInicial = w_->width();
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("RGAN"), QStringLiteral("10")}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("GAL"), QStringLiteral("778899"), QStringLiteral("300")}));
    ASSERT_NO_FATAL_FAILURE(
        Fila({QStringLiteral("CH1"), QStringLiteral("A"), QStringLiteral("1001"), Vence(20), QStringLiteral("200"),
              QString()}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CH3"), QStringLiteral("7"), QStringLiteral("A"),
                                  QStringLiteral("5001")}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(Texto(1, kColDescripcion), "Retenciones de Ganancias a depositar");
    EXPECT_EQ(Texto(3, kColDescripcion), "Banco de la Nacion cuenta corriente");
    QCoreApplication::processEvents();

    // What the table draws: the text elided to its cell's width less the
    // margins the style keeps on each side.
    auto* vista = g_->findChild<QTableView*>();
    ASSERT_NE(vista, nullptr);
    const QFontMetrics medidas(vista->font());
    const int margen = 2 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1);
    for (int fila = 1; fila < g_->Rows(); ++fila)
        for (int c = 0; c <= kColClearing; ++c) {
            const QString texto = Texto(fila, c);
            if (texto.isEmpty()) continue;
            const int ancho = vista->horizontalHeader()->sectionSize(c) - (vista->showGrid() ? 1 : 0) - margen;
            EXPECT_EQ(medidas.elidedText(texto, Qt::ElideRight, ancho), texto)
                << "row " << fila << " column " << c << ": " << texto.toStdString();
        }
    EXPECT_GT(w_->width(), anchoInicial);
    EXPECT_LE(g_->ColumnsWidth(), g_->Width()) << "the grid needs horizontal scrolling";
    const QRect libre = w_->screen()->availableGeometry();
    EXPECT_LE(w_->frameGeometry().width(), libre.width());
    EXPECT_TRUE(libre.contains(w_->frameGeometry().topRight())) << "the widened window left the screen";
}

// A negative amount is accepted and lowers the total; a total of 0 or less is
// still refused by the save.
TEST_F(GrillaUnderX, ANegativeAmountLowersTheTotalAndATotalBelowZeroIsRefused) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("100")}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("-150")}));
    EXPECT_EQ(Texto(2, kColImporte), "-150,00");
    EXPECT_EQ(w_->Panel(4), "-50,00");
    EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(Textos(boxes), QStringList{"El Total de la Orden de Pago debe ser mayor a cero"});
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG'")).toInt(), 0);
}

// One largest amount, 549.755.813.888,00: every amount up to it is accepted
// and stored as the cell shows it; every amount beyond it, of either sign,
// just beyond or beyond any amount, is refused by the amount's rule naming it;
// a sum of rows beyond it is refused before the save. None reaches an error box.
TEST_F(GrillaUnderX, AmountsUpToTheLargestAreStoredAsShownAndAmountsBeyondItRefused) {
    const QString excede = QStringLiteral("Campo Importe: El importe excede el máximo admitido de 549.755.813.888,00");
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    Teclear(QStringLiteral("CAJA"));
    Tecla(Qt::Key_Return);
    for (const char* importe : {"549755813888,01", "-549755813888,01", "608565854405,82", "608565854405,83",
                                "70368744177664,02", "119524999998804,75", "99999999999999999999"}) {
        SCOPED_TRACE(importe);
        boxes.Add(BoxAnswer::Key(Qt::Key_Return));
        const int vistos = boxes.shown().size();
        Teclear(QLatin1String(importe));
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(boxes.WaitForAnswered(vistos + 1));
        EXPECT_EQ(boxes.shown().last().text, excede);
        EXPECT_EQ(boxes.shown().last().title, "Aviso al operador...");
        // Refused: the editor still holds the text, the cell and the total do not.
        ASSERT_TRUE(FocoEn(e_));
        EXPECT_EQ(e_->text(), QLatin1String(importe));
        EXPECT_EQ(Texto(1, kColImporte), "0,00");
        EXPECT_EQ(w_->Panel(4), "0,00");
        Tecla(Qt::Key_Escape);
        ASSERT_TRUE(FocoEnLaGrilla());
    }
    // Up to the largest: cash, a dollar row valued at the day's quote and a
    // negative row that bring the total to the largest itself.
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("274877907221,57")}));
    ASSERT_NO_FATAL_FAILURE(FilaDolares(QStringLiteral("459950482")));
    EXPECT_EQ(Texto(2, kColImporte), "549755813610,50");
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("-274877906944,07")}));
    EXPECT_EQ(w_->Panel(4), "549755813888,00");
    const int antes = boxes.shown().size();
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }))
        << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(boxes.shown().size(), antes) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(Asiento(QStringLiteral("Cuenta, [DEBE-HABER], Importe, CABImporte")),
              (QStringList{"2.1.09.001|D|549755813888|549755813888", "1.1.01.001|H|274877907221,57|549755813888",
                           "1.1.01.003|H|549755813610,5|549755813888",
                           "1.1.01.001|H|-274877906944,07|549755813888"}));
    EXPECT_EQ(postingtest::Filas(admin_, QStringLiteral("SELECT Importe FROM V_MV_CPTE")),
              QStringList{"549755813888"});

    // Rows each within it, whose sum is beyond it.
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("549755813888")}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("0,01")}));
    boxes.Add(BoxAnswer::Key(Qt::Key_Return));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(antes + 1));
    EXPECT_EQ(boxes.shown().last().text,
              "La suma de los importes de la Orden de Pago excede el máximo admitido de 549.755.813.888,00");
    EXPECT_TRUE(w_->bError);
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), 1);
}

// An own cheque is one number: typed with leading zeros it is the cheque
// without them, in the cell, in the checks and in the stored line; with a sign
// it is refused. Its series is stored in capitals, as the receipt prints it.
// Issued once, by this window or by another program of the suite that stored
// it with leading zeros, it is found whichever way it is typed again.
TEST_F(GrillaUnderX, AnOwnChequeIsOneNumberHoweverItIsTyped) {
    // Issued from the same account by other programs: "A-01002", " A-1004"
    // (a leading blank) and "a1005" (no separator).
    for (const char* nro : {"A-01002", " A-1004", "a1005"})
        admin_.Execute(QStringLiteral(
                           "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, "
                           "ChPropio) VALUES ('1.1.02.002', 'H', 70, 'PG', '   3', '%1', 1)")
                           .arg(QLatin1String(nro)));
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CH1"), QStringLiteral("A"), QStringLiteral("01001"), Vence(20),
                                  QStringLiteral("200"), QString()}));
    EXPECT_EQ(Texto(1, kColNumero), "1001");
    ASSERT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();

    // On a second row, series in small letters: the same cheque with more
    // zeros, the other program's cheque, then numbers with a sign or a point.
    const struct {
        const char* numero;
        const char* mensaje;
    } rechazos[] = {
        {"001001", "El Cheque Informado Ya fue Cargado en la Fila 1"},
        {"1002", "El Numero de Cheque ya se encuentra registrado"},
        {"1004", "El Numero de Cheque ya se encuentra registrado"},
        {"01005", "El Numero de Cheque ya se encuentra registrado"},
        {"+1003", "Numero de Cheque: Se requieren solo dígitos"},
        {"10.03", "Numero de Cheque: Se requieren solo dígitos"},
    };
    Teclear(QStringLiteral("CH1"));
    Tecla(Qt::Key_Return);
    Teclear(QStringLiteral("a"));
    Tecla(Qt::Key_Return);
    ASSERT_EQ(Cursor(), std::make_pair(2, int(kColNumero)));
    for (const auto& r : rechazos) {
        SCOPED_TRACE(r.numero);
        boxes.Add(BoxAnswer::Key(Qt::Key_Return));
        const int vistos = boxes.shown().size();
        Teclear(QLatin1String(r.numero));
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(boxes.WaitForAnswered(vistos + 1));
        EXPECT_EQ(boxes.shown().last().text, QString::fromUtf8(r.mensaje));
        ASSERT_TRUE(FocoEn(e_));
        EXPECT_EQ(e_->text(), QLatin1String(r.numero));  // refused: as typed
        Tecla(Qt::Key_Escape);
        ASSERT_TRUE(FocoEnLaGrilla());
        EXPECT_EQ(Texto(2, kColNumero), "");
    }
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("01003"), Vence(20), QStringLiteral("100"), QString()}));
    EXPECT_EQ(Texto(2, kColSerie), "A");
    EXPECT_EQ(Texto(2, kColNumero), "1003");

    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }))
        << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(boxes.shown().size(), 6) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(Asiento(QStringLiteral("Cuenta, NroComprobanteBancario, ChPropio")),
              (QStringList{"2.1.09.001||", "1.1.02.002|A-1001|1", "1.1.02.002|A-1003|1"}));

    // The next order: the issued cheque, typed with zeros, is found.
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    boxes.Add(BoxAnswer::Key(Qt::Key_Return));
    Teclear(QStringLiteral("CH1"));
    Tecla(Qt::Key_Return);
    Teclear(QStringLiteral("A"));
    Tecla(Qt::Key_Return);
    Teclear(QStringLiteral("0001001"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(boxes.WaitForAnswered(7));
    EXPECT_EQ(boxes.shown().last().text, "El Numero de Cheque ya se encuentra registrado");
    EXPECT_TRUE(FocoEn(e_));
}

// A number longer than its stored column: the editor takes what
// NroComprobanteBancario holds beside a series, each character beyond it is
// refused by name, and the order is saved with the number as the cell shows it.
TEST_F(GrillaUnderX, ANumberTakesNoMoreThanItsColumnHolds) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    const QString cuarenta = QStringLiteral("1234567890").repeated(4);
    MessageBoxAnswerer boxes(QList<BoxAnswer>(cuarenta.size() - 28, BoxAnswer::Key(Qt::Key_Return)));
    ASSERT_NO_FATAL_FAILURE(Celda(QStringLiteral("GAL")));
    ASSERT_TRUE(FocoEnLaGrilla());
    // One character at a time: each refusal's box takes the keyboard until it
    // is answered and the window holds it again.
    for (int i = 0; i < cuarenta.size(); ++i) {
        Teclear(QString(cuarenta[i]));
        if (i < 28) continue;
        ASSERT_TRUE(boxes.WaitForAnswered(i - 27));
        ASSERT_TRUE(testsupport::WaitUntil([this] {
            return w_->isActiveWindow() && !QApplication::activeModalWidget() && QApplication::focusWidget() == e_;
        }));
    }
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(FocoEnLaGrilla());
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("300")}));
    EXPECT_EQ(Texto(1, kColNumero), cuarenta.left(28));
    EXPECT_EQ(Textos(boxes), QStringList(cuarenta.size() - 28, QStringLiteral("Campo Numero: admite hasta 28 caracteres")));
    const int rechazos = boxes.shown().size();
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }))
        << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(boxes.shown().size(), rechazos) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(Asiento(QStringLiteral("Cuenta, NroComprobanteBancario")),
              (QStringList{"2.1.09.001|", "1.1.02.001|" + cuarenta.left(28)}));
}

// A split over cost centres that rounding leaves short of the line: Aceptar
// shows the difference on the last share, in its cell, and only the next
// Aceptar takes the split; the statements carry the amounts shown.
TEST_F(GrillaUnderX, ACostCentreSplitStoresOnlyTheAmountsItShowed) {
    FrmConfirmaCCosto frm;
    ASSERT_TRUE(frm.CargarCcostos(QStringLiteral("2.1.01.003"), vb::Currency::FromLong(1000), {}, {}));
    ASSERT_TRUE(testsupport::ShowActive(frm));
    auto* vista = frm.FgCCosto->findChild<QTableView*>();
    ASSERT_NE(vista, nullptr);
    const auto click = [&](int fila, int columna) {
        const QModelIndex celda = vista->model()->index(fila - 1, columna);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
        ASSERT_EQ(frm.FgCCosto->Row(), fila);
        ASSERT_EQ(frm.FgCCosto->Col(), columna);
    };
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    for (int fila : {1, 2}) {
        ASSERT_NO_FATAL_FAILURE(click(fila, 3));
        Teclear(QStringLiteral("33,3333"));
        Tecla(Qt::Key_Return);
    }
    // Enter on the last amount opens a third row on its cost centre.
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(frm.FgCCosto->Row(), 3);
    Teclear(QStringLiteral("21"));
    Tecla(Qt::Key_Return);
    Teclear(QStringLiteral("33,3333"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
    for (int fila : {1, 2, 3}) EXPECT_EQ(frm.FgCCosto->TextMatrix(fila, 4), "333,33") << fila;

    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("El reparto no suma el importe total: la línea 3"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.FgCCosto->TextMatrix(3, 4), "333,34");
    if (!frm.isActiveWindow()) frm.activateWindow();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return frm.isActiveWindow(); }));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !frm.isVisible(); }));
    EXPECT_EQ(boxes.shown().size(), 1) << Textos(boxes).join('\n').toStdString();
    EXPECT_FALSE(frm.gCancelar);
    const QString sentencias = frm.SCriptCCosto(QStringLiteral("2025"), QStringLiteral("1"), QStringLiteral("D"),
                                                QStringLiteral("OP"), QStringLiteral("   1"), QStringLiteral("02/06/2025"),
                                                QStringLiteral("1"));
    EXPECT_EQ(sentencias.count(QStringLiteral("333.33")), 2) << sentencias.toStdString();
    EXPECT_EQ(sentencias.count(QStringLiteral("333.34")), 1) << sentencias.toStdString();
}

// The cost-centre window's amount cell refuses an amount beyond the money range
// with its rule's message, and its Aceptar (F2) afterwards reports, never fails:
// the cell still being edited goes through its rule first and is refused again.
TEST_F(GrillaUnderX, TheCostCentreAmountCellRefusesAnAmountBeyondTheMoneyRange) {
    FrmConfirmaCCosto frm;
    ASSERT_TRUE(frm.CargarCcostos(QStringLiteral("2.1.01.003"), vb::Currency::FromLong(1000), {}, {}));
    ASSERT_TRUE(testsupport::ShowActive(frm));
    auto* vista = frm.FgCCosto->findChild<QTableView*>();
    ASSERT_NE(vista, nullptr);
    const QModelIndex celda = vista->model()->index(0, 4);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
    ASSERT_EQ(frm.FgCCosto->Row(), 1);
    ASSERT_EQ(frm.FgCCosto->Col(), 4);
    const QString antes = frm.FgCCosto->TextMatrix(1, 4);

    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return), BoxAnswer::Key(Qt::Key_Return)});
    Teclear(QStringLiteral("99999999999999999999"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "El importe no puede ser mayor al importe total!!!");
    EXPECT_EQ(frm.FgCCosto->TextMatrix(1, 4), antes);
    if (!frm.isActiveWindow()) frm.activateWindow();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return frm.isActiveWindow(); }));
    // Aceptar takes the editor still open through its rule, which refuses the
    // amount again: the cell keeps what it held and the window stays.
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(2)) << Textos(boxes).join('\n').toStdString();
    EXPECT_EQ(boxes.shown()[1].text, "El importe no puede ser mayor al importe total!!!");
    EXPECT_EQ(frm.FgCCosto->TextMatrix(1, 4), antes);
    EXPECT_TRUE(frm.isVisible());
}

// An amount is read one way only, by the regional settings; a text that is not
// a number under them is refused; blanks around it are ignored.
TEST_F(GrillaUnderX, AnAmountIsReadOneWayByTheRegionalSettings) {
    const struct {
        QChar decimal;
        QChar miles;
        const char* texto;
        const char* celda;  // nullptr: refused as not a number
    } casos[] = {
        {',', '.', "1,500", "1,50"},  {',', '.', "1,50", "1,50"},   {',', '.', "1,5000", "1,50"},
        {',', '.', "1.500", "1500,00"}, {',', '.', "1.50", nullptr}, {',', '.', "1.5000", nullptr},
        {'.', ',', "1,500", "1500.00"}, {'.', ',', "1,50", nullptr}, {'.', ',', "1,5000", nullptr},
        {'.', ',', "1.500", "1.50"},  {'.', ',', "7 ", "7.00"},
        // A group separator stands only between groups of three digits after a
        // leading group that is not 0.
        {'.', ',', "0,005", nullptr}, {'.', ',', "01,500", nullptr}, {'.', ',', "1,234,567.8", "1234567.80"},
        {',', '.', "0.005", nullptr}, {',', '.', "12.345,6", "12345,60"},
    };
    for (const QChar decimal : {QChar(','), QChar('.')}) {
        vb::RegionalSettings regional;
        regional.decimalSeparator = decimal;
        regional.thousandsSeparator = decimal == QLatin1Char(',') ? QChar('.') : QChar(',');
        vb::RegionalSettings::Set(regional);
        ASSERT_NO_FATAL_FAILURE(AbrirOrden());
        for (const auto& c : casos) {
            if (c.decimal != decimal) continue;
            SCOPED_TRACE(std::string(c.texto) + " under '" + char(decimal.toLatin1()) + "'");
            MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
            const int fila = g_->Row();
            Teclear(QStringLiteral("CAJA"));
            Tecla(Qt::Key_Return);
            Teclear(QString::fromLatin1(c.texto));
            Tecla(Qt::Key_Return);
            if (c.celda) {
                EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
                EXPECT_EQ(Texto(fila, kColImporte), QString::fromLatin1(c.celda));
            } else {
                ASSERT_TRUE(boxes.WaitForAnswered(1));
                EXPECT_EQ(boxes.shown()[0].text, "Campo Importe: Se requiere un valor numerico");
                ASSERT_TRUE(FocoEn(e_));
                Tecla(Qt::Key_Escape);
                ASSERT_NO_FATAL_FAILURE(Celda(QStringLiteral("1")));
            }
            ASSERT_TRUE(FocoEnLaGrilla());
            ASSERT_EQ(Cursor(), std::make_pair(fila + 1, int(kColCpte)));
        }
        // Space on an amount shows its text selected: the 7 typed next replaces it.
        const int fila = g_->Row();
        MessageBoxAnswerer boxes;
        Teclear(QStringLiteral("CAJA"));
        Tecla(Qt::Key_Return);
        const QString cero = decimal == QLatin1Char(',') ? QStringLiteral("0,00") : QStringLiteral("0.00");
        ASSERT_EQ(Texto(fila, kColImporte), cero);
        Tecla(Qt::Key_Space);
        ASSERT_TRUE(FocoEn(e_));
        EXPECT_EQ(e_->text(), cero);
        Teclear(QStringLiteral("7"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(Texto(fila, kColImporte), decimal == QLatin1Char(',') ? "7,00" : "7.00");
        EXPECT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();
        w_.reset();
    }
}

// The whole order by keys: every row kind of the demo company, a save refused
// for its total, the amount corrected and the order saved, and the stored lines.
TEST_F(GrillaUnderX, AnOrderWithEveryRowKindIsRefusedCorrectedAndSavedByKeys) {
    ASSERT_NO_FATAL_FAILURE(AbrirOrden());
    MessageBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CAJA"), QStringLiteral("-200000")}));
    for (const auto& f : std::vector<std::pair<QString, QString>>{
             {"RGAN", "100"}, {"RIVA", "200"}, {"RIB", "300"}, {"RSUS", "400"}})
        ASSERT_NO_FATAL_FAILURE(Fila({f.first, f.second}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("GAL"), QStringLiteral("778899"), QStringLiteral("3000")}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CH1"), QStringLiteral("A"), QStringLiteral("1001"), Vence(30),
                                  QStringLiteral("2000"), QString()}));
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("CH3"), QStringLiteral("7"), QStringLiteral("A"),
                                  QStringLiteral("5001")}));
    ASSERT_NO_FATAL_FAILURE(FilaDolares(QStringLiteral("10")));
    ASSERT_TRUE(boxes.shown().isEmpty()) << Textos(boxes).join('\n').toStdString();

    // The cash row's amount leaves a total below zero: the save refuses it.
    boxes.Add(BoxAnswer::Key(Qt::Key_Return));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "El Total de la Orden de Pago debe ser mayor a cero");
    ASSERT_TRUE(w_->Utilvex1->GrabarEnabled());
    ASSERT_NO_FATAL_FAILURE(Reactivar());

    // The operator clicks the amount, types it again and saves; the past-due
    // portfolio cheque is announced once more.
    ASSERT_NO_FATAL_FAILURE(ClickEnCelda(1, kColImporte));
    ASSERT_EQ(Texto(1, kColCpte), "CAJA") << "leaving the unchanged account after the refused save emptied the order";
    ASSERT_NO_FATAL_FAILURE(Fila({QStringLiteral("1000")}));
    boxes.Add(BoxAnswer::Key(Qt::Key_Return));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }))
        << Textos(boxes).join('\n').toStdString();
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Textos(boxes), (QStringList{"El Total de la Orden de Pago debe ser mayor a cero",
                                          "Aviso: La Fecha Ingresada en Menor a la Fecha Actual"}));

    const QString vence = QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    EXPECT_EQ(Asiento(QStringLiteral("Cuenta, [DEBE-HABER], Importe, Moneda, Cotizacion, IdBanco, "
                                     "NroComprobanteBancario, Clearing, ChPropio, "
                                     "CASE WHEN Vencimiento IS NULL THEN 'NULL' ELSE "
                                     "CONVERT(varchar(19), Vencimiento, 120) END")),
              (QStringList{
                  "2.1.09.001|D|168952,5|   1|1|||||NULL",
                  "1.1.01.001|H|1000|   1|1|||||NULL",
                  "2.1.03.001|H|100|   1|1|||||NULL",
                  "2.1.03.002|H|200|   1|1|||||NULL",
                  "2.1.03.003|H|300|   1|1|||||NULL",
                  "2.1.03.004|H|400|   1|1|||||NULL",
                  "1.1.02.001|H|3000|   1|1|   7|778899|0|0|NULL",
                  "1.1.02.002|H|2000|   1|1|  11|A-1001|48|1|" + vence,
                  "1.1.01.002|H|150000|   1|1|   7|A-5001|0|0|2025-06-20 00:00:00",
                  "1.1.01.003|H|11952,5|   2|1195,25|||||NULL",
              }));
    EXPECT_EQ(postingtest::Filas(admin_, QStringLiteral("SELECT Cuenta, Importe FROM V_MV_CPTE")),
              QStringList{"2.1.09.001|168952,5"});
}

}  // namespace
