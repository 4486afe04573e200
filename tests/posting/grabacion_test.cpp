// The save of a payment order on the demo company, through the word GRABAR and
// its two passes: the statements it sends, in one transaction, and what it
// leaves in the window.
#include "posting/frm_mv_pagos_datos.h"
#include "app/testing/seams.h"
#include "cost_centres/testing/reset.h"

#include "app/inicio.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "data/test_engines.h"
#include "platform/files/testing/lease_holder.h"
#include "platform/files/testing/seams.h"
#include "platform/ui/grid.h"
#include "platform/sqlite/testing/seams.h"
#include "posting/grabacion_incierta.h"
#include "posting/testing/reset.h"
#include "posting/testing/seams.h"
#include "posting/posting_db_test.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QFile>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <functional>
#include <thread>
#include <utility>

namespace {

using namespace ModMediosDePago;

using postingtest::Fila;

// Rows as the program shows their values: amounts and dates in the regional form.
QList<QStringList> Textos(const QList<QVariantList>& filas) {
    QList<QStringList> textos;
    for (const QVariantList& fila : filas) {
        QStringList texto;
        for (const QVariant& valor : fila) texto.append(libUtil().TextoDeValor(valor));
        textos.append(texto);
    }
    return textos;
}

class ActualizarDatos : public postingtest::DatabaseTest {
protected:
    void SetUp() override {
        postingtest::ResetProgramState();
        ModGlobal::testing::ResetGlobalsCCosto();
        ModGlobal::testing::SetCarpetaLogErrores(home_.path());
        vb::RegionalSettings::Set(vb::RegionalSettings());  // "," decimals, dd/MM/yyyy dates
        ado::testing::TestDatabaseOptions options;
        options.demo = true;
        db_ = ado::testing::CreateTestDatabase(options);
        datatest::ConnectAs(gDB(), db_);
        admin_.Open(db_.connectionString());

        ModGlobal::gUnidadNegocio = QStringLiteral("   1");
        ModGlobal::gUsuarioLogeado = QStringLiteral("mvdemo");
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|MVDEMO");
        SetCfg(QStringLiteral("TIPOREGFACTURACION"), QStringLiteral("OP"));
        postingtest::Libro libro;
        libro.ultimo = 123;
        AddLibro(libro);
        // The supplier's account splits 60/40 over two cost centres without asking.
        Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                            "('2.1.01.001', '1', 60, 1), ('2.1.01.001', '2', 40, 1)"));
        // The number in the window stands unless another order holds it.
        Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
        Llenar();
    }

    // The order of the fixture in the window, as a save leaves it empty.
    void Llenar() {
        v_.bNuevo = true;
        v_.bOPG = true;
        v_.bAsientoOPG = true;
        v_.TC = QStringLiteral("OPG");
        v_.cboCaja = QStringLiteral("1    Caja Principal");
        v_.txtFields.PonerTexto(QStringLiteral("SUCURSAL"), QStringLiteral("0001"));
        v_.txtFields.PonerTexto(QStringLiteral("NUMERO"), QStringLiteral("00000123"));
        v_.txtFields.PonerTexto(QStringLiteral("LETRA"), QStringLiteral("X"));
        // The book's own proposal, left as it was.
        v_.NumeroPropuesto = QStringLiteral("0001 00000123X");
        v_.txtFields.PonerTexto(QStringLiteral("FECHA"), QStringLiteral("02/06/2025"));
        v_.txtFields.PonerTexto(QStringLiteral("CABCUENTA"), QStringLiteral("2.1.01.001"));
        v_.txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), QStringLiteral("Distribuidora del Litoral S.A."));
        v_.txtFields.PonerTexto(QStringLiteral("CONCEPTO"), QStringLiteral("Pago factura 'A' 0001-00000456"));
        v_.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "600"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                  {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
                  {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
            Fila({}),
        };
        v_.TotalMediosPago = vb::Currency::FromLong(1000);
    }

    void TearDown() override {
        posting::testing::OlvidarInciertas();
        posting::testing::PonerCarpetaInciertas({});
        ModGlobal::testing::ResetGlobalsCCosto();
        postingtest::DatabaseTest::TearDown();
    }

public:
    using postingtest::DatabaseTest::Exec;
    using postingtest::DatabaseTest::operator_;
    using postingtest::DatabaseTest::SetCfg;

    // What a save can write, table by table.
    QList<QVariantList> Escrito() {
        QList<QVariantList> filas;
        for (const char* tabla : {"MV_ASIENTOS", "V_MV_CPTE", "MV_ASIENTOSCCOSTO", "V_MV_CpteAcciones",
                                  "V_MV_CTROL_CPTE"})
            filas.append({QLatin1String(tabla), Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla)});
        filas.append({QStringLiteral("book"), Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE"))});
        return filas;
    }

    // The window's order as a save on this workstation keeps it.
    posting::OrdenIncierta OrdenDeEstePuesto() {
        v_.AccionEscrita = {QStringLiteral("02/06/25 10:15"), libSistema().NombreEquipo(), ModGlobal::gPuestoUsuario,
                            ModGlobal::gUsuarioLogeado};
        posting::OrdenIncierta orden = posting::OrdenDeVentana(v_);
        orden.conFilas = true;
        return orden;
    }

    // The program's connection reopened on the fake server, which runs the
    // statements on an engine of its own.
    void ConectarAlServidor(datatest::FakeServerScope& server) {
        server->withInnerEngine = true;
        gDB().gCnn.Close();
        gDB().gCnn.Open(gDB().gConnString);
    }

    // The kept orders' folder of the test, used as the user's until the test ends.
    QString UsarCarpeta() {
        const QString carpeta = home_.file(QStringLiteral("inciertas"));
        posting::testing::PonerCarpetaInciertas(carpeta);
        return carpeta;
    }

    int Ordenes() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(); }

    FrmMvPagosDatos v_;
};

