// Where a wait for a database says what it waits for while nothing else of the program runs: on
// the main window's status bar, or, while that window is not shown yet (the start-up), in a small
// window of its own. Either is painted at once: the window system's events wait with the rest.
#pragma once

#include <QWidget>

class QLabel;
class QMainWindow;

namespace vnt {

class WaitWindow : public QWidget {
public:
    explicit WaitWindow(QMainWindow *main);

    // The wait's text, where the user sees it now; "" once the wait is over.
    void tell(const QString &text);

private:
    void showWindowsAsPainted();
    void placeFor(const QString &text);

    QMainWindow *main_;
    QLabel *label_;
};

}   // namespace vnt
