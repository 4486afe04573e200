#pragma once
// The one seam for message boxes, input boxes, modal windows and the end of the
// program. The program shows real Qt dialogs (ui::UseQtDialogs,
// platform/ui/dialogs.h); a test installs handlers that record what was shown and
// give the answers. Qt Core alone: a program without windows links no GUI
// through it.
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace vb {

// Answers.
enum VbMsgBoxResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Buttons, icons and default button (added together as on the original platform).
enum VbMsgBoxStyle {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// Shows a message box and returns the answer. An empty title shows the
// application's title.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {});

// False when the last message box was answered without reaching the operator
// (kept by a HeldBoxes, or refused by a BoxFilter); true when it was shown. An
// answer that ends the program or gives up what he asked for is taken only from
// a box he saw.
bool LastBoxShown();

// True while a HeldBoxes keeps the boxes: no box reaches the operator now.
bool BoxesHeld();

// Shows an input box; returns "" when cancelled.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});

// Shows a dialog modally and returns its result code (QDialog::Accepted = 1).
int ShowModal(QDialog& dialog);

// The application's title (the program's name).
QString AppTitle();

// Ends the program at once, closing nothing. Never returns.
[[noreturn]] void End(int exitCode = 0);
// Ends the process at once, running no destructor (End's last step, for an end
// handler that ends the process itself); a leak-checking build checks first.
[[noreturn]] void ExitAtOnce(int exitCode);

// Thrown by an exit handler that does not end the process (a test's, the load
// tool's), so that its caller can see that the program ended.
struct ProgramEnded {
    int exitCode = 0;
};

// The handlers that answer the boxes, the modal windows and the end of the
// program in place of the dialogs. Passing an empty function restores the real
// behaviour. Each returns the handler it replaces.
using MsgBoxHandler = std::function<int(const QString& prompt, int buttons, const QString& title)>;
using InputBoxHandler = std::function<QString(const QString& prompt, const QString& title, const QString& def)>;
using ModalHandler = std::function<int(QDialog& dialog)>;
using EndHandler = std::function<void(int exitCode)>;  // must not return (throw instead)

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);
InputBoxHandler SetInputBoxHandler(InputBoxHandler handler);
ModalHandler SetModalHandler(ModalHandler handler);
EndHandler SetEndHandler(EndHandler handler);

// The windows that show the boxes to the operator when no handler answers them.
// Until a program installs them, a message box is answered as refused without
// being shown (its prompt goes to the standard error), an input box as cancelled
// and a modal window as rejected. Returns the dialogs it replaces.
struct Dialogs {
    MsgBoxHandler msgBox;
    InputBoxHandler inputBox;
    ModalHandler modal;
};
Dialogs SetDialogs(Dialogs dialogs);

// One recorded message box.
struct ShownBox {
    QString prompt;
    int buttons = 0;
    QString title;
};

// Keeps the operator out of a piece of work that must not wait for him (a write
// transaction): while alive, message boxes are not shown but kept, each answered
// as if refused (OK, Cancel, No or Abort by its buttons), and a modal window is
// answered 0 (rejected) unseen. Restores the seams it found when destroyed.
class HeldBoxes {
public:
    HeldBoxes();
    ~HeldBoxes();
    HeldBoxes(const HeldBoxes&) = delete;
    HeldBoxes& operator=(const HeldBoxes&) = delete;

    // True when a box that asks (more than an OK button) or a modal window was held.
    bool asked() const { return asked_; }
    const QList<ShownBox>& kept() const { return kept_; }
    // Restores the seams, then shows the kept boxes that had an OK button alone.
    // A question is not shown: it was answered when it was kept, and the work
    // that held it tells what that answer did.
    void showKept();
    // The same, leaving out every box with the prompt and title of one in `shown`,
    // and adding there each box it shows.
    void showKept(QList<ShownBox>& shown);

private:
    void restore();
    QList<ShownBox> kept_;
    bool asked_ = false;
    bool restored_ = false;
    MsgBoxHandler previousMsgBox_;
    ModalHandler previousModal_;
};

// Puts every message box to `show` before it is shown: a box it refuses is
// answered as refused without being shown (as HeldBoxes answers), the others go
// on to the seams found. A modal window is rejected unseen when `showModal`, if
// given, refuses it. Restores the seams it found when destroyed or restored.
class BoxFilter {
public:
    explicit BoxFilter(std::function<bool(const ShownBox&)> show, std::function<bool()> showModal = {});
    ~BoxFilter();
    BoxFilter(const BoxFilter&) = delete;
    BoxFilter& operator=(const BoxFilter&) = delete;
    void restore();

private:
    bool restored_ = false;
    MsgBoxHandler previousMsgBox_;
    ModalHandler previousModal_;
};

}  // namespace vb

namespace files {
// The notices about the program's files (files::Notify) in a message box
// with an OK button; one told on a thread that is not the application's shows on
// it when the event loop gets to it.
void NotifyInBoxes();
}  // namespace files
