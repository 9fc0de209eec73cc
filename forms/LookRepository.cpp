/*
 * Turns style, editor and grid view names into the looks and widgets the forms use. Names are
 * compared exactly against fixed tables, and an unknown one yields an empty result instead of an
 * error. Style colours are resolved at lookup, so a grid's delegate asks again for each cell it
 * paints, while headers, filter boxes and editors keep what they had when the look was applied.
 * The check combos take their rows from a list that the single repository object refills whenever
 * tSube opens; the repository belongs to FSDM, which must exist before it is asked for.
 */
#include "LookRepository.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "GridView.h"
#include "SharedDatasets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <stdexcept>

// A Windows colour holds red in its lowest byte: 0x800000 becomes (0, 0, 128), navy, and 0x000080
// becomes (128, 0, 0), maroon.
QColor WindowsColour(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace {

// Backgrounds: a Windows colour value, none, or one of the desktop's colours.
constexpr qint64 kNone = -1;
constexpr qint64 kButtonFace = -2;
constexpr qint64 kButtonHighlight = -3;
constexpr qint64 kMenuBar = -4;
// The named colours of the table, as Windows colour values.
constexpr qint64 kNavy = 0x800000, kWhite = 0xFFFFFF, kPurple = 0x800080, kMaroon = 0x000080,
                 kMoneyGreen = 0xC0DCC0, kOlive = 0x008080, kBlue = 0xFF0000, kTeal = 0x808000,
                 kMedGray = 0xA4A0A0;

enum : int { Bold = 1, Italic = 2 };

struct StyleDef {
    const char* name;
    qint64 background;
    const char* family;    // nullptr: no font
    int pixels;
    int flags;
    qint64 fontColour;     // kNone: the palette's
    qint64 textColour;     // kNone: the font's
};

// LookStyle takes the first row with the name, so names must stay unique. Spelling and case are
// the key: cxStyleCOntent is found with its capital O and not otherwise.
const StyleDef kStyles[] = {
    {"cxStyleHeader", kNavy, "Arial", 16, Bold, kWhite, kWhite},
    {"cxStyleDHeader", kNavy, "Arial", 12, 0, kWhite, kWhite},
    {"cxStyleOdd", kWhite, "Tahoma", 11, 0, kNone, kNone},
    {"cxStyleEven", kButtonFace, "Tahoma", 11, 0, kNone, kNone},
    {"cxStyleCOntent", kNone, "Arial", 11, 0, kPurple, kMaroon},
    {"cxStyleFilter", 13828095, "Arial", 11, 0, kNone, kNone},
    {"cxStyleFilterBox", kNone, "Arial", 11, 0, kNone, kNone},
    {"cxGroup", 14079702, "Arial", 11, 0, kNone, kNone},
    {"cxStyle1", kNone, "Arial", 19, 0, kNone, kNone},
    {"cxStyle2", kMoneyGreen, "Arial", 12, 0, kNone, kNone},
    {"cxStyle3", 15792631, "Arial", 19, 0, kNone, kNone},
    {"cxStyle4", 9812223, "Arial", 16, Bold, kNone, kNone},
    {"cxStyle5", kButtonHighlight, "Arial", 12, Bold, kNone, kNone},
    {"cxStyle6", kMenuBar, "Arial", 12, 0, kNone, kNone},
    {"cxStyle7", kNone, "Arial", 12, 0, kNone, kNone},
    {"cxStyle8", kMaroon, "Arial", 12, Bold, kWhite, kWhite},
    {"cxStyle9", kMaroon, "Arial", 16, Bold, kWhite, kWhite},
    {"cxStyle10", kMaroon, "Arial", 11, 0, kNone, kNone},
    {"cxStyleKA", kNone, "Arial", 11, 0, kNone, kNone},
    {"cxStyle11", 16772313, nullptr, 0, 0, kNone, kNone},
    {"cxStyle12", 16776166, nullptr, 0, 0, kNone, kNone},
    {"cxStyle13", 15527167, nullptr, 0, 0, kNone, kNone},
    {"cxSCalculated", 14024661, "Arial", 11, 0, kNone, kNone},
    {"cxStyleButce", 16767152, "MS Sans Serif", 11, 0, kNone, kNone},
    {"cxStyleFiili", 13553407, "MS Sans Serif", 11, 0, kNone, kNone},
    {"cxStyleRevizeButce", 16771797, "MS Sans Serif", 11, 0, kNone, kNone},
    {"cxStyleButceBaslik", 16767152, "MS Sans Serif", 11, Bold, kNone, kNone},
    {"cxStyleFiiliBaslik", 13553407, "MS Sans Serif", 11, Bold, kNone, kNone},
    {"cxStyleRevizeButceBaslik", 16771797, "MS Sans Serif", 11, Bold, kNavy, kNavy},
    {"cxStyleKolonBaslik", kNone, "Arial", 11, Bold, kNone, kNone},
    {"Baslik", kNone, "Arial", 12, Bold, kNone, kNone},
    {"cxStyle14", kNone, "Times New Roman", 27, Bold | Italic, kMaroon, kNone},
    {"cxStyleForecast", kOlive, "Tahoma", 12, Bold, kBlue, kBlue},
};

// Desktop colours come from the application palette of the moment. kNone becomes an invalid
// QColor, which the functions applying a style take as "leave unchanged".
QColor Resolve(qint64 colour)
{
    const QPalette palette = QApplication::palette();
    switch (colour) {
    case kNone: return QColor();
    case kButtonFace: return palette.color(QPalette::Button);
    case kButtonHighlight: return palette.color(QPalette::Light);
    case kMenuBar: return palette.color(QPalette::Window);
    default: return WindowsColour(quint32(colour));
    }
}

TLookStyle Build(const StyleDef& def)
{
    TLookStyle style;
    style.color = Resolve(def.background);
    // The text colour wins over the font colour: cxStyleCOntent (purple font, maroon text) gives
    // maroon, while cxStyle14 has no text colour and falls back to its maroon font colour. With
    // neither, the colour is invalid.
    style.textColor = Resolve(def.textColour != kNone ? def.textColour : def.fontColour);
    if (def.family) {
        style.hasFont = true;
        style.font = QFont(QString::fromLatin1(def.family));
        style.font.setPixelSize(def.pixels);
        style.font.setBold(def.flags & Bold);
        style.font.setItalic(def.flags & Italic);
    }
    return style;
}

// Odd and even rows of the sheet under the column's own background.
class TSheetRowDelegate : public QStyledItemDelegate {
public:
    TSheetRowDelegate(const TGridStyleSheet& sheet, QObject* parent) : QStyledItemDelegate(parent), m_sheet(sheet) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call must come first: it fills the option from the model, and the sheet then
        // replaces the font and text colour. Of the content style just these two are used; its
        // background plays no part.
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto content = LookStyle(m_sheet.content)) {
            if (content->hasFont)
                option->font = content->font;
            if (content->textColor.isValid())
                option->palette.setColor(QPalette::Text, content->textColor);
        }
        // A background supplied by the model wins; the odd or even colour fills in just where
        // there is none.
        if (!index.data(Qt::BackgroundRole).isValid()) {
            const QColor back = GridRowBackground(m_sheet, index.row());
            if (back.isValid())
                option->backgroundBrush = back;
        }
    }

private:
    TGridStyleSheet m_sheet;
};

} // namespace