TEST_F(ActualizarDatos, WritesTheEntryHeaderCostCentresAndAuditRow) {
    v_.Grabar();
    ASSERT_FALSE(v_.bError);
    EXPECT_FALSE(v_.bNumeroDuplicado);
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(ModGlobal::gCaja, QStringLiteral("   1"));

    // Supplier first with the header columns; cash, cheque and withholding after it.
    const QList<QVariantList> lineas = Rows(QStringLiteral(
        "SELECT Fecha, MES_OPERATIVO, UNegocio, [NUMERO ASIENTO], Cuenta, Secuencia, CABImporte, [DEBE-HABER], "
        "Importe, PERIODO, TC, SUCURSAL, NUMERO, LETRA, TIPO_REG, Detalle, Moneda, Cotizacion, IdCajas, "
        "cabcuenta, CabNombre, CabCUIT, CabCondIVA, IdBanco, NroComprobanteBancario, Clearing, ChPropio, "
        "Vencimiento, CuentaOrigen, CuentaDestino, FechaSubDiario, USUARIO_LOGEADO FROM MV_ASIENTOS WHERE TC = 'OPG' "
        "ORDER BY ID"));
    const QVariant nulo;
    const auto linea = [&](const char* cuenta, int secuencia, const char* dh, int importe) {
        return QVariantList{QStringLiteral("02/06/2025"), 6, QStringLiteral("   1"), 1,
                            QLatin1String(cuenta), secuencia, 1000, QLatin1String(dh), importe,
                            QStringLiteral("2025"), QStringLiteral("OPG"), QStringLiteral("0001"),
                            QStringLiteral("00000123"), QStringLiteral("X"), QStringLiteral("OP"),
                            QStringLiteral("Pago factura A 0001-00000456"), QStringLiteral("   1"), 1,
                            QStringLiteral("   1")};
    };
    const QVariantList sinCabecera{nulo, nulo, nulo, nulo};
    const QVariantList sinBanco{nulo, nulo, nulo, nulo, nulo, nulo, nulo};
    const QVariantList pie{QStringLiteral("02/06/2025"), QStringLiteral("mvdemo")};
    const QList<QVariantList> esperadas{
        linea("2.1.01.001", 1, "D", 1000) +
            QVariantList{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                         QStringLiteral("30712345678"), QStringLiteral("   1")} +
            sinBanco + pie,
        linea("1.1.01.001", 2, "H", 600) + sinCabecera + sinBanco + pie,
        linea("1.1.01.002", 3, "H", 300) + sinCabecera +
            QVariantList{QStringLiteral("   7"), QStringLiteral("A-123"), 2, 0, QStringLiteral("15/06/2025"),
                         QStringLiteral("1.3.01.001"), QStringLiteral("2.1.01.001")} +
            pie,
        linea("2.1.03.001", 4, "H", 100) + sinCabecera + sinBanco + pie,
    };
    EXPECT_EQ(Textos(lineas), Textos(esperadas));

    // The header keeps the apostrophes of its texts.
    EXPECT_EQ(Textos(Rows(QStringLiteral("SELECT Fecha, FechaEstInicio, TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Nombre, "
                                  "DOMICILIO, Localidad, CodigoPostal, IDPROVINCIA, TELEFONO, DOCUMENTOTIPO, "
                                  "DOCUMENTONUMERO, CondicionIva, COMENTARIOS, TCOrigen, ComprobanteOrigen, "
                                  "Finalizada, Importe, UNegocio FROM V_MV_CPTE"))),
              Textos(QList<QVariantList>{{QStringLiteral("02/06/2025"), QStringLiteral("02/06/2025"),
                                    QStringLiteral("OPG"), QStringLiteral("000100000123X"), 0,
                                    QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                                    QStringLiteral("Av. Pellegrini 1450").leftJustified(50),
                                    QStringLiteral("Rosario"), QStringLiteral("2000   "), QStringLiteral("  21"),
                                    QStringLiteral("0341-4480000"), QStringLiteral("  80"),
                                    QStringLiteral("30712345678  "), QStringLiteral("   1"),
                                    QStringLiteral("Pago factura 'A' 0001-00000456"), QStringLiteral("OPG"),
                                    QStringLiteral("000100000123X"), true, 1000, QStringLiteral("   1")}}));

    // The supplier line's 1000 split 60/40 under the entry's number.
    EXPECT_EQ(Textos(Rows(QStringLiteral("SELECT [NUMERO ASIENTO], CUENTA, [DEBE-HABER], CCosto, Importe "
                                         "FROM MV_ASIENTOSCCOSTO ORDER BY CCosto"))),
              Textos(QList<QVariantList>{{1, QStringLiteral("2.1.01.001"), QStringLiteral("D"), QStringLiteral("1"), 600},
                                   {1, QStringLiteral("2.1.01.001"), QStringLiteral("D"), QStringLiteral("2"), 400}}));

    const QList<QVariantList> accion = Rows(QStringLiteral(
        "SELECT TC, IdComprobante, IdComplemento, Tipo_accion, Usuario, PC, SYSTEMUSER, FECHAHORA "
        "FROM V_MV_CpteAcciones"));
    ASSERT_EQ(accion.size(), 1);
    EXPECT_EQ(accion[0].mid(0, 7), (QVariantList{QStringLiteral("OPG"), QStringLiteral("000100000123X"), 0,
                                                  QStringLiteral("A"), QStringLiteral("mvdemo"),
                                                  libSistema().NombreEquipo(), QStringLiteral("PC1|MVDEMO")}));
    EXPECT_LE(accion[0][7].toDateTime().secsTo(QDateTime::currentDateTime()), 120);

    // The receipt book moved past the saved number, whose control row is kept.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 124);
    EXPECT_EQ(Rows(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA FROM V_MV_CTROL_CPTE")),
              (QList<QVariantList>{{QStringLiteral(" OPG"), QStringLiteral("0001"), QStringLiteral("00000123"),
                                    QStringLiteral("X")}}));
}

// The number in the window taken by another workstation meanwhile: the attempt
// under it is rolled back without a word and the order is saved under the next
// number, which is announced.
TEST_F(ActualizarDatos, ADuplicateNumberRollsBackQuietlyAndTheNextNumberIsTaken) {
    Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('OPG', '000100000123X', 0)"));
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 124"));
    v_.Grabar();
    EXPECT_FALSE(v_.bError);
    EXPECT_EQ(Prompts(), QStringList{QStringLiteral("El numero asignado es: 0001 00000124X")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE ORDER BY IDCOMPROBANTE")),
              (QList<QVariantList>{{QStringLiteral("000100000123X")}, {QStringLiteral("000100000124X")}}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT NUMERO FROM MV_ASIENTOS WHERE TC = 'OPG'")),
              (QList<QVariantList>{{QStringLiteral("00000124")}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 125);
}

TEST_F(ActualizarDatos, RefusalsSendNothing) {
    const struct {
        const char* nombre;
        std::function<void(ActualizarDatos&)> preparar;
        const char* mensaje;
        bool error;
    } casos[] = {
        {"no record type", [](ActualizarDatos& t) { t.SetCfg(QStringLiteral("TIPOREGFACTURACION"), QVariant()); },
         "No se ha informado El Tipo de Registro que generará el Asiento, corrija esto desde configuración y vuelva "
         "a intentarlo",
         true},
        {"cheque without bank", [](ActualizarDatos& t) { t.v_.Filas.PonerCelda(1, kColCodBanco, QString()); },
         "No se ha informado el Codigo de Banco, corrijalo y vuelva a grabar", true},
        {"cost centres cancelled",
         [](ActualizarDatos& t) {
             t.Exec(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0"));
             t.operator_.modal([](QDialog& d) {
                 static_cast<FrmConfirmaCCosto&>(d).CmdCancelar_Click();
                 return d.result();
             });
         },
         "Cancelado por el usuario, debe confirmar todos los centros de costos para poder grabar", true},
        // A refusal like the others: the window keeps the order.
        {"not a new order", [](ActualizarDatos& t) { t.v_.bNuevo = false; }, "Opcion no implementada...!!!", true},
        // Told as the total it is, not as an entry that does not balance.
        {"a total below zero",
         [](ActualizarDatos& t) {
             t.v_.Filas = {Fila({{kColCpte, "CAJA"}, {kColImporte, "-100"}}), Fila({})};
         },
         "El Total de la Orden de Pago debe ser mayor a cero", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        v_.bError = false;
        const QString banco = v_.Celda(1, kColCodBanco);
        c.preparar(*this);
        const QList<QVariantList> antes = Escrito();
        const int mostrados = operator_.shown().size();
        // Through the word GRABAR: a refused order stays in the window.
        v_.Grabar();
        EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
        EXPECT_EQ(v_.bError, c.error);
        EXPECT_FALSE(v_.bNumeroDuplicado);
        ASSERT_EQ(operator_.shown().size(), mostrados + 1);
        EXPECT_EQ(operator_.shown().last().prompt, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(Escrito(), antes);
        // Back to the order of the fixture.
        SetCfg(QStringLiteral("TIPOREGFACTURACION"), QStringLiteral("OP"));
        Llenar();
        v_.Filas.PonerCelda(1, kColCodBanco, banco);
        Exec(QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 1"));
    }
}

// The entry number cannot be read and the operator leaves its error dialog: the
// save stops there, nothing is written under an entry number 0.
TEST_F(ActualizarDatos, AnEntryNumberLeftByTheOperatorStopsTheSave) {
    // No split to insert, so that nothing but the stop can keep the batch out.
    Exec(QStringLiteral("DELETE FROM MA_CUENTASCCOSTO"));
    const QList<QVariantList> antes = Escrito();
    Exec(QStringLiteral("ALTER TABLE MV_ASIENTOSCCOSTO RENAME TO MV_ASIENTOSCCOSTO_APARTE"));
    operator_.fallback(vb::vbAbort);
    v_.Grabar();
    Exec(QStringLiteral("ALTER TABLE MV_ASIENTOSCCOSTO_APARTE RENAME TO MV_ASIENTOSCCOSTO"));
    EXPECT_TRUE(v_.bError);
    EXPECT_FALSE(v_.bNumeroDuplicado);
    // Only the error dialogs of the reading (the recordset's, then the number's).
    ASSERT_FALSE(operator_.shown().isEmpty());
    for (const vb::ShownBox& caja : operator_.shown())
        EXPECT_TRUE(caja.prompt.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error"))) << caja.prompt.toStdString();
    EXPECT_EQ(Escrito(), antes);
}

TEST_F(ActualizarDatos, OnlyASavedOrderWithThePrintTogglePressedRebuildsTheReceiptRows) {
    const struct {
        const char* nombre;
        bool imprimir;
        bool fallida;
        bool reconstruido;
    } casos[] = {
        {"toggle released", false, false, false},
        {"toggle pressed", true, false, true},
        {"toggle pressed, a statement of the writing pass failed", true, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const char* tabla : {"V_MV_CPTE", "MV_ASIENTOS", "MV_ASIENTOSCCOSTO", "V_MV_CTROL_CPTE", "AUX_MV_CPTE"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
        // A receipt row of this workstation left by an earlier print.
        Exec(QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, IDCOMPROBANTE) VALUES (' OPG', 'PC1|MVDEMO', 'viejo')"));
        Llenar();
        v_.BotonImprimir = c.imprimir;
        // The write transaction's third statement, past its BEGIN and the book's row.
        if (c.fallida) ado::testing::FailStatement(3);
        v_.Grabar();
        const bool fallo = ado::testing::FaultFired();
        ado::testing::ClearFaults();
        EXPECT_EQ(fallo, c.fallida);
        EXPECT_EQ(v_.bError, c.fallida);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE IDCOMPROBANTE = 'viejo'")).toInt(),
                  c.reconstruido ? 0 : 1);
    }
}

}  // namespace

namespace {

// A line that fails while the entry is built: a cheque whose clearing days do
// not fit their column. Whatever the operator answers, no voucher is committed
// without its whole, balanced entry.
TEST_F(ActualizarDatos, AFailedEntryLineNeverLeavesAnUnbalancedVoucher) {
    const struct {
        const char* nombre;
        std::initializer_list<int> respuestas;
        int dialogosError;
        bool avisoBalance;
    } casos[] = {
        // The clearing code overflows: an overflow is never passed over, so
        // Ignore stops the save like leave.
        {"ignored: the save stops", {vb::vbIgnore}, 1, false},
        {"retried, then ignored", {vb::vbRetry, vb::vbIgnore}, 2, false},
        {"abandoned", {vb::vbAbort}, 1, false},
    };
    v_.Filas.PonerCelda(1, kColClearing, QStringLiteral("99999"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QList<QVariantList> antes = Escrito();
        const int mostrados = operator_.shown().size();
        operator_.answers(c.respuestas);
        v_.bError = false;
        v_.Grabar();
        EXPECT_TRUE(v_.bError);
        EXPECT_FALSE(v_.bNumeroDuplicado);
        EXPECT_EQ(Escrito(), antes);
        const QList<vb::ShownBox> vistos = operator_.shown().mid(mostrados);
        ASSERT_EQ(vistos.size(), c.dialogosError + (c.avisoBalance ? 1 : 0));
        for (int i = 0; i < c.dialogosError; ++i)
            EXPECT_TRUE(vistos[i].prompt.contains(QStringLiteral("ACTUALIZAR DATOS"))) << vistos[i].prompt.toStdString();
        if (c.avisoBalance) {
            EXPECT_EQ(vistos.last().prompt,
                      QStringLiteral("El asiento del comprobante está incompleto o no balancea (Debe: 1000,00, Haber: "
                                     "700,00). No se ha grabado nada, corrija los datos y vuelva a grabar"));
            EXPECT_EQ(vistos.last().title, QStringLiteral("Atención!!!"));
        }
    }
    // Corrected, the same order saves.
    v_.Filas.PonerCelda(1, kColClearing, QStringLiteral("2"));
    v_.bError = false;
    v_.Grabar();
    EXPECT_FALSE(v_.bError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE TC = 'OPG'")).toInt(), 4);
}

// Rows that are no payment means (a card account, an ordinary account) are
// neither counted nor posted nor split over cost centres.
TEST_F(ActualizarDatos, OnlyPaymentMeansRowsArePostedAndSplit) {
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago) VALUES "
                        "('1.1.05.001', 'VISA', 'Tarjeta Visa', 'TJ')"));
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                        "('5.1.01.001', '1', 100, 1), ('1.1.05.001', '1', 100, 1)"));
    QVector<FilaPagos> filas;
    for (int i = 0; i < v_.Filas.size(); ++i) {
        FilaPagos fila;
        for (int c = 0; c < kColumnasGrillaPagos; ++c) fila.append(v_.Celda(i, c));
        filas.append(fila);
    }
    filas.insert(1, Fila({{kColCpte, "GAS"}, {kColImporte, "250"}}));
    filas.insert(2, Fila({{kColCpte, "VISA"}, {kColImporte, "75"}}));
    v_.Filas = filas;
    v_.Grabar();
    ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT Cuenta FROM MV_ASIENTOS WHERE TC = 'OPG' ORDER BY Secuencia")),
              (QList<QVariantList>{{QStringLiteral("2.1.01.001")}, {QStringLiteral("1.1.01.001")},
                                   {QStringLiteral("1.1.01.002")}, {QStringLiteral("2.1.03.001")}}));
    EXPECT_EQ(libUtil().TextoDeValor(Scalar(QStringLiteral("SELECT Importe FROM V_MV_CPTE"))), QStringLiteral("1000"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT CUENTA FROM MV_ASIENTOSCCOSTO")),
              (QList<QVariantList>{{QStringLiteral("2.1.01.001")}}));
}

// Every split stored through the word GRABAR adds up to its line to the cent,
// whatever the line's sign and whoever chose the split: the account's own rows
// or a distribution table, taken without asking or accepted in the window. A
// cost centre removed once the operator has accepted the split refuses the
// save, which writes nothing.
TEST_F(ActualizarDatos, EveryStoredSplitAddsUpToItsLine) {
    using Ventana = std::function<void(ActualizarDatos&, FrmConfirmaCCosto&)>;
    // Aceptar until the window takes the split, as an operator who reads each box and accepts again.
    const auto aceptar = [](ActualizarDatos&, FrmConfirmaCCosto& w) {
        for (int i = 0; i < 3 && w.result() != QDialog::Accepted; ++i) w.CmdAceptar_Click();
    };
    const QString fueraDeLimites = QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!");
    const struct {
        const char* nombre;
        QStringList preparar;
        QVector<FilaPagos> filas;
        Ventana ventana;
        int ventanas;
        QStringList avisos;  // the start of each box shown, in order
        QList<QVariantList> reparto;  // CUENTA, CCosto, Importe of every row stored, by account and amount
    } casos[] = {
        {"a line of -100 in thirds, in the window",
         {QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                         "('1.1.01.001', '1', 33.33, 0), ('1.1.01.001', '2', 33.33, 0), "
                         "('1.1.01.001', '21', 33.33, 0)")},
         {Fila({{kColCpte, "CAJA"}, {kColImporte, "1100"}}), Fila({{kColCpte, "CAJA"}, {kColImporte, "-100"}})},
         aceptar,
         2,
         {QStringLiteral("El reparto no suma el importe total: la línea 3 toma la diferencia de redondeo y queda en "
                         "366,74"),
          QStringLiteral("El reparto no suma el importe total: la línea 3 toma la diferencia de redondeo y queda en "
                         "-33,34")},
         {{QStringLiteral("1.1.01.001"), QStringLiteral("21"), -33.34},
          {QStringLiteral("1.1.01.001"), QStringLiteral("1"), -33.33},
          {QStringLiteral("1.1.01.001"), QStringLiteral("2"), -33.33},
          {QStringLiteral("1.1.01.001"), QStringLiteral("1"), 366.63},
          {QStringLiteral("1.1.01.001"), QStringLiteral("2"), 366.63},
          {QStringLiteral("1.1.01.001"), QStringLiteral("21"), 366.74},
          {QStringLiteral("2.1.01.001"), QStringLiteral("2"), 400},
          {QStringLiteral("2.1.01.001"), QStringLiteral("1"), 600}}},
        {"60 + 30 % of a table its flag takes without asking",
         {QStringLiteral("UPDATE MA_CUENTAS SET CC_DIST = 'T1' WHERE CODIGO = '2.1.01.001'"),
          QStringLiteral("INSERT INTO MA_CUENTAS_CCDIST (CODIGO, NOMBRE, CONCEPTO, CCOSTO, PORCENTAJE, "
                         "PIDECONFIRMACION) VALUES ('T1', 'Gastos', 'Reparto', '1', 60, 1), "
                         "('T1', 'Gastos', 'Reparto', '2', 30, 1)")},
         {Fila({{kColCpte, "CAJA"}, {kColImporte, "1000"}})},
         // Shown, it is refused as it stands; the operator gives the second row its 40 %.
         [](ActualizarDatos&, FrmConfirmaCCosto& w) {
             EXPECT_EQ(w.FgCCosto->TextMatrix(2, 4), QStringLiteral("300,00"));
             w.CmdAceptar_Click();
             EXPECT_NE(w.result(), QDialog::Accepted);
             w.FgCCosto->setTextMatrix(2, 3, QStringLiteral("40"));
             w.FgCCosto->setTextMatrix(2, 4, QStringLiteral("400,00"));
             w.CmdAceptar_Click();
         },
         1,
         {fueraDeLimites},
         {{QStringLiteral("2.1.01.001"), QStringLiteral("2"), 400},
          {QStringLiteral("2.1.01.001"), QStringLiteral("1"), 600}}},
        {"50.4 / 50.4 / 0.1 % of 10 taken without asking",
         {QStringLiteral("DELETE FROM MA_CUENTASCCOSTO"),
          QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                         "('2.1.01.001', '1', 50.4, 1), ('2.1.01.001', '2', 50.4, 1), "
                         "('2.1.01.001', '21', 0.1, 1)")},
         {Fila({{kColCpte, "CAJA"}, {kColImporte, "10"}})},
         aceptar,
         0,
         {},
         {{QStringLiteral("2.1.01.001"), QStringLiteral("21"), 0.01},
          {QStringLiteral("2.1.01.001"), QStringLiteral("2"), 4.95},
          {QStringLiteral("2.1.01.001"), QStringLiteral("1"), 5.04}}},
        // 95.7387 % of 246.99 is 236.465013..., 4.2613 % 10.524987...: each
        // rounded once the shares add up, with no difference for a share to take.
        {"percentages typed in the window over a line of 246,99",
         {QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0")},
         {Fila({{kColCpte, "CAJA"}, {kColImporte, "246,99"}})},
         [aceptar](ActualizarDatos& t, FrmConfirmaCCosto& w) {
             for (const auto& [fila, porcentaje] : {std::pair{1, "95,7387"}, std::pair{2, "4,2613"}}) {
                 w.FgCCosto->setRow(fila);
                 w.FgCCosto->setCol(3);
                 w.TextPropiedades(w.txtEdit2, 3);
                 w.txtEdit2->setText(QString::fromLatin1(porcentaje));
                 w.CampoValida(w.txtEdit2);
                 w.FgCCosto->setTextMatrix(fila, 3, w.txtEdit2->text());
             }
             aceptar(t, w);
         },
         1,
         {},
         {{QStringLiteral("2.1.01.001"), QStringLiteral("2"), 10.52},
          {QStringLiteral("2.1.01.001"), QStringLiteral("1"), 236.47}}},
        {"a cost centre removed after Aceptar",
         {QStringLiteral("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0")},
         {Fila({{kColCpte, "CAJA"}, {kColImporte, "1000"}})},
         [aceptar](ActualizarDatos& t, FrmConfirmaCCosto& w) {
             aceptar(t, w);
             t.Exec(QStringLiteral("DELETE FROM TA_CCOSTO WHERE Codigo = '2'"));
         },
         1,
         {QStringLiteral("El Centro de Costo 2 del reparto de la cuenta 2.1.01.001 ya no puede tomar importes: El "
                         "Centro de Costo ingresado es inexistente.\r\n\r\nNo se ha grabado nada, vuelva a grabar "
                         "para confirmar los centros de costos de nuevo")},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each order on a fresh demo company.
        if (&c != casos) {
            TearDown();
            SetUp();
        }
        const qsizetype mostrados = operator_.shown().size();
        for (const QString& sentencia : c.preparar) Exec(sentencia);
        v_.Filas = c.filas + QVector<FilaPagos>{Fila({})};
        int ventanas = 0;
        operator_.modal([&](QDialog& d) {
            ++ventanas;
            c.ventana(*this, static_cast<FrmConfirmaCCosto&>(d));
            return d.result();
        });
        v_.Grabar();
        EXPECT_EQ(ventanas, c.ventanas);
        QStringList avisos;
        for (const vb::ShownBox& caja : operator_.shown().mid(mostrados)) avisos << caja.prompt;
        ASSERT_EQ(avisos.size(), c.avisos.size()) << avisos.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < avisos.size(); ++i) EXPECT_TRUE(avisos[i].startsWith(c.avisos[i])) << avisos[i].toStdString();
        EXPECT_EQ(v_.bError, c.reparto.isEmpty());
        EXPECT_EQ(Textos(Rows(QStringLiteral("SELECT CUENTA, CCosto, Importe FROM MV_ASIENTOSCCOSTO "
                                             "ORDER BY CUENTA, Importe, CCosto"))),
                  Textos(c.reparto));
        if (c.reparto.isEmpty()) EXPECT_EQ(Ordenes(), 0);
    }
}

}  // namespace

namespace {

// An error the operator passes over in the questions pass comes back inside the
// write transaction, where nothing may be passed over: the save is refused, and
// the operator is told why even though he saw that box before.
TEST_F(ActualizarDatos, ASaveRefusedInTheWritingPassTellsWhyEvenWithABoxSeenBefore) {
    // The reconciliation guard cannot look up its table; the operator goes on without it.
    Exec(QStringLiteral("DELETE FROM MA_CUENTASCCOSTO"));
    Exec(QStringLiteral("ALTER TABLE VT_CUENTAS_CONC RENAME TO VT_CUENTAS_CONC_APARTE"));
    const QList<QVariantList> antes = Escrito();
    operator_.fallback(vb::vbIgnore);
    v_.Grabar();
    Exec(QStringLiteral("ALTER TABLE VT_CUENTAS_CONC_APARTE RENAME TO VT_CUENTAS_CONC"));
    EXPECT_TRUE(v_.bError);
    EXPECT_EQ(Escrito(), antes);
    EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
    // The guard's errors (the lookup's, then its closed recordset's, for each
    // entry line) answered in the questions pass; then, once the transaction
    // ended, one box with OK alone: nothing was saved, and the first error of
    // the writing pass, answered unseen, is why.
    const QList<vb::ShownBox>& vistos = operator_.shown();
    ASSERT_GE(vistos.size(), 3) << Prompts().join(QLatin1Char('\n')).toStdString();
    const qsizetype preguntas = vistos.size() - 1;
    EXPECT_TRUE(vistos[0].prompt.contains(QStringLiteral("VT_CUENTAS_CONC"))) << vistos[0].prompt.toStdString();
    for (qsizetype i = 0; i < preguntas; ++i) EXPECT_EQ(vistos[i].buttons & 7, int(vb::vbAbortRetryIgnore));
    const vb::ShownBox& ultima = vistos.last();
    EXPECT_EQ(ultima.buttons & 7, int(vb::vbOKOnly));
    EXPECT_TRUE(ultima.prompt.contains(QStringLiteral("no se ha grabado nada"))) << ultima.prompt.toStdString();
    EXPECT_TRUE(ultima.prompt.endsWith(vistos[0].prompt)) << ultima.prompt.toStdString();
}


// The connection is lost at the first read inside the save's transaction, which
// went with it. The save sends nothing on a new connection, where the rest of
// the order would be committed outside that transaction while the operator is
// told it failed; it ends with one box saying nothing was saved and why. The
// order stays in the window, and once the operator has reconnected it is saved
// once.
TEST_F(ActualizarDatos, AConnectionLostWhileTheOrderIsWrittenIsNotReopenedWithinTheSave) {
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    const QList<QVariantList> antes = Escrito();
    bool enTransaccion = false;
    server->statementError = [&](const QString& sql) -> std::optional<ado::Error> {
        if (enTransaccion && sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            server->dropsLeft = 1;
            server->statementError = {};
        }
        if (sql.contains(QLatin1String("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO"))) enTransaccion = true;
        return std::nullopt;
    };
    const qsizetype abiertas = server->opened.size();
    v_.Grabar();
    EXPECT_TRUE(v_.bError);
    EXPECT_EQ(server->opened.size(), abiertas) << "no connection was opened within the save";
    EXPECT_EQ(Escrito(), antes);
    EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
    ASSERT_EQ(operator_.shown().size(), 1) << Prompts().join(QLatin1Char('\n')).toStdString();
    const vb::ShownBox caja = operator_.shown().first();
    EXPECT_EQ(caja.buttons & 7, int(vb::vbOKOnly));
    EXPECT_TRUE(caja.prompt.contains(QStringLiteral("no se ha grabado nada"))) << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QStringLiteral("General network error"))) << caja.prompt.toStdString();

    // The next save asks about the lost connection, seen; Yes reconnects.
    operator_.answers({vb::vbYes});
    v_.Grabar();
    EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 124);
}

// The link is lost during the COMMIT of the save, after the server committed
// the order or before it reached it: the operator is told the order may have
// been saved, without a number, never that nothing was, and the order stays in
// the window. His next F2, once the link is back, finds the order in the
// database by what the save wrote and tells it saved under its number (the
// window reset, so that it is not saved twice) or not saved (it stays, and the
// next F2 saves it once).
TEST_F(ActualizarDatos, AnOrderWhoseLinkWasLostAtTheCommitIsSettledOnceTheLinkIsBack) {
    UsarCarpeta();
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    operator_.fallback(vb::vbYes);  // the lost connection: try again
    for (const bool confirmada : {false, true}) {
        SCOPED_TRACE(confirmada ? "committed by the server" : "not committed");
        Llenar();
        const int antes = Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt();
        server->commitDrops = 1;
        server->commitReachesServer = confirmada;
        qsizetype mostrados = operator_.shown().size();
        v_.Grabar();
        EXPECT_TRUE(v_.bError);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes + (confirmada ? 1 : 0));
        EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
        const QString numero = v_.txtFields.Texto(QStringLiteral("SUCURSAL")) + QLatin1Char(' ') +
                               v_.txtFields.Texto(QStringLiteral("NUMERO")) + v_.txtFields.Texto(QStringLiteral("LETRA"));
        ASSERT_EQ(operator_.shown().size(), mostrados + 1) << Prompts().join(QLatin1Char('\n')).toStdString();
        const QString dicho = operator_.shown().last().prompt;
        EXPECT_TRUE(dicho.startsWith(QString::fromUtf8("La orden de pago puede haber quedado grabada: se perdió la "
                                                       "conexión con la base de datos mientras se confirmaba")))
            << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(numero)) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(QStringLiteral("grabado nada"), Qt::CaseInsensitive)) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(QStringLiteral("No se pudo anotar la orden fuera de la base de datos")))
            << dicho.toStdString();
        EXPECT_EQ(QDir(home_.file(QStringLiteral("inciertas"))).entryList(QDir::Files).size(), 1);

        // F2 again, the link back: settled first. A stored order that the
        // operator changed since is still his: it is not saved again.
        if (confirmada) v_.Filas.PonerCelda(1, kColClearing, QStringLiteral("3"));
        mostrados = operator_.shown().size();
        v_.Grabar();
        const QStringList vistos = Prompts().mid(mostrados);
        ASSERT_FALSE(vistos.isEmpty());
        const QString resuelto = vistos.last();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes + (confirmada ? 1 : 0));
        EXPECT_TRUE(QDir(home_.file(QStringLiteral("inciertas"))).entryList(QDir::Files).isEmpty());
        if (confirmada) {
            EXPECT_TRUE(resuelto.startsWith(QString::fromUtf8("La orden de pago que no se había podido confirmar quedó "
                                                              "grabada con el número ") +
                                            numero + QLatin1Char('.')))
                << resuelto.toStdString();
            EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QString()) << "the window was reset";
        } else {
            EXPECT_TRUE(resuelto.startsWith(QString::fromUtf8("La orden de pago que no se había podido confirmar no "
                                                              "quedó grabada: sigue en la pantalla, grábela de nuevo.")))
                << resuelto.toStdString();
            EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
            v_.Grabar();
            EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes + 1);
        }
    }
}

