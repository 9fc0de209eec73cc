/*
 * Keeps the last text of each panel in one map for the whole process and stores it before emitting
 * statusTextChanged, so a slot that calls StatusText already reads the new text.
 */
#include "StatusText.h"

#include "ProgramValues.h"

#include <QHash>

namespace {

QHash<int, QString>& texts()
{
    static QHash<int, QString> t;
    return t;
}

} // namespace

void SetStatusText(const QString& text, int panel)
{
    const QString shown = panel == 0 && Program().TranslateOn ? QString() : text;
    texts()[panel] = shown;
    emit StatusTextNotifier()->statusTextChanged(panel, shown);
}

QString StatusText(int panel)
{
    return texts().value(panel);
}

TStatusTextNotifier* StatusTextNotifier()
{
    static TStatusTextNotifier notifier;
    return &notifier;
}