std::optional<TLookStyle> LookStyle(const QString& name)
{
    // Built on each call: the desktop's colours may change while the program runs.
    for (const StyleDef& def : kStyles)
        if (name == QLatin1String(def.name))
            return Build(def);
    return std::nullopt;
}

QStringList LookStyleNames()
{
    QStringList names;
    for (const StyleDef& def : kStyles)
        names << QString::fromLatin1(def.name);
    return names;
}

// Changes just the parts the style defines and keeps the widget's other font and palette settings.
// An earlier style's colour therefore stays when the new style has none.
void ApplyLookStyle(QWidget* widget, const TLookStyle& style)
{
    if (style.hasFont)
        widget->setFont(style.font);
    QPalette palette = widget->palette();
    if (style.color.isValid()) {
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            palette.setColor(role, style.color);
        widget->setAutoFillBackground(true);
    }
    if (style.textColor.isValid())
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(role, style.textColor);
    widget->setPalette(palette);
}

const TGridStyleSheet& ZenkoraSheet()
{
    // Filled by position, so the names must keep the member order of TGridStyleSheet. The sheet
    // holds names, not colours, and can thus stay static while the desktop's colours change.
    static const TGridStyleSheet sheet{QStringLiteral("Zenkora"),     QStringLiteral("cxStyleCOntent"),
                                       QStringLiteral("cxStyleEven"), QStringLiteral("cxStyleOdd"),
                                       QStringLiteral("cxStyleFilter"), QStringLiteral("cxGroup"),
                                       QStringLiteral("cxStyleHeader")};
    return sheet;
}