// The order's record cannot be written before its COMMIT (its folder a file,
// or a link, told once at the start, or found so only at the F2): no COMMIT is
// sent. The save is rolled back, and one box, at every F2, says why nothing was
// saved, names the folder and what to do; once the folder is usable the same
// F2 saves.
TEST_F(ActualizarDatos, NoCommitIsSentWithoutTheOrdersRecordOnTheDisk) {
    const QString carpeta = UsarCarpeta();
    const QString otra = home_.file(QStringLiteral("otra"));
    ASSERT_TRUE(QDir().mkpath(otra));
    const struct Caso {
        const char* nombre;
        std::function<void()> estorbar;
        const char* porque;
    } casos[] = {
        {"a file where the folder goes",
         [&] {
             QFile estorbo(carpeta);
             ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
         },
         "no es una carpeta"},
        {"the folder a link", [&] { ASSERT_TRUE(QFile::link(otra, carpeta)); }, "enlace"},
    };
    for (const Caso& c : casos) {
        for (const bool alIniciar : {true, false}) {
            SCOPED_TRACE(c.nombre);
            SCOPED_TRACE(alIniciar ? "seen at the start" : "first seen at the F2");
            QDir(carpeta).removeRecursively();
            c.estorbar();
            // Told once when the program starts, as it stands.
            posting::testing::OlvidarInciertas();
            if (alIniciar) posting::ResolverInciertas(nullptr);
            const QList<QVariantList> antes = Escrito();
            const qsizetype mostrados = operator_.shown().size();
            // Each F2 says it, at once and alone.
            for (int f2 = 0; f2 < 2; ++f2) {
                const qsizetype desde = operator_.shown().size();
                v_.Grabar();
                EXPECT_TRUE(v_.bError);
                EXPECT_EQ(Escrito(), antes);
                const QStringList vistos = Prompts().mid(desde);
                ASSERT_EQ(vistos.size(), 1) << vistos.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(vistos.first().startsWith(QStringLiteral("No se ha grabado nada")))
                    << vistos.first().toStdString();
                EXPECT_TRUE(vistos.first().contains(QLatin1Char('"') + carpeta + QLatin1Char('"')))
                    << vistos.first().toStdString();
                EXPECT_TRUE(vistos.first().contains(QString::fromUtf8(c.porque))) << vistos.first().toStdString();
                EXPECT_TRUE(vistos.first().contains(QStringLiteral("Libere espacio"))) << vistos.first().toStdString();
                EXPECT_TRUE(QDir(otra).isEmpty());
                EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"));
            }

            // The folder mended: the order is saved, and its record gone.
            ASSERT_TRUE(QFile::remove(carpeta));
            v_.Grabar();
            EXPECT_FALSE(v_.bError) << Prompts().mid(mostrados).join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Ordenes(), antes.at(1).at(1).toInt() + 1);
            EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty());
            Llenar();
            v_.txtFields.PonerTexto(QStringLiteral("NUMERO"), QStringLiteral("00000%1").arg(200 + Ordenes()));
        }
    }
}

