#pragma once
// The printer list: a drop-down of the CUPS destinations, with the default one selected.
#include <QComboBox>
#include <QStringList>

class TPrnComboBox : public QComboBox {
    Q_OBJECT
public:
    // Reads the list (see Refresh).
    explicit TPrnComboBox(QWidget* parent = nullptr);

    // The printer names as the spooler gives them.
    static void ReadList(QStringList& names);
    // Re-reads the list: the first entry is selected, or nothing when the list is empty;
    // then the default printer is selected when it is listed.
    void Refresh();
};

// The default printer's name; empty when there is none.
QString GetDefaultPrinter();

// The entries of the printer list, in its order (a spooler's pseudo printer left out).
QStringList PrinterListEntries();
// The entry a printer name stands for: the one equal to it (letter case ignored), else
// the last one containing it; -1 when the name is empty or no entry matches.
int FindPrinterEntry(const QStringList& entries, const QString& name);
