#pragma once
// A scripted operator: answers boxes in order (then vbOK / last answer repeated
// when told so), records what was shown, drives modal dialogs through a
// function, and turns End into a thrown ProgramEnded. Restores the handlers it
// found (the real ones, or an enclosing operator's) when destroyed.
#include "platform/vb/interaction.h"

#include <initializer_list>
#include <utility>

namespace vb::testing {

class ScriptedOperator {
public:
    ScriptedOperator()
        : previousMsgBox_(SetMsgBoxHandler([this](const QString& prompt, int buttons, const QString& title) {
              shown_.append({prompt, buttons, title});
              return answers_.isEmpty() ? fallback_ : answers_.takeFirst();
          })),
          previousInputBox_(SetInputBoxHandler([this](const QString& prompt, const QString&, const QString&) {
              inputPrompts_.append(prompt);
              return inputs_.isEmpty() ? QString() : inputs_.takeFirst();
          })),
          previousModal_(SetModalHandler([this](QDialog& dialog) {
              ++modalCount_;
              if (modal_) return modal_(dialog);
              return 0;  // rejected
          })),
          previousEnd_(SetEndHandler([](int code) { throw ProgramEnded{code}; })) {}
    ~ScriptedOperator() {
        SetMsgBoxHandler(std::move(previousMsgBox_));
        SetInputBoxHandler(std::move(previousInputBox_));
        SetModalHandler(std::move(previousModal_));
        SetEndHandler(std::move(previousEnd_));
    }
    ScriptedOperator(const ScriptedOperator&) = delete;
    ScriptedOperator& operator=(const ScriptedOperator&) = delete;

    // Answers given to the next message boxes, in order. When they run out the
    // answer is `fallback`.
    void answers(std::initializer_list<int> list) {
        for (int a : list) answers_.append(a);
    }
    void fallback(int answer) { fallback_ = answer; }
    void inputs(std::initializer_list<QString> list) {
        for (const QString& s : list) inputs_.append(s);
    }
    void modal(ModalHandler handler) { modal_ = std::move(handler); }

    const QList<ShownBox>& shown() const { return shown_; }
    const QList<QString>& inputPrompts() const { return inputPrompts_; }
    int modalCount() const { return modalCount_; }

private:
    // Declared before the handlers they feed: those are installed as the
    // members below are initialised.
    QList<int> answers_;
    QList<QString> inputs_;
    QList<ShownBox> shown_;
    QList<QString> inputPrompts_;
    ModalHandler modal_;
    int fallback_ = vbOK;
    int modalCount_ = 0;
    MsgBoxHandler previousMsgBox_;
    InputBoxHandler previousInputBox_;
    ModalHandler previousModal_;
    EndHandler previousEnd_;
};

}  // namespace vb::testing