// Another program goes through the folder just as a save has created its
// record's file and before the save locks it: it takes the file for one a
// program left cut short and removes it. The save writes its record again,
// under another name, and commits.
TEST_F(ActualizarDatos, ARecordRemovedBeforeItsLockIsWrittenAgain) {
    const QString carpeta = UsarCarpeta();
    static int creadas = 0;
    creadas = 0;
    posting::testing::PonerPasoDeConfirmacion([](const char* paso) {
        if (QByteArray(paso) != "creada" || creadas++ > 0) return;
        posting::ResolverInciertas(nullptr);
    });
    const auto sinPaso = qScopeGuard([] { posting::testing::PonerPasoDeConfirmacion(nullptr); });
    const int antes = Ordenes();
    v_.Grabar();
    EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Ordenes(), antes + 1);
    EXPECT_EQ(creadas, 2);
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An order left unknown by another program of this user that still runs (it
// holds its file's lock): this program leaves it to that one, and refuses to
// save the same order, saying why; once that program has ended, this one
// settles it, once.
TEST_F(ActualizarDatos, AnOrderLeftUnknownByAnotherRunningProgramIsLeftToIt) {
    UsarCarpeta();
    // The window's order, left unknown by a save that wrote nothing.
    ASSERT_EQ(posting::AnotarIncierta(OrdenDeEstePuesto()), QString());
    posting::testing::OlvidarInciertas();
    const QStringList archivos = QDir(home_.file(QStringLiteral("inciertas"))).entryList(QDir::Files);
    ASSERT_EQ(archivos.size(), 1);
    const QString archivo = QDir(home_.file(QStringLiteral("inciertas"))).filePath(archivos.first());
    // The other program, holding the file's lock until its input ends.
    QProcess otro;
    otro.start(QStringLiteral("flock"), {archivo, QStringLiteral("sh"), QStringLiteral("-c"),
                                         QStringLiteral("echo tomado; exec cat")});
    ASSERT_TRUE(otro.waitForStarted());
    while (!otro.canReadLine()) ASSERT_TRUE(otro.waitForReadyRead(-1));
    ASSERT_EQ(otro.readLine().trimmed(), QByteArray("tomado"));

    const int antes = Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt();
    v_.Grabar();
    ASSERT_EQ(operator_.shown().size(), 1) << Prompts().join(QLatin1Char('\n')).toStdString();
    const QString dicho = operator_.shown().last().prompt;
    EXPECT_TRUE(dicho.startsWith(QStringLiteral("No se graba: esta orden de pago puede haber quedado grabada")))
        << dicho.toStdString();
    EXPECT_TRUE(dicho.contains(QStringLiteral("Otra ventana del programa"))) << dicho.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes);
    EXPECT_TRUE(QFile::exists(archivo));

    // While it stays the same file, of the same size and time of change, it is
    // not read again: its bytes changed under that identity go unseen.
    {
        struct stat visto {};
        ASSERT_EQ(::stat(QFile::encodeName(archivo).constData(), &visto), 0);
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray original = f.readAll();
        const auto reescribir = [&](const QByteArray& texto) {
            ASSERT_TRUE(f.seek(0));
            ASSERT_EQ(f.write(texto), texto.size());
            ASSERT_TRUE(f.flush());
            const timespec tiempos[2] = {visto.st_atim, visto.st_mtim};
            ASSERT_EQ(::futimens(f.handle(), tiempos), 0);
        };
        reescribir(QByteArray(original.size(), 'x'));
        v_.Grabar();
        ASSERT_EQ(operator_.shown().size(), 2) << Prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(operator_.shown().last().prompt, dicho);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes);
        reescribir(original);
    }

    otro.closeWriteChannel();
    ASSERT_TRUE(otro.waitForFinished(-1));
    v_.Grabar();
    ASSERT_EQ(operator_.shown().size(), 3) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(operator_.shown().last().prompt.contains(QString::fromUtf8("no quedó grabada: sigue en la pantalla")))
        << operator_.shown().last().prompt.toStdString();
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes);
    v_.Grabar();
    EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), antes + 1);
}

