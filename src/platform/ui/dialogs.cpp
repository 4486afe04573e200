#include "platform/ui/dialogs.h"

#include "platform/ui/input_gate.h"
#include "platform/vb/interaction.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ui {
namespace {

using namespace vb;

int showRealMessageBox(const QString& prompt, int buttons, const QString& title) {
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? AppTitle() : title);
    box.setText(prompt);
    switch (buttons & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B {
        QString text;
        QMessageBox::ButtonRole role;
        int answer;
    };
    QList<B> list;
    switch (buttons & 0x7) {
        case vbOKCancel: list = {{"Aceptar", QMessageBox::AcceptRole, vbOK}, {"Cancelar", QMessageBox::RejectRole, vbCancel}}; break;
        case vbAbortRetryIgnore:
            list = {{"Anular", QMessageBox::RejectRole, vbAbort}, {"Reintentar", QMessageBox::AcceptRole, vbRetry},
                    {"Omitir", QMessageBox::ActionRole, vbIgnore}};
            break;
        case vbYesNoCancel:
            list = {{"Sí", QMessageBox::YesRole, vbYes}, {"No", QMessageBox::NoRole, vbNo}, {"Cancelar", QMessageBox::RejectRole, vbCancel}};
            break;
        case vbYesNo: list = {{"Sí", QMessageBox::YesRole, vbYes}, {"No", QMessageBox::NoRole, vbNo}}; break;
        case vbRetryCancel: list = {{"Reintentar", QMessageBox::AcceptRole, vbRetry}, {"Cancelar", QMessageBox::RejectRole, vbCancel}}; break;
        default: list = {{"Aceptar", QMessageBox::AcceptRole, vbOK}}; break;
    }
    QList<QPushButton*> pushed;
    for (const B& b : list) pushed << box.addButton(b.text, b.role);
    int def = (buttons & 0xF00) / 256;
    if (def >= 0 && def < pushed.size()) box.setDefaultButton(pushed[def]);
    // Escape answers Cancel when there is one, else the last button (as the platform did).
    box.setEscapeButton(pushed.last());
    InputGate::Instance().DropKeysTypedUntilShown(box);
    box.exec();
    for (int i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i]) return list[i].answer;
    return list.last().answer;
}

QString showInputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    QInputDialog dialog;
    dialog.setWindowTitle(title.isEmpty() ? AppTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    InputGate::Instance().DropKeysTypedUntilShown(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

int showModal(QDialog& dialog) {
    const bool asked = InputGate::Asked(dialog);
    const QPointer<QWidget> from = QApplication::activeWindow();
    if (asked) {
        InputGate::Instance().GiveKeysTypedFromNowTo(dialog);
    } else {
        InputGate::Instance().DropKeysTypedUntilShown(dialog);
    }
    const int result = dialog.exec();
    // The window it was asked from takes the keyboard back at once, before
    // the work that asked for it goes on (which moves the focus on from the
    // field that asked), and the window system is asked to follow: the keys
    // typed behind the one that closed it act there.
    if (asked && from && from != &dialog && from->isVisible()) {
        from->activateWindow();
        QApplication::setActiveWindow(from);
    }
    return result;
}

}  // namespace

// Each box and window answers the keys typed once it is shown, never the burst
// typed before; a window asked for takes the keys typed after the key that asked
// for it: the gate starts reading the keys' times here, ahead of the first box.
void UseQtDialogs() {
    InputGate::Instance();
    vb::SetDialogs({showRealMessageBox, showInputBox, showModal});
}

}  // namespace ui