QColor GridRowBackground(const TGridStyleSheet& sheet, int row)
{
    // row counts from 0 but the styles count from 1: row 0 is the first, odd row, row 1 the even
    // one. In ZenkoraSheet that gives white, then the button face.
    const auto style = LookStyle((row + 1) % 2 == 1 ? sheet.odd : sheet.even);
    return style ? style->color : QColor();
}

void ApplyGridStyleSheet(TDataGrid* grid, const TGridStyleSheet& sheet)
{
    QTableView* view = grid->View();
    view->setAlternatingRowColors(false);
    view->setItemDelegate(new TSheetRowDelegate(sheet, view));
    if (const auto header = LookStyle(sheet.header)) {
        // The platform's header style paints its own face; a style sheet is what makes
        // the colours stick on every desktop.
        QString css = QStringLiteral("QHeaderView::section {");
        // QColor::name gives #rrggbb, so cxStyleHeader produces background-color: #000080 and
        // color: #ffffff.
        if (header->color.isValid())
            css += QStringLiteral(" background-color: %1;").arg(header->color.name());
        if (header->textColor.isValid())
            css += QStringLiteral(" color: %1;").arg(header->textColor.name());
        css += QLatin1Char('}');
        view->horizontalHeader()->setStyleSheet(css);
        if (header->hasFont)
            view->horizontalHeader()->setFont(header->font);
    }
    if (const auto filter = LookStyle(sheet.filterBox))
        for (QLineEdit* box : grid->FilterBar()->findChildren<QLineEdit*>())
            ApplyLookStyle(box, *filter);
    if (const auto group = LookStyle(sheet.group))
        ApplyLookStyle(grid->GroupView(), *group);
    view->viewport()->update();
}

// --- Editor styles and layout look ---------------------------------------------------------------

const TEditStyle* EditStyle(const QString& name)
{
    static const TEditStyle def;
    static const TEditStyle must{WindowsColour(kMoneyGreen), QColor(), 0};
    static const TEditStyle readOnly{WindowsColour(kMedGray), QColor(), 0};
    // No fill, just a border: ApplyEditStyle writes it as border: 2px solid #008080.
    static const TEditStyle mustField{QColor(), WindowsColour(kTeal), 2};
    if (name == QLatin1String("edtStylDef"))
        return &def;
    if (name == QLatin1String("edtSytlMust"))
        return &must;
    if (name == QLatin1String("edtStylReadOnly"))
        return &readOnly;
    if (name == QLatin1String("edtStylMustField"))
        return &mustField;
    return nullptr;
}

void ApplyEditStyle(QWidget* editor, const TEditStyle& style)
{
    QPalette palette = editor->palette();
    // A style without a colour puts the application's Base back, so it also undoes the fill of an
    // earlier style.
    palette.setColor(QPalette::Base, style.color.isValid() ? style.color : QApplication::palette().color(QPalette::Base));
    editor->setPalette(palette);
    // Replaces the editor's whole style sheet: an earlier border goes when the new style has none,
    // and so does any other rule set on the editor.
    editor->setStyleSheet(style.borderColor.isValid() && style.borderWidth > 0
                              ? QStringLiteral("border: %1px solid %2;").arg(style.borderWidth).arg(style.borderColor.name())
                              : QString());
}

