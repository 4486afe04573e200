#include "platform/vb/interaction.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/files/own_files.h"
#include "platform/files/testing/seams.h"

#include <QDialog>
#include <QLineEdit>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <future>
#include <gtest/gtest.h>

namespace {

TEST(ScriptedOperator, AnswersBoxesInOrderThenTheFallback) {
    vb::testing::ScriptedOperator op;
    op.answers({vb::vbRetry, vb::vbIgnore});
    op.fallback(vb::vbNo);
    EXPECT_EQ(vb::MsgBox("uno", vb::vbAbortRetryIgnore + vb::vbCritical, "T1"), vb::vbRetry);
    EXPECT_EQ(vb::MsgBox("dos"), vb::vbIgnore);
    EXPECT_EQ(vb::MsgBox("tres", vb::vbYesNo), vb::vbNo);
    EXPECT_EQ(vb::MsgBox("cuatro", vb::vbYesNo), vb::vbNo);
    ASSERT_EQ(op.shown().size(), 4);
    EXPECT_EQ(op.shown()[0].prompt, "uno");
    EXPECT_EQ(op.shown()[0].buttons, 18);
    EXPECT_EQ(op.shown()[0].title, "T1");
    EXPECT_EQ(op.shown()[1].buttons, vb::vbOKOnly);
    EXPECT_EQ(op.shown()[3].prompt, "cuatro");
}

TEST(ScriptedOperator, WithoutAnswersEveryBoxGetsOk) {
    vb::testing::ScriptedOperator op;
    EXPECT_EQ(vb::MsgBox("x", vb::vbOKCancel), vb::vbOK);
}

TEST(ScriptedOperator, InputBoxesGetTheScriptedTextsThenNothing) {
    vb::testing::ScriptedOperator op;
    op.inputs({"0001", "abc"});
    EXPECT_EQ(vb::InputBox("Sucursal"), "0001");
    EXPECT_EQ(vb::InputBox("Otra", "T", "def"), "abc");
    EXPECT_EQ(vb::InputBox("Tercera"), "");
    EXPECT_EQ(op.inputPrompts(), (QList<QString>{"Sucursal", "Otra", "Tercera"}));
}

TEST(ScriptedOperator, DrivesModalDialogsAndRejectsThemWhenNotTold) {
    vb::testing::ScriptedOperator op;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    EXPECT_EQ(vb::ShowModal(dialog), QDialog::Rejected);
    op.modal([](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("typed");
        d.accept();
        return d.result();
    });
    EXPECT_EQ(vb::ShowModal(dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(op.modalCount(), 2);
}

TEST(ScriptedOperator, EndThrowsInsteadOfEndingTheProcess) {
    vb::testing::ScriptedOperator op;
    try {
        vb::End(7);
        FAIL() << "End returned";
    } catch (const vb::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 7);
    }
}

TEST(ScriptedOperator, AnInnerOperatorGivesTheSeamsBackToTheOuterOne) {
    vb::testing::ScriptedOperator outer;
    outer.answers({vb::vbYes});
    {
        vb::testing::ScriptedOperator inner;
        inner.answers({vb::vbNo});
        EXPECT_EQ(vb::MsgBox("inner"), vb::vbNo);
    }
    EXPECT_EQ(vb::MsgBox("outer"), vb::vbYes);
    ASSERT_EQ(outer.shown().size(), 1);
    EXPECT_EQ(outer.shown()[0].prompt, "outer");
    EXPECT_THROW(vb::End(), vb::ProgramEnded);
}

// A program without dialogs (the administration tool) puts nothing before the
// operator: a box is answered as refused and counts as unseen, an input box as
// cancelled, a modal window as rejected.
TEST(Dialogs, WithoutThemNothingIsShownAndEveryBoxIsRefused) {
    const vb::Dialogs found = vb::SetDialogs({});
    struct Case {
        int buttons;
        int answer;
    };
    const Case cases[] = {
        {vb::vbOKOnly + vb::vbCritical, vb::vbOK},
        {vb::vbOKCancel, vb::vbCancel},
        {vb::vbAbortRetryIgnore, vb::vbAbort},
        {vb::vbYesNoCancel, vb::vbCancel},
        {vb::vbYesNo + vb::vbDefaultButton1, vb::vbNo},
        {vb::vbRetryCancel, vb::vbCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(vb::MsgBox(QStringLiteral("texto"), c.buttons), c.answer);
        EXPECT_FALSE(vb::LastBoxShown());
    }
    EXPECT_EQ(vb::InputBox(QStringLiteral("Sucursal"), {}, QStringLiteral("0001")), QString());
    QDialog dialog;
    EXPECT_EQ(vb::ShowModal(dialog), 0);
    // A handler still answers before them.
    {
        vb::testing::ScriptedOperator op;
        op.answers({vb::vbYes});
        EXPECT_EQ(vb::MsgBox(QStringLiteral("pregunta"), vb::vbYesNo), vb::vbYes);
        EXPECT_TRUE(vb::LastBoxShown());
    }
    vb::SetDialogs(found);
}

// In the program a notice is a box with an OK button, shown by the event loop,
// whichever thread told it.
TEST(OwnFilesNotices, InTheProgramANoticeIsABoxThatTheEventLoopShows) {
    files::testing::ForgetNotices();
    vb::testing::ScriptedOperator op;
    files::NotifyInBoxes();
    std::async(std::launch::async, [] { files::Notify(QStringLiteral("/x/-cola"), QStringLiteral("uno")); }).get();
    EXPECT_TRUE(op.shown().isEmpty());
    const QDeadlineTimer deadline(20000);
    while (op.shown().isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown()[0].prompt, QStringLiteral("uno"));
    EXPECT_EQ(op.shown()[0].buttons, vb::vbOKOnly + vb::vbExclamation);
    files::SetNotifier({});
    files::testing::ForgetNotices();
}

}  // namespace

// Boxes held while a piece of work must not wait for the operator: each is
// answered as refused without being shown; afterwards a box that only told is
// shown as it was, and a question, whose answer was already taken, is not shown.
TEST(HeldBoxes, AnswersAsRefusedUnseenThenShowsOnlyTheBoxesThatAskedNothing) {
    vb::testing::ScriptedOperator op;
    struct Case {
        int buttons;
        int answer;
        bool asks;
    };
    const Case cases[] = {
        {vb::vbOKOnly + vb::vbInformation, vb::vbOK, false},
        {vb::vbOKCancel, vb::vbCancel, true},
        {vb::vbAbortRetryIgnore + vb::vbCritical, vb::vbAbort, true},
        {vb::vbYesNoCancel, vb::vbCancel, true},
        {vb::vbYesNo + vb::vbDefaultButton2, vb::vbNo, true},
        {vb::vbRetryCancel, vb::vbCancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        const qsizetype before = op.shown().size();
        vb::HeldBoxes held;
        EXPECT_EQ(vb::MsgBox(QStringLiteral("texto"), c.buttons, QStringLiteral("titulo")), c.answer);
        EXPECT_EQ(held.asked(), c.asks);
        EXPECT_EQ(op.shown().size(), before);
        EXPECT_TRUE(vb::BoxesHeld());
        held.showKept();
        EXPECT_FALSE(vb::BoxesHeld());
        if (c.asks) {
            EXPECT_EQ(op.shown().size(), before);
            continue;
        }
        ASSERT_EQ(op.shown().size(), before + 1);
        EXPECT_EQ(op.shown().last().buttons, c.buttons);
        EXPECT_EQ(op.shown().last().title, QStringLiteral("titulo"));
    }
    // A modal window is rejected unseen, and counts as a question.
    {
        int modals = 0;
        op.modal([&modals](QDialog&) { return ++modals; });
        vb::HeldBoxes held;
        QDialog d;
        EXPECT_EQ(vb::ShowModal(d), 0);
        EXPECT_TRUE(held.asked());
        EXPECT_EQ(modals, 0);
    }
    // Once gone, the seams it found are back.
    EXPECT_EQ(vb::MsgBox(QStringLiteral("otra"), vb::vbYesNo), vb::vbOK);
}

// Boxes held and shown afterwards leave out what the operator has already seen.
TEST(HeldBoxes, ShowsOnlyWhatWasNotSeenAlready) {
    vb::testing::ScriptedOperator op;
    QList<vb::ShownBox> seen{{QStringLiteral("visto"), vb::vbOKOnly, QStringLiteral("titulo")}};
    {
        vb::HeldBoxes held;
        vb::MsgBox(QStringLiteral("visto"), vb::vbOKOnly, QStringLiteral("titulo"));
        vb::MsgBox(QStringLiteral("nuevo"), vb::vbOKOnly, QStringLiteral("titulo"));
        vb::MsgBox(QStringLiteral("nuevo"), vb::vbOKOnly, QStringLiteral("titulo"));
        vb::MsgBox(QStringLiteral("visto"), vb::vbOKOnly, QStringLiteral("otro titulo"));
        held.showKept(seen);
    }
    ASSERT_EQ(op.shown().size(), 2);
    EXPECT_EQ(op.shown()[0].prompt, QStringLiteral("nuevo"));
    EXPECT_EQ(op.shown()[1].title, QStringLiteral("otro titulo"));
    EXPECT_EQ(seen.size(), 3);
}

// A filter lets through the boxes and windows it accepts and answers the others
// as refused, unseen; the seams it found come back when it is restored.
TEST(BoxFilter, ShowsWhatItAcceptsAndAnswersTheRestAsRefused) {
    vb::testing::ScriptedOperator op;
    op.fallback(vb::vbRetry);
    int modals = 0;
    op.modal([&modals](QDialog&) { return ++modals; });
    bool show = true;
    vb::BoxFilter filter([&show](const vb::ShownBox&) { return show; }, [&show] { return show; });
    QDialog d;
    EXPECT_EQ(vb::MsgBox(QStringLiteral("uno"), vb::vbAbortRetryIgnore), vb::vbRetry);
    EXPECT_EQ(vb::ShowModal(d), 1);
    show = false;
    EXPECT_EQ(vb::MsgBox(QStringLiteral("dos"), vb::vbAbortRetryIgnore), vb::vbAbort);
    EXPECT_EQ(vb::MsgBox(QStringLiteral("tres"), vb::vbYesNo), vb::vbNo);
    EXPECT_EQ(vb::ShowModal(d), 0);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(modals, 1);
    filter.restore();
    EXPECT_EQ(vb::MsgBox(QStringLiteral("cuatro"), vb::vbYesNo), vb::vbRetry);
    EXPECT_EQ(op.shown().size(), 2);
}
