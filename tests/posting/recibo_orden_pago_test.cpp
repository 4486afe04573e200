// The readers of a saved payment order meet what the save wrote: an order of the
// demo company with one row of every kind (cash, foreign cash, own cheque,
// portfolio cheque, bank debit and the four withholdings) saved through GRABAR,
// then its receipt and its entry printed, each checked line by line against the
// entry lines the save stored.
#include "posting/frm_mv_pagos_datos.h"

#include "platform/sqlite/sqlite_admin.h"
#include "posting/empresa_demo_test.h"
#include "printing/imprime_asiento.h"
#include "shared_library/motor_reportes.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace {

using namespace ModMediosDePago;

using postingtest::Fila;

// One entry line as the save stored it, with its account.
struct LineaAsiento {
    QString cuenta, debeHaber, importe, numero, banco, vencimiento /* as the regional date */, descripcion, medio, detalle;
    bool propio = false;
};

class ReciboDeLaOrden : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        postingtest::CabeceraDeOrden(v_, QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                                     QStringLiteral("Pago de facturas de mayo"));
        v_.BotonImprimir = true;
        v_.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "50000"}}),
            Fila({{kColCpte, "RSUS"}, {kColImporte, "1000"}}),
            Fila({{kColCpte, "CH1"}, {kColCodBanco, "11"}, {kColSerie, "A"}, {kColNumero, "1001"},
                  {kColVencimiento, "30/06/2025"}, {kColImporte, "120000"}, {kColClearing, "0"}}),
            Fila({{kColCpte, "RIVA"}, {kColImporte, "2100"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "72"}, {kColSerie, "B"}, {kColNumero, "7002"},
                  {kColVencimiento, "05/07/2025"}, {kColImporte, "85000"}, {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "12500"}}),
            Fila({{kColCpte, "GAL"}, {kColImporte, "25050,50"}}),
            Fila({{kColCpte, "RIB"}, {kColImporte, "3000"}}),
            Fila({{kColCpte, "USD"}, {kColImporte, "118050"}, {kColMoneda, "2"}, {kColCotizacion, "1180,5"}}),
            Fila({}),
        };
        v_.ObtieneTotales();
    }

    // The order's entry lines, in the order the save wrote them.
    QList<LineaAsiento> Asiento() {
        QList<LineaAsiento> lineas;
        for (const QString& fila : postingtest::Filas(
                 admin_, "SELECT A.Cuenta, A.[DEBE-HABER], A.Importe, A.NroComprobanteBancario, A.IdBanco, "
                         "A.Vencimiento, C.Descripcion, C.MedioDePago, A.ChPropio, A.Detalle FROM MV_ASIENTOS A "
                         "LEFT JOIN MA_CUENTAS C ON C.Codigo = A.Cuenta WHERE LTRIM(A.TC) = 'OPG' ORDER BY A.Secuencia")) {
            const QStringList c = fila.split(QLatin1Char('|'));
            lineas.append({c[0], c[1], c[2], c[3], c[4].trimmed(), c[5].left(10), c[6], c[7], c[9], c[8] == "1"});
        }
        return lineas;
    }

    // An amount as the receipt and the entry print it: two decimals, the "," of
    // the test's regional settings.
    static QString Dinero(const QString& importe) {
        return libUtil().TextoAMoneda(importe).toFixed(2, QLatin1Char(','));
    }

    // The first line of `lineas` from `desde` on that holds every text, in order;
    // -1 when none does.
    static int Buscar(const QStringList& lineas, int desde, const QStringList& textos) {
        QStringList partes;
        for (const QString& t : textos) partes << QRegularExpression::escape(t);
        const QRegularExpression re(partes.join(QStringLiteral(".*")));
        for (int i = std::max(0, desde); i < lineas.size(); ++i)
            if (re.match(lineas[i]).hasMatch()) return i;
        return -1;
    }

    FrmMvPagosDatos v_;
};

