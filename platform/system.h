// System calls: user, locale, sleep, beep, pointer, window-system events, screen picture.
#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace vnt::sys {

QString userName();                  // the login name

// The user's locale. Tests set it (German or English) with setLocale; the program uses
// QLocale::system(), which follows LANG.
QLocale locale();
void setLocale(const QLocale &l);
int languageCode();                  // 1 for an English locale, 3 (German) for any other
QString decimalSign();               // "," or "."
QString shortDateFormat();           // the locale's short date in digits, four-digit years ("dd.MM.yyyy" when it names the month)

void Sleep(int milliseconds);        // instant when setInstantSleep(true)
void setInstantSleep(bool instant);

bool setSystemBeep(bool on);         // returns the previous setting; no-op here
void setHourglass(bool busy);        // the wait pointer over the whole application
bool hourglass();

// Lets the window system process pending events, but never user input: a click must not
// unload a window while its code is still running.
void DoEvents();
// DoEvents for loops that would call it per value: runs the pending events only when the
// last run is some tens of milliseconds ago, so the progress bar and the screen still repaint
// during a long step while most calls cost a clock read.
void DoEventsThrottled();
inline constexpr int kEventsIntervalMs = 30;

// A wait for a database file that another session or program holds, told each time the wait goes on
// (waitedMs so far, of limitMs at most): the wait pointer while it lasts, and from a second on the
// wait notice's text naming the file. The windows repaint and answer the desktop meanwhile
// (WindowSystemDuringWait), and nothing else of the program runs: a timer and a posted call wait
// until the command that waits has returned. Both go by themselves once no wait has been told for
// a moment and the program's loop runs again. Only the application's own thread shows anything;
// other threads' waits are waited silently.
void tellWait(const QString &file, int waitedMs, int limitMs);

// While one lives, on the application's thread and outside another: what the user types or
// clicks is dropped, since the window it was aimed at may be changed or gone once the command
// that waits has returned, and a close of a window is kept and made once that command has
// returned, box or not. run() lets the window system's events run once (where the toolkit's
// loop can keep timers and posted calls back; otherwise nothing runs): the windows repaint and
// answer the desktop's pings.
class WindowSystemDuringWait {
public:
    WindowSystemDuringWait();
    ~WindowSystemDuringWait();
    WindowSystemDuringWait(const WindowSystemDuringWait &) = delete;
    WindowSystemDuringWait &operator=(const WindowSystemDuringWait &) = delete;
    void run();

private:
    QObject *filter_ = nullptr;
};
// Runs the toolkit's loop a few times, once the application exists and before anything of the
// program can wait, until a wait knows how to keep posted calls back (see WindowSystemDuringWait).
// Without it that is learnt at the loop's first runs; a wait before them runs no events.
void prepareWaits();

// What shows the text of a wait on the window ("" takes it away), painting it at once: the
// window's own events do not run during the wait. Returns the one it replaces.
using WaitNotice = std::function<void(const QString &text)>;
WaitNotice setWaitNotice(WaitNotice notice);
// The text tellWait shows: the file, and how long the wait has lasted of how long it may.
QString waitText(const QString &file, int waitedMs, int limitMs);

// Puts a picture of the widget on the clipboard (the program's screen picture).
void printScreen(QWidget *w);

// The user's documents folder (the home folder when the desktop names none), made when
// missing: where the program puts the files it names itself, printouts and documents.
QString documentsFolder();

} // namespace vnt::sys
