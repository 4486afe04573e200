#pragma once
// Keys that the operator typed before a moment never act after it. A window
// that a piece of work shows (a box, a modal window) takes no key typed before
// it was on the screen, painted and holding the keyboard, nor one typed so soon
// after that it belongs with the keys before (the platform's keyboard input
// interval, which tells two presses from one: a double F2); the window that
// work returns to takes no key typed while it ran. The window system gives every
// key the time it was typed, and a key stamped at or before such a moment is
// dropped wherever it would land.
//
// Keys are told apart by that time alone, so the gate acts on the X window
// system only (elsewhere it lets every key through), and only on the keys the
// server stamped: a key sent by a program without a time of its own passes.
// A click needs no gate: the server sends it to the window under the pointer
// when it was pressed, which a modal window shown later blocks.
#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

class InputGate : public QObject {
    Q_OBJECT
public:
    // The program's one gate; it starts reading the keys' times the first time it is asked for.
    static InputGate& Instance();

    // Every key typed up to now that has not acted yet is dropped.
    void DropKeysTypedUntilNow();
    // The same, and every key typed until `window`, about to be shown, has been
    // painted and holds the keyboard (or is hidden again).
    void DropKeysTypedUntilShown(QWidget& window);
    // True when a key typed now would act.
    bool TakesKeys() const;

signals:
    // A key press was dropped: the operator should see that what he typed did not act.
    void KeyDropped();

private:
    InputGate();
    ~InputGate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True when a key stamped `time` is dropped.
    bool Drops(quint32 time) const;
    void Dropped(bool press);
    class Native;
    friend class Native;
    Native* native_ = nullptr;  // null where the keys carry no server time
    quint32 limit_ = 0;         // the server's time of the last moment asked for
    bool hasLimit_ = false;
    bool shown_ = false;  // the last moment is a window shown: the keys of the interval after it are dropped too
    QPointer<QWidget> awaited_;  // the window not shown yet: it takes no key until it is
    bool painted_ = false;
};

}  // namespace ui