TEST_F(ReciboDeLaOrden, TheReceiptAndTheEntryPrintShowEveryLineTheSaveStored) {
    // The program's login is changed once it is connected: printing after the
    // save logs in no more, it reads through the program's connection.
    ado::sqlite::SetLogin(db_.file, db_.login, QStringLiteral("Cambiada-") + db_.password);

    v_.Grabar();
    ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QLatin1Char('\n')).toStdString();

    const QList<LineaAsiento> asiento = Asiento();
    ASSERT_EQ(asiento.size(), 10);
    const auto esMedio = [](const LineaAsiento& l) { return QStringList{"EF", "CH", "DB", "TJ"}.contains(l.medio.trimmed()); };

    // The receipt table: one row per payment-means line, in the entry's order;
    // no row is left empty among them.
    QStringList esperadas;
    for (const LineaAsiento& l : asiento)
        if (esMedio(l) && l.debeHaber == "H") esperadas << l.importe;
    QStringList filas;
    for (const QString& fila : postingtest::Filas(
             admin_, "SELECT COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO' ORDER BY rowid"))
        filas << fila;
    ASSERT_EQ(filas.size(), esperadas.size()) << filas.join(" / ").toStdString();
    for (int i = 0; i < filas.size(); ++i) EXPECT_EQ(filas[i], Dinero(esperadas[i])) << i;

    // The receipt's PDF, line by line.
    const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString texto = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    EXPECT_GE(Buscar(lineas, 0, {"ORDEN DE PAGO"}), 0) << texto.toStdString();
    EXPECT_GE(Buscar(lineas, 0, {QString::fromUtf8("N° 0001-00000001 X")}), 0) << texto.toStdString();
    int desde = Buscar(lineas, 0, {"Detalle", QString::fromUtf8("Número / Banco"), "Importe"});
    ASSERT_GE(desde, 0) << texto.toStdString();
    for (const LineaAsiento& l : asiento) {
        if (!esMedio(l) || l.debeHaber != "H") continue;
        SCOPED_TRACE(l.cuenta.toStdString());
        // Description, number and amount on the row's first line; the bank and
        // the due date under the number, each on a line of its own.
        QStringList primera{l.descripcion.section(QLatin1Char(' '), 0, 1)};
        if (!l.numero.isEmpty()) primera << l.numero.toUpper();
        primera << Dinero(l.importe);
        const int fila = Buscar(lineas, desde + 1, primera);
        ASSERT_GT(fila, desde) << primera.join(" ").toStdString() << "\n" << texto.toStdString();
        if (l.propio) {
            EXPECT_GE(Buscar(lineas, fila, {"(Propio)"}), fila);
        }
        if (!l.banco.isEmpty()) {
            const int banco = Buscar(lineas, fila + 1, {l.banco + "-Banco"});
            EXPECT_EQ(banco, fila + 1) << texto.toStdString();
            const int vto = Buscar(lineas, banco + 1, {l.vencimiento});
            EXPECT_GT(vto, banco) << l.vencimiento.toStdString() << "\n" << texto.toStdString();
            EXPECT_LE(vto, banco + 2);
        }
        desde = fila;
    }
    // Each withholding under its own name.
    const QMap<QString, QString> nombres{{"2.1.03.001", "Retención de Ganancias"},
                                         {"2.1.03.002", "Retención de IVA y otras"},
                                         {"2.1.03.003", "Retención de Ingresos Brutos"},
                                         {"2.1.03.004", "Retención SUSS"}};
    for (const LineaAsiento& l : asiento) {
        if (!l.medio.trimmed().startsWith(QLatin1Char('R'))) continue;
        const int fila = Buscar(lineas, desde, {nombres.value(l.cuenta), Dinero(l.importe)});
        EXPECT_GT(fila, desde) << l.cuenta.toStdString() << "\n" << texto.toStdString();
    }
    EXPECT_GE(Buscar(lineas, desde, {"Concepto: Pago de facturas de mayo"}), 0);

    // The entry printed on the screen and kept as a PDF from the preview.
    const QString archivoAsiento = QDir(home_.path()).filePath(QStringLiteral("asiento.pdf"));
    operator_.modal([&](QDialog& d) {
        if (auto* guardar = qobject_cast<QFileDialog*>(&d)) {
            guardar->selectFile(archivoAsiento);
            return int(QDialog::Accepted);
        }
        d.findChild<QAction*>(QStringLiteral("ExportarPdf"))->trigger();
        return 0;
    });
    const QStringList claves = postingtest::Filas(
        admin_, "SELECT DISTINCT PERIODO, MES_OPERATIVO, [NUMERO ASIENTO] FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG'");
    ASSERT_EQ(claves.size(), 1);
    const QStringList clave = claves.first().split(QLatin1Char('|'));
    ModMediosDePago::ImprimeAsiento(QStringLiteral("OPG"), "0001", "00000001", "X", clave[1], clave[2], clave[0], false,
                                    true, false);
    const QStringList lineasAsiento = postingtest::TextoPdf(archivoAsiento).split(QLatin1Char('\n'));
    int renglon = Buscar(lineasAsiento, 0, {"Cuenta", QString::fromUtf8("Descripción"), "D/H", "Importe"});
    ASSERT_GE(renglon, 0);
    for (const LineaAsiento& l : asiento) {
        const int fila = Buscar(lineasAsiento, renglon + 1,
                                {l.cuenta, l.descripcion.section(QLatin1Char(' '), 0, 1), l.debeHaber, Dinero(l.importe)});
        EXPECT_GT(fila, renglon) << l.cuenta.toStdString() << "\n" << lineasAsiento.join('\n').toStdString();
        renglon = std::max(renglon, fila);
    }
}

}  // namespace

