// Return on the focused button of every window, and the modal-window fitter: a watch for the
// window states of one dialog.
#include "platform/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace vnt::ui {

namespace {

const char *const kFitterName = "modalDialogFitter";
const char *const kReturnKeyName = "returnPressesFocusedButtons";

// Keys go to the focused control: a push or tool button gets Return only when it has the focus,
// in a modal window or not. A button that is a dialog's default takes Return wherever else the
// focus is, as before, and grids and fields keep their own Return.
// Return presses the button as Space does: drawn down by the press, clicked once when the key is
// let go on it. A key held down repeats its presses, and a button that acted on each of them
// would remove a row for every repeat; a held key that began in another window (a box it closed)
// presses nothing here, nor does a key let go after the focus moved on.
class ReturnPressesButton : public QObject {
public:
    ReturnPressesButton() : QObject(qApp)
    {
        setObjectName(QLatin1String(kReturnKeyName));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *k = static_cast<const QKeyEvent *>(event);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        // The window system's key passes the window before its focused control: only a control
        // tells where the key was let go.
        if (!watched->isWidgetType())
            return false;
        // Check and option buttons are chosen with Space; Return is their window's.
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && !qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
            button = nullptr;
        if (event->type() == QEvent::KeyRelease)
            return k->isAutoRepeat() ? button != nullptr : released(button);
        if (!button || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (k->isAutoRepeat())
            return true;
        if (!button->isEnabled())
            return false;
        if (pressed_ && pressed_ != button)
            pressed_->setDown(false);
        pressed_ = button;
        button->setDown(true);
        return true;
    }

private:
    // The button goes up before its click, which may open a window that takes the next keys.
    bool released(QAbstractButton *on)
    {
        const QPointer<QAbstractButton> was = std::exchange(pressed_, nullptr);
        if (!was)
            return false;
        const bool click = was == on && was->isDown();
        was->setDown(false);
        if (click)
            was->click();
        return was == on;
    }

    QPointer<QAbstractButton> pressed_;
};

// Lives as long as its dialog. It watches the whole application rather than the dialog's
// children, so that buttons made after the dialog was shown are served too.
class ModalDialogFitter : public QObject {
public:
    explicit ModalDialogFitter(QDialog &dlg) : QObject(&dlg), dlg_(dlg)
    {
        setObjectName(QLatin1String(kFitterName));
        qApp->installEventFilter(this);
    }
    ~ModalDialogFitter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched == &dlg_ && dlg_.isMinimized())
            // after the window manager has finished the minimise it is undoing
            QTimer::singleShot(0, this, [this] { restore(); });
        return false;
    }

private:
    // Some window managers minimise a modal window although it asks for no minimise button,
    // and with it the windows it belongs to; without a task bar nothing then shows the way
    // back. The dialog waits for an answer: it and its owners come back at once.
    void restore()
    {
        QList<QPointer<QWidget>> windows{&dlg_};
        for (QWidget *w = dlg_.parentWidget(); w; w = w->window()->parentWidget())
            windows << w->window();
        for (const QPointer<QWidget> &w : windows)
            if (w && w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        dlg_.raise();
        dlg_.activateWindow();
    }

    QDialog &dlg_;
};

} // namespace

void returnPressesFocusedButtons()
{
    if (qApp && !qApp->findChild<QObject *>(QLatin1String(kReturnKeyName), Qt::FindDirectChildrenOnly))
        new ReturnPressesButton;
}

void fitModalDialog(QDialog &dlg)
{
    returnPressesFocusedButtons();
    if (dlg.findChild<QObject *>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly))
        return;
    // No minimise button: a window that waits for an answer is not put aside. A window
    // manager that shows one all the same is answered by the fitter.
    if (dlg.windowFlags() & Qt::WindowMinimizeButtonHint)
        dlg.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    new ModalDialogFitter(dlg);
}

} // namespace vnt::ui
