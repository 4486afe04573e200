#pragma once
// Keys typed in one go act whole, in order, where the operator aimed them, or
// none of them acts and he is told; never a tail of them.
//
// A window the operator asks for with a key (a lookup, the quote window, the
// calendar) takes the keys typed after that key: they are held until it is on
// the screen, painted and holding the keyboard, and then act there in order.
// The keys typed after the key (or click) that closes it are held in the same
// way until the window that takes the keyboard next holds it, and act there in
// order. A button of such a window pressed by its letter (Alt+A for
// "&Aceptar") acts at once, not after the platform's short animation of the
// press, in which the keys typed behind it would act in the closing window.
//
// A window that a piece of work shows on its own (a box, the cost-centre window,
// the preview), and the window that a save returns to, take no key of the burst
// typed around that moment: every key typed before it, and every one typed on
// since without a pause of the platform's keyboard input interval (which tells
// two presses from one: a double F2), is dropped; the first key after such a
// pause acts. A key held down is one press: its repeats never act once such a
// moment has come while it was held.
//
// The window system gives every key the time it was typed, so the gate acts on
// the X window system only (elsewhere it lets every key through), and only on
// the keys the server stamped: a key sent by a program without a time of its own
// passes. A click needs no gate: the server sends it to the window under the
// pointer when it was pressed, which a modal window shown later blocks.
#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

namespace testing {
struct InputGateProbe;
}

class InputGate : public QObject {
    Q_OBJECT
public:
    // The program's one gate; it starts reading the keys' times the first time it is asked for.
    static InputGate& Instance();

    // Marks `window` as one the operator asks for with a key: the keys typed
    // after that key are its own (a modal window shown through platform/ui/dialogs).
    static void MarkAsked(QWidget& window);
    static bool Asked(const QWidget& window);

    // Every key typed up to now that has not acted yet is dropped, and so is the
    // rest of the burst it belongs to, up to a pause in the typing.
    void DropKeysTypedUntilNow();
    // The same, and every key typed until `window`, about to be shown, has been
    // painted and holds the keyboard (or is hidden again); the burst around that
    // moment too.
    void DropKeysTypedUntilShown(QWidget& window);
    // The keys typed from now on, and those read behind the key being handled,
    // are held until `window`, asked for with that key and about to be shown, has
    // been painted and holds the keyboard; then they act in it, in order.
    void GiveKeysTypedFromNowTo(QWidget& window);

signals:
    // A key press was dropped: the operator should see that what he typed did not act.
    void KeyDropped();
    // A key press acted after one had been dropped: the operator typed again.
    void TypedAgain();

private:
    InputGate();
    ~InputGate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The keys typed up to now, and the rest of their burst, are dropped; a
    // window just `shown` drops those of the interval after it too.
    void Moment(bool shown);
    void Dropped(bool press);
    void Shown();
    // An asked window has closed: the keys typed behind what closed it wait for
    // the window that takes the keyboard next.
    void Left(QWidget& window);
    // True while the keys read are held, not judged.
    bool Holding() const { return (awaited_ && asked_) || leaving_; }
    class Native;
    friend class Native;
    // The window tests' look at whether a key typed now would act.
    friend struct testing::InputGateProbe;
    Native* native_ = nullptr;  // null where the keys carry no server time
    QPointer<QWidget> awaited_;  // the window not shown yet: it takes no key until it is
    bool asked_ = false;         // the awaited window is asked for: its keys are held, not dropped
    QPointer<QWidget> from_;     // the window the last asked window was asked from
    bool painted_ = false;
    bool leaving_ = false;    // an asked window has closed; no other holds the keyboard yet ...
    QPointer<QWidget> left_;  // ... and this is it, while it lives
    bool told_ = false;  // a press was dropped since the last one that acted
};

}  // namespace ui
