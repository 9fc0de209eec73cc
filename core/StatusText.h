#pragma once
// The status line. The texts are kept here by panel; a status-bar widget shows them
// by reading StatusText() once and then following statusTextChanged. Without such a
// widget (the scanner has none) the last text of each panel is only kept.
#include <QObject>
#include <QString>

class TStatusTextNotifier : public QObject {
    Q_OBJECT
signals:
    void statusTextChanged(int panel, const QString& text);
};

// Panel 0 is emptied instead while translation is on: its texts are the untranslated
// hints of the focused control.
void SetStatusText(const QString& text, int panel = 0);
QString StatusText(int panel = 0);
TStatusTextNotifier* StatusTextNotifier();
