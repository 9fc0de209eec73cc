/*
 * Holds three dialogs: a wizard that turns a picked table, fields and sort order into SELECT text,
 * a filter dialog that can also start a report or its design, and a small table of view names with
 * check marks. In the wizard, choosing a table fills the field list, ticking fields fills the
 * ordered list of chosen ones, and BuildSql reads that list and the sort boxes. m_filling is
 * raised while code changes the widgets, so that their signals are not taken for user input. The
 * filter dialog works on its own copy of the caller's filter and reaches previews and designers
 * only through ReportingDialogsHooks, which must be set before those buttons are used.
 */
#include "ReportingDialogs.h"

#include "FrmFilter.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Recognised by its text wherever the field list is searched. It never reaches the statement,
// because ticking it puts the table's real field names in the chosen list.
const QString kAllFields = QStringLiteral("* (Tümü)");

// Digits and "$" are accepted after the first character but not as the first: STOK_1 is plain,
// 1STOK and "STOK 1" are not. Letters are judged by Unicode, so Turkish ones pass.
bool IsPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name[0];
    if (!first.isLetter() && first != QLatin1Char('_') && first != QLatin1Char('@') && first != QLatin1Char('#'))
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('@') && c != QLatin1Char('$') &&
            c != QLatin1Char('#'))
            return false;
    return true;
}

// "Tamam" and "Vazgeç" at the right of a row of their own.
QHBoxLayout* AddOkCancel(QWidget* owner, QPushButton*& ok, QPushButton*& cancel)
{
    // The layout is returned without a parent, so the caller has to add it to one of its own. The
    // buttons come back through the reference parameters and are not connected yet.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("Tamam"), owner);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Vazgeç"), owner);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

} // namespace

// --- Table wizard ------------------------------------------------------------------------------

