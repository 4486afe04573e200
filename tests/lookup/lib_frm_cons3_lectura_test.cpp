// The list window's reading on the program's own connection (opened by start-up,
// client cursor location): the rows are read while the window is shown, a failed
// read answered Retry goes on without repeating or losing a row, and a reading
// cut short says so.
#include "lookup/lookup_db_test.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_engine.h"

#include <QCoreApplication>

namespace {

using lookuptest::LookupDatabaseTest;
using lookuptest::Vista;

// The embedded engine, counting the rows it hands over; its forward-only readings
// fail once, at a chosen read.
struct Fallas {
    int lecturasAntes = -1;  // reads that succeed before the one that fails (-1: none fails)
    // Counts the fetch calls made through LecturaQueFalla; that count is compared with
    // lecturasAntes.
    int lecturas = 0;
    // Once set, no later fetch fails, so an answer of Retry or Ignore can read on to the end.
    bool ocurrida = false;
    qsizetype filasEntregadas = 0;  // by every statement and reading
};

// Row stream wrapper that makes one forward-only reading break off partway and counts the rows it
// passes on.
class LecturaQueFalla : public ado::RowStream {
public:
    LecturaQueFalla(std::unique_ptr<ado::RowStream> interna, Fallas& fallas)
        : interna_(std::move(interna)), fallas_(fallas) {}
    bool fetch(ado::Rows& rows, int count, ado::Errors& errors) override {
        // Post-increment: with lecturasAntes 3, calls 0, 1 and 2 pass and the fourth fails; with
        // 0, the very first fetch fails.
        if (!fallas_.ocurrida && fallas_.lecturasAntes >= 0 && fallas_.lecturas++ == fallas_.lecturasAntes) {
            fallas_.ocurrida = true;
            // Part of the slice arrives before the failure, as a reading that breaks off.
            interna_->fetch(rows, std::max(1, count / 2), errors);
            ado::Error e;
            e.Number = vb::E_FAIL;
            e.Description = QStringLiteral("[DBNETLIB][ConnectionRead (recv()).]General network error.");
            e.SQLState = QStringLiteral("08S01");
            e.NativeError = 11;
            // The network error is put into errors before RaiseFirst is handed them.
            errors.Append(e);
            ado::RaiseFirst(errors);
        }
        // Only the rows this call adds are counted, not those already in the buffer.
        const qsizetype antes = rows.size();
        const bool mas = interna_->fetch(rows, count, errors);
        fallas_.filasEntregadas += rows.size() - antes;
        return mas;
    }

private:
    std::unique_ptr<ado::RowStream> interna_;
    Fallas& fallas_;
};

// Engine that forwards every call to the embedded engine. Only execute and executeStreaming add
// behaviour: they count the rows a result brings at once, and executeStreaming wraps any stream so
// it can fail.
class MotorQueFalla : public ado::Engine {
public:
    MotorQueFalla(std::unique_ptr<ado::Engine> interno, Fallas& fallas) : interno_(std::move(interno)), fallas_(fallas) {}
    QString providerName() const override { return interno_->providerName(); }
    void open(const ado::ConnectionSettings& s, ado::Errors& e) override { interno_->open(s, e); }
    void close() override { interno_->close(); }
    bool isOpen() const override { return interno_->isOpen(); }
    void setCommandTimeout(int s) override { interno_->setCommandTimeout(s); }
    void setIsolationLevel(int l, ado::Errors& e) override { interno_->setIsolationLevel(l, e); }
    void setDefaultDatabase(const QString& n, ado::Errors& e) override { interno_->setDefaultDatabase(n, e); }
    ado::ExecOutcome execute(const QString& sql, ado::Errors& e) override {
        ado::ExecOutcome out = interno_->execute(sql, e);
        fallas_.filasEntregadas += out.result.rows.size();
        return out;
    }
    ado::ExecOutcome executeStreaming(const QString& sql, ado::Errors& e,
                                      std::unique_ptr<ado::RowStream>& stream) override {
        ado::ExecOutcome out = interno_->executeStreaming(sql, e, stream);
        fallas_.filasEntregadas += out.result.rows.size();
        // A result that comes back whole has no stream and is left unwrapped.
        if (stream) stream = std::make_unique<LecturaQueFalla>(std::move(stream), fallas_);
        return out;
    }
    ado::ResultSet openSchema(int s, const QVariantList& c, ado::Errors& e) override {
        return interno_->openSchema(s, c, e);
    }
    QVector<QVariant> insertRow(const ado::RowChange& r, ado::Errors& e) override { return interno_->insertRow(r, e); }
    void updateRow(const ado::RowChange& r, const QVector<QVariant>& o, ado::Errors& e) override {
        interno_->updateRow(r, o, e);
    }

private:
    std::unique_ptr<ado::Engine> interno_;
    Fallas& fallas_;
};

class ListReadingTest : public LookupDatabaseTest {
protected:
    // Number of rows the fixture inserts on top of the database's own suppliers.
    static constexpr int kFilas = 3000;
    void SetUp() override {
        LookupDatabaseTest::SetUp();
        // One multi-row INSERT. For example, i = 42 gives ('900042', 'Proveedor 00042', 1),
        // because the index is padded with zeros to five digits.
        QString sql = QStringLiteral("INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Proveedor) VALUES ");
        for (int i = 0; i < kFilas; ++i) {
            if (i > 0) sql += QLatin1Char(',');
            sql += QStringLiteral("('9%1', 'Proveedor %1', 1)").arg(i, 5, 10, QLatin1Char('0'));
        }
        Exec(sql);
    }
    void TearDown() override {
        // Removes the failing engine so later tests open the ordinary one.
        ado::SetEngineOverride({});
        LookupDatabaseTest::TearDown();
    }
    // The program's connection opened again, through the engine that fails.
    void ConFallas() {
        // The override must be in place before reconnecting; only a connection opened afterwards
        // goes through it.
        ado::SetEngineOverride([this](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
            return std::make_unique<MotorQueFalla>(ado::MakeSqliteEngine(), fallas_);
        });
        gDB().ReintentaConectar();
        ASSERT_TRUE(gDB().gOpenFlag);
        ASSERT_EQ(gDB().gCnn.CursorLocation(), ado::adUseClient);
    }
    static QString Sentencia() {
        return QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES ORDER BY RAZON_SOCIAL");
    }
    // The expected names are read straight from the database, trimmed, not through the window.
    QStringList Todas() {
        QStringList t;
        for (const QVariantList& fila : Rows(Sentencia())) t << fila.value(0).toString().trimmed();
        return t;
    }
    static void Completar(Lib_FrmCons3& frm) {
        while (frm.LeyendoFilas()) QCoreApplication::processEvents();
    }
    QStringList TitulosMostrados() const {
        QStringList t;
        for (const vb::ShownBox& box : operator_.shown()) t << box.title;
        return t;
    }

