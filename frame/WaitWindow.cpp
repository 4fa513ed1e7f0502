// The wait's text on the status bar or in a window of its own, painted without the event loop.
#include "frame/WaitWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>

namespace vnt {

WaitWindow::WaitWindow(QMainWindow *main) : QWidget(main, Qt::Window), main_(main), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("waitWindow"));
    label_->setWordWrap(true);
}

void WaitWindow::tell(const QString &text)
{
    QStatusBar *bar = main_->statusBar();
    if (text.isEmpty()) {
        bar->clearMessage();
        hide();
        return;
    }
    if (main_->isVisible()) {
        hide();
        if (text != bar->currentMessage()) {
            bar->showMessage(text);
            bar->repaint();
            showWindowsAsPainted();
        }
        return;
    }
    label_->setText(text);
    if (!isVisible()) {
        setWindowTitle(main_->windowTitle());
        setWindowIcon(main_->windowIcon());
        placeFor(text);
        show();
        // Its first exposure comes with the window system's events, which do not run during the
        // wait: it is painted as exposed, and shows once the window system has mapped it.
        setAttribute(Qt::WA_Mapped);
    }
    repaint();
}

void WaitWindow::showWindowsAsPainted()
{
    // Once a second, every window as it was last painted: what the window system uncovered since
    // (a menu closed as the command began) would show what lay over it until the command returns.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->backingStore())
            w->backingStore()->flush(QRegion(w->rect()), w->windowHandle());
}

void WaitWindow::placeFor(const QString &text)
{
    const QFontMetrics fm(label_->font());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int margin = fm.height();
    // The file's path is one word the label cannot break.
    int widest = 40 * fm.averageCharWidth();
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    const int width = std::min(widest, room.width() * 9 / 10 - 2 * margin);
    // A line to spare: the count grows by a digit, and the window keeps its size while it waits,
    // since a new size would come back only with the window system's events.
    const int height =
        fm.boundingRect(QRect(0, 0, width, room.height()), Qt::TextWordWrap, text).height() + fm.lineSpacing();
    label_->setGeometry(margin, margin, width, height);
    setFixedSize(width + 2 * margin, height + 2 * margin);
    move(room.center() - rect().center());
}

}   // namespace vnt