QString WizardQuotedName(const QString& name)
{
    // Names come from the catalogue; one that is no plain identifier (a blank, a comma,
    // a quote, a bracket, ...) stays one name only in quotes.
    if (IsPlainIdentifier(name))
        return name;
    // replace() changes the string in place, hence the copy. Inner quotes are doubled: a name
    // written A"B becomes "A""B".
    QString inner = name;
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Fields keep the order given, and empty sort names are dropped, so gaps between the sort boxes do
// no harm: "", "ADI", "" gives ORDER BY ADI. Without a sort name there is no ORDER BY at all.
QString WizardSql(const QString& table, const QStringList& fields, const QStringList& sortFields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << WizardQuotedName(f);
    // SQL Server takes an ORDER BY inside a view or subquery only together with TOP, so the text
    // can be nested as it is. Both values go through one arg() call, which fills them in a single
    // pass; with two chained calls a field name containing "%2" would be replaced by the table
    // name.
    QString sql = QStringLiteral("SELECT TOP 100 PERCENT \r     %1  \rFROM %2").arg(quoted.join(QLatin1Char(',')), WizardQuotedName(table));
    QStringList sorts;
    for (const QString& s : sortFields)
        if (!s.isEmpty())
            sorts << WizardQuotedName(s);
    if (!sorts.isEmpty())
        sql += QStringLiteral("\rORDER BY ") + sorts.join(QLatin1Char(','));
    return sql;
}

TFReportingTableWizard::TFReportingTableWizard(TZenkoraDB* cnn, QWidget* parent) : QDialog(parent), FCnn(cnn)
{
    setObjectName(QStringLiteral("FReportingTableWizard"));
    setWindowTitle(QStringLiteral("Tablo/View Seç"));
    resize(560, 480);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tablo/View Adı :"), this));
    txtTables = new QComboBox(this);
    txtTables->setObjectName(QStringLiteral("txtTables"));
    top->addWidget(txtTables, 1);
    cxButton1 = new QPushButton(QStringLiteral("Yenile"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    top->addWidget(cxButton1);
    root->addLayout(top);

    auto* pages = new QTabWidget(this);
    lstFields = new QListWidget;
    lstFields->setObjectName(QStringLiteral("lstFields"));
    lstFields->setFlow(QListView::TopToBottom);
    lstFields->setWrapping(true);
    lstFields->setResizeMode(QListView::Adjust);
    // Sorting decides where an item ends up, so its position says nothing about the table's column
    // order. That order is kept in m_tableFields, and items are found by text.
    lstFields->setSortingEnabled(true);
    pages->addTab(lstFields, QStringLiteral("Alan Listesi"));

    auto* chosenPage = new QWidget;
    auto* chosenBox = new QHBoxLayout(chosenPage);
    lstVisibleFlds = new QListWidget(chosenPage);
    lstVisibleFlds->setObjectName(QStringLiteral("lstVisibleFlds"));
    chosenBox->addWidget(lstVisibleFlds, 1);
    auto* moveBox = new QVBoxLayout;
    AUp = new QAction(QStringLiteral("&Yukarı Taşı"), this);
    AUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    ADown = new QAction(QStringLiteral("&Aşağı Taşı"), this);
    ADown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    ARemove = new QAction(QStringLiteral("&Kaldır"), this);
    for (QAction* a : {AUp, ADown, ARemove}) {
        // The shortcut works only while the focus is in the chosen list, which is why the action
        // is added to that widget too.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lstVisibleFlds->addAction(a);
        auto* button = new QPushButton(a->text(), chosenPage);
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        // The button copies the enabled state of its action, so updateActions needs to set the
        // action alone.
        connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        moveBox->addWidget(button);
    }
    moveBox->addStretch(1);
    chosenBox->addLayout(moveBox);
    pages->addTab(chosenPage, QStringLiteral("Seçilen Alanlar"));
    root->addWidget(pages, 1);

    auto* sortGroup = new QGroupBox(QStringLiteral("Sıralama"), this);
    auto* sortGrid = new QGridLayout(sortGroup);
    for (int i = 0; i < 6; ++i) {
        // Two rows of three label and box pairs: i = 4 puts its label in row 1, column 2 and its
        // box in column 3.
        sortGrid->addWidget(new QLabel(QStringLiteral("Sıralama %1").arg(i + 1), sortGroup), i / 3, (i % 3) * 2);
        txtSort[size_t(i)] = new QComboBox(sortGroup);
        txtSort[size_t(i)]->setObjectName(QStringLiteral("txtSort%1").arg(i + 1));
        sortGrid->addWidget(txtSort[size_t(i)], i / 3, (i % 3) * 2 + 1);
    }
    root->addWidget(sortGroup);

    root->addLayout(AddOkCancel(this, btnOk, btnCancel));

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton1, &QPushButton::clicked, this, [this] { RefreshTables(); });
    connect(txtTables, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_filling)
            ChooseTable(t);
    });
    // itemChanged is also sent when code changes the flags or check state of an item, not only for
    // a user's tick, so the test of m_filling is needed here.
    connect(lstFields, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_filling)
            fieldChecked(item);
    });
    connect(lstVisibleFlds, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    connect(AUp, &QAction::triggered, this, [this] { moveChosen(-1); });
    connect(ADown, &QAction::triggered, this, [this] { moveChosen(1); });
    connect(ARemove, &QAction::triggered, this, [this] { removeChosen(); });

    // Comes last because it fills the table box, both lists and the sort boxes and sets the state
    // of the actions and "Tamam", all of which must exist by then.
    RefreshTables();
    updateActions();
}

// An empty result means the dialog was cancelled: "Tamam" is enabled only with a table and at
// least one chosen field, so an accepted dialog gives a statement.
QString TFReportingTableWizard::ShowWizard(TZenkoraDB* Cnn)
{
    TFReportingTableWizard w(Cnn);
    if (ExecModalDialog(w) != QDialog::Accepted)
        return QString();
    return w.BuildSql();
}

