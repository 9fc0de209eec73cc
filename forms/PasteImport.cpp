/*
 * Turns tab-separated text into new rows of a dataset. The text is cut into lines, then each cell
 * position is given a target field, from the header line or from the column order, and then each
 * line is written through the caller's addRow and saveRow steps. Two transaction levels hold this
 * together: an outer one for the whole paste and an inner one for each row. The caller's answers
 * decide whether unmatched headers or failing rows stop the import.
 */
#include "PasteImport.h"

#include "Abort.h"
#include "DDSet.h"
#include "Messages.h"
#include "ZenkoraDB.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

// Both limits apply to the header line as well as to the data lines, so cell positions still
// correspond after cutting.
constexpr int kMaxCells = 50;
constexpr int kMaxCellChars = 100;

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isProductHeader(const QString& header)
{
    return sameName(header, QStringLiteral("Stok Adı")) || sameName(header, QStringLiteral("Stok Kodu"));
}

// The transaction of one paste; rolled back unless committed.
class TPasteTransaction {
public:
    // If BeginTrans raises an error, the object never comes into being and its destructor does not
    // roll back.
    explicit TPasteTransaction(TZenkoraDB* db) : m_db(db) { m_db->BeginTrans(); }
    // Covers the exits by exception. It may run while another exception is on its way, so a
    // failing rollback must not raise a second one.
    ~TPasteTransaction()
    {
        if (m_open) {
            try {
                m_db->RollbackTrans();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        // Cleared before the call: when CommitTrans raises an error, the destructor does not call
        // RollbackTrans afterwards.
        m_open = false;
        m_db->CommitTrans();
    }
    void Rollback()
    {
        m_open = false;
        m_db->RollbackTrans();
    }

private:
    TZenkoraDB* m_db;
    bool m_open = true;
};

void cancelRow(TDDSet& ds)
{
    // Cancel is called only while a row is being inserted or edited; a failure before that point
    // leaves nothing to cancel.
    if (ds.State() == TDataSetState::dsInsert || ds.State() == TDataSetState::dsEdit)
        ds.Cancel();
}

} // namespace

QStringList SplitPastedLine(const QString& line)
{
    // Empty cells are kept, so a gap does not shift the cells behind it: "A", tab, tab, "B" gives
    // three cells. Of 60 cells the first 50 remain.
    QStringList cells = line.split(QLatin1Char('\t'));
    if (cells.size() > kMaxCells)
        cells = cells.mid(0, kMaxCells);
    for (QString& c : cells)
        c = c.left(kMaxCellChars);
    return cells;
}

QString MatchPasteHeader(const TDDSet& dataSet, const QList<TPasteColumn>& columns, const QString& header)
{
    if (header.trimmed().isEmpty())
        return QString();
    // Field names are tried over all fields before any display label, so a header that is one
    // field's name and another's label goes to the former. The caption comes last and counts only
    // if its field exists in the dataset.
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (sameName(dataSet.Field(i)->FieldName(), header))
            return dataSet.Field(i)->FieldName();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (sameName(dataSet.Field(i)->DisplayLabel(), header))
            return dataSet.Field(i)->FieldName();
    for (const TPasteColumn& c : columns)
        if (sameName(c.caption, header) && dataSet.FindField(c.field))
            return c.field;
    return QString();
}

QString UnmatchedFieldsQuestion(const QStringList& unmatched)
{
    QStringList names;
    for (const QString& n : unmatched)
        names << QLatin1Char('[') + n + QLatin1Char(']');
    return QStringLiteral("Aşağıdaki alanlar bulunamadı. Bu alanlar aktarılmadan devam edilsin mi ?\n\n") +
           names.join(QStringLiteral(", "));
}

QString PasteRowFailureText(int line, const QString& message)
{
    // The message is inserted last, so a percent sign with a digit inside it is not taken for a
    // place holder.
    return QStringLiteral("%1. satır aktarılamadı: %2").arg(line).arg(message);
}

TPasteImportResult ImportPastedRows(TDDSet& ds, const QList<TPasteColumn>& columns, const QString& text,
                                    bool withHeader, const TPasteImportSteps& steps)
{
    // Blank lines (the line end after the last row) carry no row.
    QStringList lines;
    QList<int> lineNumbers;
    // The pair "\r\n" stands first in the pattern, so it counts as one line end and not as two.
    const QStringList raw = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 0; i < raw.size(); ++i)
        if (!raw[i].trimmed().isEmpty()) {
            lines << raw[i];
            lineNumbers << i + 1;
        }
    if (lines.isEmpty())
        AbortWithMessage(QStringLiteral("Önce aktarmak istediğiniz satırları excelden kolon başlıkları ile birlikte "
                                        "hafızaya kopyalayınız!"));

