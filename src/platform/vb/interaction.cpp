#include "platform/vb/interaction.h"

#include "platform/files/own_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

// A build with LeakSanitizer (AddressSanitizer brings it) checks for leaks at
// exit; ExitAtOnce leaves through _Exit, past that check, so it runs the check itself.
#if defined(__SANITIZE_ADDRESS__)
#define MV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define MV_LEAK_CHECK 1
#endif
#endif
#ifdef MV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace vb {
namespace {

MsgBoxHandler& msgBoxHandler() {
    static MsgBoxHandler h;
    return h;
}
InputBoxHandler& inputBoxHandler() {
    static InputBoxHandler h;
    return h;
}
ModalHandler& modalHandler() {
    static ModalHandler h;
    return h;
}
EndHandler& endHandler() {
    static EndHandler h;
    return h;
}
Dialogs& dialogs() {
    static Dialogs d;
    return d;
}

// Whether the message box last asked reached the operator.
bool& lastBoxShown() {
    static bool shown = true;
    return shown;
}

// How many HeldBoxes hold the seams now.
int& boxesHeld() {
    static int held = 0;
    return held;
}

// The answer of a box that is not shown: OK, Cancel, No or Abort by its buttons.
int refusedAnswer(int buttons) {
    lastBoxShown() = false;
    switch (buttons & 7) {
        case vbOKOnly: return vbOK;
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNo: return vbNo;
        default: return vbCancel;
    }
}

// A message box put to the operator through the program's dialogs; refused,
// unseen, in a program that has none.
int showInDialogs(const QString& prompt, int buttons, const QString& title) {
    if (dialogs().msgBox) return dialogs().msgBox(prompt, buttons, title);
    std::fprintf(stderr, "%s\n", prompt.toLocal8Bit().constData());
    return refusedAnswer(buttons);
}

int execInDialogs(QDialog& dialog) { return dialogs().modal ? dialogs().modal(dialog) : 0; }

}  // namespace

QString AppTitle() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return name.isEmpty() ? QStringLiteral("MvPagos") : name;
}

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    lastBoxShown() = true;
    if (msgBoxHandler()) return msgBoxHandler()(prompt, buttons, title);
    return showInDialogs(prompt, buttons, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (inputBoxHandler()) return inputBoxHandler()(prompt, title, defaultText);
    return dialogs().inputBox ? dialogs().inputBox(prompt, title, defaultText) : QString();
}

int ShowModal(QDialog& dialog) {
    if (modalHandler()) return modalHandler()(dialog);
    return execInDialogs(dialog);
}

void End(int exitCode) {
    if (endHandler()) endHandler()(exitCode);
    ExitAtOnce(exitCode);
}

void ExitAtOnce(int exitCode) {
    std::fflush(nullptr);
#ifdef MV_LEAK_CHECK
    // What the program still holds is reachable and passes; a leak ends the
    // program with LeakSanitizer's report and its exit code.
    __lsan_do_leak_check();
#endif
    std::_Exit(exitCode);
}

bool LastBoxShown() { return lastBoxShown(); }

bool BoxesHeld() { return boxesHeld() > 0; }

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) { return std::exchange(msgBoxHandler(), std::move(handler)); }
InputBoxHandler SetInputBoxHandler(InputBoxHandler handler) { return std::exchange(inputBoxHandler(), std::move(handler)); }
ModalHandler SetModalHandler(ModalHandler handler) { return std::exchange(modalHandler(), std::move(handler)); }
EndHandler SetEndHandler(EndHandler handler) { return std::exchange(endHandler(), std::move(handler)); }
Dialogs SetDialogs(Dialogs d) { return std::exchange(dialogs(), std::move(d)); }

HeldBoxes::HeldBoxes() : previousMsgBox_(msgBoxHandler()), previousModal_(modalHandler()) {
    ++boxesHeld();
    SetMsgBoxHandler([this](const QString& prompt, int buttons, const QString& title) {
        kept_.append({prompt, buttons, title});
        if ((buttons & 7) != vbOKOnly) asked_ = true;
        return refusedAnswer(buttons);
    });
    SetModalHandler([this](QDialog&) {
        asked_ = true;
        return 0;
    });
}

HeldBoxes::~HeldBoxes() { restore(); }

void HeldBoxes::restore() {
    if (restored_) return;
    restored_ = true;
    --boxesHeld();
    SetMsgBoxHandler(std::move(previousMsgBox_));
    SetModalHandler(std::move(previousModal_));
}

void HeldBoxes::showKept() {
    QList<ShownBox> none;
    showKept(none);
}

void HeldBoxes::showKept(QList<ShownBox>& shown) {
    restore();
    const QList<ShownBox> boxes = std::exchange(kept_, {});
    for (const ShownBox& b : boxes) {
        if ((b.buttons & 7) != vbOKOnly) continue;
        const auto same = [&b](const ShownBox& s) { return s.prompt == b.prompt && s.title == b.title; };
        if (std::any_of(shown.cbegin(), shown.cend(), same)) continue;
        shown.append(b);
        MsgBox(b.prompt, b.buttons, b.title);
    }
}

BoxFilter::BoxFilter(std::function<bool(const ShownBox&)> show, std::function<bool()> showModal)
    : previousMsgBox_(msgBoxHandler()), previousModal_(modalHandler()) {
    SetMsgBoxHandler([this, show = std::move(show)](const QString& prompt, int buttons, const QString& title) {
        if (!show({prompt, buttons, title})) return refusedAnswer(buttons);
        return previousMsgBox_ ? previousMsgBox_(prompt, buttons, title) : showInDialogs(prompt, buttons, title);
    });
    SetModalHandler([this, showModal = std::move(showModal)](QDialog& dialog) {
        if (showModal && !showModal()) return 0;
        return previousModal_ ? previousModal_(dialog) : execInDialogs(dialog);
    });
}

BoxFilter::~BoxFilter() { restore(); }

void BoxFilter::restore() {
    if (restored_) return;
    restored_ = true;
    SetMsgBoxHandler(std::move(previousMsgBox_));
    SetModalHandler(std::move(previousModal_));
}

}  // namespace vb

namespace files {

void NotifyInBoxes() {
    SetNotifier([](const QString& text) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return;
        }
        // Shown when the event loop gets to it: never in the middle of the work
        // that met the file, whichever thread that was.
        QMetaObject::invokeMethod(
            app, [text] { vb::MsgBox(text, vb::vbOKOnly + vb::vbExclamation); }, Qt::QueuedConnection);
    });
}

}  // namespace files
