/*
 * Serves the report choosers with printer selection, a text prompt and a check of report names.
 * FillPrinterBox has to run before SelectPinnedPrinter, which can select only entries the box
 * already holds. SelectPinnedPrinter and PinSelectedPrinter build the setting's key the same way
 * from perReport and item, so what one stores the other finds in the same mode.
 */
#include "ReportChooserSupport.h"

#include "CupsSpool.h"
#include "HostInfo.h"
#include "PromptDialogs.h"
#include "Settings.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

void FillPrinterBox(QComboBox* box)
{
    box->clear();
    box->addItems(CupsSpool::DestinationNames());
    // findText gives -1 when the default destination is not listed, which leaves the box without a
    // selection.
    box->setCurrentIndex(box->findText(CupsSpool::DefaultDestination()));
}

QString AskReportPrinter()
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return QString();
    return printer.printerName().isEmpty() ? QStringLiteral("Default") : printer.printerName();
}

QString PinnedPrinterKey(const QString& item)
{
    return item.isEmpty() ? ComputerName() + QStringLiteral(" Std Yazıcı")
                          : ComputerName() + QLatin1Char(' ') + item + QStringLiteral(" Std Yazıcı");
}

bool PrinterPinnedPerReport()
{
    return ReadSetting(QStringLiteral("Rapor Seç"), QStringLiteral("Form Adı bazinda Yazici Sabitlensin"), QStringLiteral("0"))
           == QLatin1String("1");
}

void SelectPinnedPrinter(QComboBox* box, bool perReport, const QString& item)
{
    // Remembered before the selection changes, because a stored printer that is no longer
    // installed sets the index to -1 below.
    const int previous = box->currentIndex();
    // Outside per-report mode the item is dropped, so one key serves the whole computer.
    const QString stored = ReadPcSetting(QStringLiteral("StdPrinter"), PinnedPrinterKey(perReport ? item : QString()),
                                         QString());
    if (!stored.isEmpty() || !perReport)
        box->setCurrentIndex(box->findText(stored));
    if (box->currentIndex() < 0)
        box->setCurrentIndex(previous >= 0 ? previous : box->findText(CupsSpool::DefaultDestination()));
}

void PinSelectedPrinter(QComboBox* box, bool perReport, const QString& item)
{
    WritePcSetting(QStringLiteral("StdPrinter"), PinnedPrinterKey(perReport ? item : QString()), box->currentText());
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password)
{
    QInputDialog box;
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(value);
    // On cancel the caller's value stays untouched.
    if (ExecModalDialog(box) != QDialog::Accepted)
        return false;
    value = box.textValue();
    return true;
}

bool IsSafeReportName(const QString& name, QString* why)
{
    // The first broken rule supplies the reason, and control characters are looked for only when
    // the other rules hold. For an accepted name *why is cleared.
    QString reason;
    if (name.trimmed().isEmpty())
        reason = QStringLiteral("Rapor adı boş olamaz.");
    else if (name.startsWith(QLatin1Char('.')))
        reason = QStringLiteral("Rapor adı nokta ile başlayamaz.");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
             || name.contains(QLatin1Char(';')))
        reason = QStringLiteral("Rapor adında /, \\, .. ve ; kullanılamaz.");
    else
        for (QChar c : name)
            if (c.category() == QChar::Other_Control)
                reason = QStringLiteral("Rapor adında kontrol karakteri kullanılamaz.");
    if (why)
        *why = reason;
    return reason.isEmpty();
}
