// The result page as a window: its keys (which beat the frame's shortcuts), paging to the
// pages before and after it, clicks on the page and its figures, a new size, activation and
// closing, which waits for a drawing still running.
#include "pages/common/ResultPage.h"
#include "pages/common/ResultPage_Shared.h"

#include "pages/common/frmKONTEXT.h"
#include "platform/ui.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <cmath>

namespace vnt {

namespace {

const char *const kPressable = "vantrelFigurePress";

// The window system's key as the page's key table numbers it (0: a key the table has no row for).
int keyCodeOf(int key)
{
    switch (key) {
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Escape: return 27;
    default: return key >= Qt::Key_A && key <= Qt::Key_Z ? key : 0;
    }
}

// Whether the page's key table has a command for the key with these modifiers (Form_KeyDown).
bool isPageKey(int code, int shift)
{
    const bool ctrl = (shift & 2) != 0, alt = (shift & 4) != 0;
    switch (code) {
    case 33: case 34: case 27: return true;
    case 81: return alt;
    case 65: case 67: case 80: case 83: case 87: return ctrl;
    default: return false;
    }
}

} // namespace

QWidget *ResultPage::windowOf(QWidget *page) const
{
    if (page && qobject_cast<QMdiSubWindow *>(page->parentWidget()))
        return page->parentWidget();
    return page;
}

void ResultPage::showAsActivePage()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Activating a window beside a maximised one makes the area restore every other window that
    // is maximised, and restoring a hidden page shows it again. This page maximises itself, so
    // the area leaves the others as they are while it comes forward.
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    const bool leftAlone = area && area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    if (area)
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    // The page first: a frame shown around a hidden page keeps the focus for itself.
    show();
    if (sub) {
        sub->showMaximized();
        if (area)
            area->setActiveSubWindow(sub);
    } else {
        setWindowState(windowState() | Qt::WindowMaximized);
        show();
    }
    if (area)
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, leftAlone);
    setFocus(Qt::OtherFocusReason);
    // A frame activated while it was being shown reports no change of state afterwards, and
    // without a focused main window none is reported at all.
    Form_Activate();
}

void ResultPage::goTo(QWidget *page)
{
    windowOf(this)->hide();
    if (auto *next = qobject_cast<ResultPage *>(page)) {
        next->showAsActivePage();
        return;
    }
    QWidget *w = windowOf(page);
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    w->show();
    page->show();
}

void ResultPage::Form_KeyDown(int KeyCode, int Shift)
{
    const bool ctrl = (Shift & 2) != 0;
    const bool alt = (Shift & 4) != 0;
    // The rows are tested in order, each on its own; no two rows share a key, and a command
    // may close this page, so nothing of the page is touched after one has run.
    if (KeyCode == 34 && previous_) {
        goTo(previous_);
        return;
    }
    if (KeyCode == 33 && next_) {
        goTo(next_);
        return;
    }
    int panel = 0;
    if (KeyCode == 27)
        panel = 15;
    else if (KeyCode == 81 && alt) {
        ctx_.mnuBEENDEN_Click();
        return;
    } else if (ctrl && KeyCode == 65)
        panel = 14;
    else if (ctrl && KeyCode == 67)
        panel = 12;
    else if (ctrl && KeyCode == 80)
        panel = 11;
    else if (ctrl && KeyCode == 83)
        panel = 10;
    else if (ctrl && KeyCode == 87)
        panel = 13;
    if (panel)
        ctx_.stbMAIN_PanelClick(panel);
}

void ResultPage::Form_Click()
{
    PictureBox *first = nullptr;
    for (PictureBox *box : findChildren<PictureBox *>(Qt::FindDirectChildrenOnly))
        if (box != surface_) {
            first = box;
            break;
        }
    emit layoutDialogRequested(BOKF, BOKFS, pageColor_, pictureBoxColor(first));
    // A listener of the signal opens the dialog its own way; without one the page does.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ResultPage::layoutDialogRequested)))
        frmKONTEXT::present(ctx_, *this, BOKF, BOKFS, pageColor_, pictureBoxColor(first));
}

void ResultPage::Form_Activate()
{
    ctx_.setPanelVisible(14, false);
}

