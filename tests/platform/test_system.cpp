// System calls: locale facts the program takes its language and decimal sign from, the
// counted wait pointer, sleeping and the screen picture.
#include "common/TestSupport.h"
#include "platform/system.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWindow>
#include <pwd.h>
#include <unistd.h>

using namespace vnt;
using vnt::test::LocaleScope;

TEST(System, LocaleFacts)
{
    {
        LocaleScope de(QLocale::German);
        EXPECT_EQ(sys::languageCode(), 3);
        EXPECT_EQ(sys::decimalSign(), ",");
        EXPECT_EQ(sys::shortDateFormat(), "dd.MM.yyyy");
    }
    LocaleScope en(QLocale::English);
    EXPECT_EQ(sys::languageCode(), 1);
    EXPECT_EQ(sys::decimalSign(), ".");
    EXPECT_TRUE(sys::shortDateFormat().contains("yyyy"));
    // A locale whose short date names the month in words (the C locale: "d MMM yyyy") shows
    // the digits the input labels ask for, which read back under any locale.
    sys::setLocale(QLocale::c());
    EXPECT_EQ(sys::shortDateFormat(), "dd.MM.yyyy");
    sys::setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(sys::shortDateFormat(), "dd/MM/yyyy");
    sys::setLocale(QLocale(QLocale::German, QLocale::Austria));
    EXPECT_EQ(sys::languageCode(), 3);  // any German-speaking locale
    sys::setLocale(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(sys::languageCode(), 3);  // and any language without texts of its own
}

TEST(System, UserNameIsTheLoginName)
{
    EXPECT_EQ(sys::userName(), QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
}

TEST(System, HourglassIsCounted)
{
    sys::setHourglass(true);
    sys::setHourglass(true);
    sys::setHourglass(false);
    EXPECT_TRUE(sys::hourglass());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    sys::setHourglass(false);
    EXPECT_FALSE(sys::hourglass());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    sys::setHourglass(false);  // one too many must not underflow
    sys::setHourglass(true);
    EXPECT_TRUE(sys::hourglass());
    sys::setHourglass(false);
}

TEST(System, InstantSleep)
{
    QElapsedTimer t;
    t.start();
    sys::Sleep(5000);
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(System, DoEventsRunsPendingWork)
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    sys::DoEvents();
    EXPECT_TRUE(fired);
}

namespace {

// A progress bar that counts how often it was painted.
class CountedBar : public QProgressBar {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        ++paints;
        QProgressBar::paintEvent(e);
    }
};

} // namespace

// A 10,000-record run that lets events run after every record: the bar is still repainted
// while the run goes on, but the window system is asked only every few tens of milliseconds.
TEST(System, ThrottledEventsStillRepaintALongRun)
{
    CountedBar bar;
    bar.setRange(0, 100);
    bar.resize(200, 20);
    bar.show();
    QCoreApplication::processEvents();
    const int paintsBefore = bar.paints;
    int passes = 0;   // how often the event loop really ran: a zero timer fires once a pass
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++passes; });
    ticker.start();
    QElapsedTimer run;
    run.start();
    for (int record = 0; record < 10000; ++record) {
        QElapsedTimer work;   // each record takes about 30 microseconds
        work.start();
        while (work.nsecsElapsed() < 30000) {
        }
        bar.setValue(record / 100);
        sys::DoEventsThrottled();
    }
    const qint64 ms = run.elapsed();
    ticker.stop();
    EXPECT_GE(ms, 300);
    // The bar was repainted during the run, about once per interval (ms / 30 times), and the
    // loop ran a few dozen times instead of 10,000.
    EXPECT_GE(bar.paints - paintsBefore, 4) << ms << " ms";
    EXPECT_GE(passes, 4);
    EXPECT_LE(passes, ms / sys::kEventsIntervalMs + 5) << ms << " ms";
}

TEST(System, PrintScreenPutsThePictureOnTheClipboard)
{
    QLineEdit w;
    w.resize(120, 30);
    sys::printScreen(&w);
    const QImage img = QGuiApplication::clipboard()->image();
    EXPECT_EQ(img.size(), w.grab().size());
}

