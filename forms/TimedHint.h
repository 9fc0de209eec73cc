#pragma once
// The pop-up hint: a small window with a caption and a text that closes itself.
#include <QString>

class QWidget;

// Shows caption and hint in a pop-up at (x, y) of at most width pixels for the seconds;
// x of -1 is the main window's width - 220, y of -1 its height - 100. A new hint
// replaces the one shown and restarts the time.
void ShowTimedHint(int x, int y, const QString& caption, int width, int seconds, const QString& hint);
// The pop-up's window (null before the first hint), for the main window and tests.
QWidget* TimedHintWindow();