// Works down through nested layouts and through widgets that have a layout of their own. Spacers
// and widgets without a layout are passed over, and a null layout is accepted.
void ApplyLayoutLook(QLayout* layout)
{
    if (!layout)
        return;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout())
            ApplyLayoutLook(item->layout());
        else if (item->widget() && item->widget()->layout())
            ApplyLayoutLook(item->widget()->layout());
    }
}

// --- Editors -------------------------------------------------------------------------------------

TButtonEdit::TButtonEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
    // Keeps the text from running under the button. The margin is fixed, while resizeEvent sizes
    // the button from the height; 22 fits an edit 24 pixels high.
    setTextMargins(0, 0, 22, 0);
}

void TButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // A square one pixel inside the top, right and bottom edges: an edit of 200 by 24 gives side
    // 22 at x 177, y 1.
    const int side = height() - 2;
    m_button->setGeometry(width() - side - 1, 1, side, side);
}

TCheckCombo::TCheckCombo(QWidget* parent) : QComboBox(parent)
{
    // The other methods cast model() to QStandardItemModel without a check, so this model must not
    // be replaced by another type.
    setModel(new QStandardItemModel(this));
    connect(static_cast<QStandardItemModel*>(model()), &QStandardItemModel::itemChanged, this, [this] { update(); });
    connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        QStandardItem* item = static_cast<QStandardItemModel*>(model())->itemFromIndex(index);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

void TCheckCombo::SetItems(const QList<TCheckComboItem>& items)
{
    auto* m = static_cast<QStandardItemModel*>(model());
    // Drops the old rows with their check marks; a caller that wants them kept must read
    // CheckedTags first and set them again.
    m->clear();
    for (const TCheckComboItem& it : items) {
        auto* item = new QStandardItem(it.description);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The tag sits in UserRole and the short text in the role after it; SetChecked,
        // CheckedTags and CheckedText read them from there.
        item->setData(it.shortDescription, Qt::UserRole + 1);
        item->setData(it.tag, Qt::UserRole);
        m->appendRow(item);
    }
    update();
}

void TCheckCombo::SetChecked(const QVariant& tag, bool on)
{
    auto* m = static_cast<QStandardItemModel*>(model());
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->item(row)->data(Qt::UserRole) == tag)
            m->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QVariantList TCheckCombo::CheckedTags() const
{
    QVariantList tags;
    auto* m = static_cast<QStandardItemModel*>(model());
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->item(row)->checkState() == Qt::Checked)
            tags << m->item(row)->data(Qt::UserRole);
    return tags;
}

// Joins the short texts in row order: A1 and C3 checked give A1;C3, nothing checked gives an empty
// string.
QString TCheckCombo::CheckedText() const
{
    QStringList parts;
    auto* m = static_cast<QStandardItemModel*>(model());
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->item(row)->checkState() == Qt::Checked)
            parts << m->item(row)->data(Qt::UserRole + 1).toString();
    return parts.join(QLatin1Char(';'));
}

// Replaces QComboBox's painting, which would show one current item, with the same two drawing
// steps fed with CheckedText.
void TCheckCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = CheckedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

const QList<TImageComboItem>& EFaturaAlisDurumItems()
{
    // Values are not list positions: 5 and 6 follow 1. They have to be looked up by value, as
    // ImageComboText and SetValue do.
    static const QList<TImageComboItem> items{{0, QStringLiteral("Normal Fatura")},
                                              {1, QStringLiteral("Cevap Bekliyor")},
                                              {5, QStringLiteral("Rededildi")},
                                              {6, QStringLiteral("Kabul Edildi")}};
    return items;
}

const QList<TImageComboItem>& EFaturaSatisDurumItems()
{
    static const QList<TImageComboItem> items{
        {0, QStringLiteral("Normal")},      {1, QStringLiteral("Beklemede")},    {2, QStringLiteral("XML Hazırlandı")},
        {3, QStringLiteral("Yüklendi")},    {4, QStringLiteral("Gönderildi")},   {5, QStringLiteral("Rededti")},
        {6, QStringLiteral("Kabul Etti")},  {7, QStringLiteral("İptal Edildi")}, {8, QStringLiteral("İade Edildi")}};
    return items;
}