namespace {

// The receipt table's root page damaged after the save committed (the order's
// own tables whole): the one box says that the order was saved under its number
// and that its receipt was neither built nor printed; no receipt cut short is
// printed.
TEST_F(ReciboDeLaOrden, AReceiptThatMeetsADamagedTableAfterTheCommitIsToldAsSuchAndNotPrinted) {
    gDB().gCnn.Close();
    admin_.Close();
    ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("AUX_MV_CPTE")}));
    datatest::ConnectAs(gDB(), db_);
    admin_.Open(db_.connectionString());
    operator_.fallback(vb::vbAbort);

    v_.Grabar();

    EXPECT_FALSE(v_.bError);
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT IdComprobante FROM V_MV_CPTE WHERE LTRIM(TC) = 'OPG'"),
              QStringList{"000100000001X"});
    EXPECT_EQ(Asiento().size(), 10);
    ASSERT_EQ(operator_.shown().size(), 1) << Prompts().join(QLatin1Char('\n')).toStdString();
    const vb::ShownBox& caja = operator_.shown().first();
    EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos dañada"));
    EXPECT_TRUE(caja.prompt.startsWith(QString::fromUtf8(
        "El comprobante 0001 00000001X se grabó: no lo vuelva a cargar. Su recibo no se pudo armar y no se imprimió.")))
        << caja.prompt.toStdString();
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("No se ha grabado nada"))) << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QLatin1String("mvpagos-db check"))) << caja.prompt.toStdString();
    EXPECT_TRUE(QDir(correo_).entryList({"*.pdf"}).isEmpty()) << "a receipt was printed";
}

}  // namespace

namespace {

using postingtest::Fila;
using namespace ModMediosDePago;

// A supplier's name as the clerk may type it, long and with every Spanish letter.
const char kNombreLargo[] = "Compañía Ñandú de Córdoba e Hijos, Agropecuaria del Güemes S.R.L.";

QVector<FilaPagos> Efectivo(int filas) {
    QVector<FilaPagos> lista;
    for (int i = 0; i < filas; ++i) lista << Fila({{kColCpte, "CAJA"}, {kColImporte, "100"}});
    return lista;
}

// A shape of order: the rows its clerk enters and where its receipt's summary
// (totals, the amount in words, "Recibí conforme") lands.
struct FormaDeOrden {
    const char* nombre;
    QVector<FilaPagos> filas;
    int efectivo;        // payment rows shown in the receipt's values
    const char* total;   // an amount the summary shows
    int paginas;         // pages of the receipt
    bool resumenAparte;  // the summary alone on the last page
};

void PrintTo(const FormaDeOrden& forma, std::ostream* os) { *os << forma.nombre; }

// The receipt's page holds its header, 22 cash rows and the summary with one
// millimetre to spare: one more row sends the summary to a page of its own.
const FormaDeOrden kFormas[] = {
    {"WithholdingsOnly",
     {Fila({{kColCpte, "RGAN"}, {kColImporte, "12500"}}), Fila({{kColCpte, "RIVA"}, {kColImporte, "2100"}}),
      Fila({{kColCpte, "RSUS"}, {kColImporte, "1000"}})},
     0, "12500,00", 1, false},
    {"OneWithholding", {Fila({{kColCpte, "RIB"}, {kColImporte, "3000"}})}, 0, "3000,00", 1, false},
    {"WithholdingsAndADiscount",
     {Fila({{kColCpte, "RIVA"}, {kColImporte, "2100"}}), Fila({{kColCpte, "DTO"}, {kColImporte, "450,50"}}),
      Fila({{kColCpte, "RGAN"}, {kColImporte, "12500"}})},
     0, "450,50", 1, false},
    {"SummaryWithARowToSpare", Efectivo(21), 21, "2100,00", 1, false},
    {"SummaryFillingThePage", Efectivo(22), 22, "2200,00", 1, false},
    {"SummaryAloneOnTheLastPage", Efectivo(23), 23, "2300,00", 2, true},
};

class EncabezadoDelRecibo : public ReciboDeLaOrden, public ::testing::WithParamInterface<FormaDeOrden> {
protected:
    void SetUp() override {
        ReciboDeLaOrden::SetUp();
        // The discounts obtained, an account the grid takes as it takes cash.
        Exec("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES "
             "('4.1.02.001', 'DTO', 'Descuentos obtenidos', 'EF', '')");
        SetCfg(QStringLiteral("CuentaDesCuentosObtenidos"), QStringLiteral("4.1.02.001"));
        // The values delivered are detailed again on a page of their own.
        SetCfg(QStringLiteral("ImpresionPagosConSubReporte"), QStringLiteral("SI"));
        v_.txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), QString::fromUtf8(kNombreLargo));
    }
};

