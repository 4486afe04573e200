/*
 * Drives the whole article window through its widgets and checks what reaches the database and the
 * screen. It covers entering and saving a new barcode with F2, text selection on focus, a save
 * blocked by a write lock held by a second SQLite connection, loading a stored article, Esc,
 * opening from a lookup, the F5 calendar, configuration-dependent layout, `PonerCodigo` and the
 * web search address.
 */
#include "articles/frm_art_alta.h"

#include "articles/frm_art_alta_ventana_test.h"

#include "shared_library/lib_progreso.h"

#include <QCalendarWidget>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <sqlite3.h>

namespace {

using articlestest::ArticleWindowTest;

TEST_F(ArticleWindowTest, ANewBarcodeFilledFieldByFieldIsSavedWithF2) {
    Configure(QStringLiteral("ClasePrecioVenta"), QStringLiteral("1"));
    FrmArtAlta::Formulario f;
    // Uses price list 1.
    f.pIdLista(QStringLiteral("1"));
    Drive(f, [&] {
        Type(f, "Codigo", QStringLiteral("7790001"));
        // Without the master-article service the description follows the barcode.
        EXPECT_EQ(Focused(f), QStringLiteral("Descripcion"));
        Type(f, "Descripcion", QStringLiteral("Yerba 1kg"));
        EXPECT_EQ(Focused(f), QStringLiteral("Costo"));
        Type(f, "Costo", QStringLiteral("100"));
        Type(f, "Utl_P1", QStringLiteral("50"));
        // Cost 100 with margin 50 fills the price box with 150 before F2 saves.
        EXPECT_EQ(Box(f, "Precio")->text().toDouble(), 150.0);
        QTest::keyClick(Box(f, "Precio"), Qt::Key_F2);
    });
    EXPECT_TRUE(f.pAceptar());
    EXPECT_FALSE(f.isVisible());
    const auto rows = Rows(QStringLiteral("SELECT IDARTICULO, Descripcion, Costo, PRECIO1 FROM V_MA_ARTICULOS "
                                          "WHERE LTRIM(codigobarra) = '7790001'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Yerba 1kg"));
    // Amounts are stored as `vb::Currency`, so the check compares currency values rather than
    // doubles.
    EXPECT_EQ(rows[0][2], QVariant::fromValue(vb::Currency::FromLong(100)));
    EXPECT_EQ(rows[0][3], QVariant::fromValue(vb::Currency::FromLong(150)));
    EXPECT_EQ(f.CodArtNuevo(), rows[0][0].toString());
    // The save also writes exactly one row to the price table for the new article.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'")
                         .arg(rows[0][0].toString()))
                  .toInt(),
              1);
    // A successful save resets the window for the next article.
    EXPECT_TRUE(Box(f, "Codigo")->text().isEmpty());
}

// A field reached on a value shows it whole and selected, a leading blank
// included: what is typed replaces all of it.
TEST_F(ArticleWindowTest, WhatIsTypedOverAFieldsValueReplacesItWhole) {
    FrmArtAlta::Formulario f;
    f.pIdLista(QStringLiteral("1"));
    Drive(f, [&] {
        QLineEdit* descripcion = Box(f, "Descripcion");
        descripcion->setText(QStringLiteral(" Yerba 1kg"));
        // Focus goes to Codigo first so that moving to Descripcion is a real tab-focus entry that
        // selects the whole text.
        Box(f, "Codigo")->setFocus(Qt::TabFocusReason);
        descripcion->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(descripcion, QStringLiteral("Mate"));
        EXPECT_EQ(descripcion->text(), QStringLiteral("Mate"));
        // Esc hides the window, as a later test checks.
        QTest::keyClick(descripcion, Qt::Key_Escape);
    });
}

