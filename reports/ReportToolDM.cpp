/*
 * Turns a report's grid view into a FastReport layout and holds the report object that previews
 * and designs it. ACreateFRDesingExecute drives the work: it checks that a designer and a grid
 * view are set, has BuildGridLayout build the layout, names it after the report and, for
 * designing, stores the bytes in the designer before handing frx to the OpenDesigner hook.
 * BuildGridLayout places the bands from top to bottom in a local layout and loads frx with it at
 * the end. Expressions in the cells find bands and data by name, so the generated names and
 * kMasterDataSet must agree with the literals in those texts.
 */
#include "ReportToolDM.h"

#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "FrxDDSetAdapter.h"
#include "FrxPrepared.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "ReportSqlHelper.h"
#include "TextHelpers.h"
#include "ZnqReportDesigner.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// The expressions below spell this name out as MasterDataSet, so a change here has to be made in
// those string literals too.
const QString kMasterDataSet = QStringLiteral("MasterDataSet");
// Layout pixels are 96 to the inch whatever the screen: the engine draws the cells at
// exactly the widths computed here.
constexpr double kPixelsPerInch = 96;

QString Num(double v)
{
    return QString::number(v, 'g', 12);
}

// Writes the style's colour, font and (when asked) text colour into the cell.
void ApplyStyle(TFrxObject& cell, const std::optional<TLookStyle>& style, bool withTextColor)
{
    // No style leaves the cell as Cell made it; likewise an invalid colour or a style without a
    // font leaves that property untouched.
    if (!style)
        return;
    if (style->color.isValid())
        cell.SetProp(QStringLiteral("Color"), FrxColorToValue(style->color));
    if (style->hasFont) {
        cell.SetProp(QStringLiteral("Font.Name"), style->font.family());
        // Font.Style is a bit mask and is overwritten whole: bold with underline gives 1 + 4 = 5.
        // A caller that wants forced bold must therefore call SetBold after this. The font's size
        // is not written here.
        int mask = 0;
        if (style->font.bold())
            mask |= 1;
        if (style->font.italic())
            mask |= 2;
        if (style->font.underline())
            mask |= 4;
        cell.SetProp(QStringLiteral("Font.Style"), QString::number(mask));
    }
    if (withTextColor && style->textColor.isValid())
        cell.SetProp(QStringLiteral("Font.Color"), FrxColorToValue(style->textColor));
}

// Writes height and size together so that the two agree. For 8 points, 8 * 96 / 72 = 10.67 rounds
// to a height of -11; for 16 points the height is -21.
void SetFontSize(TFrxObject& cell, int points)
{
    // The file keeps the font's height in pixels (negative: character height).
    cell.SetProp(QStringLiteral("Font.Height"), QString::number(-qRound(points * 96.0 / 72.0)));
    cell.SetProp(QStringLiteral("Font.Size"), QString::number(points));
}

// Adds bold to whatever style bits the cell already has, so it belongs after ApplyStyle, which
// would replace the mask. A cell without Font.Style counts as 0; italic (2) becomes 3.
void SetBold(TFrxObject& cell)
{
    const int mask = cell.Prop(QStringLiteral("Font.Style"), QStringLiteral("0")).toInt();
    cell.SetProp(QStringLiteral("Font.Style"), QString::number(mask | 1));
}

// Uses the codes of TZnqGridColumn::Alignment; a value other than 1 or 2 falls back to left.
QString HAlignOf(int alignment)
{
    return alignment == 1 ? QStringLiteral("haRight") : alignment == 2 ? QStringLiteral("haCenter") : QStringLiteral("haLeft");
}

// The alignment a dataset field shows with: numbers to the right.
int FieldAlignment(const TZnqGridView& view, const QString& fieldName)
{
    TDDSet* ds = view.DataSet();
    TField* f = ds ? ds->FindField(fieldName) : nullptr;
    // Without a dataset, or with a field the dataset does not know, the cell is aligned to the
    // left.
    if (!f)
        return 0;
    const TFieldType t = f->DataType();
    // Booleans are excluded by name, so they stay on the left whatever IsNumericType says of them.
    return IsNumericType(t) && t != TFieldType::ftBoolean ? 1 : 0;
}