QString ImageComboText(const QList<TImageComboItem>& items, const QVariant& value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // The null test is separate because a null value may still convert to 0, which would show as
    // the text for 0.
    if (!ok || value.isNull())
        return QString();
    for (const TImageComboItem& item : items)
        if (item.value == v)
            return item.description;
    // A value absent from the list, such as 2 in EFaturaAlisDurumItems, gives an empty text.
    return QString();
}

TImageCombo::TImageCombo(const QList<TImageComboItem>& items, QWidget* parent) : QComboBox(parent)
{
    for (const TImageComboItem& item : items)
        addItem(item.description, item.value);
    // Adding the first item selects it; the reset keeps a new editor empty, so Value returns a
    // null QVariant until something is chosen.
    setCurrentIndex(-1);
}

QVariant TImageCombo::Value() const
{
    return currentIndex() < 0 ? QVariant() : currentData();
}

// False means that nothing is selected now, either because the value is null or because no item
// has it; the former choice is cleared in both cases.
bool TImageCombo::SetValue(const QVariant& value)
{
    const int row = value.isNull() ? -1 : findData(value.toInt());
    setCurrentIndex(row);
    return row >= 0;
}

// --- Editor repository ------------------------------------------------------------------------------

TEditRepository::TEditRepository(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cxEditRepStd"));
}

const TLookupProperties* TEditRepository::Lookup(const QString& name)
{
    // The descriptions are statics, so the returned pointers hold for the run. The two HESAPID
    // lookups differ in column order and in their last flag.
    static const TLookupProperties sube{QStringLiteral("SUBEID"), {{QStringLiteral("SUBEKODU"), QString(), 0}}};
    static const TLookupProperties subeAdi{QStringLiteral("SUBEID"),
                                           {{QStringLiteral("SUBEKODU"), QStringLiteral("Ş.Kodu"), 150},
                                            {QStringLiteral("SUBEADI"), QString(), 0}},
                                           1,
                                           300};
    static const TLookupProperties doviz{QStringLiteral("KODU"), {{QStringLiteral("KODU"), QString(), 0}}};
    static const TLookupProperties hesapKodAd{QStringLiteral("HESAPID"),
                                              {{QStringLiteral("KODU"), QString(), 100},
                                               {QStringLiteral("ACIKLAMA"), QString(), 200}},
                                              0, 0, true, true, false};
    static const TLookupProperties hesapAdKod{QStringLiteral("HESAPID"),
                                              {{QStringLiteral("ACIKLAMA"), QString(), 200},
                                               {QStringLiteral("KODU"), QString(), 100}},
                                              0, 0, true, true, true};
    if (name == QLatin1String("DBLCBSube"))
        return &sube;
    if (name == QLatin1String("repSubeAdi"))
        return &subeAdi;
    if (name == QLatin1String("cxDBLDoviz"))
        return &doviz;
    if (name == QLatin1String("LCBHesapKodAd"))
        return &hesapKodAd;
    if (name == QLatin1String("LCBHesapAdKod"))
        return &hesapAdKod;
    return nullptr;
}

void TEditRepository::tSubeAfterOpen(TDDSet* tSube)
{
    // Cleared first so that reopening does not double the rows. The walk moves tSube's own cursor,
    // and check combos created earlier keep the rows they were given.
    m_subeItems.clear();
    for (tSube->First(); !tSube->Eof(); tSube->Next())
        m_subeItems.append({tSube->FieldByName(QStringLiteral("SUBEADI"))->AsString(),
                            tSube->FieldByName(QStringLiteral("SUBEKODU"))->AsString(),
                            tSube->FieldByName(QStringLiteral("SUBEID"))->Value()});
}

