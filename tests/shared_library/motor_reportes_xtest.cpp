// The report preview under a real X server: the window fits the screen, takes
// the focus and answers the operator's keys.
#include "shared_library/motor_reportes.h"
#include "shared_library/testing/reset.h"

#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/regional.h"
#include "testsupport/message_boxes.h"
#include "testsupport/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The test prints the liqOPG report to the screen and inspects the preview from a queued callback.
// The callback can only run while ImprimirReporte is still inside the preview, because the
// expectations below need its results once that call returns. paginas collects, in order, the page
// count, the page shown first, the page after Ctrl+End and the page after PageUp.
TEST(VistaPreviaUnderX, FitsTheScreenPagesWithTheKeysAndClosesWithEscape) {
    // Done both before and after the test, so the global MotorReportes neither inherits nor leaves
    // behind any destination or state.
    shared_library::testing::ResetGlobal<MotorReportes>();
    testsupport::AppHome home;
    ASSERT_TRUE(QFile::copy(testsupport::sourcePath("reports/liqOPG.rpt"), home.file("liqOPG.rpt")));
    ado::testing::TestDatabase db = ado::testing::CreateTestDatabase(ado::testing::TestDatabaseOptions());
    ado::Connection cn;
    cn.Open(db.connectionString());
    cn.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Nombre) VALUES "
               "(' OPG', '000100000013X', 0, 'Proveedor Norte')");
    // Sixty detail rows for the user the selection formula picks; the expectation below counts on
    // them filling three pages.
    for (int i = 0; i < 60; ++i)
        cn.Execute(QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA4, "
                                  "COLUMNA8) VALUES ('OPG', 'PC1|ANA', '1', '000100000013X', 0, 'Caja', '%1')")
                       .arg(i));

    QList<int> paginas;
    QRect marco, pantalla;
    bool activa = false;
    // ASSERT_TRUE inside this void lambda returns only from the lambda. A preview that never shows
    // up leaves activa false and paginas empty, and those expectations then report it.
    QTimer::singleShot(0, [&] {
        QWidget* vista = nullptr;
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            vista = QApplication::activeModalWidget();
            return vista && vista->objectName() == QLatin1String("VistaPreviaReporte") && vista->isActiveWindow();
        }));
        activa = true;
        marco = vista->frameGeometry();
        pantalla = vista->screen()->availableGeometry();
        auto* paginasReporte = vista->findChild<QPrintPreviewWidget*>(QStringLiteral("PaginasReporte"));
        paginas << paginasReporte->pageCount() << paginasReporte->currentPage();
        QTest::keyClick(vista, Qt::Key_End, Qt::ControlModifier);
        paginas << paginasReporte->currentPage();
        QTest::keyClick(vista, Qt::Key_PageUp);
        paginas << paginasReporte->currentPage();
        // Escape closes the preview, which lets ImprimirReporte return so the checks below can
        // run.
        QTest::keyClick(vista, Qt::Key_Escape);
    });
    MotorReportes& m = gMotorReportes();
    m.Destino(m.DestinoPantalla());
    m.ImprimirReporte("liqOPG", {}, "{AUX_MV_CPTE.USUARIO} = 'PC1|ANA'",
                      "DSN=" + db.name + "; UID=" + db.login + "; PWD=" + db.password);

    EXPECT_TRUE(activa);
    EXPECT_EQ(paginas, (QList<int>{3, 1, 3, 2}));
    // The frame geometry includes the window's decorations, and all of it must lie inside the
    // screen's available area. On failure the message prints the frame's position and size.
    EXPECT_TRUE(pantalla.contains(marco)) << marco.x() << "," << marco.y() << " " << marco.width() << "x"
                                          << marco.height();
    cn.Close();
    shared_library::testing::ResetGlobal<MotorReportes>();
}

}  // namespace
