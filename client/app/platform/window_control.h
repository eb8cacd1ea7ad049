#pragma once
// The program's main window as the desktop services see it: the tray brings it back and a
// notification click raises it.

class QWindow;

namespace window_control {

// The window to show and focus; set once at start-up.
void setMainWindow(QWindow *window);
// The window set above, else the first top-level window of the application (or null).
QWindow *mainWindow();
// Shows the window (also when hidden in the tray or minimised), raises and focuses it.
void showAndFocus(QWindow *window);
void showAndFocus();

} // namespace window_control