void TFReportingTableWizard::RefreshTables()
{
    const QString chosen = txtTables->currentText();
    QStringList names;
    RunGuarded([&] {
        if (FCnn)
            names = FCnn->Handle().tables(QSql::TableType(QSql::Tables | QSql::Views));
    });
    names.sort(Qt::CaseInsensitive);
    // Clearing and filling the box changes its current text several times. The flag holds
    // ChooseTable back until it is called once at the end, with the final choice.
    m_filling = true;
    txtTables->clear();
    txtTables->addItems(names);
    const int at = txtTables->findText(chosen);
    // A filled combo box selects its first entry by itself. Index -1 undoes that when the earlier
    // table is gone or none was chosen, so no table is picked for the user.
    txtTables->setCurrentIndex(at);
    m_filling = false;
    // Runs even when the same table is still chosen: its columns are read again, and the fields
    // chosen so far are dropped.
    ChooseTable(at >= 0 ? chosen : QString());
}

void TFReportingTableWizard::ChooseTable(const QString& table)
{
    // Emptied before the columns are read, so a read that fails cannot leave the fields of the
    // previous table behind.
    m_tableFields.clear();
    if (!table.isEmpty())
        RunGuarded([&] {
            for (const TColumnInfo& c : FCnn->Ops().Columns(table))
                m_tableFields << c.name;
        });
    m_filling = true;
    lstVisibleFlds->clear();
    lstFields->clear();
    if (!table.isEmpty()) {
        for (const QString& text : QStringList(kAllFields) + m_tableFields) {
            // Giving the list as parent inserts the item at once, so the flag and check state
            // calls below already send itemChanged; m_filling keeps fieldChecked out.
            auto* item = new QListWidgetItem(text, lstFields);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    for (QComboBox* box : txtSort) {
        // A sort field is kept when the new table has a field of the same name. Otherwise findText
        // gives -1 and qMax turns that into 0, the blank entry.
        const QString kept = box->currentText();
        box->clear();
        box->addItem(QString());
        box->addItems(m_tableFields);
        box->setCurrentIndex(qMax(0, box->findText(kept)));
    }
    m_filling = false;
    updateActions();
}

// The comparison is exact, case included. The result is null before a table is chosen, when the
// list has not even the "all" entry, so callers test it.
QListWidgetItem* TFReportingTableWizard::FieldItem(const QString& text) const
{
    for (int i = 0; i < lstFields->count(); ++i)
        if (lstFields->item(i)->text() == text)
            return lstFields->item(i);
    return nullptr;
}

// The order of this list, which the user can change with the move actions, is the column order of
// the SELECT.
QStringList TFReportingTableWizard::ChosenFields() const
{
    QStringList out;
    for (int i = 0; i < lstVisibleFlds->count(); ++i)
        out << lstVisibleFlds->item(i)->text();
    return out;
}

QString TFReportingTableWizard::BuildSql() const
{
    QStringList sorts;
    for (QComboBox* box : txtSort)
        sorts << box->currentText();
    return WizardSql(txtTables->currentText(), ChosenFields(), sorts);
}

// Rebuilds the chosen list after a tick. A single field is added at the end or taken out, which
// keeps the order of the others. The "all" entry replaces the list with every field in table order
// and locks the other items. Unticking it returns to the fields still ticked one by one: with A,
// B, C and only B ticked, "all" gives A, B, C and unticking it gives B, while an order arranged by
// hand is lost.
void TFReportingTableWizard::fieldChecked(QListWidgetItem* item)
{
    const bool on = item->checkState() == Qt::Checked;
    QStringList chosen = ChosenFields();
    if (item->text() == kAllFields) {
        chosen = on ? m_tableFields : QStringList();
        // setFlags sends itemChanged for each item, which would call this method again in the
        // middle of the loop.
        m_filling = true;
        for (int i = 0; i < lstFields->count(); ++i) {
            QListWidgetItem* other = lstFields->item(i);
            if (other == item)
                continue;
            other->setFlags(on ? other->flags() & ~Qt::ItemIsEnabled : other->flags() | Qt::ItemIsEnabled);
            // Adds something only after unticking "all", when `chosen` starts empty; after
            // ticking, the names are already in it.
            if (other->checkState() == Qt::Checked && !chosen.contains(other->text()))
                chosen << other->text();
        }
        m_filling = false;
    } else if (on) {
        if (!chosen.contains(item->text()))
            chosen << item->text();
    } else {
        chosen.removeAll(item->text());
    }
    // Refilling drops the current row, so moving and removing wait until a row is picked again.
    lstVisibleFlds->clear();
    lstVisibleFlds->addItems(chosen);
    updateActions();
}

// Must follow each change of the chosen list, its current row or the table. With three rows, row 0
// can only go down and row 2 only up; without a current row (-1) all three actions are off.
// Removing is also off while "all" is ticked, since the list then stands for every field.
void TFReportingTableWizard::updateActions()
{
    const int row = lstVisibleFlds->currentRow();
    const int n = lstVisibleFlds->count();
    QListWidgetItem* all = FieldItem(kAllFields);
    AUp->setEnabled(row > 0 && row < n);
    ADown->setEnabled(row >= 0 && row < n - 1);
    ARemove->setEnabled(row >= 0 && row < n && !(all && all->checkState() == Qt::Checked));
    btnOk->setEnabled(!txtTables->currentText().isEmpty() && n > 0);
}

void TFReportingTableWizard::moveChosen(int delta)
{
    const int row = lstVisibleFlds->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= lstVisibleFlds->count())
        return;
    // takeItem hands the item over and insertItem gives it back to the list. For a step of one,
    // the target index holds in both directions after the taking: A, B, C with row 0 moved down
    // becomes B, C and then B, A, C.
    QListWidgetItem* item = lstVisibleFlds->takeItem(row);
    lstVisibleFlds->insertItem(to, item);
    lstVisibleFlds->setCurrentRow(to);
    updateActions();
}

void TFReportingTableWizard::removeChosen()
{
    QListWidgetItem* all = FieldItem(kAllFields);
    const int row = lstVisibleFlds->currentRow();
    if (row < 0 || (all && all->checkState() == Qt::Checked))
        return;
    // Read before the row is deleted, because the text is needed to find the matching tick.
    const QString field = lstVisibleFlds->item(row)->text();
    if (QListWidgetItem* item = FieldItem(field)) {
        // Without the flag, unticking would let fieldChecked rebuild the list without this field,
        // and takeItem(row) would then remove the field after it as well.
        m_filling = true;
        item->setCheckState(Qt::Unchecked);
        m_filling = false;
    }
    // takeItem ends the list's ownership, so the item has to be deleted here.
    delete lstVisibleFlds->takeItem(row);
    updateActions();
}

// --- Report filter dialog ---------------------------------------------------------------------

TReportingDialogsHooks& ReportingDialogsHooks()
{
    // Created at the first call and shared by the whole program, so a hook set once serves every
    // later dialog.
    static TReportingDialogsHooks hooks;
    return hooks;
}

// The position in this array is the id of the radio button, so it must stay in step with the
// captions in the constructor. The digit in a caption is not the position: "&4- Dinamik (Lazer)"
// has id 1.
const std::array<TZnqReportTypes, 6>& TFReportingToolFilter::OptionTypes()
{
    using T = TZnqReportTypes;
    static const std::array<TZnqReportTypes, 6> types{T::tznqRTGrid,   T::tznqRTDynLaser,      T::tznqRTGridPre,
                                                      T::tznqRTCustom, T::tznqRTDynDotMatrix, T::tznqRTExcel};
    return types;
}

TFReportingToolFilter::TFReportingToolFilter(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FReportingToolFilter"));
    setWindowTitle(QStringLiteral("Raporu Yenile"));
    auto* root = new QVBoxLayout(this);
    frmFilter1 = new TfrmFilter(this);
    frmFilter1->setObjectName(QStringLiteral("frmFilter1"));
    for (QPushButton* b : frmFilter1->BtnCopy)
        if (b)
            b->setText(QStringLiteral("..."));
    root->addWidget(frmFilter1, 1);
    FFilter = frmFilter1;

    pnlReportFormats = new QWidget(this);
    pnlReportFormats->setObjectName(QStringLiteral("pnlReportFormats"));
    auto* formats = new QHBoxLayout(pnlReportFormats);
    rbOption = new QGroupBox(QStringLiteral("Çıktı Şekli"), pnlReportFormats);
    rbOption->setObjectName(QStringLiteral("rbOption"));
    auto* grid = new QGridLayout(rbOption);
    rbOptionGroup = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("&1- Liste (Grid)"),    QStringLiteral("&4- Dinamik (Lazer)"),
                                  QStringLiteral("&2- Liste (Önizle)"),  QStringLiteral("&5- Özel Tasarım"),
                                  QStringLiteral("&3- Dinamik (Text)"), QStringLiteral("&6- Excel'e Gönder")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions[i], rbOption);
        // The id is the index into OptionTypes, and SelectReportType finds the button by it.
        rbOptionGroup->addButton(rb, i);
        // Three columns filled top to bottom: the numbers read across the rows.
        grid->addWidget(rb, i % 2, i / 2);
    }
    formats->addWidget(rbOption, 1);
    auto* formatButtons = new QVBoxLayout;
    btnDesign = new QPushButton(QStringLiteral("&Tasarla"), pnlReportFormats);
    btnShowReport = new QPushButton(QStringLiteral("&Raporla"), pnlReportFormats);
    btnClose = new QPushButton(QStringLiteral("Kapat"), pnlReportFormats);
    formatButtons->addWidget(btnDesign);
    formatButtons->addWidget(btnShowReport);
    formatButtons->addWidget(btnClose);
    formats->addLayout(formatButtons);
    root->addWidget(pnlReportFormats);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* okBox = new QVBoxLayout(Panel1);
    okBox->setContentsMargins(0, 0, 0, 0);
    okBox->addLayout(AddOkCancel(Panel1, btnOk, btnCancel));
    root->addWidget(Panel1);

    connect(btnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Both handlers throw EReportError when something they need is not there, and an exception
    // must not travel through Qt's event loop, so they run inside RunGuarded.
    connect(btnShowReport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnShowReportClick(); }); });
    connect(btnDesign, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDesignClick(); }); });
    // A report runs only in a chosen output.
    connect(rbOptionGroup, &QButtonGroup::idToggled, this, [this] { btnShowReport->setEnabled(OptionIndex() >= 0); });
    // No output is chosen yet and idToggled has not fired, so the first state is set by hand.
    btnShowReport->setEnabled(false);
}