TEST_F(ArticleWindowTest, ASaveThatWaitsForALockHeldElsewhereShowsTheWaitAndTellsItInSpanish) {
    Configure(QStringLiteral("ClasePrecioVenta"), QStringLiteral("1"));
    // A two-second command timeout; the expected message quotes that same number.
    gDB().gCnn.setCommandTimeout(2);
    // Another program holds the database's write lock all through the save.
    sqlite3* otro = nullptr;
    // A second connection to the same database file, used only to hold its write lock.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &otro), SQLITE_OK);
    // What the progress window says while the save waits.
    QStringList vistos;
    // Polls every 20 ms while F2 is blocked and collects the progress window's texts, since the
    // wait message appears only during the save.
    QTimer mirar;
    QObject::connect(&mirar, &QTimer::timeout, [&] {
        if (libProgreso().Ventana()) vistos << libProgreso().Textos();
    });
    FrmArtAlta::Formulario f;
    Drive(f, [&] {
        Type(f, "Codigo", QStringLiteral("7790001"));
        Type(f, "Descripcion", QStringLiteral("Yerba 1kg"));
        Type(f, "Costo", QStringLiteral("100"));
        // Takes the write lock before F2, so the save has to wait until the timeout.
        ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        mirar.start(20);
        QTest::keyClick(Box(f, "Costo"), Qt::Key_F2);
        mirar.stop();
        // Releases the lock once the save has given up, then cancels the window.
        sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
        f.CmdCancelar_Click();
    });
    sqlite3_close(otro);

    EXPECT_FALSE(vistos.filter(QStringLiteral("Esperando que otro puesto libere la base de datos")).isEmpty())
        << "the wait was shown: " << vistos.join(QLatin1Char('\n')).toStdString();
    // The progress window must be closed after a failed save.
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
    ASSERT_EQ(Prompts().size(), 1) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts()[0], QStringLiteral("Otro puesto mantiene bloqueada la base de datos y el tiempo de espera (2 "
                                           "segundos) se agotó. Vuelva a grabar el artículo en unos momentos."));
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al Operador!"));
    // The timed-out save leaves no article row.
    EXPECT_EQ(Count(QStringLiteral("V_MA_ARTICULOS")), 0);
    // The engine's own words are kept in the error log, not shown.
    QFile log(ModGlobal::RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("1222 : Lock request time out period exceeded."));
}

TEST_F(ArticleWindowTest, AStoredBarcodeShowsTheArticleItsPriceClassAndDescriptions) {
    Configure(QStringLiteral("ClasePrecioVenta"), QStringLiteral("3"));
    Configure(QStringLiteral("PIVA"), QStringLiteral("21"));
    Exec(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UN', 'Unidad')"));
    // Both codes are stored right-justified to 25 characters, while the barcode is typed with
    // blanks around it.
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, IDUNIDAD, Costo, PRECIO1, "
                        "PRECIO3, TasaIVA) VALUES ('%1', '%2', 'Fideos', '  UN', 80, 999, 120, 0)")
             .arg(QStringLiteral("42").rightJustified(25), QStringLiteral("7790002").rightJustified(25)));
    FrmArtAlta::Formulario f;
    Drive(f, [&] { Type(f, "Codigo", QStringLiteral("  7790002 ")); });
    EXPECT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("Fideos"));
    // `ClasePrecioVenta` 3 makes the price box show `PRECIO3` (120) rather than `PRECIO1` (999).
    // The margin follows from cost 80: (120 − 80)/80 = 50%.
    EXPECT_EQ(Box(f, "Precio")->text().toDouble(), 120.0);
    EXPECT_EQ(Box(f, "Utl_P1")->text().toDouble(), 50.0);
    EXPECT_EQ(Box(f, "TasaIVA")->text(), QStringLiteral("21"));  // a stored rate of 0 shows the configured one
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("LblProceso"))->text(),
              QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
    EXPECT_EQ(DescriptionBox(f, "IdUnidad")->text(), QStringLiteral("Unidad"));
    EXPECT_EQ(f.CodArtNuevo().trimmed(), QStringLiteral("42"));
    EXPECT_TRUE(f.Estado().gArticuloExiste);
    EXPECT_FALSE(f.Estado().gArticuloNuevo);
}