// A column's field as the view binds it: named, and held by the view's data when the
// data knows its fields.
bool HasField(const TZnqGridView& view, const TZnqGridColumn& c)
{
    if (c.FieldName.isEmpty())
        return false;
    TDDSet* ds = view.DataSet();
    // With no dataset, or one that lists no fields yet, there is nothing to check against, so a
    // named column is accepted. Otherwise a layout built before the data is open would lose its
    // columns.
    if (!ds || ds->FieldCount() == 0)
        return true;
    return ds->FindField(c.FieldName) != nullptr;
}

// Date and currency display formats of a column's editor.
void ApplyDisplayFormat(TFrxObject& cell, const TZnqGridColumn& c, bool withSeparators)
{
    // Only date and currency editors carry a format into the report; cells of other columns keep
    // the engine's default. Data cells ask for fixed separators, while the totals in the footers
    // do not.
    if (c.Properties == DateEditProperties) {
        cell.SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkDateTime"));
        cell.SetProp(QStringLiteral("DisplayFormat.FormatStr"), c.DisplayFormat);
    } else if (c.Properties == CurrencyEditProperties) {
        cell.SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
        cell.SetProp(QStringLiteral("DisplayFormat.FormatStr"), ReportCurrencyFormat(c.DisplayFormat));
        if (withSeparators) {
            cell.SetProp(QStringLiteral("DisplayFormat.DecimalSeparator"), QStringLiteral(","));
            cell.SetProp(QStringLiteral("DisplayFormat.ThousandSeparator"), QStringLiteral("."));
        }
    }
}

// The total expression of a summary kind over a band; empty for none.
QString AggregateText(int kind, const QString& field, const QString& band)
{
    // Builds the field reference first, then puts it into the function text. Field TUTAR with kind
    // 1 on band MasterData1 gives [SUM(<MasterDataSet."TUTAR">,MasterData1)].
    const QString ref = QStringLiteral("<MasterDataSet.\"%1\">").arg(field);
    switch (kind) {
    case 1: return QStringLiteral("[SUM(%1,%2)]").arg(ref, band);
    case 2: return QStringLiteral("[MIN(%1,%2)]").arg(ref, band);
    case 3: return QStringLiteral("[MAX(%1,%2)]").arg(ref, band);
    // The count takes only the band, so it counts rows, including those where the field is empty.
    case 4: return QStringLiteral("[COUNT(%1)]").arg(band);
    case 5: return QStringLiteral("[AVG(%1,%2)]").arg(ref, band);
    default: return QString();
    }
}

// Creates the objects of one layout with unique names and shared defaults. It keeps a reference to
// the layout, which must outlive it; the pointers it returns belong to the layout's tree and must
// not be deleted.
class TLayoutBuilder {
public:
    TLayoutBuilder(TFrxLayout& layout, TReportLayoutKind kind) : m_layout(layout), m_dot(kind == TReportLayoutKind::DotMatrix) {}

    TFrxObject* Add(TFrxObject* parent, const QString& className)
    {
        auto obj = TFrxObject::Create(className);
        // The name is chosen while the object is still outside the tree, and the object is
        // attached right after. FrxUniqueName sees only attached objects, so two objects named
        // before either is attached would get the same name.
        obj->SetProp(QStringLiteral("Name"), FrxUniqueName(m_layout, className));
        return parent->AddChild(std::move(obj));
    }

    TFrxObject* Band(TFrxObject* page, const QString& className, double top, double height)
    {
        TFrxObject* b = Add(page, className);
        b->SetNumProp(QStringLiteral("Left"), 0);
        b->SetNumProp(QStringLiteral("Top"), top);
        // Uses the width known at this moment, so m_fullWidth has to be set before the first band
        // is made; until then it is 0.
        b->SetNumProp(QStringLiteral("Width"), m_fullWidth);
        b->SetNumProp(QStringLiteral("Height"), height);
        return b;
    }

