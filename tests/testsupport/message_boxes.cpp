/*
 * Test helpers that wait by polling the event loop, type keys into the focused widget and answer
 * QMessageBoxes as an operator would. MessageBoxAnswerer polls from a 10 ms QTimer, so it runs
 * inside a box's own exec(). Each poll finds the active modal box, waits for it to hold the focus,
 * hands the next BoxAnswer to Answer, and records in shown_ what the box showed and which button
 * closed it. An answer typed through the X server leaves typedInto_ set until its box closes. In
 * every case the box's owner window is activated once the box has gone, because no window manager
 * does it.
 */
#include "testsupport/message_boxes.h"

#include "platform/ui/testing/input_gate.h"
#include "testsupport/teclas_x.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Each poll that finds the box without the focus adds kPollMs to waitedMs_, so the focus timeout
// amounts to 10000 / 10 = 1000 polls.
constexpr int kPollMs = 10;
constexpr int kFocusTimeoutMs = 10000;

// Removes the '&' shortcut markers so that captions compare as shown. A null button gives an empty
// string, as clickedButton() does on a box closed with no button.
QString caption(const QAbstractButton* button) { return button ? button->text().remove(QLatin1Char('&')) : QString(); }

// The window must be active and also own the focus widget; an active window whose focus is
// elsewhere does not count.
bool focusInside(const QWidget& window) {
    const QWidget* focus = QApplication::focusWidget();
    return window.isActiveWindow() && focus && focus->window() == &window;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) { return QTest::qWaitFor(condition, timeoutMs); }

bool TeclaAlFoco(int tecla, Qt::KeyboardModifiers modificadores) {
    QWidget* foco = QApplication::focusWidget();
    if (!foco) return false;
    QTest::keyClick(foco, static_cast<Qt::Key>(tecla), modificadores);
    return true;
}

// The focus widget is asked for again before each character, so a widget that takes the focus
// partway through the text gets the rest of it.
bool EscribirAlFoco(const QString& texto) {
    for (const QChar caracter : texto) {
        QWidget* foco = QApplication::focusWidget();
        if (!foco) return false;
        QTest::keyClicks(foco, QString(caracter));
    }
    return true;
}

bool ShowActive(QWidget& window, int timeoutMs) {
    window.show();
    window.raise();
    window.activateWindow();
    // The three waits run in order and stop at the first that times out: activation by the window
    // system, then the focus inside the window, then the input gate taking keys.
    return QTest::qWaitForWindowActive(&window, timeoutMs) && WaitUntil([&] { return focusInside(window); }, timeoutMs) &&
           WaitUntil([] { return ui::testing::TakesKeys(); }, timeoutMs);
}