// The server answers the COMMIT of the save with an error that does not say
// whether it committed (a time-out, a cancel, "completion unknown", a failure
// it does not describe), after it committed or before: the operator is told the
// order may have been saved, and the next F2 settles it as the database holds
// it; the order is never stored twice.
TEST_F(ActualizarDatos, ACommitAnsweredWithoutSayingWhetherItCommittedIsSettledAsTheDatabaseHoldsIt) {
    UsarCarpeta();
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    const ado::Error respuestas[] = {
        datatest::ProviderError(vb::E_FAIL, QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]Query timeout expired"),
                                QStringLiteral("HYT00")),
        datatest::ProviderError(vb::E_FAIL, QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]Operation canceled"),
                                QStringLiteral("HY008")),
        datatest::ProviderError(vb::E_FAIL, QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]Statement completion unknown"),
                                QStringLiteral("40003")),
        datatest::ProviderError(vb::E_FAIL, QString(), QStringLiteral("HY000")),
    };
    for (const ado::Error& respuesta : respuestas) {
        for (const bool confirmada : {true, false}) {
            SCOPED_TRACE(respuesta.SQLState.toStdString());
            SCOPED_TRACE(confirmada ? "committed by the server" : "not committed");
            Llenar();
            const int antes = Ordenes();
            server->commitDrops = 1;
            server->commitReachesServer = confirmada;
            server->commitAnswer = respuesta;
            qsizetype mostrados = operator_.shown().size();
            v_.Grabar();
            server->commitAnswer.reset();
            EXPECT_EQ(Ordenes(), antes + (confirmada ? 1 : 0));
            ASSERT_EQ(operator_.shown().size(), mostrados + 1) << Prompts().join(QLatin1Char('\n')).toStdString();
            const QString dicho = operator_.shown().last().prompt;
            EXPECT_TRUE(dicho.startsWith(QStringLiteral("La orden de pago puede haber quedado grabada"))) << dicho.toStdString();
            EXPECT_FALSE(dicho.contains(QStringLiteral("grabado nada"), Qt::CaseInsensitive)) << dicho.toStdString();

            mostrados = operator_.shown().size();
            v_.Grabar();
            ASSERT_EQ(operator_.shown().size(), mostrados + 1) << Prompts().join(QLatin1Char('\n')).toStdString();
            const QString resuelto = operator_.shown().last().prompt;
            EXPECT_EQ(resuelto.contains(QString::fromUtf8("quedó grabada con el número")), confirmada) << resuelto.toStdString();
            EXPECT_EQ(Ordenes(), antes + (confirmada ? 1 : 0));
            if (!confirmada) {
                v_.Grabar();
                EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
            }
            EXPECT_EQ(Ordenes(), antes + 1);
        }
    }
}