    // Every cell: a dot-matrix text for dot-matrix printers, else a text of 8 points;
    // no word wrap.
    TFrxMemoView* Cell(TFrxObject* band, const QString& text, double left, double top, double width, double height)
    {
        // The cast holds for both classes, since callers treat a dot-matrix text as a TFrxMemoView
        // as well.
        auto* m = static_cast<TFrxMemoView*>(Add(band, m_dot ? QStringLiteral("TfrxDMPMemoView") : QStringLiteral("TfrxMemoView")));
        m->SetNumProp(QStringLiteral("Left"), left);
        m->SetNumProp(QStringLiteral("Top"), top);
        m->SetNumProp(QStringLiteral("Width"), width);
        m->SetNumProp(QStringLiteral("Height"), height);
        if (!m_dot)
            SetFontSize(*m, 8);
        m->SetBoolProp(QStringLiteral("WordWrap"), false);
        m->SetText(text);
        return m;
    }

    // A cell after its style: 8 points again (the style's font may carry another size).
    void Styled(TFrxObject& cell, const std::optional<TLookStyle>& style, bool withTextColor)
    {
        ApplyStyle(cell, style, withTextColor);
        SetFontSize(cell, 8);
    }

    bool Dot() const { return m_dot; }
    // Width of the bands in pixels. BuildGridLayout sets it once paper size, orientation and
    // margins are known.
    double m_fullWidth = 0;

private:
    TFrxLayout& m_layout;
    bool m_dot;
};

} // namespace

QString ReportCurrencyFormat(const QString& displayFormat)
{
    QString out = displayFormat;
    // Every occurrence is replaced, so ",0.00;-,0.00" becomes "#,##0.00;-#,##0.00". A text already
    // holding "#,##0.00" has no ",0.00" in it and passes unchanged.
    return out.replace(QStringLiteral(",0.00"), QStringLiteral("#,##0.00"));
}

TReportToolStyles ReportToolStylesFromSheet(const TGridStyleSheet& sheet)
{
    // An empty style name gives no style rather than a lookup, and ApplyStyle then leaves the cell
    // alone. Only the five styles below are taken from the sheet; the others keep their defaults.
    auto style = [](const QString& name) { return name.isEmpty() ? std::nullopt : LookStyle(name); };
    TReportToolStyles s;
    s.Content = style(sheet.content);
    s.ContentEven = style(sheet.even);
    s.ContentOdd = style(sheet.odd);
    s.Group = style(sheet.group);
    s.Header = style(sheet.header);
    return s;
}

// Drops a leading T and then frx from the class name and adds the first free number:
// TfrxMasterData becomes MasterData1, and a second one MasterData2. The name is not reserved, so
// the object must be attached before the next call.
QString FrxUniqueName(const TFrxLayout& layout, const QString& className)
{
    QString base = className;
    if (base.startsWith(QLatin1Char('T')))
        base.remove(0, 1);
    if (base.startsWith(QLatin1String("frx"), Qt::CaseInsensitive))
        base.remove(0, 3);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!layout.FindObject(name))
            return name;
    }
}

