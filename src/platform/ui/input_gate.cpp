#include "platform/ui/input_gate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>

#include <xcb/xcb.h>

namespace ui {

namespace {

// The server's clock counts milliseconds in 32 bits and wraps: a time is at or
// before another when the way from it to the other is shorter forwards.
bool AtOrBefore(quint32 time, quint32 moment) { return static_cast<qint32>(time - moment) <= 0; }

// The stamps of the last keys the server sent; more than any queue holds.
constexpr std::size_t kStampsKept = 1024;

}  // namespace

// The program's side of the X server: each key it reads is judged before Qt
// takes it (and its stamp kept, for the keys Qt had taken already), and the
// server's clock is read on a connection of its own, so that the wait for the
// answer takes no event of the program's.
class InputGate::Native : public QAbstractNativeEventFilter {
public:
    explicit Native(InputGate& gate) : gate_(gate) {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (; it.rem && screen > 0; --screen) xcb_screen_next(&it);
        if (!it.rem) return;
        window_ = xcb_generate_id(connection_);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~Native() override { xcb_disconnect(connection_); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    bool ready() const { return ready_; }

    // The server's time now: that of a change of a property of the own window.
    std::optional<quint32> Now() {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const bool changed = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
            const quint32 time = changed ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (changed) return time;
        }
        return std::nullopt;
    }

    // True when the server sent a key with that stamp.
    bool Stamped(quint32 time) const { return std::find(stamps_.begin(), stamps_.end(), time) != stamps_.end(); }
    // True when the press of `code` stamped `time` was let into a window.
    bool Admitted(quint32 time, quint32 code) const {
        return std::find(admitted_.begin(), admitted_.end(), Press{time, code}) != admitted_.end();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // A key sent by a program at no time (CurrentTime) has no stamp to judge.
        const xcb_timestamp_t time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
        if (time == XCB_CURRENT_TIME) return false;
        if (gate_.Drops(time)) {
            gate_.Dropped(kind == XCB_KEY_PRESS);
            return true;
        }
        Keep(stamps_, time);
        if (kind == XCB_KEY_PRESS)
            Keep(unseen_, Press{time, reinterpret_cast<const xcb_key_press_event_t*>(event)->detail});
        return false;
    }

    // A press let into a window, as a key or as a shortcut (which Qt takes
    // without ever sending the key): the first time, it is seen.
    void Admit(quint32 time, quint32 code) {
        const auto it = std::find(unseen_.begin(), unseen_.end(), Press{time, code});
        if (it == unseen_.end()) return;
        unseen_.erase(it);
        Keep(admitted_, Press{time, code});
    }

    // Forgets the presses read up to `moment` that no window has seen: Qt drops
    // a key whose window a modal one blocks, or one still on its way is dropped
    // when it arrives. True when there was one.
    bool ForgetUnseenUntil(quint32 moment) {
        const auto end = std::remove_if(unseen_.begin(), unseen_.end(),
                                        [moment](const Press& press) { return AtOrBefore(press.time, moment); });
        const bool any = end != unseen_.end();
        unseen_.erase(end, unseen_.end());
        return any;
    }

private:
    // A press, told apart from another of the same millisecond by its key.
    struct Press {
        quint32 time;
        quint32 code;
        bool operator==(const Press&) const = default;
    };
    template <typename T>
    static void Keep(std::deque<T>& kept, T item) {
        kept.push_back(item);
        if (kept.size() > kStampsKept) kept.pop_front();
    }

    InputGate& gate_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool ready_ = false;
    std::deque<quint32> stamps_;  // every key read
    std::deque<Press> unseen_;    // the presses read that no window has seen yet
    std::deque<Press> admitted_;  // the presses let into a window
};

InputGate& InputGate::Instance() {
    static QPointer<InputGate> gate;
    if (!gate) gate = new InputGate;
    return *gate;
}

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

void InputGate::DropKeysTypedUntilNow() {
    if (!native_) return;
    if (const std::optional<quint32> now = native_->Now()) {
        limit_ = *now;
        hasLimit_ = true;
        shown_ = false;
        if (native_->ForgetUnseenUntil(limit_)) Dropped(true);
    }
}

void InputGate::DropKeysTypedUntilShown(QWidget& window) {
    if (!native_) return;
    DropKeysTypedUntilNow();
    awaited_ = &window;
    painted_ = false;
}

bool InputGate::TakesKeys() const {
    if (!native_) return true;
    if (awaited_) return false;
    const std::optional<quint32> now = native_->Now();
    return !now || !Drops(*now);
}

bool InputGate::Drops(quint32 time) const {
    if (awaited_) return true;
    if (!hasLimit_) return false;
    // A window just shown has not been seen yet: a key typed within the interval
    // that makes two presses one (a double F2, an Enter's bounce) was meant for
    // what was there before it.
    const quint32 reading = shown_ ? static_cast<quint32>(QGuiApplication::styleHints()->keyboardInputInterval()) : 0;
    return AtOrBefore(time, limit_ + reading);
}

void InputGate::Dropped(bool press) {
    if (press) emit KeyDropped();
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (awaited_ && watched == awaited_) {
        // Shown once painted and holding the keyboard; from then on it takes the
        // keys typed after that moment.
        if (type == QEvent::Paint) painted_ = true;
        if (type == QEvent::Hide) {
            awaited_ = nullptr;
        } else if (painted_ && QApplication::activeWindow() == awaited_) {
            awaited_ = nullptr;
            DropKeysTypedUntilNow();
            shown_ = true;
        }
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // A key Qt had taken before the moment came, still on its way.
    auto* key = static_cast<QKeyEvent*>(event);
    const auto time = static_cast<quint32>(key->timestamp());
    if (!native_->Stamped(time)) return QObject::eventFilter(watched, event);
    const quint32 code = key->nativeScanCode();
    if (!Drops(time)) {
        if (type != QEvent::KeyRelease) native_->Admit(time, code);
        return QObject::eventFilter(watched, event);
    }
    // Accepted, the override keeps the key from being taken as a shortcut.
    if (type == QEvent::ShortcutOverride) key->accept();
    // The rest of the way of a key that has acted (up to the parents of its
    // field, once the window its own handling opened has closed) is stopped
    // without a word: the operator's key did act.
    Dropped(type == QEvent::KeyPress && !native_->Admitted(time, code));
    return true;
}

}  // namespace ui