// Gives -1 while no output is chosen.
int TFReportingToolFilter::OptionIndex() const
{
    return rbOptionGroup->checkedId();
}

void TFReportingToolFilter::SelectReportType(TZnqReportTypes type)
{
    const auto& types = OptionTypes();
    const auto it = std::find(types.begin(), types.end(), type);
    if (it == types.end()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // while all are cleared. A type without a button thus leaves no output chosen instead of
        // the previous one.
        rbOptionGroup->setExclusive(false);
        for (QAbstractButton* b : rbOptionGroup->buttons())
            b->setChecked(false);
        rbOptionGroup->setExclusive(true);
        btnShowReport->setEnabled(false);
        return;
    }
    rbOptionGroup->button(int(it - types.begin()))->setChecked(true);
}

// The dialog edits a copy: the settings of AFilter go into the dialog's own frame and come back
// only after "Tamam", so cancelling leaves AFilter as it was. A null designer is accepted; no
// output is then preselected.
bool TFReportingToolFilter::ShowFilterForm(TZnqReportDesigner* designer, TfrmFilter& AFilter, bool AShowReportFormat)
{
    TFReportingToolFilter f;
    f.EnsureCreated();
    f.pnlReportFormats->setVisible(AShowReportFormat);
    f.Panel1->setVisible(!AShowReportFormat);
    // Only one of the two panels is visible, so the cancel button is taken from that one.
    f.SetCancelButton(AShowReportFormat ? f.btnClose : f.btnCancel);
    f.FDesigner = designer;
    if (const TZnqCriteriaReport* report = AFilter.Report())
        f.frmFilter1->PrepareFilter(*report);
    f.frmFilter1->SetDesignRight(AFilter.DesignRight());
    f.frmFilter1->AssingSettings(AFilter);
    f.FFilter = f.frmFilter1;
    if (designer)
        f.SelectReportType(designer->DefaultReportType());
    // Only the plain panel has "Tamam": with the outputs the answer is always no.
    const bool ok = ExecModalDialog(f) == mrOk && !AShowReportFormat;
    if (ok)
        AFilter.AssingSettings(*f.frmFilter1);
    return ok;
}