// The kept order was stored; the operator cleared the window and typed the
// same payment again in other words. The F2 that tells him the kept order was
// stored ends there: what to do with the order on the window is his to decide.
TEST_F(ActualizarDatos, TheF2ThatTellsAKeptOrderSavesNothingElse) {
    UsarCarpeta();
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    operator_.fallback(vb::vbYes);  // the lost connection: try again
    const std::function<void(FrmMvPagosDatos&)> otrasPalabras[] = {
        [](FrmMvPagosDatos& v) { v.Filas.PonerCelda(0, kColImporte, QStringLiteral("600,00")); },
        [](FrmMvPagosDatos& v) {
            v.Filas = {
                Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                      {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
                      {kColAuxCuentaOrigen, "1.3.01.001"}}),
                Fila({{kColCpte, "CAJA"}, {kColImporte, "600"}}),
                Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
                Fila({}),
            };
        },
    };
    for (const auto& retipear : otrasPalabras) {
        Llenar();
        const int antes = Ordenes();
        server->commitDrops = 1;
        server->commitReachesServer = true;
        v_.Grabar();
        ASSERT_EQ(Ordenes(), antes + 1);
        v_.Inicializa();
        Llenar();
        retipear(v_);
        const qsizetype mostrados = operator_.shown().size();
        v_.Grabar();
        const QStringList vistos = Prompts().mid(mostrados);
        ASSERT_EQ(vistos.size(), 1) << vistos.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(vistos.first().contains(QString::fromUtf8("quedó grabada con el número"))) << vistos.first().toStdString();
        EXPECT_EQ(Ordenes(), antes + 1);
        EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("2.1.01.001"))
            << "the window keeps what the operator typed";
    }
}

