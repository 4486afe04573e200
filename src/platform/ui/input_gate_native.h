#pragma once
// The input gate's side of the X server (platform/ui/input_gate.h): read by the
// gate alone, and by the tests that look at whether a key typed now would act.
#include "platform/ui/input_gate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>

#include <xcb/xcb.h>

namespace ui {

namespace gate {

// The server's clock counts milliseconds in 32 bits and wraps: a time is at or
// before another when the way from it to the other is shorter forwards.
inline bool AtOrBefore(quint32 time, quint32 moment) { return static_cast<qint32>(time - moment) <= 0; }

// The keys kept of each kind; more than any queue holds.
inline constexpr std::size_t kKept = 1024;

inline quint32 Interval() { return static_cast<quint32>(QGuiApplication::styleHints()->keyboardInputInterval()); }

}  // namespace gate

// The program's side of the X server: each key it reads is judged before Qt
// takes it, and again when Qt hands it to a window (for the keys Qt had taken
// before a moment came); the server's clock is read, and held keys are sent
// again, on a connection of its own, so that the wait for the answer takes no
// event of the program's.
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

    // From `now` on, the keys typed up to it and the rest of their burst are
    // dropped: the keys typed on since the last one typed before it, or, for a
    // window just shown, since it showed, without a pause. The presses read up
    // to it that no window has seen (Qt drops a key whose window a modal one
    // blocks, or one still on its way is dropped when it arrives), and those
    // held for a window, are dropped now: true when there was one.
    bool Moment(quint32 now, bool shown) {
        hasMoment_ = true;
        moment_ = now;
        if (shown || lastRead_) {
            const quint32 end = shown ? now : *lastRead_;
            if (!dropping_ || gate::AtOrBefore(burstEnd_, end)) burstEnd_ = end;
            dropping_ = true;
        }
        bool any = false;
        for (std::deque<Key>* keys : {&pending_, &held_}) {
            const auto end = std::remove_if(keys->begin(), keys->end(), [&](const Key& key) {
                if (!gate::AtOrBefore(key.raw.time, now)) return false;
                any = any || key.press();
                return true;
            });
            keys->erase(end, keys->end());
        }
        return any;
    }

    // True while a key typed now would be dropped or held.
    bool Busy(quint32 now) const {
        return !held_.empty() || !resent_.empty() || (dropping_ && gate::AtOrBefore(now, burstEnd_ + gate::Interval()));
    }

    // The keys read behind the key being handled, which Qt would hand to a
    // window that is not theirs (the one the asked window blocks, or the one the
    // handled key closed), are held with those read from now on.
    // Those sent again and still on their way back go behind them, in order:
    // their copies, when they come back, are dropped.
    void Hold() {
        for (const Key& key : pending_)
            if (!seen_ || gate::AtOrBefore(*seen_, key.raw.time)) held_.push_back(key);
        pending_.clear();
        for (const Key& key : resent_) {
            held_.push_back(key);
            stale_.push_back(key);
        }
        resent_.clear();
    }

    // The window system's keyboard goes to `window` now, before the window
    // that holds it is taken off the screen: with no window manager, the keys
    // typed between that and the program's own hand-over would reach no window.
    void Focus(const QWindow& window) {
        const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(
            connection_, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
        std::free(xcb_request_check(connection_, cookie));
    }

    // The keys held are sent again, in order, to the window that holds the
    // keyboard; with none, they are dropped.
    void SendHeld() {
        for (const Key& key : std::exchange(held_, {})) Resend(key);
    }

    // A key of the window system, as Qt hands it to a widget: `seen` is false
    // when it is dropped there (typed before the last moment).
    bool Seen(quint32 time, quint32 code, bool press) {
        const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Key& key) {
            return key.raw.time == time && key.raw.detail == code && key.press() == press;
        });
        if (it != pending_.end()) pending_.erase(it);
        seen_ = time;
        return !hasMoment_ || !gate::AtOrBefore(time, moment_);
    }
    // True when the key is held, or on its way back: what Qt hands a widget
    // is the first copy, which acts nowhere.
    bool Held(quint32 time, quint32 code, bool press) const {
        const auto same = [&](const Key& key) {
            return key.raw.time == time && key.raw.detail == code && key.press() == press;
        };
        return std::any_of(held_.begin(), held_.end(), same) || std::any_of(resent_.begin(), resent_.end(), same);
    }
    // True when the server sent a key with that stamp.
    bool Stamped(quint32 time) const { return std::find(stamps_.begin(), stamps_.end(), time) != stamps_.end(); }
    // True when the press of `code` stamped `time` was let into a window.
    bool Admitted(quint32 time, quint32 code) const {
        return std::find(admitted_.begin(), admitted_.end(), Press{time, code}) != admitted_.end();
    }
    // A press let into a window, as a key or as a shortcut (which Qt takes
    // without ever sending the key): true the first time.
    bool Admit(quint32 time, quint32 code) {
        if (Admitted(time, code)) return false;
        Keep(admitted_, Press{time, code});
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_key_press_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // A key sent by a program at no time (CurrentTime) has no stamp to judge.
        if (event->time == XCB_CURRENT_TIME) return false;
        if (event->response_type & 0x80) {
            // Sent again by the gate: it is judged now, as if read now; a copy
            // sent before the keys were held again is dropped (it is held).
            if (!stale_.empty() && stale_.front().Same(*event)) {
                stale_.pop_front();
                return true;
            }
            if (resent_.empty() || !resent_.front().Same(*event)) return false;
            const Key key = resent_.front();
            resent_.pop_front();
            if (const QWindow* focus = Target()) event->event = static_cast<xcb_window_t>(focus->winId());
            return Judge(key);
        }
        Key key{*event, event->time};
        // A key held down repeats as presses with no release between, or (where
        // the repeats are not told apart) as a release and a press of one time.
        Down& down = down_[event->detail];
        if (kind == XCB_KEY_PRESS) {
            if (!down.pressed || (down.released && *down.released != event->time)) down.first = event->time;
            down.pressed = true;
            down.released.reset();
        } else {
            down.released = event->time;
        }
        key.first = down.first;
        Keep(stamps_, event->time);
        lastRead_ = event->time;
        // While keys are held or on their way back, the later ones go behind
        // them; so does a key the server sent to a window that has closed since
        // (typed before the program gave the keyboard to another, and read
        // after): it acts where the keyboard is now, never in the closed window.
        const bool holding = gate_.Holding();
        if (holding || !held_.empty() || !resent_.empty() || Closed(event->event)) {
            if (Drops(key)) return true;
            if (holding) {
                held_.push_back(key);
            } else {
                Resend(key);
            }
            return true;
        }
        return Judge(key);
    }

