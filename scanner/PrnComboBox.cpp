/*
 * Fills a drop-down with the CUPS destinations and matches printer names against the same filtered
 * list, so an index from FindPrinterEntry fits the entries it was given.
 */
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
    const QStringList names = PrinterListEntries();
    clear();
    addItems(names);
    setCurrentIndex(names.isEmpty() ? -1 : 0);
    // MatchFixedString compares the whole text without letter case; a default that is not listed
    // leaves the first entry selected.
    const int def = findText(GetDefaultPrinter(), Qt::MatchFixedString);
    if (def >= 0)
        setCurrentIndex(def);
}

QString GetDefaultPrinter()
{
    return CupsSpool::DefaultDestination();
}

QStringList PrinterListEntries()
{
    QStringList names;
    TPrnComboBox::ReadList(names);
    // A pseudo printer some spoolers list among the real ones.
    names.removeAll(QStringLiteral("Rendering Subsystem"));
    return names;
}

int FindPrinterEntry(const QStringList& entries, const QString& name)
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // Searched from the end, so with "Bar-1" and "Bar-2" listed, "bar" takes "Bar-2".
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        if (entries.at(i).contains(name, Qt::CaseInsensitive))
            return i;
    return -1;
}