// The running value R is the top of the next band, and each section adds its height and spacing to
// it. printPage is also an output: an empty right-hand header or footer text is filled with its
// default. The pointers to columns kept on the way stay valid because the view is not changed
// here.
void BuildGridLayout(TFrxReport& frx, TZnqReportDesigner& designer, const TZnqGridView& view, TReportLayoutKind kind,
                     TReportPrintPage& printPage, const TReportToolStyles& styles)
{
    TFrxLayout layout;
    TFrxObject* root = layout.Root();
    // The layout starts with the data page "Data" only.
    for (TFrxPage* p : layout.Pages())
        root->TakeChild(p);
    // Declares the data source inside the layout by name. The real dataset is bound to that name
    // only at the end, after loading.
    auto datasets = TFrxObject::Create(QStringLiteral("Datasets"));
    auto item = TFrxObject::Create(QStringLiteral("item"));
    item->SetProp(QStringLiteral("DataSet"), kMasterDataSet);
    item->SetProp(QStringLiteral("DataSetName"), kMasterDataSet);
    datasets->AddChild(std::move(item));
    root->AddChild(std::move(datasets));

    TLayoutBuilder b(layout, kind);
    const bool dot = b.Dot();
    const double gap = dot ? 53 : 105;

    // Page: the print link's orientation and whole millimetres of its margins.
    const QString pageClass = dot ? QStringLiteral("TfrxDMPPage") : QStringLiteral("TfrxReportPage");
    auto pageObj = TFrxObject::Create(pageClass);
    pageObj->SetProp(QStringLiteral("Name"), FrxUniqueName(layout, pageClass));
    auto* page = static_cast<TFrxPage*>(root->AddChild(std::move(pageObj)));
    page->SetNumProp(QStringLiteral("PaperWidth"), printPage.PaperWidthMm);
    page->SetNumProp(QStringLiteral("PaperHeight"), printPage.PaperHeightMm);
    page->SetProp(QStringLiteral("Orientation"), QStringLiteral("poPortrait"));
    page->SetLandscape(printPage.Landscape);
    // Integer division drops fractions of a millimetre: a stored margin of 12700 gives 12.
    const int ml = printPage.MarginLeft / 1000, mr = printPage.MarginRight / 1000;
    page->SetNumProp(QStringLiteral("LeftMargin"), ml);
    page->SetNumProp(QStringLiteral("RightMargin"), mr);
    page->SetNumProp(QStringLiteral("TopMargin"), printPage.MarginTop / 1000);
    page->SetNumProp(QStringLiteral("BottomMargin"), printPage.MarginBottom / 1000);
    // The width is read back from the page after SetLandscape, so that it belongs to the chosen
    // orientation. Each margin millimetre costs 4 pixels here, slightly more than the 3.78 that 96
    // pixels to the inch give.
    b.m_fullWidth = page->PaperWidthMm() * FrxPixelsPerMm - 4.0 * (ml + mr);
    const double fullWidth = b.m_fullWidth;
    // Room for the columns, in whole pixels. Paper 210 mm wide with margins of 10 mm leaves 190
    // mm: 19 / 2.54 * 96 = 718.1, cut to 718.
    const int printable = int((page->PaperWidthMm() - ml - mr) / 10.0 * kPixelsPerInch / 2.54);

    double R = 0;

    // Title: logo or company line, date or the header's right-hand title, caption, criteria.
    TFrxObject* title = b.Band(page, QStringLiteral("TfrxReportTitle"), R, 50);
    title->SetBoolProp(QStringLiteral("Stretched"), true);
    double captionTop = 0;
    const QString logo = AppPaths::Resolve(QStringLiteral("logo\\logo.jpg"));
    // With a logo the company line is left out. The title grows by the picture's height and the
    // caption moves below it: a logo 100 pixels high gives a title of 150 and a caption at 102.
    if (QFileInfo::exists(logo)) {
        auto* pic = static_cast<TFrxPictureView*>(b.Add(title, QStringLiteral("TfrxPictureView")));
        pic->LoadFromFile(logo);
        const QImage img = pic->Picture();
        pic->SetBoolProp(QStringLiteral("AutoSize"), true);
        pic->SetNumProp(QStringLiteral("Left"), 0);
        pic->SetNumProp(QStringLiteral("Top"), 0);
        pic->SetNumProp(QStringLiteral("Width"), img.width());
        pic->SetNumProp(QStringLiteral("Height"), img.height());
        title->SetNumProp(QStringLiteral("Height"), title->Height() + img.height());
        captionTop = img.height() + 2;
    } else {
        // The bracketed name is resolved when the report runs, and frxGetValue must recognise it
        // in this exact spelling. The title grows from 50 to 70 to hold the line.
        TFrxMemoView* company = b.Cell(title, QStringLiteral("[FirmaUnvanı]"), 0, 49, fullWidth, 20);
        company->SetProp(QStringLiteral("Align"), QStringLiteral("baCenter"));
        company->SetProp(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
        company->SetProp(QStringLiteral("StretchMode"), QStringLiteral("smActualHeight"));
        title->SetNumProp(QStringLiteral("Height"), title->Height() + 20);
    }
    const QString dateText = printPage.HeaderRight.isEmpty() ? QStringLiteral("[Date] [Time]") : printPage.HeaderRight;
    // Made after the logo or company line, because it takes the title's final height.
    TFrxMemoView* date = b.Cell(title, dateText, 0, 0, fullWidth, title->Height());
    date->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));
    date->SetProp(QStringLiteral("HAlign"), QStringLiteral("haRight"));
    SetBold(*date);
    TFrxMemoView* caption = b.Cell(title, designer.ReportCaption(), 0, captionTop, fullWidth, 32);
    caption->SetBoolProp(QStringLiteral("AutoWidth"), true);
    caption->SetProp(QStringLiteral("Align"), QStringLiteral("baCenter"));
    caption->SetProp(QStringLiteral("HAlign"), QStringLiteral("haCenter"));
    caption->SetProp(QStringLiteral("VAlign"), QStringLiteral("vaCenter"));
    // ApplyStyle replaces the style bits, so size and bold are set after it. Styled is not used
    // here because it would put the caption at 8 points.
    ApplyStyle(*caption, styles.Background, false);
    SetFontSize(*caption, 16);
    SetBold(*caption);
    // A placeholder that the engine asks frxGetValue for; the cell can grow with the text it
    // receives.
    TFrxMemoView* criteria = b.Cell(title, QStringLiteral("[ReportFilterText]"), 0, 27, fullWidth, 20);
    criteria->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));
    criteria->SetProp(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
    criteria->SetProp(QStringLiteral("StretchMode"), QStringLiteral("smActualHeight"));
    R += gap;

    // Page header: the left and centre titles; the column captions go here too.
    if (printPage.HeaderRight.isEmpty())
        printPage.HeaderRight = QStringLiteral("[Date] [Time]");
    // The stored size is brought to layout pixels in two steps: 12700 / 100 = 127, then 127 / 2.0
    // = 63.5.
    const double headerHeight = (printPage.HeaderSize / 100) / 2.0;
    TFrxObject* pageHeader = b.Band(page, QStringLiteral("TfrxPageHeader"), R, headerHeight);
    pageHeader->SetBoolProp(QStringLiteral("Stretched"), true);
    // Both cells span the full width and differ only in alignment. The right-hand text is not
    // among them because the title already shows it.
    for (const auto& [text, align] : {std::pair{printPage.HeaderLeft, QStringLiteral("haLeft")},
                                      std::pair{printPage.HeaderCenter, QStringLiteral("haCenter")}}) {
        TFrxMemoView* m = b.Cell(pageHeader, text, 0, 0, fullWidth, headerHeight);
        m->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));
        m->SetProp(QStringLiteral("HAlign"), align);
        SetBold(*m);
    }
    // Rounding down keeps the band tops on whole pixels: a height of 63.5 adds 63 plus the gap.
    R += std::floor(headerHeight) + gap;

    // Group headers, in grouping order.
    QList<const TZnqGridColumn*> grouped;
    // Visibility is not asked here, so a hidden column can still group the report, although it
    // gets no data cell below.
    for (const TZnqGridColumn& c : view.Columns)
        if (c.GroupIndex >= 0 && HasField(view, c))
            grouped << &c;
    // The stable sort keeps the view's order for columns that share a group index.
    std::stable_sort(grouped.begin(), grouped.end(), [](auto* a, auto* x) { return a->GroupIndex < x->GroupIndex; });
    const double groupHeight = dot ? 40 : 30;
    for (const TZnqGridColumn* c : grouped) {
        TFrxObject* gh = b.Band(page, QStringLiteral("TfrxGroupHeader"), R, groupHeight);
        // The engine starts a new group whenever this value changes between rows, so the rows have
        // to arrive ordered by the grouping columns; otherwise one value forms several groups.
        static_cast<TFrxBand*>(gh)->SetCondition(QStringLiteral("MasterDataSet.\"%1\"").arg(c->FieldName));
        // Each group is an entry of the preview's outline.
        gh->SetProp(QStringLiteral("OutlineText"), QStringLiteral("MasterDataSet.\"%1\"").arg(c->FieldName));
        TFrxMemoView* m = b.Cell(gh, QStringLiteral("%1 : [MasterDataSet.\"%2\"]").arg(c->Caption, c->FieldName), 0, 2,
                                 page->PaperWidthMm() * FrxPixelsPerMm / 2, groupHeight - 8);
        m->SetProp(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
        m->SetProp(QStringLiteral("VAlign"), QStringLiteral("vaCenter"));
        b.Styled(*m, styles.Group, true);
        SetBold(*m);
        R += dot ? 50 : 30;
    }

    // Master data and its footer.
    TFrxObject* master = b.Band(page, QStringLiteral("TfrxMasterData"), R, 20);
    master->SetProp(QStringLiteral("DataSet"), kMasterDataSet);
    master->SetProp(QStringLiteral("DataSetName"), kMasterDataSet);
    R += 23;
    const double footerHeight = dot ? 40 : 20;
    TFrxObject* footer = b.Band(page, QStringLiteral("TfrxFooter"), R, footerHeight);
    TFrxObject* line = b.Add(footer, dot ? QStringLiteral("TfrxDMPLineView") : QStringLiteral("TfrxLineView"));
    line->SetNumProp(QStringLiteral("Left"), 0);
    line->SetNumProp(QStringLiteral("Top"), 0);
    line->SetNumProp(QStringLiteral("Width"), fullWidth);
    line->SetNumProp(QStringLiteral("Height"), 0);
    line->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));

    // Columns: widths scaled to the printable width; hidden columns and columns
    // without a field take no place.
    QList<const TZnqGridColumn*> placed;
    double total = 0;
    for (const TZnqGridColumn& c : view.Columns)
        if (c.Visible && HasField(view, c)) {
            placed << &c;
            total += c.Width;
        }
    // One factor stretches or shrinks the columns to fill the printable width. Widths 64 and 128
    // on 718 pixels give about 3.74, so the cells become 239.3 and 478.7 wide. With no width to
    // share the factor is 0, which avoids a division by zero.
    const double S = total > 0 ? printable / total : 0;
    QHash<QString, double> leftOf;   // by field, for the group footers
    double L = 0;
    for (int i = 0; i < placed.size(); ++i) {
        const TZnqGridColumn& c = *placed[i];
        const double width = c.Width * S;
        double hLeft = L, hWidth = width;
        // Captions after the first start 2 pixels in, and those before the last are 2 pixels
        // narrower, so neighbours do not touch: with two columns of 100, the first covers 0 to 98
        // and the second starts at 102.
        if (i > 0)
            hLeft += 2;
        if (i < placed.size() - 1)
            hWidth -= 2;
        TFrxMemoView* h = b.Cell(pageHeader, c.Caption, hLeft, 0, hWidth, 20);
        h->SetProp(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
        h->SetProp(QStringLiteral("VAlign"), QStringLiteral("vaCenter"));
        h->SetProp(QStringLiteral("Frame.Typ"), QStringLiteral("8"));
        b.Styled(*h, styles.Header, true);
        SetBold(*h);
        leftOf.insert(c.FieldName, L);

        const int fieldAlign = FieldAlignment(view, c.FieldName);
        // On a dot-matrix page cells have no inner margin: a column's value would run
        // into the next one's ("1Köfte"), so each but the last keeps a character free.
        const double cellWidth = dot && i < placed.size() - 1 ? width - FrxGridMetrics().CharWidth : width;
        TFrxMemoView* d = b.Cell(master, QStringLiteral("[MasterDataSet.\"%1\"]").arg(c.FieldName), L, 0, cellWidth, 20);
        d->SetProp(QStringLiteral("DataSet"), kMasterDataSet);
        d->SetProp(QStringLiteral("DataSetName"), kMasterDataSet);
        // The even-row style is a conditional highlight on the same cell, while the cell's own
        // style serves the remaining rows. Without an even style no highlight is added and the
        // rows look alike.
        if (styles.ContentEven) {
            TFrxObject* hl = d->AddChild(TFrxObject::Create(QStringLiteral("TfrxHighlight")));
            hl->SetProp(QStringLiteral("Condition"), QStringLiteral("<Line> mod 2 = 0"));
            ApplyStyle(*hl, styles.ContentEven, false);
            SetFontSize(*hl, 8);
            hl->SetBoolProp(QStringLiteral("Active"), true);
        }
        // A column's own alignment counts only when it has an editor class; otherwise the field's
        // type decides, which puts numbers on the right.
        d->SetProp(QStringLiteral("HAlign"), HAlignOf(c.Properties.isEmpty() ? fieldAlign : c.Alignment));
        d->SetProp(QStringLiteral("VAlign"), QStringLiteral("vaCenter"));
        ApplyDisplayFormat(*d, c, true);
        // The odd-row style wins over the general content style. The text colour is not taken over
        // for data cells.
        b.Styled(*d, styles.ContentOdd ? styles.ContentOdd : styles.Content, false);
        L += width;

        const QString sum = AggregateText(c.SummaryKind[0], c.FieldName, master->Name());
        if (!sum.isEmpty()) {
            // L has already moved on to the next column, so the left edge comes from leftOf. On a
            // dot-matrix page the total sits in the lower 20 pixels of the 40-pixel footer, clear
            // of the line at its top.
            TFrxMemoView* t = b.Cell(footer, sum, leftOf.value(c.FieldName), dot ? footerHeight - 20 : 0, cellWidth, 20);
            t->SetProp(QStringLiteral("HAlign"), HAlignOf(fieldAlign));
            ApplyDisplayFormat(*t, c, false);
            t->SetProp(QStringLiteral("Frame.Typ"), QStringLiteral("4"));
            b.Styled(*t, styles.Footer, false);
            SetBold(*t);
        }
    }
    R += 23;

    // One group footer per grouping level, in grouping order; the view's group
    // summaries apply to every level and sit at their columns' places (a column with
    // both a footer and a group-row summary shows the footer one).
    for (int level = 0; level < grouped.size(); ++level) {
        // Each level gets the same set of totals; the engine computes them over the rows of the
        // group that the footer closes.
        TFrxObject* gf = b.Band(page, QStringLiteral("TfrxGroupFooter"), R, 20);
        R += 23;
        QSet<const TZnqGridColumn*> done;
        // Position 1 is handled for all columns before position 2, which gives the footer summary
        // its priority. A column with kinds {0, 0, 4} has nothing at position 1 and so shows its
        // count from position 2.
        for (int position : {1, 2})
            for (const TZnqGridColumn* c : placed) {
                if (done.contains(c))
                    continue;
                const QString text = AggregateText(c->SummaryKind[position], c->FieldName, QStringLiteral("MasterData1"));
                if (text.isEmpty())
                    continue;
                done.insert(c);
                TFrxMemoView* t = b.Cell(gf, text, leftOf.value(c->FieldName), 0, printable / total * c->Width, 20);
                t->SetProp(QStringLiteral("HAlign"), HAlignOf(FieldAlignment(view, c->FieldName)));
                ApplyDisplayFormat(*t, *c, false);
                t->SetProp(QStringLiteral("Frame.Typ"), QStringLiteral("4"));
                b.Styled(*t, styles.GroupFooterSortedSummary, false);
                SetBold(*t);
            }
    }

    // Record count.
    const double footSize = (printPage.FooterSize / 100) / 2.0;
    TFrxObject* summary = b.Band(page, QStringLiteral("TfrxReportSummary"), R, footSize);
    summary->SetBoolProp(QStringLiteral("Stretched"), true);
    TFrxMemoView* count = b.Cell(summary, QStringLiteral("Listelenen [MasterData1.Dataset.RecordCount]"), 0, 0, fullWidth, footSize);
    count->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));
    count->SetProp(QStringLiteral("HAlign"), QStringLiteral("haLeft"));
    SetBold(*count);
    R += std::floor(footSize) + gap;

    // Page footer with the page numbers.
    if (printPage.FooterRight.isEmpty())
        printPage.FooterRight = QStringLiteral("Sayfa : [Page#]/[TotalPages#]");
    TFrxObject* pageFooter = b.Band(page, QStringLiteral("TfrxPageFooter"), R, footSize);
    pageFooter->SetBoolProp(QStringLiteral("Stretched"), true);
    for (const auto& [text, align] : {std::pair{printPage.FooterLeft, QStringLiteral("haLeft")},
                                      std::pair{printPage.FooterCenter, QStringLiteral("haCenter")},
                                      std::pair{printPage.FooterRight, QStringLiteral("haRight")}}) {
        TFrxMemoView* m = b.Cell(pageFooter, text, 0, 0, fullWidth, footSize);
        m->SetProp(QStringLiteral("Align"), QStringLiteral("baWidth"));
        m->SetProp(QStringLiteral("HAlign"), align);
        SetBold(*m);
    }

    // frx is untouched until here, so an exception while building leaves the previous report in
    // place. The dataset and the value handler are attached after loading, when the layout that
    // refers to them is in frx.
    frx.Clear();
    frx.LoadFromBytes(layout.Save());
    frx.SetDataset(kMasterDataSet, designer.FRDataSet());
    frx.SetOnGetValue(&TfReportToolDM::frxGetValue);
}

