/*
 * Builds a toolbar of eight actions from the kDatos table. The enabled and visible flags live in
 * arrays, and ActualizarEstado copies them onto the actions after every change. Button presses and
 * handled keys pass through Palabra and come out as the upper-cased word sent by click. Each
 * action's icon is cut from one bitmap chosen by the user's style, with magenta pixels made
 * transparent.
 */
#include "payment_order/utilvex.h"

#include "platform/ui/keys.h"
#include "platform/vb/regional.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QToolButton>

namespace {

// Each row ties a bar position to its id for Boton, its caption and its property keys. Consultar
// alone has a visible-property name ("consultarVisible") that differs from its stored key.
struct DatosBoton {
    int id;
    const char* titulo;
    const char* habilitado;      // property name and stored key of the enabled flag
    const char* visible;         // property name of the visible flag
    const char* claveVisible;    // stored key of the visible flag
};

// In bar order; the icons of the bitmap follow the same order.
constexpr DatosBoton kDatos[] = {
    {1, "Nuevo", "NuevoEnabled", "NuevoVisible", "NuevoVisible"},
    {2, "Borrar", "BorrarEnabled", "BorrarVisible", "BorrarVisible"},
    {3, " Reporte", "ReporteEnabled", "ReporteVisible", "ReporteVisible"},
    {6, " Consultar", "ConsultaEnabled", "consultarVisible", "ConsultarVisible"},
    {7, "  Planilla", "PlanillaEnabled", "PlanillaVisible", "PlanillaVisible"},
    {8, "Cancelar", "CancelarEnabled", "CancelarVisible", "CancelarVisible"},
    {4, "Grabar", "GrabarEnabled", "GrabarVisible", "GrabarVisible"},
    {5, "   Cerrar", "CerrarEnabled", "CerrarVisible", "CerrarVisible"},
};

// For example, "   Cerrar" becomes "CERRAR", which is the word click sends.
QString Palabra(const QString& titulo) { return titulo.trimmed().toUpper(); }

// The icon bitmap of a "Styles" value.
QString ArchivoIconos(const QString& estilo) {
    if (estilo == QLatin1String("1")) return QStringLiteral("ABM2021B.bmp");
    if (estilo == QLatin1String("2")) return QStringLiteral("ABM2021M.bmp");
    if (estilo == QLatin1String("3")) return QStringLiteral("ABM2021V.bmp");
    if (estilo == QLatin1String("4")) return QStringLiteral("ABM2021i.bmp");
    return QStringLiteral("ABM2021.bmp");
}

// A missing or unreadable file gives a null image of width 0, so the loop below does nothing and
// ActualizarBotones sets no icons.
QImage IconosDelUsuario() {
    const QString estilo = libIni().LeerIni(QStringLiteral("rx724tm.ini"),
                                            libSistema().UsuarioWindows().toUpper() + QStringLiteral("Styles"),
                                            QStringLiteral("Styles"), QStringLiteral("1"));
    // The magenta pixels (255, 0, 255) of the bitmap are transparent.
    QImage iconos = QImage(libUtil().RutaConBarra(vb::AppPath()) + ArchivoIconos(estilo))
                        .convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared and alpha is ignored. Each matching pixel becomes fully transparent.
    for (int y = 0; y < iconos.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(iconos.scanLine(y));
        for (int x = 0; x < iconos.width(); ++x)
            if ((fila[x] & RGB_MASK) == (qRgb(255, 0, 255) & RGB_MASK)) fila[x] = qRgba(0, 0, 0, 0);
    }
    return iconos;
}

}  // namespace

Utilvex::Utilvex(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    // The flag arrays start all false and stay that way until this call sets them.
    ActualizarBotones();
}

// Unlike the other setters, this one emits no PropertyChanged.
void Utilvex::setStyleBar(int valor) {
    styleBar_ = valor;
    ActualizarEstado();
}

void Utilvex::setTheme(int valor) {
    // For example, 3 and -1 are both stored as 0.
    theme_ = (valor < 0 || valor > 2) ? 0 : valor;
    emit PropertyChanged(QStringLiteral("Theme"));
}

void Utilvex::setConTitulo(bool valor) {
    conTitulo_ = valor;
    ActualizarEstado();
    emit PropertyChanged(QStringLiteral("ConTitulo"));
}

// posicion is a Posicion value below kBotones. It indexes both the flag arrays and kDatos.
void Utilvex::escribirHabilitado(int posicion, bool valor) {
    habilitado_[posicion] = valor;
    ActualizarEstado();
    emit PropertyChanged(QLatin1String(kDatos[posicion].habilitado));
}

void Utilvex::escribirVisible(int posicion, bool valor) {
    visible_[posicion] = valor;
    ActualizarEstado();
    emit PropertyChanged(QLatin1String(kDatos[posicion].visible));
}