    Fallas fallas_;
};

TEST_F(ListReadingTest, TheProgramsListWindowReadsItsRowsWhileShown) {
    const QStringList todas = Todas();
    ConFallas();
    // Through the driver, as the payment window asks for a list without a row limit.
    qsizetype leidasAlMostrar = -1;
    operator_.modal([&](QDialog& ventana) {
        auto& frm = static_cast<Lib_FrmCons3&>(ventana);
        // Rows delivered at the moment the modal handler runs must be above zero and below the
        // total. This shows the reading goes on after the window appears.
        leidasAlMostrar = fallas_.filasEntregadas;
        EXPECT_TRUE(frm.LeyendoFilas());
        Completar(frm);
        EXPECT_EQ(Vista{frm}.columna(0), todas);
        ventana.reject();
        return 0;
    });
    QString campo, donde;
    ColeccionRef devueltos;
    gConsulta().ConsultaSearch(Sentencia(), devueltos, {}, campo, donde, {}, false, {});
    ASSERT_EQ(operator_.modalCount(), 1);
    EXPECT_GT(leidasAlMostrar, 0);
    EXPECT_LT(leidasAlMostrar, todas.size()) << "the whole result was read before the window showed";
    // The connection keeps its own default for everything else.
    EXPECT_EQ(gDB().gCnn.CursorLocation(), ado::adUseClient);
    // A recordset the program opens itself still comes back static on the same connection.
    ado::Recordset rs;
    QString sql = Sentencia();
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(rs.CursorType(), ado::adOpenStatic);
}

TEST_F(ListReadingTest, AFailedReadAnsweredRetryGoesOnWithoutRepeatingOrLosingARow) {
    const QStringList todas = Todas();
    struct Caso {
        const char* nombre;
        int lecturasAntes;  // successful reads of the window's recordset before the failure
        int respuesta;
        bool completa;
    };
    const Caso casos[] = {
        {"while the window is shown, Retry", 3, vb::vbRetry, true},
        {"while the window is shown, Ignore", 3, vb::vbIgnore, true},
        {"within the first rows, Retry", 0, vb::vbRetry, true},
        {"while the window is shown, Abort", 3, vb::vbAbort, false},
    };
    ConFallas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Resets every count and the failure flag for the case; only lecturasAntes is taken from
        // it.
        fallas_ = Fallas{c.lecturasAntes};
        vb::testing::ScriptedOperator operador;
        operador.answers({c.respuesta});
        // Ventana opens the list window directly, without the driver.
        auto frm = Ventana(Sentencia());
        Completar(*frm);
        EXPECT_TRUE(fallas_.ocurrida);
        ASSERT_EQ(operador.shown().size(), 1);
        EXPECT_TRUE(operador.shown()[0].title.contains(QStringLiteral("FORM_LOAD")));
        EXPECT_TRUE(operador.shown()[0].prompt.contains(QStringLiteral("General network error")));
        const QStringList leidas = Vista{*frm}.columna(0);
        // Retry and Ignore both end with the full list. Abort ends with a shorter list that is an
        // exact prefix of it.
        if (c.completa) {
            EXPECT_EQ(leidas, todas);
        } else {
            EXPECT_LT(leidas.size(), todas.size());
            EXPECT_EQ(leidas, todas.mid(0, leidas.size()));
        }
    }
}

