/*
 * Gives both preset grid editors the same key handling: filterEditorKey, called from an editor's
 * event filter, acts only on key presses in the editor or its children, retypes the keypad's
 * decimal key as the configured sign, and runs the Alt+Q, Esc or F1 callback. editorButton builds
 * buttons that never become the default, and gridContents and editorHoldsTyping let an editor tell
 * whether anything changed.
 */
#include "grid/EditorKeys.h"

#include "grid/GridControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace vnt {

bool isKeypadDecimal(const QKeyEvent *k)
{
    return (k->modifiers() & Qt::KeypadModifier)
           && (k->key() == Qt::Key_Period || k->key() == Qt::Key_Comma || k->text() == QLatin1String(".")
               || k->text() == QLatin1String(","));
}

bool filterEditorKey(QWidget *editor, QObject *watched, QEvent *event, const EditorKeys &keys)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != editor && !editor->isAncestorOf(w))
        return false;
    auto *k = static_cast<QKeyEvent *>(event);

    // A keypad key that already types the configured sign passes through. Any other is swallowed,
    // and a fresh press carrying that sign goes to the same widget, so a layout typing "." still
    // gives "," when decimalSign is ",".
    if (isKeypadDecimal(k)) {
        if (k->text() == keys.decimalSign)
            return false;
        const Qt::Key key = keys.decimalSign == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period;
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, keys.decimalSign);
        QApplication::sendEvent(w, &typed);
        return true;
    }
    const std::function<void()> *action = nullptr;
    if (k->key() == Qt::Key_Q && (k->modifiers() & Qt::AltModifier))
        action = &keys.quit;
    else if (k->key() == Qt::Key_Escape)
        action = &keys.escape;
    else if (k->key() == Qt::Key_F1)
        action = &keys.help;
    if (!action)
        return false;
    // An empty callback still takes the key, so Esc, F1 or Alt+Q never reach the widget.
    if (*action)
        (*action)();
    return true;
}

QPushButton *editorButton(QWidget *parent, const QString &caption, const QString &name, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QStringList gridContents(const GridControl &grid)
{
    // The enabled flag and row count come first, so adding an empty row changes the list even when
    // every cell's text stays the same.
    QStringList state{grid.isEnabled() ? QStringLiteral("1") : QStringLiteral("0"), QString::number(grid.Rows())};
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            state << grid.TextMatrix(r, c);
    return state;
}

bool editorHoldsTyping(const QWidget *editor, const QString &typed, const GridControl &grid)
{
    return editor && !editor->isHidden() && typed != grid.Text();
}

} // namespace vnt
