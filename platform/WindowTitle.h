#pragma once
class QWidget;

// Widens a window so that the window manager's title bar holds its whole title (the
// window's own and, after it, the program's name) instead of eliding it; never beyond
// the screen.
void FitWindowTitle(QWidget* window);