TEST_F(ListReadingTest, AConnectionClosedInTheMiddleOfTheReadingSaysSo) {
    const QStringList todas = Todas();
    {
        // Closed for good: the operator reads that the list ends there.
        auto frm = Ventana(Sentencia());
        ASSERT_TRUE(frm->LeyendoFilas());
        // The answer is queued before the connection is closed, so the error raised by the broken
        // read finds it waiting.
        operator_.answers({vb::vbAbort});
        gDB().gCnn.Close();
        Completar(*frm);
        EXPECT_EQ(TitulosMostrados().filter(QStringLiteral("FORM_LOAD")).size(), 1);
        EXPECT_LT(Vista{*frm}.filas(), todas.size());
    }
    {
        // Opened again before the answer: Retry reads on from where the reading stopped.
        gDB().ReintentaConectar();
        ASSERT_TRUE(gDB().gOpenFlag);
        auto frm = Ventana(Sentencia());
        ASSERT_TRUE(frm->LeyendoFilas());
        // A second reconnect while the window is still reading restores the connection before
        // Retry is answered.
        gDB().ReintentaConectar();
        operator_.answers({vb::vbRetry});
        Completar(*frm);
        // operator_.shown() keeps the first block's box, so two FORM_LOAD titles are expected
        // here.
        EXPECT_EQ(TitulosMostrados().filter(QStringLiteral("FORM_LOAD")).size(), 2);
        EXPECT_EQ(Vista{*frm}.columna(0), todas);
    }
}

}  // namespace
