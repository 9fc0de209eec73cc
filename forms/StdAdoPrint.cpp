/*
 * Builds the default text layouts of the list and record reports as plain lines, and saves them
 * where no layout file exists yet. The list layout turns each grid column into a caption, a rule
 * and a bracketed cell of one shared width, so the three lines stay aligned. The record layout
 * goes by the dataset's fields instead. Building and writing are separate steps: the layout
 * functions touch no disk, and WriteLayoutIfMissing accepts lines from either.
 */
#include "StdAdoPrint.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "Helpers.h"
#include "ListReportLayout.h"

#include <QDir>
#include <QFileInfo>

namespace {

// " [UNVAN1" with its "]" in column 86.
QString titleCell(const QString& name)
{
    return (QStringLiteral(" [") + name).leftJustified(85, QLatin1Char(' ')) + QLatin1Char(']');
}

} // namespace

QStringList StdAdoListLayout(const QList<TListLayoutColumn>& columns, const QString& title, bool translated)
{
    QStringList lines{QString()};
    if (translated) {
        lines << QStringLiteral(" Zenkora").leftJustified(87, QLatin1Char(' ')) + QStringLiteral("Date  : [BUGUN   ]")
              << titleCell(QStringLiteral("UNVAN1")) + QStringLiteral(" Time  : [>BUSAAT ]")
              << titleCell(QStringLiteral("UNVAN2")) + QStringLiteral(" User  : [PYETKILI]");
    } else {
        lines << QStringLiteral(" Zenkora Bilisim").leftJustified(87, QLatin1Char(' ')) + QStringLiteral("Tarih : [BUGUN   ]")
              << titleCell(QStringLiteral("UNVAN1")) + QStringLiteral(" Saat  : [>BUSAAT ]")
              << titleCell(QStringLiteral("UNVAN2")) + QStringLiteral(" Yetki.: [PYETKILI]");
    }
    lines << QLatin1Char(' ') + title << QString();
    QString captions, rule, detail;
    for (const TListLayoutColumn& c : columns) {
        const QString cell =
            (IsListNumericCell(c.type) ? (translated ? QStringLiteral("|") : QStringLiteral(">")) : QString()) + c.field;
        // A numeric field TUTAR in a column 40 wide gives 40 / 8 = 5, but its cell ">TUTAR" plus
        // two brackets needs 8, so w becomes 8.
        int w = c.width / 8;
        if (w < cell.size() + 2)
            w = int(cell.size()) + 2;
        const QString upper = c.field.toUpper();
        // Both spellings are tested because toUpper turns "tarih" into TARIH with a plain I, while
        // a dotted İ stays dotted.
        if ((upper == QLatin1String("TARIH") || upper == QStringLiteral("TARİH")) && w < 10)
            w = 10;
        captions += QLatin1Char(' ') + c.caption.left(w).leftJustified(w, QLatin1Char(' '));
        rule += QLatin1Char(' ') + QString(w, QLatin1Char('-'));
        detail += QStringLiteral(" [") + cell.leftJustified(w - 2, QLatin1Char(' ')) + QLatin1Char(']');
    }
    // The first detail cell begins with a space; "{" takes its place, so the cells stay under
    // their captions.
    lines << captions << rule << QLatin1Char('{') + detail.mid(1) + QLatin1Char('}');
    return lines;
}

QStringList StdAdoRecordLayout(const TDDSet& dataSet)
{
    QStringList lines;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const QString name = dataSet.Field(i)->FieldName();
        lines << name.leftJustified(20, QLatin1Char(' ')) + QStringLiteral(" : [") + name + QLatin1Char(']');
    }
    return lines;
}

QString StdAdoReportPath(const QString& fileName)
{
    return AppPaths::Resolve(QStringLiteral("Tsr/") + fileName);
}

bool WriteLayoutIfMissing(const QString& path, const QStringList& lines)
{
    // An existing file is left as it is, so edits made to a layout survive.
    if (QFileInfo::exists(path))
        return false;
    // Layout files carry a BOM: without one they are read as ANSI.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !SaveLinesToFile(lines, path, true))
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
    return true;
}
