// The program: the main window's start-up, then the window system's loop until the run ends.
#include "app/SessionBus.h"
#include "frame/FrameRules.h"
#include "frame/frmMAIN.h"
#include "platform/SanitizerLeaks.h"
#include "platform/fonts.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "platform/ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>

namespace {

// The window system's loop: a refusal that no command caught is told, and the run goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        return vnt::ui::deliverTelling([&] { return QApplication::notify(receiver, event); }, QStringLiteral("VANT"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // The start-up may wait for a database another session holds, and its wait keeps the posted
    // calls back: it learns how in the loop's first runs.
    vnt::sys::prepareWaits();
    // The desktop's menu bar asks the session bus about the window when it is first shown, on a
    // connection thread of the toolkit's own that it waits for, and for good if that thread could
    // not start: started first, while there is room for it, rather than near the memory limit
    // after a large project was opened. The drawing's threads take what room is left.
    vnt::openSessionBus();
    vnt::sys::keepDrawingThreads();
    app.setApplicationName(QStringLiteral("VANT"));
    app.setQuitOnLastWindowClosed(false);
    vnt::fonts::setWindowFont();

    // The buttons of the message boxes speak the program's language: German unless the
    // user's locale is English. Without the toolkit's translations they stay English.
    QTranslator buttons;
    if (vnt::languageCodeFor(vnt::sys::locale().name().section(QLatin1Char('_'), 0, 0)) == 3
        && buttons.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&buttons);

    vnt::frmMAIN frm;
    QObject::connect(&frm, &vnt::frmMAIN::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The session ending asks nothing, but still ends the run in order.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frm, [&frm](QSessionManager &) { frm.endRun(2); });

    if (!frm.MDIForm_Load(QCoreApplication::applicationDirPath()))
        return 1;
    return app.exec();
}
