/*
 * Builds the "Control de Acceso" dialog and runs its load steps: it centres itself, fills the list
 * from the connections file and clears boxes that hold only blanks. Picking a list entry calls
 * AsignarDatosBase, which asks DatosBase to read the file again and copies the found record into
 * the boxes. Registrar builds a display name, rejects duplicates, tests the connection through
 * gDB() and registers it, then runs the set-up program if present and refills the list.
 * archivoBases_ is set by llenarlist and read by DatosBase, so the list must be filled before any
 * record lookup. Step groups run through vb::RunSteps, whose reporter decides how each error is
 * handled.
 */
#include "data/frm_acceso.h"

#include "data/acceso_directo.h"
#include "data/bases_txt.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

// 6780 x 3360 twips.
constexpr int kAncho = 452;
constexpr int kAlto = 224;

// Each box gets an object name, a tooltip and a placeholder hint, so an empty box shows the hint
// without holding it as text.
QLineEdit* cuadroTexto(QWidget* parent, const char* nombre, const QString& ayuda, const QString& indicacion) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(nombre));
    box->setToolTip(ayuda);
    box->setPlaceholderText(indicacion);
    return box;
}

// Auto-default is off, so a focused button does not also become the one that Enter presses.
QPushButton* boton(QWidget* parent, const char* nombre, const QString& texto, bool negrita) {
    auto* b = new QPushButton(texto, parent);
    b->setObjectName(QLatin1String(nombre));
    QFont f = b->font();
    f.setBold(negrita);
    b->setFont(f);
    b->setAutoDefault(false);
    return b;
}

QLabel* titulo(QWidget* parent, const char* nombre, const QString& texto) {
    auto* label = new QLabel(texto, parent);
    label->setObjectName(QLatin1String(nombre));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A function-local static: empty until SetReporterLista installs a reporter, and shared by every
// dialog.
frmAcceso::Reporter& reporterLista() {
    static frmAcceso::Reporter reporter;
    return reporter;
}

// The reporter's answer is handed back to RunSteps and steers what happens after the failed step.
// Without an installed reporter, the shared library's error dialog gives that answer.
int reportarLista(const vb::VbError& error, const QString& rutina) {
    if (reporterLista()) return reporterLista()(error, rutina);
    return libUtil().MostrarError(error, std::nullopt, rutina);
}

// Registrar passes these errors over and goes on with the next step:
// 3704, &H80070420, 1056, 440 and 20480.
bool errorPasable(long numero) {
    // The hexadecimal code goes through int32_t so that it matches the negative number a signed
    // 32-bit error arrives as: 0x80070420 becomes -2147023840.
    constexpr long kPasables[] = {3704, static_cast<long>(static_cast<int32_t>(0x80070420u)), 1056, 440, 20480};
    for (long n : kPasables)
        if (numero == n) return true;
    return false;
}

// The platform's Str of a number: a blank before a number that is not negative.
QString numeroConSigno(long numero) {
    // For example, 5 gives " 5" and -3 gives "-3".
    return numero < 0 ? QString::number(numero) : QLatin1Char(' ') + QString::number(numero);
}

// The provider that Registrar's connection test puts in its connection string.
const QString kSqlOleDb = QStringLiteral("SQLOLEDB");

}  // namespace

void frmAcceso::SetReporterLista(Reporter reporter) { reporterLista() = std::move(reporter); }

