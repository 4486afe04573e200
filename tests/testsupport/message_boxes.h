#pragma once
// Helpers for window tests under a real X server (cmake/XTests.cmake): bring a
// window to the front and wait until the window system has activated it, and
// answer the program's real message boxes with keys, as an operator would.
//
//   testsupport::MessageBoxAnswerer boxes({testsupport::BoxAnswer::Key(Qt::Key_Return)});
//   QTest::keyClick(field, Qt::Key_Return);      // the program shows a box and waits in it
//   ASSERT_EQ(boxes.shown().size(), 1);
//   EXPECT_EQ(boxes.shown()[0].text, "...");
//
// Waiting is always done by polling a condition, never by sleeping a fixed time.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QMessageBox;

namespace testsupport {

// Processes events until `condition` holds; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Shows the window, asks for it to be activated and waits until it is the active
// window with the keyboard focus inside it, and a key typed at the keyboard acts.
bool ShowActive(QWidget& window, int timeoutMs = 10000);

// Keys typed by the operator: each goes to whatever widget has the keyboard focus
// when it is typed (the first character typed on a grid opens its editor, which
// takes the rest). False when no widget had the focus.
bool TeclaAlFoco(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);
bool EscribirAlFoco(const QString& texto);

// One answer to a message box: a key typed into the box (Return takes the default
// button, Escape the escape button), or the button with the given caption, reached
// with Tab and pressed with Space. A key is handed to the box's focused widget;
// a typed one (Typed) is typed at the X server's keyboard instead, as the operator
// types it, once the box holds the keyboard and a key typed then acts
// (platform/ui/input_gate.h: a key typed as a box shows is dropped).
struct BoxAnswer {
    static BoxAnswer Key(int key) { return BoxAnswer{key, {}}; }
    static BoxAnswer Typed(int key) { return BoxAnswer{key, {}, true}; }
    static BoxAnswer Button(const QString& caption) { return BoxAnswer{0, caption}; }
    int key = 0;
    QString button;
    bool typed = false;
};

// Answers every QMessageBox that becomes the active modal window while this object
// lives: once the box has the keyboard focus, the next answer is typed into it. It
// runs on a timer of the event loop, so it answers inside the box's own exec(). A
// box beyond the answers given is closed with Escape and fails the test, so that a
// test never hangs on a box nobody expected.
//
// Xvfb runs no window manager, so nobody gives the focus back when a box closes; on
// a desktop the window manager activates the window that was active before the box.
// The answerer does the same once the box is closed, and the window system then
// sends that window its focus-in (Qt::ActiveWindowFocusReason) as on a desktop.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QList<BoxAnswer> answers = {});
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    void Add(const BoxAnswer& answer) { answers_.append(answer); }

    struct Shown {
        QString title;
        QString text;
        QStringList buttons;
        QString pressed;  // the caption of the button that closed the box, when known
    };
    const QList<Shown>& shown() const { return shown_; }
    // Waits until `count` boxes have been answered.
    bool WaitForAnswered(int count, int timeoutMs = 10000);

private:
    void Poll();
    void Answer(QMessageBox& box, const BoxAnswer& answer);
    void Activate(QWidget* owner);

    QList<BoxAnswer> answers_;
    QList<Shown> shown_;
    QTimer timer_;
    QMessageBox* current_ = nullptr;  // the box being waited on for the focus
    QPointer<QMessageBox> typedInto_;  // the box a key typed at the server is on its way to ...
    QPointer<QWidget> typedOwner_;     // ... and the window to activate once it has closed
    QPointer<QWidget> returnTo_;      // the window that was active before the box
    int waitedMs_ = 0;
    bool busy_ = false;
};

}  // namespace testsupport