    // Where each cell goes: a field name per cell; a product look-up is marked apart.
    QStringList targets;
    QList<bool> product;
    QStringList unmatched;
    if (withHeader) {
        for (const QString& h : SplitPastedLine(lines.first())) {
            QString field = MatchPasteHeader(ds, columns, h);
            bool lookup = false;
            // Only "Stok Adı" and "Stok Kodu" headers that lead to STOKID are marked; their cells
            // hold a name or code that productId must turn into an id.
            if (!field.isEmpty() && isProductHeader(h) && field.compare(QLatin1String("STOKID"), Qt::CaseInsensitive) == 0) {
                lookup = true;
                // A lookup field takes its value through its key field.
                if (const TField* f = ds.FindField(field); f && f->Lookup() && !f->Definition().KeyFields.isEmpty())
                    field = f->Definition().KeyFields.section(QLatin1Char(';'), 0, 0);
            }
            if (field.isEmpty() && !h.trimmed().isEmpty())
                unmatched << h.trimmed();
            // An unmatched header also gets an entry, an empty one, so that index c means the same
            // column in targets, product and cells.
            targets << field;
            product << lookup;
        }
    } else {
        for (const TPasteColumn& c : columns) {
            targets << c.field;
            product << false;
        }
    }

    TPasteImportResult result;
    bool skipping = false;
    TPasteTransaction transaction(ds.EffectiveConnection());
    TZenkoraDB* db = ds.EffectiveConnection();
    for (int i = 0; i < lines.size(); ++i) {
        // Asked before each line, the header line included. A refusal leaves the loop normally, so
        // the commit at the end keeps the rows written so far.
        if (!unmatched.isEmpty() && steps.continueWithoutFields && !steps.continueWithoutFields(unmatched)) {
            result.cancelled = true;
            break;
        }
        if (withHeader && i == 0) {
            if (steps.progress)
                steps.progress(i, lines.size());
            continue;
        }
        const QStringList cells = SplitPastedLine(lines[i]);
        // Each row in a savepoint of its own, so that a failing row leaves nothing behind.
        db->BeginTrans();
        try {
            if (steps.addRow && !steps.addRow()) {
                // No row was started, but the inner level must still be closed, or the begins and
                // ends would no longer pair.
                db->CommitTrans();
                continue;
            }
            // The shorter list sets the end: surplus cells are ignored, and in a short line the
            // remaining fields stay as addRow left them.
            for (int c = 0; c < cells.size() && c < targets.size(); ++c) {
                if (targets[c].isEmpty())
                    continue;
                TField* f = ds.FindField(targets[c]);
                if (!f || f->Lookup() || f->Calculated() || f->ReadOnly())
                    continue;
                if (product[c]) {
                    // A product that is not found leaves the field untouched; the row is still
                    // saved and no failure is recorded.
                    const QVariant id = steps.productId ? steps.productId(cells[c].trimmed()) : QVariant();
                    if (id.isValid())
                        f->SetValue(id);
                    continue;
                }
                // An empty cell becomes an invalid QVariant, no value at all, and not an empty
                // text.
                f->SetValue(cells[c].isEmpty() ? QVariant() : QVariant(cells[c]));
            }
            // Unlike the other steps this one is not tested, so the caller must supply it.
            steps.saveRow();
            db->CommitTrans();
            ++result.written;
        } catch (const std::exception& e) {
            const QString message = dynamic_cast<const EAbort*>(&e) ? QStringLiteral("Kayıt reddedildi")
                                                                    : QString::fromUtf8(e.what());
            // The dataset leaves its insert or edit state before the row's inner level is undone;
            // the next addRow then does not meet a half-filled row.
            cancelRow(ds);
            db->RollbackTrans();
            if (!skipping) {
                // Asked at the first failure only. After a yes, skipping stays true and later
                // failures are just recorded; without this step the first failure stops the paste.
                skipping = steps.skipFailingRows && steps.skipFailingRows(lineNumbers[i], message);
                if (!skipping) {
                    // Rolled back here and not left to the destructor, because Requery must read
                    // the table after the pasted rows are gone.
                    transaction.Rollback();
                    // The rows of the rolled-back paste are still in the buffer.
                    if (ds.Active())
                        ds.Requery();
                    throw std::runtime_error(
                        (PasteRowFailureText(lineNumbers[i], message) +
                         QStringLiteral(" Yapıştırılan satırların hiçbiri kaydedilmedi."))
                            .toStdString());
                }
            }
            result.skipped.append({lineNumbers[i], message});
        }
        if (steps.progress)
            steps.progress(i, lines.size());
    }
    transaction.Commit();
    return result;
}