private:
    struct Key {
        xcb_key_press_event_t raw;
        quint32 first;  // the time its key went down (a repeat's is its first press's)
        bool press() const { return (raw.response_type & ~0x80) == XCB_KEY_PRESS; }
        bool Same(const xcb_key_press_event_t& other) const {
            return raw.time == other.time && raw.detail == other.detail &&
                   (raw.response_type & ~0x80) == (other.response_type & ~0x80);
        }
    };
    // A press, told apart from another of the same millisecond by its key.
    struct Press {
        quint32 time;
        quint32 code;
        bool operator==(const Press&) const = default;
    };
    template <typename T>
    static void Keep(std::deque<T>& kept, T item) {
        kept.push_back(item);
        if (kept.size() > gate::kKept) kept.pop_front();
    }

    // True when the key is dropped: the window it would go to has not been
    // shown yet, or it belongs to the burst typed around the last moment, or it
    // is a repeat of a key held down since before that moment.
    bool Drops(const Key& key) {
        const quint32 time = key.raw.time;
        bool drops = gate_.awaited_ && !gate_.asked_;
        if (hasMoment_) {
            drops = drops || gate::AtOrBefore(time, moment_);
            drops = drops || (key.press() && key.first != time && gate::AtOrBefore(key.first, moment_));
        }
        if (dropping_ && !drops) {
            drops = gate::AtOrBefore(time, burstEnd_ + gate::Interval());
            dropping_ = drops;
        }
        if (!drops) return false;
        if (!dropping_ || gate::AtOrBefore(burstEnd_, time)) burstEnd_ = time;
        dropping_ = true;
        return true;
    }

    // The key goes on to Qt, or is dropped and told.
    bool Judge(const Key& key) {
        if (Drops(key)) {
            gate_.Dropped(key.press());
            return true;
        }
        Keep(pending_, key);
        return false;
    }

    // True when `id` is no window of the program on the screen: one hidden or
    // destroyed since.
    static bool Closed(xcb_window_t id) {
        const QWindowList windows = QGuiApplication::allWindows();
        return std::none_of(windows.begin(), windows.end(), [id](const QWindow* window) {
            return window->handle() && static_cast<xcb_window_t>(window->winId()) == id && window->isVisible();
        });
    }

    // The window that holds the keyboard: the program's active one, which it
    // may have made active ahead of the window system.
    static QWindow* Target() {
        if (const QWidget* active = QApplication::activeWindow())
            if (QWindow* window = active->windowHandle()) return window;
        return QGuiApplication::focusWindow();
    }

    void Resend(Key key) {
        const QWindow* focus = Target();
        if (!focus) {
            gate_.Dropped(key.press());
            return;
        }
        const auto target = static_cast<xcb_window_t>(focus->winId());
        key.raw.response_type &= ~0x80;
        key.raw.event = target;
        key.raw.child = XCB_NONE;
        xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key.raw));
        xcb_flush(connection_);
        resent_.push_back(key);
    }

    InputGate& gate_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool ready_ = false;
    std::deque<quint32> stamps_;   // every key read
    std::deque<Key> pending_;      // the keys let through that no window has seen yet
    std::deque<Press> admitted_;   // the presses let into a window
    std::deque<Key> held_;         // the keys held for a window asked for
    std::deque<Key> resent_;       // the keys sent again, on their way back
    std::deque<Key> stale_;        // copies on their way back of keys held again since
    struct Down {
        bool pressed = false;
        quint32 first = 0;                 // the time it went down
        std::optional<quint32> released;  // the time of its last release
    };
    std::map<quint32, Down> down_;  // the keys pressed, each with its last press and release
    std::optional<quint32> seen_;  // the stamp of the last key a window saw
    std::optional<quint32> lastRead_;  // the stamp of the last key read
    quint32 moment_ = 0;           // the server's time of the last moment
    bool hasMoment_ = false;
    bool dropping_ = false;  // the burst around the last moment is being dropped ...
    quint32 burstEnd_ = 0;   // ... and this is the time of its last key so far
};

}  // namespace ui
