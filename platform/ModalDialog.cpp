// The modal-window fitter: an application-wide watch for the keys and window states of one dialog.
#include "platform/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace vnt::ui {

namespace {

const char *const kFitterName = "modalDialogFitter";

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
        if (event->type() == QEvent::KeyPress)
            return pressFocusedButton(watched, static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::WindowStateChange && watched == &dlg_ && dlg_.isMinimized())
            // after the window manager has finished the minimise it is undoing
            QTimer::singleShot(0, this, [this] { restore(); });
        return false;
    }

private:
    // Keys go to the focused control: a button gets Return only when it has the focus. A
    // button that is the dialog's default takes Return wherever the focus is, as before.
    bool pressFocusedButton(QObject *watched, const QKeyEvent *k)
    {
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || button->window() != &dlg_ || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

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

void fitModalDialog(QDialog &dlg)
{
    if (dlg.findChild<QObject *>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly))
        return;
    // No minimise button: a window that waits for an answer is not put aside. A window
    // manager that shows one all the same is answered by the fitter.
    if (dlg.windowFlags() & Qt::WindowMinimizeButtonHint)
        dlg.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    new ModalDialogFitter(dlg);
}

} // namespace vnt::ui