// Every page of the receipt and of its detail of values, whatever the order's
// rows, names the order, its date and its supplier as the save stored them;
// rows that show nothing stay out of the receipt's values.
TEST_P(EncabezadoDelRecibo, EveryPageNamesTheOrderItsDateAndItsSupplier) {
    const FormaDeOrden& forma = GetParam();
    QVector<FilaPagos> filas = forma.filas;
    filas << Fila({});
    v_.Filas = filas;
    v_.ObtieneTotales();

    v_.Grabar();
    ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();

    const QStringList encabezado = postingtest::EncabezadoRecibo(admin_, QStringLiteral("000100000001X"));
    ASSERT_EQ(encabezado.size(), 4) << encabezado.join(" / ").toStdString();
    EXPECT_TRUE(encabezado[2].endsWith(QString::fromUtf8(kNombreLargo))) << encabezado[2].toStdString();
    const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList paginas = postingtest::PaginasPdf(QDir(correo_).filePath(pdfs.first()));
    const std::string texto = paginas.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(postingtest::FaltasDeEncabezado(paginas, encabezado), QStringList()) << texto;
    // The receipt's pages, then the detail's.
    const QStringList recibo = paginas.filter(QStringLiteral("ORDEN DE PAGO"));
    ASSERT_EQ(recibo.size(), forma.paginas) << texto;
    EXPECT_EQ(paginas.mid(0, recibo.size()), recibo) << texto;
    EXPECT_EQ(paginas.mid(recibo.size()).filter(QStringLiteral("Detalle de valores entregados")).size(),
              paginas.size() - recibo.size())
        << texto;
    EXPECT_GT(paginas.size(), recibo.size()) << texto;
    EXPECT_TRUE(recibo.last().contains(QStringLiteral("Son: "))) << texto;
    EXPECT_TRUE(recibo.last().contains(QLatin1String(forma.total))) << forma.total << "\n" << texto;
    EXPECT_EQ(recibo.last().contains(QStringLiteral("Caja en pesos")), forma.efectivo > 0 && !forma.resumenAparte)
        << texto;
    EXPECT_EQ(recibo.join(QString()).count(QStringLiteral("Caja en pesos")), forma.efectivo) << texto;

    // The receipt table holds the values shown and no row that shows nothing.
    const QStringList valores =
        postingtest::Filas(admin_, "SELECT COLUMNA4, COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO'");
    EXPECT_EQ(valores.size(), forma.efectivo) << valores.join(" / ").toStdString();
    for (const QString& v : valores) EXPECT_EQ(v, QStringLiteral("Caja en pesos|100,00"));
}

INSTANTIATE_TEST_SUITE_P(, EncabezadoDelRecibo, ::testing::ValuesIn(kFormas),
                         [](const ::testing::TestParamInfo<FormaDeOrden>& info) { return std::string(info.param.nombre); });

}  // namespace