frmAcceso::frmAcceso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    // Only a title and a close button. Without Qt::WindowMinMaxButtonsHint, Qt shows no minimise
    // or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette blanco = palette();
    blanco.setColor(QPalette::Window, Qt::white);
    setPalette(blanco);
    setAutoFillBackground(true);

    Label1[0] = titulo(this, "Label1_0", QStringLiteral("Complete los datos de conexion"));
    Label1[1] = titulo(this, "Label1_1", QStringLiteral("Conexiones registradas"));

    framAcceso = new QFrame(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    TxtUserId = cuadroTexto(framAcceso, "TxtUserId", QStringLiteral("Ingrese el nombre de usuario"),
                            QStringLiteral("Ingrese el usuario"));
    TxtUserPassword = cuadroTexto(framAcceso, "TxtUserPassword", QStringLiteral("Ingrese la contraseña"), QString());
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = cuadroTexto(framAcceso, "TxtDbName", QStringLiteral("ingrese el nombre de la base de datos"),
                            QStringLiteral("ingrese el nombre de la base de datos"));
    TxtServidor = cuadroTexto(framAcceso, "TxtServidor", QStringLiteral("ingrese el nombre del servidor e instancia"),
                              QStringLiteral("ingrese el nombre del servidor e instancia"));
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    TxtPuerto = cuadroTexto(framAcceso, "TxtPuerto", QStringLiteral("Ingrese el Puerto "), QString());
    TxtPuerto->setText(QStringLiteral("1433"));

    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));

    bcAceptar = boton(this, "bcAceptar", QStringLiteral("Aceptar"), true);
    bcCancelar = boton(this, "bcCancelar", QStringLiteral("Cancelar"), true);
    CmdRegistrar = boton(this, "CmdRegistrar", QStringLiteral("Registrar"), false);
    CmdLineaComando = boton(this, "CmdLineaComando", QStringLiteral("Crear Acceso Directo"), false);

    auto* plataforma = new QHBoxLayout;
    plataforma->addWidget(CboPlataformaDB, 2);
    plataforma->addWidget(TxtPuerto, 1);
    auto* marco = new QVBoxLayout(framAcceso);
    for (QWidget* cuadro : std::initializer_list<QWidget*>{TxtUserId, TxtUserPassword, TxtDbName, TxtServidor})
        marco->addWidget(cuadro);
    marco->addLayout(plataforma);
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(Label1[0]);
    izquierda->addWidget(framAcceso);
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(Label1[1]);
    derecha->addWidget(lstBases);
    auto* mitades = new QHBoxLayout;
    mitades->addLayout(izquierda);
    mitades->addLayout(derecha);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {bcAceptar, bcCancelar, CmdRegistrar, CmdLineaComando}) botones->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(mitades);
    layout->addLayout(botones);
    // The layout's preferred size, but never smaller than kAncho x kAlto. Fixing it stops the
    // operator from resizing the dialog.
    const QSize tamano = sizeHint().expandedTo(QSize(kAncho, kAlto));
    setFixedSize(tamano);

    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
    // Esc and the window's close button reject the dialog: the same as Cancelar.
    connect(this, &QDialog::rejected, this, [this] { Aceptar = false; });
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::CmdRegistrar_Click);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CmdLineaComando_Click);
    // Moving the current row, clicking an entry or pressing a key in the list all refill the
    // boxes. A double click also accepts the dialog with those values.
    connect(lstBases, &QListWidget::currentRowChanged, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::itemClicked, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        AsignarDatosBase();
        bcAceptar_Click();
    });
    // Typing only blanks into these boxes clears them again. The user box is handled instead when
    // it takes focus, through the event filter.
    for (QLineEdit* cuadro : {TxtDbName, TxtServidor, TxtUserPassword})
        connect(cuadro, &QLineEdit::textChanged, this, [this, cuadro] { MensajeInicial(cuadro); });
    lstBases->installEventFilter(this);
    TxtUserId->installEventFilter(this);

    // Form_Load
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());
    // llenarlist's setCurrentRow(0) emits currentRowChanged, which is already connected. The first
    // registered connection therefore fills the boxes before the hints are checked.
    llenarlist();
    for (QLineEdit* cuadro : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor}) MensajeInicial(cuadro);
}

bool frmAcceso::eventFilter(QObject* objeto, QEvent* evento) {
    // Runs before the list handles the key, so it copies the item that is current before the move.
    // The currentRowChanged that follows then copies the new one. Returning the base filter's
    // answer lets every event through.
    if (objeto == lstBases && evento->type() == QEvent::KeyPress) AsignarDatosBase();
    if (objeto == TxtUserId && evento->type() == QEvent::FocusIn) MensajeInicial(TxtUserId);
    return QDialog::eventFilter(objeto, evento);
}

