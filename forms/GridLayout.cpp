/*
 * Keeps a grid's column layout in an INI section, one entry per field, and puts it back later;
 * also makes names fit for a path and lists the visible columns in a text file. Saving and listing
 * first bring the model's columns up to date from the view, while restoring goes the other way,
 * from the model to the view.
 */
#include "GridLayout.h"

#include "GridView.h"
#include "IniFile.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

QString SafePathComponent(const QString& name)
{
    QString out;
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32 || ch == QLatin1Char(':'))
            continue;
        out += ch;
    }
    // One pass turns "...." into "..", so it repeats until no pair is left; a lone "." then ends
    // as "_".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String("."))
        return QStringLiteral("_");
    return out;
}

void SaveGridLayout(TIniFile& file, const QString& viewName, TDataGrid& grid)
{
    grid.SyncColumnsFromView();
    // Clears entries of fields that are no longer columns, which a restore would otherwise bring
    // back through EnsureColumn.
    file.EraseSection(viewName);
    const QList<TGridColumn>& cols = grid.Model()->Columns();
    for (const TGridColumn& c : cols) {
        // width, visible, position, sort place, descending, group place
        const QString value = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                  .arg(c.width)
                                  .arg(c.visible ? 1 : 0)
                                  .arg(c.visualIndex)
                                  .arg(c.sortIndex)
                                  .arg(c.sortDescending ? 1 : 0)
                                  .arg(c.groupIndex);
        file.WriteString(viewName, c.field, value);
    }
}

bool RestoreGridLayout(const TIniFile& file, const QString& viewName, TDataGrid& grid)
{
    const auto entries = file.ReadSectionValues(viewName);
    if (entries.isEmpty())
        return false;
    TDatasetTableModel* model = grid.Model();
    // All columns are ensured before the list is copied, so that the indexes from ColumnOfField
    // fit the copy.
    for (const auto& [field, value] : entries)
        model->EnsureColumn(field);
    QList<TGridColumn> cols = model->Columns();
    for (const auto& [field, value] : entries) {
        const QStringList p = value.split(QLatin1Char(','));
        // An entry with fewer than six parts is passed over and its column keeps its settings.
        if (p.size() < 6)
            continue;
        TGridColumn& c = cols[model->ColumnOfField(field)];
        // Text that is no number reads as 0 and so becomes 10, which keeps the column from
        // vanishing.
        c.width = std::max(10, p[0].toInt());
        c.visible = p[1].trimmed() != QLatin1String("0");
        c.visualIndex = p[2].toInt();
        c.sortIndex = p[3].toInt();
        c.sortDescending = p[4].trimmed() == QLatin1String("1");
        c.groupIndex = p[5].toInt();
    }
    model->SetColumns(cols);
    grid.ApplyColumns();
    return true;
}

void WriteVisibleColumnList(const QString& path, TDataGrid& grid)
{
    grid.SyncColumnsFromView();
    const QList<TGridColumn>& cols = grid.Model()->Columns();
    QList<int> order;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].visible)
            order << i;
    // Columns with the same visualIndex keep the model's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cols[a].visualIndex < cols[b].visualIndex; });
    QByteArray text;
    for (int i : order)
        text += (cols[i].field + QLatin1Char('=') + cols[i].caption + QStringLiteral("\r\n")).toUtf8();
    QSaveFile f(path);
    // The commit comes last in the chain, so it runs only after a complete write.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
}