void ResultPage::setFigurePress(const QStringList &boxes, std::function<void()> pressed)
{
    figurePressed_ = std::move(pressed);
    for (const QString &name : boxes)
        if (PictureBox *box = pictureBox(name)) {
            box->setProperty(kPressable, true);
            box->installEventFilter(this);
        }
}

bool ResultPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && figurePressed_ && watched->property(kPressable).toBool()) {
        // A copy: the dialog's redraw may set another handler.
        const std::function<void()> pressed = figurePressed_;
        pressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ResultPage::mousePressEvent(QMouseEvent *e)
{
    // Presses on a figure's box bubble up here; only a click of the left button on the
    // background opens the layout dialog, the other buttons have no meaning there.
    QWidget *hit = childAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && (!hit || hit == surface_))
        Form_Click();
    e->accept();
}

bool ResultPage::event(QEvent *e)
{
    // The page's keys are the program's commands: a shortcut of the frame around the page on
    // the same key (this desktop closes a frame with Ctrl+W) must not take one of them first.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (isPageKey(keyCodeOf(k->key()), ui::shiftMask(k->modifiers()))) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void ResultPage::keyPressEvent(QKeyEvent *e)
{
    const int code = keyCodeOf(e->key());
    if (!code) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    Form_KeyDown(code, ui::shiftMask(e->modifiers()));
}

void ResultPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    surface_->setGeometry(rect());
    const double scale = fittingScale(size());
    if (std::abs(scale - scale_) > 1e-3 * scale_)
        rescale(scale);
    // A new size gives the page surface a new, empty image: the header and footer belong to
    // the new frame and are laid out again.
    if (BOKF && kopffuss_)
        KOPFFUSS(0);
    else
        clearPage();
}

void ResultPage::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void ResultPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (activateHooked_)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        activateHooked_ = true;
        claimPageKeys(sub);
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this, sub](Qt::WindowStates old, Qt::WindowStates now) {
            if ((now & Qt::WindowActive) && !(old & Qt::WindowActive))
                Form_Activate();
            const Qt::WindowStates sized = Qt::WindowMaximized | Qt::WindowMinimized;
            if ((old & sized) && !(now & sized))
                keepRestoredFrameUsable(sub);
        });
    }
}

void ResultPage::claimPageKeys(QMdiSubWindow *frame)
{
    // Where the frame itself holds the focus its menu's shortcuts would still take a page key.
    QMenu *menu = frame->systemMenu();
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        QList<QKeySequence> kept;
        for (const QKeySequence &k : a->shortcuts())
            if (k.count() != 1 || !isPageKey(keyCodeOf(k[0].key()), ui::shiftMask(k[0].keyboardModifiers())))
                kept << k;
        if (kept.size() != a->shortcuts().size())
            a->setShortcuts(kept);
    }
}

void ResultPage::keepRestoredFrameUsable(QMdiSubWindow *frame)
{
    // A page made hidden and maximised before it was ever shown has no normal size of its own:
    // restored, it would shrink to its title bar. It takes its sheet's size then, as far as
    // the area holds it, at the area's corner.
    QMdiArea *area = frame->mdiArea();
    if (!area)
        return;
    const QRect room = area->viewport()->rect();
    QStyleOptionTitleBar title;
    title.initFrom(frame);
    const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    const int bar = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, frame);
    const double natural = naturalScale();
    const QSize sheet(pixels(297, natural) + 2 * border, pixels(210, natural) + bar + border);
    const QSize usable = sheet.boundedTo(room.size());
    const QRect now = frame->geometry();
    if (room.contains(now) && now.width() >= usable.width() / 2 && now.height() >= usable.height() / 2)
        return;
    frame->setGeometry(QRect(room.topLeft(), usable));
}

void ResultPage::closeEvent(QCloseEvent *e)
{
    // A drawing still running would lose what it draws with: the window closes after it.
    if (BusyScope::later(this, [w = QPointer<QWidget>(windowOf(this))] { if (w) w->close(); })) {
        e->ignore();
        return;
    }
    // Closing a page through its window frame closes the pages as the Close panel does: a page
    // closed alone would leave its partners loaded and the page commands shown. The Close
    // panel takes each page out of the main window before it closes it.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && sub->mdiArea() && !ctx_.unloading()) {
        e->ignore();
        ctx_.stbMAIN_PanelClick(15);
        return;
    }
    Form_Unload();
    e->accept();
}

} // namespace vnt
