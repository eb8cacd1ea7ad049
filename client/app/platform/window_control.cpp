/*
 * Keeps the main window in a guarded static and shows, raises and focuses it on request.
 */
#include "window_control.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace window_control {
namespace {
QPointer<QWindow> &mainSlot()
{
    static QPointer<QWindow> window;
    return window;
}
} // namespace

void setMainWindow(QWindow *window) { mainSlot() = window; }

QWindow *mainWindow()
{
    // The QPointer turns null once the window is destroyed, and the search then falls back to the
    // first plain Qt::Window, skipping dialogs and popups.
    if (mainSlot()) return mainSlot();
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->type() == Qt::Window) return w;
    }
    return nullptr;
}

void showAndFocus(QWindow *window)
{
    if (!window) return;
    // Clears only the minimised flag, so a maximised or full-screen state stays.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void showAndFocus() { showAndFocus(mainWindow()); }

} // namespace window_control