void Utilvex::ActualizarBotones() {
    conTitulo_ = true;
    setEnabled(true);
    visible_.fill(true);
    for (int posicion = 0; posicion < kBotones; ++posicion) escribirHabilitado(posicion, true);

    // The old actions are deleted before the new ones are added, so a rebuild does not double the
    // bar. The loop reassigns every entry of botones_ before ActualizarEstado reads them.
    qDeleteAll(botones_);
    const QImage iconos = IconosDelUsuario();
    // For example, a 256-pixel-wide bitmap gives 32 pixels per icon. Anything narrower than 8
    // pixels gives 0, and then no icons are set.
    const int anchoIcono = iconos.width() / kBotones;
    for (int posicion = 0; posicion < kBotones; ++posicion) {
        QAction* boton = addAction(QLatin1String(kDatos[posicion].titulo));
        boton->setData(kDatos[posicion].id);
        if (anchoIcono > 0)
            boton->setIcon(QPixmap::fromImage(iconos.copy(posicion * anchoIcono, 0, anchoIcono, iconos.height())));
        // The lambda captures the position, so the handler finds the current action through
        // botones_.
        connect(boton, &QAction::triggered, this, [this, posicion] { BotonEjecutado(posicion); });
        botones_[posicion] = boton;
    }
    ActualizarEstado();
}

void Utilvex::ActualizarEstado() {
    setToolButtonStyle(conTitulo_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    for (int posicion = 0; posicion < kBotones; ++posicion) {
        QAction* boton = botones_[posicion];
        // Entries are null only during the first build, when escribirHabilitado runs before any
        // action exists.
        if (!boton) continue;
        boton->setEnabled(habilitado_[posicion]);
        boton->setVisible(visible_[posicion]);
        // StyleBar 0 keeps the buttons raised; any other value makes them flat.
        if (auto* control = qobject_cast<QToolButton*>(widgetForAction(boton))) control->setAutoRaise(styleBar_ != 0);
    }
}

// Looks up by id, not by position. For example, id 4 finds position 6 (Grabar).
QAction* Utilvex::Boton(int id) const {
    for (int posicion = 0; posicion < kBotones; ++posicion)
        if (kDatos[posicion].id == id) return botones_[posicion];
    return nullptr;
}

void Utilvex::BotonEjecutado(int posicion) {
    // The word comes from the action's current text, not from kDatos.
    const QString palabra = Palabra(botones_[posicion]->text());
    // Nuevo disables Borrar, and Grabar or Cerrar enable it again. The flag is written directly,
    // so no PropertyChanged is emitted.
    if (palabra == QLatin1String("NUEVO"))
        habilitado_[kBorrar] = false;
    else if (palabra == QLatin1String("GRABAR") || palabra == QLatin1String("CERRAR"))
        habilitado_[kBorrar] = true;
    ActualizarEstado();
    emit click(palabra);
}

// Takes the word from kDatos and leaves the Borrar flag alone, unlike a button press.
void Utilvex::Elevar(int posicion) { emit click(Palabra(QLatin1String(kDatos[posicion].titulo))); }

void Utilvex::KeyAnalisis(int KeyCode) {
    if (KeyCode == ui::vbKeyEscape) {
        if (habilitado_[kCancelar])
            Elevar(kCancelar);
        else if (habilitado_[kCerrar])
            Elevar(kCerrar);
        return;
    }
    // Keys are counted from F1; for example, vbKeyF1 + 2 is F3 (Nuevo) and vbKeyF1 + 9 is F10.
    // Only the button's enabled flag is checked, not its visibility or the control's Enabled.
    static constexpr struct {
        int tecla;
        Posicion posicion;
    } kTeclas[] = {
        {ui::vbKeyF2, kGrabar},          {ui::vbKeyF1 + 2, kNuevo},    {ui::vbKeyF1 + 3, kReporte},
        {ui::vbKeyF5, kConsultar},       {ui::vbKeyF1 + 5, kPlanilla}, {ui::vbKeyF1 + 9, kBorrar},
    };
    for (const auto& t : kTeclas)
        if (t.tecla == KeyCode && habilitado_[t.posicion]) Elevar(t.posicion);
}

// Only false values are written, because ReadProperties reads any absent key as true.
void Utilvex::WriteProperties(QVariantMap& PropBag) const {
    const auto escribir = [&PropBag](const char* clave, bool valor) {
        if (!valor) PropBag.insert(QLatin1String(clave), false);
    };
    escribir("ConTitulo", conTitulo_);
    escribir("Enabled", Enabled());
    for (int posicion = 0; posicion < kBotones; ++posicion) escribir(kDatos[posicion].habilitado, habilitado_[posicion]);
    for (int posicion = 0; posicion < kBotones; ++posicion) escribir(kDatos[posicion].claveVisible, visible_[posicion]);
}

void Utilvex::ReadProperties(const QVariantMap& PropBag) {
    const auto leer = [&PropBag](const char* clave) { return PropBag.value(QLatin1String(clave), true).toBool(); };
    conTitulo_ = leer("ConTitulo");
    // setEnabled causes changeEvent to emit PropertyChanged("Enabled"). The per-button flags emit
    // nothing here.
    setEnabled(leer("Enabled"));
    for (int posicion = 0; posicion < kBotones; ++posicion) {
        habilitado_[posicion] = leer(kDatos[posicion].habilitado);
        visible_[posicion] = leer(kDatos[posicion].claveVisible);
    }
    ActualizarEstado();
}

void Utilvex::showEvent(QShowEvent* evento) {
    // Inside a main window the window's toolbar area decides the orientation.
    if (!qobject_cast<QMainWindow*>(parentWidget()))
        setOrientation(width() > height() ? Qt::Horizontal : Qt::Vertical);
    QToolBar::showEvent(evento);
}

void Utilvex::changeEvent(QEvent* evento) {
    if (evento->type() == QEvent::EnabledChange) emit PropertyChanged(QStringLiteral("Enabled"));
    QToolBar::changeEvent(evento);
}