// During a wait for a locked file the window system's events run, and the window keeps to the
// command that waits: a close of the window is kept and made only once the command has
// returned, not inside a box it ended in; a key typed meanwhile is dropped; a timer of the
// program and a posted call run after the wait, never inside it.
TEST(System, AWaitKeepsACloseForAfterTheCommandAndDropsWhatWasTyped)
{
    struct Window : QWidget {
        QStringList seen;
        void closeEvent(QCloseEvent *) override { seen << QStringLiteral("close"); }
        void keyPressEvent(QKeyEvent *) override { seen << QStringLiteral("key"); }
    } window;
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.windowHandle());

    bool insideWait = false;
    QStringList inside;
    const auto note = [&](const QString &what) {
        if (insideWait)
            inside << what;
    };
    QTimer::singleShot(0, &window, [&] { note(QStringLiteral("timer")); });
    QMetaObject::invokeMethod(&window, [&] { note(QStringLiteral("posted call")); }, Qt::QueuedConnection);
    sys::WaitNotice previous = sys::setWaitNotice([&](const QString &text) {
        if (text.isEmpty())
            return;
        // As the window system hands them on while the wait goes on.
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &key);
    });
    insideWait = true;
    sys::tellWait(QStringLiteral("/x/VANT.mdb"), 1500, 30000);
    insideWait = false;
    sys::setWaitNotice(std::move(previous));
    // The box the command ends in: its own loop runs until the user answers it.
    QEventLoop box;
    QTimer::singleShot(300, &box, &QEventLoop::quit);
    box.exec();
    EXPECT_EQ(window.seen, QStringList()) << "nothing reached the window inside the command";
    EXPECT_EQ(inside, QStringList()) << inside.join(QStringLiteral(", ")).toStdString();

    QElapsedTimer t;
    t.start();
    while (window.seen.isEmpty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(window.seen, QStringList{QStringLiteral("close")});
}

// What a wait lets run, as the window system delivers it: a window the desktop resized while the
// wait goes on is laid out and repainted inside it, while a posted call and a timer of the program
// wait until it is over. A wait that ran nothing, or everything, fails here, whichever loop the
// toolkit runs on (QT_NO_GLIB=1 gives it its own).
TEST(System, AWaitRunsTheWindowSystemsEventsAndNothingOfTheProgram)
{
    struct Window : QWidget {
        bool *inside = nullptr;
        QStringList seen;
        void resizeEvent(QResizeEvent *) override { seen << (*inside ? "resized inside" : "resized after"); }
        void paintEvent(QPaintEvent *) override { seen << (*inside ? "painted inside" : "painted after"); }
    } window;
    bool insideWait = false;
    window.inside = &insideWait;
    window.resize(200, 100);
    window.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window.windowHandle() && window.windowHandle()->isExposed());
    window.seen.clear();

    QStringList ran;
    QTimer::singleShot(0, &window, [&] { ran << (insideWait ? "timer inside" : "timer after"); });
    QMetaObject::invokeMethod(
        &window, [&] { ran << (insideWait ? "posted call inside" : "posted call after"); }, Qt::QueuedConnection);
    // The desktop's new size comes as the wait is shown, as the window system hands it on.
    sys::WaitNotice previous = sys::setWaitNotice([&](const QString &text) {
        if (!text.isEmpty() && window.width() == 200)
            window.windowHandle()->resize(260, 140);
    });
    insideWait = true;
    sys::tellWait(QStringLiteral("/x/VANT.mdb"), 1500, 30000);
    insideWait = false;
    sys::setWaitNotice(std::move(previous));
    EXPECT_TRUE(window.seen.contains("resized inside")) << window.seen.join(", ").toStdString();
    EXPECT_TRUE(window.seen.contains("painted inside")) << window.seen.join(", ").toStdString();
    EXPECT_EQ(ran, QStringList()) << ran.join(", ").toStdString();

    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 2);
    EXPECT_FALSE(ran.join(" ").contains("inside")) << ran.join(", ").toStdString();
}