// The parent owns the new editor; an unknown name returns nullptr. The plain editors are tried
// first, and what is left goes through Lookup to a TLookupCombo.
QWidget* TEditRepository::CreateEditor(const QString& name, QWidget* parent, TDDSet* dataSet)
{
    if (name == QLatin1String("edtSubeSec"))
        return new TButtonEdit(parent);
    if (name == QLatin1String("repSubeSec")) {
        auto* box = new TCheckCombo(parent);
        // The box starts without rows if tSube has not been opened yet.
        box->SetItems(m_subeItems);
        return box;
    }
    if (name == QLatin1String("repEFaturaAlisDurum"))
        return new TImageCombo(EFaturaAlisDurumItems(), parent);
    if (name == QLatin1String("repEFaturaSatisDurum"))
        return new TImageCombo(EFaturaSatisDurumItems(), parent);
    const TLookupProperties* props = Lookup(name);
    if (!props)
        return nullptr;
    auto* box = new TLookupCombo(*props, parent);
    // A caller's dataset has priority. Without one, DBLCBSube and repSubeAdi get the shared tSube,
    // while a name such as cxDBLDoviz reaches Fill with null.
    if (!dataSet && name.contains(QLatin1String("Sube")) && FSDM)
        dataSet = SharedDatasets().tSube;
    box->Fill(dataSet);
    return box;
}

TEditRepository& EditRepository()
{
    if (!FSDM)
        throw std::logic_error("the shared data module is not there");
    static QPointer<TEditRepository> instance;
    // QPointer turns null when FSDM deletes its child, and the parent test catches a new FSDM;
    // either way a new repository is built and hooked up.
    if (!instance || instance->parent() != FSDM) {
        instance = new TEditRepository(FSDM);
        TDDSet* tSube = SharedDatasets().tSube;
        auto earlier = tSube->AfterOpen;
        QPointer<TEditRepository> repository = instance;
        // Chains onto tSube: the handler found there runs first and must not be lost. The new
        // handler holds a QPointer, so it does nothing for a repository already deleted.
        tSube->AfterOpen = [earlier, repository](TDDSet* ds) {
            if (earlier)
                earlier(ds);
            if (repository)
                repository->tSubeAfterOpen(ds);
        };
        // AfterOpen has already passed for a dataset that is open, so the list is filled here.
        if (tSube->Active())
            instance->tSubeAfterOpen(tSube);
    }
    return *instance;
}

// --- Grid views ------------------------------------------------------------------------------------

const TGridViewProperties* GridViewRepository(const QString& name)
{
    auto column = [](const char* field, int width, bool visible = true) {
        TGridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        return c;
    };
    static const TGridViewProperties gvUser{QStringLiteral("USERID"),
                                            {column("KODU", 112), column("ADI", 164), column("GOREVI", 130),
                                             column("DEPT", 131), column("GRUBU", 130), column("USERID", 100, false)},
                                            true,
                                            false};
    static const TGridViewProperties gvRepSirket{QStringLiteral("SIRKETID"),
                                                 {column("SIRKETID", 100, false), column("SIRKETADI", 250)},
                                                 false,
                                                 false};
    // No columns are named, so ApplyGridView has the model create them from the dataset's fields.
    static const TGridViewProperties repDetayGrid{QString(), {}, false, true};
    if (name == QLatin1String("gvUser"))
        return &gvUser;
    if (name == QLatin1String("gvRepSirket"))
        return &gvRepSirket;
    if (name == QLatin1String("repDetayGrid"))
        return &repDetayGrid;
    return nullptr;
}

void ApplyGridView(TDataGrid* grid, const TGridViewProperties& view)
{
    TDatasetTableModel* model = grid->Model();
    if (!view.columns.isEmpty()) {
        // A copy, because the captions are written into it and the view passed in is a const
        // object shared by the grids using it.
        QList<TGridColumn> columns = view.columns;
        // Captions come from the fields, as the dataset labels them.
        if (TDDSet* ds = grid->DataSet())
            for (TGridColumn& c : columns)
                if (TField* field = ds->FindField(c.field))
                    c.caption = field->DisplayLabel();
        model->SetColumns(columns);
    } else {
        model->CreateColumnsFromFields();
    }
    // Comes after the model has its columns, which both branches above provide.
    grid->ApplyColumns();
    grid->SetAutoWidth(view.autoWidth);
    if (view.navigator)
        grid->Navigator({TGridNavigator::nbFirst, TGridNavigator::nbPrior, TGridNavigator::nbNext,
                         TGridNavigator::nbLast, TGridNavigator::nbInsert, TGridNavigator::nbDelete,
                         TGridNavigator::nbEdit, TGridNavigator::nbPost, TGridNavigator::nbCancel});
}