// Window A's order is lost at its COMMIT, before the server stored it, and
// kept; within the same minute window B of the same workstation and user saves
// the same supplier, total and concept under the number A had, with its cash in
// two rows. A, started again, is told that its order was not stored: B's rows
// are not its rows.
TEST_F(ActualizarDatos, AnotherOrderOfTheSameMinuteUnderTheSameNumberIsNotTakenForTheKeptOne) {
    const QString carpeta = UsarCarpeta();
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    operator_.fallback(vb::vbYes);
    // B's rows: its cash in two rows; the same rows with the amounts moved
    // between the cash and the cheque.
    const QVector<FilaPagos> variantes[] = {
        {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "500"}}),
            Fila({{kColCpte, "CAJA"}, {kColImporte, "100"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                  {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
                  {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
            Fila({}),
        },
        {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "500"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                  {kColVencimiento, "15/06/2025"}, {kColImporte, "400"}, {kColClearing, "2"},
                  {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
            Fila({}),
        },
    };
    for (const QVector<FilaPagos>& filasB : variantes) {
        SCOPED_TRACE(filasB.size());
        // The minute the save writes can turn between the two saves: then again.
        bool mismoMinuto = false;
        for (int intento = 0; intento < 3 && !mismoMinuto; ++intento) {
            SCOPED_TRACE(intento);
            Llenar();
            const QString numero = v_.txtFields.Texto(QStringLiteral("NUMERO"));
            server->commitDrops = 1;
            server->commitReachesServer = false;
            v_.Grabar();
            const QStringList archivos = QDir(carpeta).entryList(QDir::Files);
            ASSERT_EQ(archivos.size(), 1);
            // A, as another program that still runs, holds its file.
            const QString archivo = QDir(carpeta).filePath(archivos.first());
            posting::testing::OlvidarInciertas();
            QProcess a;
            a.start(QStringLiteral("flock"), {archivo, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo tomado; exec cat")});
            ASSERT_TRUE(a.waitForStarted());
            while (!a.canReadLine()) ASSERT_TRUE(a.waitForReadyRead(-1));

            const QStringList accionA = v_.AccionEscrita;
            FrmMvPagosDatos b;
            b.bNuevo = true;
            b.bOPG = true;
            b.bAsientoOPG = true;
            b.TC = v_.TC;
            b.cboCaja = v_.cboCaja();
            for (const char* campo : {"SUCURSAL", "NUMERO", "LETRA", "FECHA", "CABCUENTA", "CABNOMBRE", "CONCEPTO"})
                b.txtFields.PonerTexto(QLatin1String(campo), v_.txtFields.Texto(QLatin1String(campo)));
            b.Filas = filasB;
            b.TotalMediosPago = v_.TotalMediosPago;
            const int antes = Ordenes();
            b.Grabar();
            ASSERT_FALSE(b.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
            ASSERT_EQ(Ordenes(), antes + 1);
            ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE IdComprobante = '0001%1X'").arg(numero)).toInt(), 1);
            a.closeWriteChannel();
            ASSERT_TRUE(a.waitForFinished(-1));
            mismoMinuto = b.AccionEscrita == accionA;
            v_.Inicializa();

            // A started again.
            const qsizetype mostrados = operator_.shown().size();
            posting::ResolverInciertas(nullptr);
            const QStringList vistos = Prompts().mid(mostrados);
            ASSERT_EQ(vistos.size(), 1) << vistos.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(vistos.first().contains(QString::fromUtf8("no quedó grabada: cárguela de nuevo."))) << vistos.first().toStdString();
            EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty());
        }
        EXPECT_TRUE(mismoMinuto);
    }
}

// A kept file that is no order this program can settle is told once, with its
// name and what to check by hand, and left where it is; so is a folder that is
// a link (whose target is left as it was).
TEST_F(ActualizarDatos, AKeptFileThatCannotBeSettledIsToldOnceWithItsName) {
    const QString carpeta = UsarCarpeta();
    const auto reescribir = [](const QString& ruta, const QByteArray& texto) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    const auto editar = [&](const char* clave, const QJsonValue& valor) {
        return [=](const QString& ruta) {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
            f.close();
            j[QLatin1String(clave)] = valor;
            reescribir(ruta, QJsonDocument(j).toJson());
        };
    };
    const struct Caso {
        const char* nombre;
        std::function<void(const QString&)> danar;
        const char* porque;
    } casos[] = {
        {"emptied", [&](const QString& r) { reescribir(r, {}); }, "vacío"},
        {"cut", [&](const QString& r) {
             QFile f(r);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         }, "no es una orden escrita entera"},
        {"random bytes", [&](const QString& r) {
             QByteArray basura(4096, '\0');
             for (int i = 0; i < basura.size(); ++i) basura[i] = char((i * 7919 + 13) % 251);
             reescribir(r, basura);
         }, "no es una orden escrita entera"},
        {"wrong types", editar("importe", 1000), "no son los que corresponden"},
        {"too deep", [&](const QString& r) { reescribir(r, QByteArray(100000, '[') + QByteArray(100000, ']')); }, ""},
        {"larger than an order", [&](const QString& r) { reescribir(r, QByteArray(2 << 20, ' ')); }, "más grande"},
        {"mode 000", [&](const QString& r) { ASSERT_EQ(::chmod(QFile::encodeName(r).constData(), 0), 0); }, "permisos"},
        {"a symbolic link", [&](const QString& r) {
             ASSERT_TRUE(QFile::rename(r, r + QStringLiteral(".otro")));
             ASSERT_TRUE(QFile::link(r + QStringLiteral(".otro"), r));
         }, "enlace"},
        {"another workstation", editar("pc", QStringLiteral("OTRA-PC")), "otro puesto"},
        {"another user", editar("usuario", QStringLiteral("otro")), "otro usuario"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QDir(carpeta).removeRecursively();
        ASSERT_EQ(posting::AnotarIncierta(OrdenDeEstePuesto()), QString());
        posting::testing::OlvidarInciertas();
        const QStringList archivos = QDir(carpeta).entryList(QDir::Files);
        ASSERT_EQ(archivos.size(), 1);
        const QString archivo = QDir(carpeta).filePath(archivos.first());
        c.danar(archivo);
        const int antes = Ordenes();
        qsizetype mostrados = operator_.shown().size();
        posting::ResolverInciertas(nullptr);
        QStringList vistos = Prompts().mid(mostrados);
        ASSERT_EQ(vistos.size(), 1) << vistos.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(vistos.first().contains(archivo)) << vistos.first().toStdString();
        EXPECT_TRUE(vistos.first().contains(QString::fromUtf8(c.porque))) << vistos.first().toStdString();
        EXPECT_TRUE(vistos.first().contains(QStringLiteral("Verifique a mano"))) << vistos.first().toStdString();
        EXPECT_TRUE(vistos.first().contains(QStringLiteral("mueva o borre ese archivo"))) << vistos.first().toStdString();
        EXPECT_TRUE(QFileInfo(archivo).isSymLink() || QFileInfo::exists(archivo));
        // Told once: the next F2 saves the window's order without a word of it.
        mostrados = operator_.shown().size();
        v_.Grabar();
        EXPECT_FALSE(v_.bError) << Prompts().mid(mostrados).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Ordenes(), antes + 1);
        Llenar();
        v_.txtFields.PonerTexto(QStringLiteral("NUMERO"), QStringLiteral("00000%1").arg(200 + Ordenes()));
    }

    // The folder a link to another: told, and its target left as it was.
    QDir(carpeta).removeRecursively();
    const QString otra = home_.file(QStringLiteral("otra"));
    ASSERT_TRUE(QDir().mkpath(otra));
    ASSERT_EQ(::chmod(QFile::encodeName(otra).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(otra, carpeta));
    const qsizetype mostrados = operator_.shown().size();
    posting::ResolverInciertas(nullptr);
    const QStringList vistos = Prompts().mid(mostrados);
    ASSERT_EQ(vistos.size(), 1) << vistos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(vistos.first().contains(QStringLiteral("enlace"))) << vistos.first().toStdString();
    EXPECT_EQ(QFileInfo(otra).permissions() & QFile::ReadOther, QFile::ReadOther) << "the link's target was not changed";
}

// A kept record that another program reserved (a lease) is waited for, within
// the bound of every wait on another program: one let go when that program is
// asked to is settled as any other; one kept reserved is told with its name,
// in the program's words, with what fits a file another program holds (have
// it let go, start this one again), not the advice for a damaged one (check by
// hand, take it away), which a damaged one told in the same box keeps. The
// waits are measured on the file routines' clock, which stands still for the
// one let go, so that only the letting go ends the wait, and goes on a tenth
// of a second at each look for the one kept.
TEST_F(ActualizarDatos, AKeptRecordAnotherProgramReservedIsWaitedFor) {
    const QString carpeta = UsarCarpeta();
    const QString esperar = QStringLiteral("o espere a que lo suelte, y vuelva a iniciar este");
    const QString quitar = QStringLiteral("mueva o borre");
    const struct {
        const char* nombre;
        bool suelta;
        bool danadaAlLado;       // a damaged record beside it, told in the same box
        QStringList dice;        // what the box about it says; empty: no box names it
        QStringList noDice;
    } casos[] = {
        {"let go when asked", true, false, {}, {}},
        {"kept reserved", false, false,
         {QStringLiteral("No se puede verificar"), QStringLiteral("otro programa lo tiene reservado"),
          QStringLiteral("Cierre el programa que lo tiene reservado, ") + esperar},
         {quitar, QStringLiteral("Verifique a mano")}},
        {"kept reserved beside a damaged one", false, true,
         {QStringLiteral("No se pueden verificar 2 archivos"), QStringLiteral("otro programa lo tiene reservado"),
          QStringLiteral("Los que otro programa tiene reservados: cierre el programa que los tiene reservados"),
          QStringLiteral("Los demás: verifique a mano"), quitar},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QDir(carpeta).removeRecursively();
        ASSERT_EQ(posting::AnotarIncierta(OrdenDeEstePuesto()), QString());
        posting::testing::OlvidarInciertas();
        files::testing::ForgetNotices();
        const QStringList archivos = QDir(carpeta).entryList(QDir::Files);
        ASSERT_EQ(archivos.size(), 1);
        const QString archivo = QDir(carpeta).filePath(archivos.first());
        const QString danada = QDir(carpeta).filePath(QStringLiteral("orden-danada.json"));
        if (c.danadaAlLado) {
            QFile f(danada);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{ cortado");
        }
        files::testing::LeaseHolder reserva(archivo, F_WRLCK, c.suelta);
        ASSERT_TRUE(reserva.held()) << "the lease was not taken";
        long long ahora = 0;
        files::testing::SetClock([&] { return c.suelta ? ahora : ahora += 100; });
        const qsizetype mostrados = operator_.shown().size();
        posting::ResolverInciertas(nullptr);
        files::testing::SetClock({});
        reserva.End();
        const QStringList dichos = Prompts().mid(mostrados).filter(QLatin1Char('"') + archivo + QLatin1Char('"'));
        if (c.dice.isEmpty()) {
            EXPECT_TRUE(dichos.isEmpty()) << dichos.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(dichos.size(), 1) << Prompts().mid(mostrados).join(QLatin1Char('\n')).toStdString();
        const QString& dicho = dichos.first();
        if (c.danadaAlLado) {
            EXPECT_TRUE(dicho.contains(danada)) << dicho.toStdString();
        }
        for (const QString& texto : c.dice) EXPECT_TRUE(dicho.contains(texto)) << texto.toStdString() << "\n" << dicho.toStdString();
        for (const QString& texto : c.noDice) EXPECT_FALSE(dicho.contains(texto)) << texto.toStdString() << "\n" << dicho.toStdString();
    }
    files::testing::ForgetNotices();
}

// A hundred kept files that cannot be read are told together, in one box that
// names each, once: the next F2 saves without a word of them.
TEST_F(ActualizarDatos, ManyUnreadableKeptFilesAreToldInOneBox) {
    const QString carpeta = UsarCarpeta();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    QStringList rutas;
    for (int i = 0; i < 100; ++i) {
        const QString ruta = QDir(carpeta).filePath(QStringLiteral("orden-%1.json").arg(i, 16, 16, QLatin1Char('0')));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ cortado");
        rutas << ruta;
    }
    posting::ResolverInciertas(nullptr);
    ASSERT_EQ(operator_.shown().size(), 1);
    const QString dicho = operator_.shown().first().prompt;
    EXPECT_TRUE(dicho.startsWith(QStringLiteral("No se pueden verificar 100 archivos"))) << dicho.toStdString();
    for (const QString& ruta : rutas) EXPECT_TRUE(dicho.contains(QLatin1Char('"') + ruta + QLatin1Char('"'))) << ruta.toStdString();
    EXPECT_TRUE(dicho.contains(QStringLiteral("Verifique a mano"))) << dicho.toStdString();
    v_.Grabar();
    EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files).size(), 100);
}

// The link is lost during the COMMIT of the save while the server still works
// on it: its session holds what the save wrote, not yet committed. The
// settlement at the next F2 waits for that COMMIT to end and tells what it
// stored, never what it read while the COMMIT was under way.
TEST_F(ActualizarDatos, TheSettlementWaitsForACommitStillUnderWay) {
    UsarCarpeta();
    datatest::FakeServerScope server;
    ConectarAlServidor(server);
    operator_.fallback(vb::vbYes);  // the lost connection: try again
    const int antes = Ordenes();
    server->commitDrops = 1;
    server->commitStaysUnderWay = true;
    v_.Grabar();
    ASSERT_TRUE(server->underWay);
    EXPECT_EQ(Ordenes(), antes);
    // The COMMIT under way ends, on the server's side, once the settlement
    // has begun its transaction.
    std::thread fin;
    server->statementError = [&](const QString& sql) -> std::optional<ado::Error> {
        if (!fin.joinable() && sql.trimmed().startsWith(QLatin1String("BEGIN TRAN"), Qt::CaseInsensitive))
            fin = std::thread([&server] {
                ado::Errors errores;
                server->underWay->execute(QStringLiteral("COMMIT TRANSACTION"), errores);
            });
        return std::nullopt;
    };
    const qsizetype mostrados = operator_.shown().size();
    v_.Grabar();
    ASSERT_TRUE(fin.joinable());
    fin.join();
    server->statementError = {};
    EXPECT_EQ(Ordenes(), antes + 1);
    const QStringList vistos = Prompts().mid(mostrados);
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_TRUE(vistos.last().contains(QString::fromUtf8("quedó grabada con el número 0001 00000123X"))) << vistos.last().toStdString();
    EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("CABCUENTA")), QString()) << "the window was reset";
}

}  // namespace
