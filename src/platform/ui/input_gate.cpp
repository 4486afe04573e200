#include "platform/ui/input_gate.h"
#include "platform/ui/input_gate_native.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QWindow>
#include <QWidget>

namespace ui {

namespace {

const char* const kAsked = "mvKeysTypedAhead";

}  // namespace

InputGate& InputGate::Instance() {
    static QPointer<InputGate> gate;
    if (!gate) gate = new InputGate;
    return *gate;
}

void InputGate::MarkAsked(QWidget& window) { window.setProperty(kAsked, true); }

bool InputGate::Asked(const QWidget& window) { return window.property(kAsked).toBool(); }

InputGate::InputGate() {
    setParent(QCoreApplication::instance());
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    native_ = new Native(*this);
    if (!native_->ready()) {
        delete native_;
        native_ = nullptr;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(native_);
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() { delete native_; }

void InputGate::DropKeysTypedUntilNow() { Moment(false); }

void InputGate::Moment(bool shown) {
    if (!native_) return;
    // The keys held for the next window are typed before now: they go with the rest.
    leaving_ = false;
    left_ = nullptr;
    if (const std::optional<quint32> now = native_->Now())
        if (native_->Moment(*now, shown)) Dropped(true);
}

void InputGate::DropKeysTypedUntilShown(QWidget& window) {
    if (!native_) return;
    DropKeysTypedUntilNow();
    awaited_ = &window;
    asked_ = false;
    painted_ = false;
}

void InputGate::GiveKeysTypedFromNowTo(QWidget& window) {
    if (!native_) return;
    // The keys held since an asked window closed are this one's too.
    leaving_ = false;
    left_ = nullptr;
    from_ = QApplication::activeWindow();
    awaited_ = &window;
    asked_ = true;
    painted_ = false;
    native_->Hold();
}

void InputGate::Dropped(bool press) {
    if (!press) return;
    told_ = true;
    emit KeyDropped();
}

// The awaited window is on the screen and holds the keyboard (or is gone): a
// window asked for takes the keys held for it; one the work showed, none typed
// until now, nor the rest of their burst.
void InputGate::Shown() {
    const bool asked = std::exchange(asked_, false);
    awaited_ = nullptr;
    if (asked) {
        native_->SendHeld();
    } else {
        Moment(true);
    }
}

void InputGate::Left(QWidget& window) {
    // With no other window on the screen, none will take the keyboard.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(), [&](const QWidget* other) {
            return other != &window && other->isVisible() &&
                   !(other->windowFlags() & Qt::WindowDoesNotAcceptFocus) && other->windowType() != Qt::ToolTip;
        }))
        return;
    leaving_ = true;
    left_ = &window;
    native_->Hold();
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) {
        // A button's letter in an asked window clicks it at once.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && Asked(*button->window()) && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            button->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::Close && watched->isWidgetType()) {
        // An asked window about to close hands the keyboard to the window it
        // was asked from while it is still on the screen.
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && Asked(*window) && window->isVisible() && from_ && from_ != window &&
            from_->isVisible())
            if (const QWindow* handle = from_->windowHandle()) native_->Focus(*handle);
    }
    if (awaited_ && watched == awaited_) {
        // Shown once painted and holding the keyboard; from then on it takes the
        // keys typed after that moment.
        if (type == QEvent::Paint) painted_ = true;
        if (type == QEvent::Hide) {
            if (asked_) {
                Shown();
            } else {
                awaited_ = nullptr;
            }
        } else if (painted_ && QApplication::activeWindow() == awaited_) {
            Shown();
        }
    } else if (type == QEvent::Hide && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && Asked(*window)) Left(*window);
    }
    if (leaving_) {
        // Another window holds the keyboard: the keys typed behind the closing key act there.
        const QWidget* active = QApplication::activeWindow();
        if (active && active != left_ && active->isVisible()) {
            leaving_ = false;
            left_ = nullptr;
            native_->SendHeld();
        }
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto time = static_cast<quint32>(key->timestamp());
    if (!native_->Stamped(time)) return QObject::eventFilter(watched, event);
    const quint32 code = key->nativeScanCode();
    if (native_->Held(time, code, type != QEvent::KeyRelease)) {
        // Qt's copy of a key held for another window: it acts there, sent again.
        if (type == QEvent::ShortcutOverride) key->accept();
        return true;
    }
    if (native_->Seen(time, code, type != QEvent::KeyRelease)) {
        if (type != QEvent::KeyRelease && native_->Admit(time, code) && std::exchange(told_, false))
            emit TypedAgain();
        return QObject::eventFilter(watched, event);
    }
    // A key Qt had taken before the moment came, still on its way.
    // Accepted, the override keeps the key from being taken as a shortcut.
    if (type == QEvent::ShortcutOverride) key->accept();
    // The rest of the way of a key that has acted (up to the parents of its
    // field, once the window its own handling opened has closed) is stopped
    // without a word: the operator's key did act.
    Dropped(type == QEvent::KeyPress && !native_->Admitted(time, code));
    return true;
}

}  // namespace ui
