#include "platform/ui/cell_editor.h"

#include "platform/ui/grid.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/interaction.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace ui {

namespace {

// Watches an editor's typed characters: one that a full editor would drop is
// refused by name instead.
class LengthGuard : public QObject {
public:
    LengthGuard(const Grid& grid, QLineEdit& editor) : QObject(&editor), grid_(&grid), editor_(editor) {
        editor.installEventFilter(this);
    }
    void Watch(const Grid& grid) { grid_ = &grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &editor_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const int kept = static_cast<int>(editor_.text().size() - editor_.selectedText().size());
        if (kept + typed.size() <= editor_.maxLength()) return false;
        const QString title = grid_ ? grid_->TextMatrix(0, grid_->Col()).trimmed() : QString();
        vb::MsgBox(QStringLiteral("Campo %1: admite hasta %2 caracteres").arg(title).arg(editor_.maxLength()),
                   vb::vbCritical, QStringLiteral("Aviso al operador..."));
        return true;
    }

private:
    QPointer<const Grid> grid_;
    QLineEdit& editor_;
};

void Guard(const Grid& grid, QLineEdit& editor) {
    for (QObject* child : editor.children())
        if (auto* guard = dynamic_cast<LengthGuard*>(child)) return guard->Watch(grid);
    new LengthGuard(grid, editor);
}

}  // namespace

void SeedCellEditor(const Grid& grid, QLineEdit& editor, int keyAscii) {
    Guard(grid, editor);
    if (keyAscii >= 0 && keyAscii <= 32) {
        editor.setText(grid.Text());
        editor.selectAll();
        return;
    }
    editor.setText(keyAscii < 256 ? vb::FromCp1252(QByteArray(1, static_cast<char>(keyAscii)))
                                  : QString(QChar(keyAscii)));
    editor.setCursorPosition(static_cast<int>(editor.text().size()));
}

void ShowInCellEditor(const Grid& grid, QLineEdit& editor, const QString& value) {
    Guard(grid, editor);
    editor.setText(value);
    editor.selectAll();
}

}  // namespace ui