// One shared set of hooks, returned by reference so that the program can install its own.
// OpenDesigner may be empty, and callers test it before the call.
TReportToolDMHooks& ReportToolDMHooks()
{
    static TReportToolDMHooks hooks;
    return hooks;
}

// The handler is registered without an object, so frxGetValue cannot reach members such as
// FDesigner.
TfReportToolDM::TfReportToolDM()
{
    frx.SetOnGetValue(&TfReportToolDM::frxGetValue);
}

// The single instance is created on the first call and lives until the program ends. Its grid
// view, print page and styles are therefore shared by all callers and must be set for the report
// at hand before executing.
TfReportToolDM& fReportToolDM()
{
    static TfReportToolDM dm;
    return dm;
}

void TfReportToolDM::ACreateFRDesingExecute(TZnqReportDesigner* ADesigner, int AFRReportType, bool AForDesign)
{
    FFRReportType = AFRReportType;
    // Remembered for frxDesigner1SaveReport, which writes later saves into this designer. It is
    // set before the checks, so a call with null also clears the previous one.
    FDesigner = ADesigner;
    if (!ADesigner)
        throw EReportError(QStringLiteral("Rapor tanımı yok."));
    if (!DBG)
        throw EReportError(QStringLiteral("Raporun tablo görünümü yok."));
    // Type 1 selects the dot-matrix layout and any other value the laser one.
    BuildGridLayout(frx, *ADesigner, *DBG, AFRReportType == 1 ? TReportLayoutKind::DotMatrix : TReportLayoutKind::Laser,
                    GridPrintPage, Styles);
    // The layout is named after the report: its preview's title, its exports' and
    // mail's name.
    if (frx.Layout().Root()->Prop(QStringLiteral("ReportOptions.Name")).trimmed().isEmpty())
        frx.Layout().Root()->SetProp(QStringLiteral("ReportOptions.Name"), ADesigner->ReportCaption());
    // A preview ends here: frx is ready and the report definition's stored design is unchanged.
    if (!AForDesign)
        return;
    // Stored before the designer opens, so the generated design is kept even when no designer is
    // installed or the user closes it without saving.
    ADesigner->FastReportDesign() = frx.SaveToBytes();
    ADesigner->SetDesigned(true);
    if (!ReportToolDMHooks().OpenDesigner) {
        ShowMsg(QStringLiteral("FastReport tasarımcısı bu kurulumda yok; tasarım rapora kaydedildi."));
        return;
    }
    ReportToolDMHooks().OpenDesigner(frx);
}

