#include "WindowTitle.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FitWindowTitle(QWidget* window)
{
    // The toolkit writes the program's display name, when one was given, after a title
    // that does not end with it. The title bar's face is bold; beside the text it holds
    // an icon and three buttons.
    const QString program = QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName()
                                ? QString()
                                : QGuiApplication::applicationDisplayName();
    const QString title = window->windowTitle();
    const QString shown =
        program.isEmpty() || title.endsWith(program) ? title : title + QStringLiteral(" \u2014 ") + program;
    QFont bold = window->font();
    bold.setBold(true);
    int needed = QFontMetrics(bold).horizontalAdvance(shown) + 140;
    if (const QScreen* s = window->screen())
        needed = qMin(needed, s->availableGeometry().width());
    // A window not sized yet takes its layout's size when shown: measure that one.
    const QSize current = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    if (current.width() < needed)
        window->resize(needed, current.height());
}
