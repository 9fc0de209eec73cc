#include "PrnComboBox.h"

#include "CupsSpool.h"

TPrnComboBox::TPrnComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setObjectName(QStringLiteral("PCB"));
    Refresh();
}

void TPrnComboBox::ReadList(QStringList& names)
{
    names = CupsSpool::DestinationNames();
}

void TPrnComboBox::Refresh()
{
    QStringList names;
    ReadList(names);
    // A pseudo printer some spoolers list among the real ones.
    names.removeAll(QStringLiteral("Rendering Subsystem"));
    clear();
    addItems(names);
    setCurrentIndex(names.isEmpty() ? -1 : 0);
    const int def = findText(GetDefaultPrinter(), Qt::MatchFixedString);
    if (def >= 0)
        setCurrentIndex(def);
}

QString GetDefaultPrinter()
{
    return CupsSpool::DefaultDestination();
}
