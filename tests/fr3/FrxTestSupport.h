#pragma once
// Small layouts written by the tests, a dataset over rows held in memory, and text
// extraction from prepared pages and PDF files.
#include "FrxDesignDocument.h"
#include "FrxReport.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <vector>

class TFrxTestDataset : public IFrxDataset {
public:
    TFrxTestDataset(QStringList fields, std::vector<QVariantList> rows, bool open = true)
        : m_fields(std::move(fields)), m_rows(std::move(rows)), m_open(open)
    {
    }
    bool IsOpen() const override { return m_open; }
    void Open() override
    {
        m_open = true;
        ++OpenCalls;
    }
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return !m_open || m_pos >= int(m_rows.size()); }
    QVariant FieldValue(const QString& name) const override
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return m_rows[size_t(m_pos)].value(i);
        return QVariant();
    }
    QStringList FieldNames() const override { return m_fields; }
    int RecordCount() const override { return m_open ? int(m_rows.size()) : 0; }
    int OpenCalls = 0;

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    bool m_open;
    int m_pos = 0;
};

// A layout with one report page (A4 portrait, 10 mm margins unless pageAttrs say
// otherwise) holding `body` (bands and objects as XML).
inline QByteArray FrxLayout(const QString& body, const QString& pageAttrs = QString(), const QString& reportExtra = QString(),
                            const QString& reportAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<TfrxReport Version=\"6.0\" %4>\n%3\n"
                          "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
                          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
                          "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" %2>\n%1\n</TfrxReportPage>\n</TfrxReport>\n")
        .arg(body, pageAttrs, reportExtra, reportAttrs)
        .toUtf8();
}

// A memo element; `text` is XML-escaped here.
inline QString FrxMemo(const QString& name, const QString& text, double left = 0, double top = 0, double width = 200,
                       double height = 18, const QString& attrs = QString())
{
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Text=\"%6\" %7/>")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(text.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")), attrs);
}

// The report element's attribute holding a layout script.
inline QString FrxScriptAttribute(const QString& script)
{
    return QStringLiteral("ScriptText.Text=\"%1\"").arg(script.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")));
}

inline QString FrxBand(const QString& cls, const QString& name, double top, double height, const QString& children,
                       const QString& attrs = QString())
{
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"718\" Height=\"%4\" %6>%5</%1>")
        .arg(cls, name)
        .arg(top)
        .arg(height)
        .arg(children, attrs);
}

// The texts of the prepared pages, page by page, top to bottom then left to right.
inline QList<QStringList> FrxPageTexts(const TFrxReport& fr)
{
    QList<QStringList> out;
    for (const TFrxPreparedPage& p : fr.PreparedPages()) {
        std::vector<const TFrxPreparedObject*> texts;
        for (const TFrxPreparedObject& o : p.Objects)
            if (o.Kind == TFrxPreparedObject::TKind::Text)
                texts.push_back(&o);
        std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) {
            return qAbs(a->Rect.top() - b->Rect.top()) > 0.5 ? a->Rect.top() < b->Rect.top() : a->Rect.left() < b->Rect.left();
        });
        QStringList list;
        for (auto* o : texts)
            list << o->Text;
        out << list;
    }
    return out;
}

// How two layouts differ, one line a difference (none when they are the same).
inline QStringList FrxLayoutDiff(const QByteArray& a, const QByteArray& b)
{
    TFrxLayout la, lb;
    la.Load(a);
    lb.Load(b);
    return FrxCompareLayouts(*la.Root(), *lb.Root());
}

// A list as one readable text for comparisons.
inline std::string FrxJoin(const QStringList& list)
{
    return list.join(QLatin1Char('|')).toStdString();
}

inline const TFrxPreparedObject* FrxFindPrepared(const TFrxReport& fr, int page, const QString& text)
{
    for (const TFrxPreparedObject& o : fr.PreparedPages()[size_t(page)].Objects)
        if (o.Text == text)
            return &o;
    return nullptr;
}

// pdftotext's reading of a PDF file (or of PDF bytes).
inline QString FrxPdfText(const QString& path, const QStringList& extra = {})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), QStringList(extra) << QStringLiteral("-layout") << path << QStringLiteral("-"));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