void frmAcceso::bcAceptar_Click() {
    // Set before accept(). accept() emits accepted, never rejected, so the rejected handler does
    // not reset the flag.
    Aceptar = true;
    accept();
}

void frmAcceso::bcCancelar_Click() {
    Aceptar = false;
    reject();
}

// A box left blank is emptied, so that its hint shows and nothing but what the
// operator typed is ever read from it.
void frmAcceso::MensajeInicial(QLineEdit* cuadro) {
    // "   " is cleared, while "" and " a " are left as they are.
    if (!cuadro->text().isEmpty() && cuadro->text().trimmed().isEmpty()) cuadro->clear();
}

void frmAcceso::llenarlist() {
    // Stored for DatosBase, which reads the same file again on every pick.
    archivoBases_ = data::RutaArchivoBases();
    bool existe = false;
    data::LecturaBases lectura;
    vb::RunSteps(
        {
            [&] { existe = QFileInfo(archivoBases_).isFile(); },
            [&] { lstBases->clear(); },
            [&] {
                // A missing file leaves the list empty and reports no error.
                if (!existe) return;
                lectura = data::LeerArchivoBases(archivoBases_);
                // lectura is assigned before the throw. If the reporter lets the steps go on, the
                // records read up to the break are still listed.
                if (lectura.incompleto) throw data::ErrorFinDeArchivo(archivoBases_);
            },
            [&] {
                // The first field of a record is its display name. Records whose name is blank get
                // no list entry.
                for (const QStringList& registro : lectura.registros)
                    if (!registro.first().trimmed().isEmpty()) lstBases->addItem(registro.first());
            },
            [&] {
                // Emits currentRowChanged, so the boxes show the first connection.
                if (lstBases->count() > 0) lstBases->setCurrentRow(0);
            },
        },
        [](const vb::VbError& error) { return reportarLista(error, QStringLiteral("FormLoad")); });
}

// Reads the whole file on each call and takes the first record whose first field, trimmed, equals
// the trimmed name. Field 4 becomes servidor, field 1 base, field 2 the third field, and field 3
// is stored decoded. A missing file gives false with no message.
bool frmAcceso::DatosBase(const QString& nombre) {
    if (!QFileInfo(archivoBases_).isFile()) return false;
    try {
        const data::LecturaBases lectura = data::LeerArchivoBases(archivoBases_);
        for (const QStringList& registro : lectura.registros) {
            if (registro[0].trimmed() == nombre.trimmed()) {
                encontrado_ = {registro[4], registro[1], registro[2], libUtil().Decodificar(registro[3])};
                return true;
            }
        }
        // Reached only when no record matched. An incomplete read is then shown as an end-of-file
        // error, and the result is false.
        if (lectura.incompleto) throw data::ErrorFinDeArchivo(archivoBases_);
    } catch (const vb::VbError& error) {
        libUtil().MostrarError(error, std::nullopt, QStringLiteral("DatosBase"));
    }
    return false;
}

void frmAcceso::AsignarDatosBase() {
    const QListWidgetItem* item = lstBases->currentItem();
    if (!item) return;
    DatosBase(item->text());
    QString servidor = encontrado_.servidor;
    // "srv1\inst:1500" gives port "1500" and server "SRV1\INST". Without a colon, the server text
    // is kept unchanged and puertoActual_ keeps its previous value.
    if (const qsizetype dosPuntos = servidor.indexOf(QLatin1Char(':')); dosPuntos >= 0) {
        puertoActual_ = servidor.mid(dosPuntos + 1);
        servidor = servidor.left(dosPuntos).trimmed().toUpper();
    }
    TxtServidor->setText(servidor);
    // The login and password are never filled from the record; the operator types them after each
    // pick.
    TxtUserId->clear();
    TxtUserPassword->clear();
    TxtDbName->setText(encontrado_.base);
    TxtPuerto->setText(puertoActual_);
}

