#pragma once
// The floating editor of a grid's cells, as every window opens it.
//
// Opened on the cell's value (Enter, the space bar, Backspace or another
// control key, a double click), or given a value while open (a lookup's
// answer), the editor shows the value whole and selected: what the operator
// types replaces it, and End, Home or an arrow key keeps it to be edited.
// Opened by a typed character, it holds that character alone, the caret after
// it. A character that the editor cannot take because it already holds as many
// as its column allows (MaxLength) is refused by name, in a box that names the
// column by its title and its length; it is never dropped without a word.
#include <QString>

class QLineEdit;

namespace ui {

class Grid;

// Seeds `editor` for the current cell of `grid`, opened by the key-press
// `keyAscii` (0 to 32: a control key, Enter or the space bar, and 32 for a
// double click: the cell's text, selected; any other: that character, a
// Windows-1252 code up to 255, a character's own code above). The editor is
// placed, shown and focused by the window; its MaxLength is the column's.
void SeedCellEditor(const Grid& grid, QLineEdit& editor, int keyAscii);

// Shows `value` in the editor of `grid`'s current cell, selected.
void ShowInCellEditor(const Grid& grid, QLineEdit& editor, const QString& value);

// Shows what `field` holds whole and selected, as every field and editor
// reached on a value shows it: what the operator types replaces the whole
// value, blanks included, and Home, End or an arrow key keeps it to be edited.
void SelectToReplace(QLineEdit& field);

// Refuses by name, in the same words as the grid's editor, a character that
// `field` cannot take because it already holds as many as its MaxLength;
// `title` names the field in the box.
void RefuseBeyondMaxLength(QLineEdit& field, const QString& title);

}  // namespace ui
