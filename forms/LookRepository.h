#pragma once
// The shared look of every form, kept in one place so that forms refer to it by name:
//   - the named styles (background, font, text colour) and the grid style sheet built
//     from them;
//   - the editor style controllers (default, must-fill, read-only, required field) and
//     the layout look (no group padding, offsets of 2);
//   - the editor repository: ready-made editors for branches, currencies, accounts and
//     the e-invoice states;
//   - the grid-view repository: column sets for the user and company look-ups and the
//     detail grid with its navigator.
#include "GridModel.h"
#include "GridView.h"
#include "LookupCombo.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLayout;
class QToolButton;
class TDataGrid;
class TDDSet;

// A colour given as a Windows colour value (red in the low byte).
QColor WindowsColour(quint32 value);

// --- Named styles ----------------------------------------------------------------------------

struct TLookStyle {
    QColor color;          // background; invalid when the style leaves it alone
    QColor textColor;      // invalid when the style leaves it alone
    QFont font;
    bool hasFont = false;
};

// The style of that name from the standard repository, or none for a name it does not
// hold. Colours named after the desktop (button face, menu bar, ...) come from the
// application's palette at the time of the call.
std::optional<TLookStyle> LookStyle(const QString& name);
QStringList LookStyleNames();
// Sets the widget's font, background and text colour as far as the style gives them.
void ApplyLookStyle(QWidget* widget, const TLookStyle& style);

// The banded grid's style sheet: the style names of its parts.
struct TGridStyleSheet {
    QString caption;
    QString content, even, odd, filterBox, group, header;
};
// "Zenkora": the built-in sheet of every list.
const TGridStyleSheet& ZenkoraSheet();
// Paints the grid with the sheet: header, content font and colours, odd and even rows
// (counted from 1; a column's own background, lookup or calculated, stays), the filter
// row and the group rows.
void ApplyGridStyleSheet(TDataGrid* grid, const TGridStyleSheet& sheet);
// The background of a row (0-based) under the sheet: odd rows counted from 1.
QColor GridRowBackground(const TGridStyleSheet& sheet, int row);

// --- Editor style controllers and layout look --------------------------------------------------

struct TEditStyle {
    QColor color;          // background; invalid for the palette's
    QColor borderColor;    // invalid for the platform's border
    int borderWidth = 0;
};
// "edtStylDef", "edtSytlMust", "edtStylReadOnly", "edtStylMustField"; nullptr otherwise.
const TEditStyle* EditStyle(const QString& name);
void ApplyEditStyle(QWidget* editor, const TEditStyle& style);
// "LLookAndFeel": group padding 0 on every side, control, item and root-area offsets 2;
// applied to the layout and every layout below it.
void ApplyLayoutLook(QLayout* layout);

// --- Editors -----------------------------------------------------------------------------------

// A text box with one ellipsis button at its end.
class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget* parent = nullptr);
    QToolButton* Button() const { return m_button; }

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
};

struct TCheckComboItem {
    QString description;
    QString shortDescription;
    QVariant tag;
};

// A box of tickable entries; closed, it shows the short descriptions of the ticked ones.
class TCheckCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckCombo(QWidget* parent = nullptr);
    void SetItems(const QList<TCheckComboItem>& items);
    void SetChecked(const QVariant& tag, bool on);
    QVariantList CheckedTags() const;
    QString CheckedText() const;   // "A;B"

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct TImageComboItem {
    int value;
    QString description;
};
// The states of incoming and outgoing e-invoices.
const QList<TImageComboItem>& EFaturaAlisDurumItems();
const QList<TImageComboItem>& EFaturaSatisDurumItems();
// The description of a value, empty when no item has it.
QString ImageComboText(const QList<TImageComboItem>& items, const QVariant& value);

// A box over fixed value/description items.
class TImageCombo : public QComboBox {
    Q_OBJECT
public:
    TImageCombo(const QList<TImageComboItem>& items, QWidget* parent = nullptr);
    QVariant Value() const;
    bool SetValue(const QVariant& value);
};

// The editor repository. The branch check list follows the branch table: each opening
// of it refills the list.
class TEditRepository : public QObject {
    Q_OBJECT
public:
    explicit TEditRepository(QObject* parent = nullptr);

    // "DBLCBSube", "repSubeAdi", "cxDBLDoviz", "LCBHesapKodAd", "LCBHesapAdKod"; nullptr
    // otherwise.
    static const TLookupProperties* Lookup(const QString& name);

    // The branch table's AfterOpen: one entry per branch (name, code, id); the table is
    // left after its last row.
    void tSubeAfterOpen(TDDSet* tSube);
    const QList<TCheckComboItem>& SubeItems() const { return m_subeItems; }

    // A new editor of that repository item: "edtSubeSec", "repSubeSec", the look-ups
    // above (filled from the dataset given, or for the branch ones the branch table when
    // none is given) and "repEFaturaAlisDurum"/"repEFaturaSatisDurum". nullptr for an
    // unknown name.
    QWidget* CreateEditor(const QString& name, QWidget* parent = nullptr, TDDSet* dataSet = nullptr);

private:
    QList<TCheckComboItem> m_subeItems;
};

// The shared module's repository; made on first use, when it hooks itself to the branch
// table (requires FSDM).
TEditRepository& EditRepository();

// --- Grid views ----------------------------------------------------------------------------

struct TGridViewProperties {
    QString keyField;
    QList<TGridColumn> columns;   // empty: the dataset's fields
    bool autoWidth = false;
    bool navigator = false;       // a navigator bar under the grid
};
// "gvUser", "gvRepSirket", "repDetayGrid"; nullptr otherwise.
const TGridViewProperties* GridViewRepository(const QString& name);
// Gives the grid the view's columns and widths; with a navigator, adds a bar of record
// buttons (first, prior, next, last, insert, delete, edit, post, cancel) below the grid.
void ApplyGridView(TDataGrid* grid, const TGridViewProperties& view);