bool frmAcceso::ExisteBaseDeDatos(const QString& servidor, const QString& base, const QString& usuario,
                                  const QString& clave, const QString& proveedor) {
    using data::ValorConexion;
    ado::Connection& cnn = gDB().gCnn;
    bool correcto = true;
    // A failure to close the open connection makes the result false, yet the open below is still
    // tried.
    if (gDB().gOpenFlag) {
        try {
            cnn.Close();
        } catch (const std::exception&) {
            correcto = false;
        }
    }
    try {
        // Gives "PROVIDER=<proveedor>;Server=…;Database =…;UId=…;Pwd=…;", with each value passed
        // through ValorConexion.
        cnn.Open(QStringLiteral("PROVIDER=") + proveedor + QStringLiteral(";Server=") + ValorConexion(servidor) +
                 QStringLiteral(";Database =") + ValorConexion(base) + QStringLiteral(";UId=") +
                 ValorConexion(usuario) + QStringLiteral(";Pwd=") + ValorConexion(clave) + QStringLiteral(";"));
    } catch (const std::exception&) {
        correcto = false;
    }
    if (!correcto) return false;
    // A connection that opened is closed again, so success leaves the connection shut. gOpenFlag
    // is not changed anywhere here.
    try {
        cnn.Close();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool frmAcceso::EjecutarCmdRegDB(const QString& lineaComando, QString& textoError) {
    // An empty command never starts the process, so waitForStarted fails and the error text is
    // returned.
    QStringList argumentos = QProcess::splitCommand(lineaComando);
    QProcess proceso;
    if (!argumentos.isEmpty()) {
        const QString programa = argumentos.takeFirst();
        proceso.start(programa, argumentos);
    }
    if (!proceso.waitForStarted()) {
        textoError = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    constexpr int kIntervaloMs = 50;
    // Waits in 50 ms slices and handles window events between them. The exit code is not read:
    // once the process has started, the result is true.
    while (proceso.state() != QProcess::NotRunning && !proceso.waitForFinished(kIntervaloMs))
        QCoreApplication::processEvents();
    return true;
}

void frmAcceso::CmdRegistrar_Click() {
    QString nombre;
    bool existe = false;
    bool conecta = false;
    // Passable errors go on with the next step; any other is shown and skips to
    // the set-up program and the list.
    const vb::Reporter reporter = [](const vb::VbError& error) {
        if (errorPasable(error.Number)) return int(vb::vbIgnore);
        vb::MsgBox(QStringLiteral("SQL Server start failed.  ") + QLatin1Char('\r') + QStringLiteral("SQL-DMO error:  ") +
                       numeroConSigno(error.Number) + QLatin1Char(' ') + data::OcultarClave(error.Description),
                   vb::vbOKOnly);
        return 0;
    };
    // Runs a group of steps with the shared reporter and gives RunSteps' completed() for that
    // group.
    const auto tramo = [&](const std::vector<vb::Step>& pasos) { return vb::RunSteps(pasos, reporter).completed(); };

    const bool leido = tramo({
        [&] {
            // A database "ventas " on server "srv1:1500" gives the name "VENTAS / SRV1", the form
            // in which list entries are looked up.
            QString servidor = TxtServidor->text().toUpper().trimmed();
            if (const qsizetype dosPuntos = servidor.indexOf(QLatin1Char(':')); dosPuntos >= 0)
                servidor = servidor.left(dosPuntos);
            nombre = TxtDbName->text().toUpper().trimmed() + QStringLiteral(" / ") + servidor;
        },
        [&] { existe = DatosBase(nombre); },
    });
    // An already registered name stops here, before the set-up program and the list refresh.
    if (leido && existe) {
        vb::MsgBox(QStringLiteral("La conexion que intenta registrar ya existe "), vb::vbInformation,
                   QStringLiteral("Atencion"));
        return;
    }
    // If reading failed with an error that cannot be passed over, the test and registration are
    // skipped, and control goes straight to the set-up program.
    if (leido) {
        const bool probado = tramo({
            [&] {
                // A port read as zero becomes 1433. Only puertoActual_ keeps the result; TxtPuerto
                // is left as typed.
                const vb::Currency puerto = libUtil().TextoAMoneda(TxtPuerto->text());
                puertoActual_ = libUtil().TextoDeValor(
                    QVariant::fromValue(puerto == vb::Currency() ? vb::Currency::FromLong(1433) : puerto));
            },
            [&] {
                // From here on, the test, the fallback and the registration all use the trimmed
                // texts.
                for (QLineEdit* cuadro : {TxtServidor, TxtUserId, TxtUserPassword, TxtDbName})
                    cuadro->setText(cuadro->text().trimmed());
            },
            [&] {
                // Only the database name is upper-cased, and only for this test.
                conecta = ExisteBaseDeDatos(TxtServidor->text(), TxtDbName->text().toUpper(), TxtUserId->text(),
                                            TxtUserPassword->text(), kSqlOleDb);
            },
            [&] {
                if (!conecta && gDB().gOpenFlag) gDB().gCnn.Close();
            },
            [&] {
                // When the direct test fails, the boxes are copied into gDB() and its own open
                // routine is tried. gOpenFlag then says whether that worked.
                if (conecta) return;
                gDB().gServidor = TxtServidor->text();
                gDB().gUsuario = TxtUserId->text();
                gDB().gUserPassWord = TxtUserPassword->text();
                gDB().gDBName = TxtDbName->text();
                gDB().OpenServerADODB(false, ado::adUseClient, QString(), true, true);
                conecta = gDB().gOpenFlag;
            },
        });
        // Only a group that completed without a connection reaches this message. It returns before
        // the set-up program, so the list is not refreshed.
        if (probado && !conecta) {
            vb::MsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + TxtServidor->text() +
                           QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                       vb::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
            return;
        }
        if (probado)
            tramo({[&] {
                LBM_Common::GrabarConexion(nombre, TxtDbName->text(), TxtDbName->text(), TxtDbName->text(),
                                           TxtServidor->text(), QString(), false);
            }});
    }

    // The data-source set-up program, and the list again. An unexpected error is
    // shown and the next step runs.
    vb::RunSteps(
        {
            [&] {
                // The set-up program lives in the application folder. When it is absent, the step
                // does nothing.
                const QString programa = libUtil().RutaConBarra(vb::AppPath()) + QStringLiteral("ODBC.exe");
                if (!QFileInfo(programa).isFile()) return;
                const QStringList argumentos = {QStringLiteral("Server=") + TxtServidor->text() +
                                                QStringLiteral(";DB=") + gDB().gDBName + QStringLiteral(";")};
                // The program is started detached and not waited for. Failure to start is raised
                // as a file-not-found error for the reporter below.
                if (!QProcess::startDetached(programa, argumentos))
                    throw vb::VbError(vb::kFileNotFound, QStringLiteral("File not found"), programa);
            },
            [&] { gDB().gCnn.Close(); },
            [&] { llenarlist(); },
        },
        [&](const vb::VbError& error) {
            // The shared reporter shows the error unless it is passable. vbIgnore is then returned
            // in every case, so closing the connection and refilling the list still run.
            reporter(error);
            return int(vb::vbIgnore);
        });
}

void frmAcceso::CmdLineaComando_Click() {
    try {
        // The shortcut goes in the user's desktop folder and points to the running executable. A
        // failure is shown with an OK button and a critical icon.
        data::CrearAccesoDirecto(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                 QCoreApplication::applicationFilePath());
    } catch (const vb::VbError& error) {
        libUtil().MostrarError(error, vb::vbOKOnly + vb::vbCritical, QStringLiteral("CmdLineaComando_Click"));
    }
}