void TFReportingToolFilter::btnShowReportClick()
{
    const int at = OptionIndex();
    // OptionIndex is -1 without a choice and is used as an array index below.
    if (at < 0)
        return;
    // A dialog with the outputs is always opened on a definition; a button that did
    // nothing would leave the user pressing it.
    if (!FDesigner)
        throw EReportError(QStringLiteral("Raporlanacak rapor tanımı yok."));
    if (!ReportingDialogsHooks().ShowReport)
        throw EReportError(QStringLiteral("Rapor önizleme penceresi bu kurulumda yok."));
    // Stored in the definition before the hook is called, so code reached from it finds the chosen
    // type there. The dialog is not closed, and another output can be run after it.
    FDesigner->SelectedReportType = OptionTypes()[size_t(at)];
    ReportingDialogsHooks().ShowReport(FDesigner, FFilter, FDesigner->SelectedReportType, true);
}

void TFReportingToolFilter::btnDesignClick()
{
    if (!FDesigner)
        return;
    // With "Özel Tasarım" chosen the design is the report's own layout: the layout
    // designer opens on it, or on a new one ("Yeni Rapor") when the report has none,
    // as the list forms' report choosers do; the dialog stays for the run after it.
    if (OptionIndex() >= 0 && OptionTypes()[size_t(OptionIndex())] == TZnqReportTypes::tznqRTCustom) {
        if (!ReportingDialogsHooks().DesignLayout)
            throw EReportError(QStringLiteral("Rapor tasarımcısı bu kurulumda yok."));
        ReportingDialogsHooks().DesignLayout(FDesigner);
        return;
    }
    // Both hooks are tested before the design starts, because the report is to run again after it;
    // otherwise the user could finish a design and only then get the error.
    if (!ReportingDialogsHooks().DesignReport || !ReportingDialogsHooks().RunReportById)
        throw EReportError(QStringLiteral("Rapor tasarım penceresi bu kurulumda yok."));
    // The id is taken before the design window opens, so the run afterwards depends on this text
    // and not on FDesigner.
    const QString guid = FDesigner->ReportIdText();
    ReportingDialogsHooks().DesignReport(FDesigner, QString::fromLatin1(kLocalReportDb));
    // The dialog is ended and hidden first, so it does not stand in front of the report, which
    // runs from inside this call. ShowFilterForm returns false once that is done.
    SetModalResult(mrCancel);
    hide();
    ReportingDialogsHooks().RunReportById(guid);
}