bool TfReportToolDM::frxGetValue(const QString& name, QVariant& value)
{
    // Only ASCII letters are raised, independent of the locale: "FirmaUnvanı" becomes
    // "FIRMAUNVANı" with its dotless ı kept, which is why the literal below ends in a small
    // letter.
    const QString upper = UpperAsciiLetters(name);
    if (upper == QLatin1String("REPORTFILTERTEXT") || upper == QStringLiteral("FIRMAUNVANı")) {
        // Both names are answered with an empty text, so their cells print blank instead of
        // failing as unknown names.
        value = QString();
        return true;
    }
    // False tells the engine that the name was not handled here.
    return false;
}

bool TfReportToolDM::frxDesigner1SaveReport(TFrxReport& report, bool saveAs)
{
    // Saving under another name writes only the chosen file; the design held by the report
    // definition does not change.
    if (saveAs) {
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("FastReport (*.fr3)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added to a file name typed without an extension.
        dialog.setDefaultSuffix(QStringLiteral("fr3"));
        if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            report.SaveToFile(dialog.selectedFiles().first());
        // Also returned when the dialog is cancelled, so the result does not tell whether a file
        // was written.
        return true;
    }
    if (FDesigner) {
        // The bytes go into the designer object in memory, and the mark records that the report
        // now has a design of its own.
        FDesigner->FastReportDesign() = report.SaveToBytes();
        FDesigner->SetDesigned(true);
    }
    return true;
}