TEST_F(ArticleWindowTest, EscHidesTheWindowKeepingItsFieldsAndAnEmptyDescriptionSavesNothing) {
    FrmArtAlta::Formulario f;
    Drive(f, [&] {
        Box(f, "Costo")->setText(QStringLiteral("12"));
        QTest::keyClick(Box(f, "Costo"), Qt::Key_Escape);
    });
    // Esc neither saves nor clears the boxes; the window is only hidden.
    EXPECT_FALSE(f.pAceptar());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Box(f, "Costo")->text(), QStringLiteral("12"));

    // Opened from a lookup, F2 with an empty description is reported as accepted and sets
    // `gGrabando`, yet no row is saved.
    f.DesdeConsulta(true);
    Drive(f, [&] { QTest::keyClick(Box(f, "Costo"), Qt::Key_F2); });
    EXPECT_TRUE(f.pAceptar());
    EXPECT_TRUE(f.isVisible());  // opened from a lookup, the window stays
    EXPECT_TRUE(f.Estado().gGrabando);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")).toInt(), 0);
}

// F5 on a date field opens the calendar on the date the field holds, and the
// date picked replaces it.
TEST_F(ArticleWindowTest, TheCalendarOpensOnTheDateTheFieldHolds) {
    // A two-digit-year format still opens on the full date when the field holds a four-digit year.
    const struct {
        const char* formato;
        const char* texto;
        QDate abre;
    } casos[] = {
        {"dd/MM/yyyy", "10/12/2026", QDate(2026, 12, 10)},
        {"dd/MM/yy", "10/12/2026", QDate(2026, 12, 10)},
        {"dd/MM/yy", "03/01/25", QDate(2025, 1, 3)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " under " + c.formato);
        vb::RegionalSettings regional = vb::RegionalSettings::Current();
        regional.shortDateFormat = QLatin1String(c.formato);
        vb::RegionalSettings::Set(regional);
        FrmArtAlta::Formulario f;
        QLineEdit* caja = Box(f, "Descripcion");
        caja->setProperty("Tag", QStringLiteral("FECHA"));
        QDate abierto;
        QString elegido;
        // One handler serves two dialogs: the calendar is recognised by its child named
        // "Calendario", and it picks the date two days later and accepts. Any other dialog is the
        // window itself, which gets the date typed, presses F5, records the result and closes with
        // Esc.
        operator_.modal([&](QDialog& d) {
            if (auto* calendario = d.findChild<QCalendarWidget*>(QStringLiteral("Calendario"))) {
                abierto = calendario->selectedDate();
                calendario->setSelectedDate(c.abre.addDays(2));
                d.accept();
                return d.result();
            }
            d.show();
            QApplication::setActiveWindow(&d);
            caja->setFocus(Qt::MouseFocusReason);
            caja->setText(QLatin1String(c.texto));
            QTest::keyClick(caja, Qt::Key_F5);
            elegido = caja->text();
            QTest::keyClick(caja, Qt::Key_Escape);
            return d.result();
        });
        vb::ShowModal(f);
        EXPECT_EQ(abierto, c.abre);
        // The date picked is written back in the field's format, e.g. "12/12/26" under dd/MM/yy.
        EXPECT_EQ(elegido, c.abre.addDays(2).toString(QLatin1String(c.formato)));
    }
}

