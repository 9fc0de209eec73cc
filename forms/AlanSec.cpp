/*
 * Lets a person pick and order names by moving items between two lists, and can turn the choice
 * into a SELECT. FormShow fills the source list from the dataset, the buttons and double clicks
 * move items, and OkBtnClick builds the text from the destination list. The list widgets
 * themselves hold the state, so the order of DstList is the order of the fields in the result.
 * TFKolonD reuses the window and the moving, but neither reads a table nor builds SQL.
 */
#include "AlanSec.h"

#include "DDSet.h"
#include "Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Extended selection lets several items be marked at once, which MoveSelected relies on to move
// them together.
QListWidget* list(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

} // namespace

// For fields A and B, table T and order A the result is "SELECT A,B  FROM T WHERE 1=1  ORDER BY
// A". The double blanks come from the blank that replaces the last comma and from the one after
// 1=1. With all set, the field names are ignored.
QString FieldChooserSql(const QStringList& fields, bool all, const QString& table, const QString& order)
{
    QString list;
    if (all) {
        list = QStringLiteral("*");
    } else {
        // Each name followed by ",", the last "," made a blank.
        for (const QString& f : fields)
            list += f + u',';
        if (list.endsWith(u','))
            list[list.size() - 1] = u' ';
    }
    QString sql = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE 1=1 ");
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

TFAlanSec::TFAlanSec(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FAlanSec"));
    setWindowTitle(QStringLiteral("Alan Seçimi"));
    SrcList = list(this, "SrcList");
    DstList = list(this, "DstList");
    IncludeBtn = button(this, "IncludeBtn", QStringLiteral(">"));
    IncAllBtn = button(this, "IncAllBtn", QStringLiteral(">>"));
    ExcludeBtn = button(this, "ExcludeBtn", QStringLiteral("<"));
    ExAllBtn = button(this, "ExAllBtn", QStringLiteral("<<"));
    UpBtn = button(this, "UpBtn", QStringLiteral("^"));
    DownBtn = button(this, "DownBtn", QStringLiteral("v"));
    OkBtn = button(this, "OkBtn", QStringLiteral("&Aktar"));
    BtnVazgec = button(this, "BtnVazgec", QStringLiteral("&Vazgeç"));
    LSiralama = new QLabel(QStringLiteral("Sıralama"), this);
    LSiralama->setObjectName(QStringLiteral("LSiralama"));
    cbSiralama = new QComboBox(this);
    cbSiralama->setObjectName(QStringLiteral("cbSiralama"));
    // Editable, so an order that is not a single listed field can be typed, such as two names with
    // a comma.
    cbSiralama->setEditable(true);
    Hepsi = new QCheckBox(QStringLiteral("Tüm Alanları Seç (*)"), this);
    Hepsi->setObjectName(QStringLiteral("Hepsi"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Alan Seçenekleri"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Seçilenler"), this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto* moves = new QVBoxLayout();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(DstList, 1, 2);
    auto* order = new QVBoxLayout();
    order->addWidget(UpBtn);
    order->addWidget(DownBtn);
    order->addStretch(1);
    grid->addLayout(order, 1, 3);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(LSiralama);
    bottom->addWidget(cbSiralama, 1);
    bottom->addWidget(Hepsi);
    bottom->addWidget(OkBtn);
    bottom->addWidget(BtnVazgec);
    grid->addLayout(bottom, 2, 0, 1, 4);
    SetCancelButton(BtnVazgec);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { MoveSelected(SrcList, DstList); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { MoveSelected(DstList, SrcList); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { MoveAll(SrcList, DstList); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { MoveAll(DstList, SrcList); });
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(SrcList, DstList); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(DstList, SrcList); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { MoveChosen(-1); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { MoveChosen(1); });
    // OkBtnClick is virtual, so this one connection also serves TFKolonD, whose override runs
    // instead.
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunGuarded([this] { OkBtnClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Both lists are still empty here, so the four move buttons start disabled.
    SetButtons();
}

void TFAlanSec::FormShow()
{
    TFormML::FormShow();
    if (!q)
        return;
    // Only the field list is wanted: the table is read on a condition no row meets.
    q->Close();
    q->CommandText.clear();
    q->eFilter = QStringLiteral("1=0");
    q->eTableName = TableName;
    q->Open();
    const QStringList names = q->FieldNames();
    // The names are already held in a list of their own, so the dataset can be closed before the
    // widgets are filled.
    q->Close();
    SrcList->clear();
    SrcList->addItems(names);
    cbSiralama->clear();
    // The blank first entry, made current below, stands for no order: FieldChooserSql then leaves
    // out ORDER BY.
    cbSiralama->addItem(QString());
    cbSiralama->addItems(names);
    cbSiralama->setCurrentIndex(0);
    SetButtons();
}

void TFAlanSec::OkBtnClick()
{
    ResultSql = FieldChooserSql(Chosen(), Hepsi->isChecked(), TableName, cbSiralama->currentText().trimmed());
    SetModalResult(mrOk);
}

QStringList TFAlanSec::Chosen() const
{
    QStringList names;
    for (int i = 0; i < DstList->count(); ++i)
        names << DstList->item(i)->text();
    return names;
}

// Afterwards one row of the source list is selected, so repeated clicks walk through it. With B
// and C selected in A, B, C, D, both leave from row 1 and D, now in row 1, becomes selected. Had
// the last rows been taken, the new last row would be.
void TFAlanSec::MoveSelected(QListWidget* from, QListWidget* to)
{
    int first = -1;
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected()) {
            if (first < 0)
                first = i;
            // takeItem hands the item over and addItem gives it to the other list, so nothing is
            // copied or deleted. The index stays, because the next item has slid into this row.
            to->addItem(from->takeItem(i));
        } else {
            ++i;
        }
    }
    to->clearSelection();
    from->setFocus();
    from->clearSelection();
    if (from->count() > 0) {
        const int at = first < 0 ? 0 : qMin(first, from->count() - 1);
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    SetButtons();
}

void TFAlanSec::MoveAll(QListWidget* from, QListWidget* to)
{
    // Taking from the top each time keeps the order of the items.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    to->clearSelection();
    SetButtons();
}

void TFAlanSec::MoveChosen(int step)
{
    int first = -1;
    for (int i = 0; i < DstList->count() && first < 0; ++i)
        if (DstList->item(i)->isSelected())
            first = i;
    const int target = first + step;
    // The test of first is needed besides the range: with nothing selected, first is -1 and a step
    // of 1 would give the valid looking target 0.
    if (first < 0 || target < 0 || target >= DstList->count())
        return;
    QListWidgetItem* item = DstList->takeItem(first);
    // The target counts rows after the removal, which suits both directions. Moving B down in A,
    // B, C takes it from row 1, leaving A, C, and inserts it at row 2, giving A, C, B.
    DstList->insertItem(target, item);
    // When several items were selected, the first one moved and it alone stays selected.
    DstList->clearSelection();
    DstList->setCurrentRow(target);
    item->setSelected(true);
}

void TFAlanSec::SetButtons()
{
    const bool left = SrcList->count() > 0, right = DstList->count() > 0;
    IncludeBtn->setEnabled(left);
    IncAllBtn->setEnabled(left);
    ExcludeBtn->setEnabled(right);
    ExAllBtn->setEnabled(right);
}

// --- TFKolonD --------------------------------------------------------------------------------

TFKolonD::TFKolonD(QWidget* parent) : TFAlanSec(parent)
{
    setObjectName(QStringLiteral("FKolonD"));
    setWindowTitle(QStringLiteral("Kolon Dizayn"));
    // Hidden rather than left out, because the base constructor has already created them and put
    // them in its layout.
    LSiralama->hide();
    cbSiralama->hide();
    Hepsi->hide();
}

void TFKolonD::FormShow()
{
    // The caller filled the lists: nothing of the field chooser's own showing runs.
    TFormML::FormShow();
    // Lists filled from outside do not update the buttons, so their state is worked out at
    // showing.
    SetButtons();
}

void TFKolonD::OkBtnClick()
{
    // ResultSql stays untouched here; the choice remains in DstList for the caller.
    SetModalResult(mrOk);
}
