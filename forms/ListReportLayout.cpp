/*
 * Builds the default text layout of a list and writes it out. ListLayoutColumns reads the shown
 * grid columns, DefaultListLayout turns them into heading, caption, rule and detail lines, and
 * WriteListLayout encodes and stores the lines. The functions share no state; each takes the
 * result of the one before.
 */
#include "ListReportLayout.h"

#include "CodePage.h"
#include "DDField.h"
#include "GridModel.h"
#include "GridView.h"

#include <QHeaderView>
#include <QTableView>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

// Booleans count as numbers here; dates, texts and unlisted types do not.
bool IsListNumericCell(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return true;
    default: return false;
    }
}

QList<TListLayoutColumn> ListLayoutColumns(const TDataGrid& grid)
{
    QList<TListLayoutColumn> columns;
    QHeaderView* h = grid.View()->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        // Walking the visual positions and mapping each to its logical index keeps columns the
        // user has moved in their screen order.
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || c >= grid.Model()->Columns().size())
            continue;
        const TGridColumn& col = grid.Model()->Columns().at(c);
        const TField* f = grid.Model()->FieldOfColumn(c);
        // A column without a dataset field is treated as text.
        columns.append({col.field, col.caption, h->sectionSize(c), f ? f->DataType() : TFieldType::ftString});
    }
    return columns;
}

QStringList DefaultListLayout(const QList<TListLayoutColumn>& columns, const QString& title, bool translate)
{
    return DefaultListLayout(columns, title,
                             TListLayoutStyle{translate ? QStringLiteral("Zenkora") : QStringLiteral("Zenkora Bilisim"),
                                              translate, translate});
}

QStringList DefaultListLayout(const QList<TListLayoutColumn>& columns, const QString& title,
                              const TListLayoutStyle& style)
{
    const bool translate = style.pipeNumbers;
    QStringList lines;
    lines << QString();
    const bool en = style.englishLabels;
    lines << (QLatin1Char(' ') + style.product).leftJustified(87)
                 + (en ? QStringLiteral("Date  : ") : QStringLiteral("Tarih : ")) + QStringLiteral("[BUGUN   ]");
    // Padding to 85 plus the two characters of "] " gives 87, so the labels line up with the one
    // in the first heading line.
    lines << QStringLiteral(" [UNVAN1").leftJustified(85) + QStringLiteral("] ")
                 + (en ? QStringLiteral("Time  : ") : QStringLiteral("Saat  : ")) + QStringLiteral("[>BUSAAT ]");
    lines << QStringLiteral(" [UNVAN2").leftJustified(85) + QStringLiteral("] ")
                 + (en ? QStringLiteral("User  : ") : QStringLiteral("Yetki.: ")) + QStringLiteral("[PYETKILI]");
    lines << QLatin1Char(' ') + title;
    lines << QString();
    QString captions, rule, detail;
    for (const TListLayoutColumn& c : columns) {
        // Eight pixels count as one character: 100 pixels give 12.
        int w = c.width / 8;
        QString name = c.field;
        if (IsListNumericCell(c.type))
            name.prepend(translate ? QLatin1Char('|') : QLatin1Char('>'));
        // The cell needs room for its brackets: ">TUTAR" has 6 characters, so a 40 pixel column
        // grows from 5 to 8.
        if (w < name.size() + 2)
            w = name.size() + 2;
        if ((c.field.compare(QLatin1String("TARIH"), Qt::CaseInsensitive) == 0 || c.field == QStringLiteral("TARİH")) &&
            w < 10)
            w = 10;
        // Caption, rule and detail each add one space and w characters, which keeps the three
        // lines aligned.
        captions += QLatin1Char(' ') + c.caption.left(w).leftJustified(w);
        rule += QLatin1Char(' ') + QString(w, QLatin1Char('-'));
        detail += QStringLiteral(" [") + name.leftJustified(w - 2) + QLatin1Char(']');
    }
    // The opening brace replaces the first space of the detail line, so the columns do not shift.
    lines << captions << rule << QLatin1Char('{') + detail.mid(1) + QLatin1Char('}');
    return lines;
}

void WriteListLayout(const QStringList& lines, const QString& path)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        QByteArray encoded;
        // All lines are encoded before the file is opened, so an unencodable character leaves an
        // existing file untouched.
        if (!EncodeCp1254(line, encoded))
            throw std::runtime_error(
                QStringLiteral("%1: Windows-1254 ile yazılamayan karakter: %2").arg(path, line).toStdString());
        bytes += encoded + "\r\n";
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit; a failed write keeps the old file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
}