MessageBoxAnswerer::MessageBoxAnswerer(QList<BoxAnswer> answers)
    : answers_(std::move(answers)), returnTo_(QApplication::activeWindow()) {
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() { timer_.stop(); }

bool MessageBoxAnswerer::WaitForAnswered(int count, int timeoutMs) {
    return WaitUntil([&] { return shown_.size() >= count && !current_ && !typedInto_; }, timeoutMs);
}

void MessageBoxAnswerer::Poll() {
    // A timer tick that arrives while Answer is still running in the same poll does nothing, so
    // one box never gets two answers.
    if (busy_) return;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // While the typed key's box is still up, the poll does nothing else. Once that box has closed
    // or been deleted, its owner is activated and polling goes on.
    if (typedInto_ || typedOwner_) {
        // The key typed at the server acts once the program reads it: the box waits for it.
        if (typedInto_ && typedInto_ == box && box->isVisible()) return;
        typedInto_ = nullptr;
        Activate(std::exchange(typedOwner_, nullptr));
    }
    QWidget* active = QApplication::activeWindow();
    // Keeps the last active window that is not a box, so a parentless box can hand the focus back
    // to it.
    if (active && !qobject_cast<QMessageBox*>(active)) returnTo_ = active;
    if (!box || !box->isVisible()) {
        current_ = nullptr;
        return;
    }
    // A different box restarts the focus wait from zero.
    if (box != current_) {
        current_ = box;
        waitedMs_ = 0;
    }
    // The operator answers what he sees: a box that has the keyboard focus, and
    // types his answer once a key typed then acts.
    const bool typed = !answers_.isEmpty() && answers_.first().typed;
    // A typed answer also waits until the input gate takes keys. After the timeout the test is
    // failed, but the box is still answered so the test does not hang.
    if (!focusInside(*box) || (typed && !ui::testing::TakesKeys())) {
        waitedMs_ += kPollMs;
        if (waitedMs_ < kFocusTimeoutMs) return;
        ADD_FAILURE() << "the message box \"" << box->text().toStdString() << "\" never got the focus"
                      << (typed ? " or never took a typed key" : "");
    }
    busy_ = true;
    QPointer<QMessageBox> alive(box);
    // A box beyond the given answers is closed with Escape and fails the test.
    if (answers_.isEmpty()) {
        ADD_FAILURE() << "an unexpected message box: \"" << box->text().toStdString() << "\"";
        Answer(*box, BoxAnswer::Key(Qt::Key_Escape));
    } else {
        Answer(*box, answers_.takeFirst());
    }
    // The owner is the parent's top-level window while the box is alive and parented; otherwise it
    // is returnTo_.
    QWidget* owner = alive && alive->parentWidget() ? alive->parentWidget()->window() : returnTo_.data();
    // A typed answer defers the activation until a later poll sees the box closed. Otherwise the
    // owner is activated only if the key closed the box; a box still showing is left as it is.
    if (typedInto_) {
        typedOwner_ = owner;
    } else if (!alive || !alive->isVisible()) {
        Activate(owner);
    }
    current_ = nullptr;
    busy_ = false;
}

void MessageBoxAnswerer::Activate(QWidget* owner) {
    if (owner && owner->isVisible()) owner->activateWindow();
}

void MessageBoxAnswerer::Answer(QMessageBox& box, const BoxAnswer& answer) {
    Shown shown;
    shown.title = box.windowTitle();
    shown.text = box.text();
    for (QAbstractButton* b : box.buttons()) shown.buttons << caption(b);
    QPointer<QMessageBox> alive(&box);
    shown_.append(shown);
    // The box is closed but still alive after the key: its exec() returns once this poll is over.
    const auto noteButton = [&] {
        // The box may have been deleted by the key, hence the QPointer check before
        // clickedButton() is read.
        if (alive) shown_.last().pressed = caption(alive->clickedButton());
    };
    if (answer.typed) {
        // The box closes when the program reads the key: the button it pressed is noted then.
        const qsizetype entry = shown_.size() - 1;
        // The handler captures the entry's index, not a reference, because shown_ may grow before
        // the key arrives. Using timer_ as the context drops the connection along with the
        // answerer.
        QObject::connect(&box, &QMessageBox::buttonClicked, &timer_,
                         [this, entry](QAbstractButton* button) { shown_[entry].pressed = caption(button); });
        // If the server cannot type the key, Escape is handed straight to the box so its exec()
        // still returns.
        if (!Teclear({answer.key})) {
            ADD_FAILURE() << "the key could not be typed at the X server's keyboard";
            QTest::keyClick(&box, Qt::Key_Escape);
            return;
        }
        typedInto_ = &box;
        return;
    }
    if (answer.button.isEmpty()) {
        // The key goes to the box's focused widget when it has one, or to the box itself
        // otherwise.
        QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == &box
                              ? QApplication::focusWidget()
                              : static_cast<QWidget*>(&box);
        QTest::keyClick(target, static_cast<Qt::Key>(answer.key));
        noteButton();
        return;
    }
    // Tab round the buttons until the one asked for has the focus, then Space.
    for (int i = 0; alive && i <= box.buttons().size(); ++i) {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused && focused->window() == &box && caption(focused) == answer.button) {
            QTest::keyClick(focused, Qt::Key_Space);
            noteButton();
            return;
        }
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&box);
        QTest::keyClick(from, Qt::Key_Tab);
    }
    // The asked-for button was never reached; the box is closed with Escape if it still exists, so
    // the test moves on.
    ADD_FAILURE() << "no button \"" << answer.button.toStdString() << "\" in the box \"" << shown.text.toStdString() << "\"";
    if (alive) QTest::keyClick(&box, Qt::Key_Escape);
}

}  // namespace testsupport