TEST_F(ArticleWindowTest, TheResetFollowsTheConfiguration) {
    struct Case {
        const char* retail;
        const char* conIva;
        bool precioVisible;
        bool etiquetaIva;
    } cases[] = {{"si", "SI", false, false}, {"NO", "si", true, true}, {"", "", true, false}};
    for (const Case& c : cases) {
        // The configuration is cleared on each pass so one case's settings do not carry into the
        // next.
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (*c.retail) Configure(QStringLiteral("RETAIL"), QLatin1String(c.retail));
        if (*c.conIva) Configure(QStringLiteral("MaestroArticuloConIva"), QLatin1String(c.conIva));
        FrmArtAlta::Formulario f;
        f.show();
        EXPECT_EQ(Box(f, "Precio")->isVisible(), c.precioVisible) << c.retail;
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lblPreciosIva"))->isVisible(), c.etiquetaIva) << c.conIva;
        // The "%" after the margin goes with it; the one after the VAT rate stays.
        const QLabel* margen = f.findChild<QLabel*>(QStringLiteral("lblPorcentajeUtl_P1"));
        const QLabel* tasa = f.findChild<QLabel*>(QStringLiteral("lblPorcentajeTasaIVA"));
        ASSERT_TRUE(margen && tasa);
        EXPECT_EQ(margen->text(), QStringLiteral("%"));
        EXPECT_EQ(tasa->text(), QStringLiteral("%"));
        EXPECT_EQ(margen->isVisible(), c.precioVisible) << c.retail;
        EXPECT_TRUE(tasa->isVisible());
        f.hide();
    }
}

// Rows are compared by the vertical centre of each widget's geometry.
TEST_F(ArticleWindowTest, EachDescriptionSitsBesideItsField) {
    Configure(QStringLiteral("MaestroArticuloConIva"), QStringLiteral("SI"));
    FrmArtAlta::Formulario f;
    f.show();
    const auto fila = [](const QWidget* w) { return w->geometry().center().y(); };
    for (const char* campo : {"IdUnidad", "IdRubro", "IdTipo"})
        EXPECT_EQ(fila(DescriptionBox(f, campo)), fila(Box(f, campo))) << campo;
    const QWidget* proveedor = nullptr;
    // The supplier's description label is one of several labels named "lblDesc", told apart by the
    // field stored in `kDataFieldProperty`.
    for (QLabel* etiqueta : f.findChildren<QLabel*>(QStringLiteral("lblDesc")))
        if (etiqueta->property(kDataFieldProperty).toString() == QLatin1String("CuentaProveedor")) proveedor = etiqueta;
    ASSERT_NE(proveedor, nullptr);
    EXPECT_EQ(fila(proveedor), fila(Box(f, "CuentaProveedor")));
    EXPECT_EQ(fila(f.findChild<QLabel*>(QStringLiteral("lblPreciosIva"))), fila(Box(f, "Precio")));
}

// The stored code is trimmed into the Codigo box and then cleared, and no request reaches the test
// server.
TEST_F(ArticleWindowTest, PonerCodigoPlacesTheTrimmedBarcodeWithoutRunningTheRule) {
    FrmArtAlta::Formulario f;
    f.CodArtNuevo(QStringLiteral("  77 "));
    f.PonerCodigo();
    EXPECT_EQ(Box(f, "Codigo")->text(), QStringLiteral("77"));
    EXPECT_TRUE(f.CodArtNuevo().isEmpty());
    EXPECT_TRUE(server_.pedidos().isEmpty());
}

// Outer blanks are dropped and each inner blank becomes "+", so a double space gives "++". "&" and
// "#" are percent-encoded, and an empty description leaves the query empty.
TEST(ArticleWebSearch, TheDescriptionBecomesAnEncodedQuery) {
    const struct {
        const char* descripcion;
        const char* consulta;
    } cases[] = {
        {"  Yerba  mate ", "Yerba++mate"},
        {"", ""},
        {"A&B #1", "A%26B+%231"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrmArtAlta::DireccionBusqueda(QString::fromUtf8(c.descripcion)),
                  FrmArtAlta::Formulario::kBuscadorWeb + QStringLiteral("search?q=") + QLatin1String(c.consulta));
}

}  // namespace
