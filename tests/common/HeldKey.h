// Keys as the window system sends them: one typed (pressed and let go), or held down, when it
// repeats the key as pairs of a release and a press marked auto-repeat before the last release.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace vnt::test {

// The control `to` gets the focus of its window, and the key goes the way the window system's
// does: to the window first, which hands it to its focused control, so that whatever watches
// the whole application sees it pass the window too. A control in no shown window gets it
// directly.
inline void sendKeyEvent(QWidget *to, QEvent::Type type, int key, Qt::KeyboardModifiers mods, bool repeat)
{
    QKeyEvent e(type, key, mods, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QWindow *window = to->window()->windowHandle();
    if (!window || !to->isVisible()) {
        QCoreApplication::sendEvent(to, &e);
        return;
    }
    if (to->window()->focusWidget() != to)
        to->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendEvent(window, &e);
}

inline void typeKey(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendKeyEvent(to, QEvent::KeyPress, key, mods, false);
    sendKeyEvent(to, QEvent::KeyRelease, key, mods, false);
}

// `repeats` repeated presses after the first; `held` runs just before the key is let go.
// `pressedHere` false: the first press went elsewhere (into a window since closed), and only
// the repeats and the release arrive.
inline void holdKey(QWidget *to, int key, int repeats, const std::function<void()> &held = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier, bool pressedHere = true)
{
    if (pressedHere)
        sendKeyEvent(to, QEvent::KeyPress, key, mods, false);
    for (int i = 0; i < repeats; ++i) {
        sendKeyEvent(to, QEvent::KeyRelease, key, mods, true);
        sendKeyEvent(to, QEvent::KeyPress, key, mods, true);
    }
    if (held)
        held();
    sendKeyEvent(to, QEvent::KeyRelease, key, mods, false);
}

} // namespace vnt::test
