/*
 * Seeds and shows the grid's floating cell editor, and hangs on it a key filter that refuses, in a
 * message box naming the field, a printable character that the editor's MaxLength would not take.
 * Each public entry point first calls Guard. Guard reuses a LengthGuard already among the editor's
 * children and only gives it the new title, so reopening the editor never stacks filters. The
 * title is read only when a box is shown.
 */
#include "platform/ui/cell_editor.h"

#include "platform/ui/grid.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/interaction.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <utility>

namespace ui {

namespace {

// Watches an editor's typed characters: one that a full editor would drop is
// refused by name instead. `title` names the field when the box is shown.
class LengthGuard : public QObject {
public:
    LengthGuard(QLineEdit& editor, std::function<QString()> title)
        : QObject(&editor), editor_(editor), title_(std::move(title)) {
        editor.installEventFilter(this);
    }
    void Name(std::function<QString()> title) { title_ = std::move(title); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &editor_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        // Selected text is replaced by the key, so it does not count: with 10 characters, 3 of
        // them selected and MaxLength 8, kept is 7 and one typed character still fits.
        const int kept = static_cast<int>(editor_.text().size() - editor_.selectedText().size());
        if (kept + typed.size() <= editor_.maxLength()) return false;
        vb::MsgBox(QStringLiteral("Campo %1: admite hasta %2 caracteres").arg(title_()).arg(editor_.maxLength()),
                   vb::vbCritical, QStringLiteral("Aviso al operador..."));
        // Returning true swallows the key, so the editor never receives it.
        return true;
    }

private:
    QLineEdit& editor_;
    std::function<QString()> title_;
};

void Guard(QLineEdit& editor, std::function<QString()> title) {
    for (QObject* child : editor.children())
        if (auto* guard = dynamic_cast<LengthGuard*>(child)) return guard->Name(std::move(title));
    new LengthGuard(editor, std::move(title));
}

void Guard(const Grid& grid, QLineEdit& editor) {
    // The title is the current column's header text when the box is shown. It is read through a
    // QPointer, so it is empty if the grid has been destroyed.
    Guard(editor, [g = QPointer<const Grid>(&grid)] { return g ? g->TextMatrix(0, g->Col()).trimmed() : QString(); });
}

}  // namespace

void SeedCellEditor(const Grid& grid, QLineEdit& editor, int keyAscii) {
    Guard(grid, editor);
    // Codes 0 to 32 keep the cell's text and select it whole. That includes 32, so the space bar
    // and a double click type nothing into the editor.
    if (keyAscii >= 0 && keyAscii <= 32) {
        editor.setText(grid.Text());
        SelectToReplace(editor);
        return;
    }
    // Codes below 256 are decoded as one Windows-1252 byte; higher codes are taken as the
    // character's own code.
    editor.setText(keyAscii < 256 ? vb::FromCp1252(QByteArray(1, static_cast<char>(keyAscii)))
                                  : QString(QChar(keyAscii)));
    // The caret goes after the seeded character, so further typing appends to it.
    editor.setCursorPosition(static_cast<int>(editor.text().size()));
}

void ShowInCellEditor(const Grid& grid, QLineEdit& editor, const QString& value) {
    Guard(grid, editor);
    editor.setText(value);
    SelectToReplace(editor);
}

void SelectToReplace(QLineEdit& field) { field.selectAll(); }

void RefuseBeyondMaxLength(QLineEdit& field, const QString& title) {
    Guard(field, [title] { return title; });
}

}  // namespace ui