// --- Views ------------------------------------------------------------------------------------

TFReportingViews::TFReportingViews(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FReportingViews"));
    setWindowTitle(QStringLiteral("Rapor Görünümleri"));
    auto* root = new QVBoxLayout(this);
    Grid = new QTableWidget(5, 2, this);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Görünüm Adı"), QString()});
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->verticalHeader()->hide();
    // Gives every row its two items from the start, so an unused view reads as an empty name that
    // is not checked.
    for (int row = 0; row < 5; ++row)
        SetView(row, QString(), false);
    root->addWidget(Grid, 1);
    root->addLayout(AddOkCancel(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The table owns its items and deletes the ones replaced, so a row can be set repeatedly.
void TFReportingViews::SetView(int row, const QString& name, bool checked)
{
    auto* text = new QTableWidgetItem(name);
    Grid->setItem(row, 0, text);
    auto* check = new QTableWidgetItem;
    // The editable flag is left out, so this cell can be ticked but not typed in, while the name
    // cell keeps the default flags and can be edited.
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    Grid->setItem(row, 1, check);
}

QString TFReportingViews::ViewName(int row) const
{
    // A row outside the table has no item and gives an empty name.
    const QTableWidgetItem* item = Grid->item(row, 0);
    return item ? item->text() : QString();
}

bool TFReportingViews::Checked(int row) const
{
    const QTableWidgetItem* item = Grid->item(row, 1);
    return item && item->checkState() == Qt::Checked;
}
