// The keys both preset grid editors answer alike: the keypad's decimal key, Alt+Q, Esc and F1,
// their buttons, which leave Enter in the grid to the grid, and what their grids hold for telling an edit.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QEvent;
class QKeyEvent;
class QObject;
class QPushButton;
class QRect;
class QWidget;

namespace vnt {

class GridControl;

// The decimal key of the numeric keypad, whichever sign the keyboard layout gives it.
bool isKeypadDecimal(const QKeyEvent *k);

struct EditorKeys {
    QString decimalSign;               // what the keypad's decimal key types in the editor
    std::function<void()> quit;        // Alt+Q
    std::function<void()> escape;      // Esc
    std::function<void()> help;        // F1
};

// Handles a key pressed in `editor` or one of its children; true when the key was taken.
bool filterEditorKey(QWidget *editor, QObject *watched, QEvent *event, const EditorKeys &keys);

// A button of a grid editor. It is never the dialog's default: Enter in the grid belongs to the
// grid, and Esc to the editor's own keys. Enter on the button itself presses it.
QPushButton *editorButton(QWidget *parent, const QString &caption, const QString &name, const QRect &geometry);

// What a grid holds: whether it takes input, its rows and every cell's text. Two states that
// differ tell that rows were put in or taken out or a cell was changed.
QStringList gridContents(const GridControl &grid);

// A cell editor open over the grid's current cell whose text differs from the cell: typed,
// not yet taken by the grid.
bool editorHoldsTyping(const QWidget *editor, const QString &typed, const GridControl &grid);

} // namespace vnt
