/*
 * Keeps the phone book form working over one dataset, tDBG: the grid picks the current entry,
 * showRecord copies its fields into the bound editors, and writeField carries typing back, putting
 * the dataset in edit state at the first real change. The flag m_showing stands between the two
 * directions, so a value being shown is not taken for one being typed. The editors are created and
 * registered through bind, which must happen before a record is shown or a choice list is loaded.
 * Actions over several entries move the current entry row by row and read its fields, while the
 * label and envelope actions hand the whole dataset to a report runner that is set elsewhere.
 */
#include "Rehber.h"

#include "DDField.h"
#include "DDSet.h"
#include "GridModel.h"
#include "FSDM.h"
#include "Folders.h"
#include "Helpers.h"
#include "Launcher.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "SharedWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QByteArray mailPart(const QString& text)
{
    return QUrl::toPercentEncoding(text, "@");
}

} // namespace

// This list is the only source of the YAZISMA choices; FormShow reloads the gender and group
// combos but not this one.
QStringList RehberYazismaItems()
{
    return {"EV", "IS", "EMAIL"};
}

QStringList RehberCinsItems()
{
    return {"Bay", "Bayan"};
}

QStringList RehberGrupItems()
{
    return {"VIP", "TOP VIP", "BASIN", "PROTOKOL", "YURTDISI", "YONETICI", "BLACK", "SAHIBI", "ÖĞRENCİ", "ÖĞRETMEN",
            "İŞADAMI", "MÜHENDİS", "AKADEMISYEN"};
}

// The two column lists pair by position, so a column added to one needs its partner at the same
// place in the other. Note the last pair: the account's STATUSU goes into ISADRES3.
QString RehberImportSql()
{
    // NOT EXISTS rather than NOT IN: an entry without a name must not make every
    // account look present.
    return QStringLiteral(
        "INSERT INTO REHBER ( ADISOYADI, ISADRES, ISADRES2, EMAIL, CEPTEL, ISFAXNO, ISTEL, ISTEL2,GRUBU,ISADRES3 )  "
        "SELECT CARI.UNVANI, CARI.ADRES1, CARI.ADRES2, CARI.EMAIL, CARI.GSM, CARI.FAX, CARI.TEL1, CARI.TEL2,CARI.GRUBU,"
        "CARI.STATUSU FROM QMUH_HESAP CARI WHERE CARI.UNVANI IS NOT NULL AND CARI.UNVANI <> '' AND NOT EXISTS "
        "(SELECT 1 FROM REHBER R WHERE R.ADISOYADI = CARI.UNVANI)");
}

QUrl RehberMailtoList(const QStringList& emails)
{
    QByteArray link = "mailto:";
    for (const QString& email : emails)
        if (!email.isEmpty())
            link += mailPart(email) + ';';
    // The bytes are already percent-encoded, so they are parsed as encoded; building the URL from
    // plain text could treat the escapes differently.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl RehberMailtoEntry(const QString& email, const QString& body)
{
    // The body is encoded without the "@" exception: "Ali & Can" becomes "Ali%20%26%20Can", so an
    // "&" in it cannot start another mailto parameter.
    return QUrl::fromEncoded("mailto:" + mailPart(email) + "?body=" + QUrl::toPercentEncoding(body), QUrl::StrictMode);
}

// Hands out a reference to one runner shared by the whole program, so assigning to the result
// installs it. Until then the function is empty, which printAddresses tests before calling it.
TRehberReportRunner& RehberRecordReportRunner()
{
    static TRehberReportRunner runner;
    return runner;
}

namespace {

// The list's columns: the fields with their labels; the grid shows the first seven.
const QList<QPair<const char*, const char*>>& rehberColumns()
{
    // The order carries meaning: the constructor shows the columns by position, so a field
    // inserted among the first seven pushes GRUBU out of the default view. The field names must be
    // plain Latin-1, while the captions are read as UTF-8.
    static const QList<QPair<const char*, const char*>> columns{
        {"ADISOYADI", "Adı Soyadı"}, {"FIRMA", "Firma"}, {"EMAIL", "E Mail"}, {"ISTEL", "İş Tel"},
        {"CEPTEL", "Cep Tel"}, {"GOREVI", "Görevi"}, {"GRUBU", "Grubu"}, {"COUNTER", "Counter"},
        {"DYERI", "D.Yeri"}, {"BABAADI", "Baba Adı"}, {"DTARIHI", "D. Tarihi"}, {"CINSIYETI", "Cins."},
        {"YAZISMA", "Yazış Adr."}, {"NOT", "Notlar"}, {"ISADRES", "İş Adresi"}, {"ISADRES2", "İş Adresi"},
        {"ISADRES3", "İş Adresi 2"}, {"ISPKODU", "İş PKodu"}, {"VD", "Vergi D"}, {"VDNO", "VD No"},
        {"ISTEL2", "İş Tel 2"}, {"ISTEL3", "İş Tel 3"}, {"ISFAXNO", "İş Fax No"}, {"EVADRES", "Ev Adresi"},
        {"EVADRES2", "Ev Adresi 2"}, {"EVADRES3", "Ev Adresi 3"}, {"EVPKODU", "Ev P.Kodu"}, {"EVTEL", "Ev Tel"},
        {"EVFAX", "Ev Fax"}, {"ARACTEL", "Araç Tel"}, {"NOTLAR", "Notlar 2"}, {"WEB", "Web Adresi"},
        {"OzelKod1", "OzelKod1"}, {"OzelKod2", "OzelKod2"}};
    return columns;
}

} // namespace

// Sets the table and the columns first, then the menus, then the record page, and connects the
// signals last, when the objects they need exist.
TFRehber::TFRehber(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FRehber"));
    setWindowTitle(QStringLiteral("Rehber"));
    tDBG->eTableName = QStringLiteral("REHBER");
    QList<TGridColumn> columns;
    for (const auto& c : rehberColumns()) {
        TGridColumn column;
        column.field = QString::fromLatin1(c.first);
        column.caption = QString::fromUtf8(c.second);
        // The size is taken before the column is appended, so it is the column's own index:
        // ADISOYADI (0) to GRUBU (6) are visible and COUNTER (7) is the first hidden one.
        column.visible = columns.size() < 7;
        columns << column;
    }
    cxStdGrid->Model()->SetColumns(columns);

    StdMenu = new QMenuBar(this);
    StdMenu->setObjectName(QStringLiteral("StdMenu"));
    layout()->setMenuBar(StdMenu);
    AdresYazdir = new QMenu(QStringLiteral("&1 Adres Yazdır"), this);
    AdresYazdir->setObjectName(QStringLiteral("AdresYazdir"));
    ekEtiketBas1 = AdresYazdir->addAction(QStringLiteral("Etiket Bas"));
    KkZarfBas1 = AdresYazdir->addAction(QStringLiteral("Küçük Zarf Bas"));
    BykZarfBas1 = AdresYazdir->addAction(QStringLiteral("Büyük Zarf Bas"));
    SMenu->addMenu(AdresYazdir);
    F2SMSGnder1 = SMenu->addAction(QStringLiteral("F2 SMS Gönder"));
    F2SMSGnder1->setShortcut(Qt::Key_F2);
    MCari = SMenu->addAction(QStringLiteral("F3 Cari Kartları Ekle"));
    MCari->setShortcut(Qt::Key_F3);
    F4EMailAt1 = SMenu->addAction(QStringLiteral("F4 EMail At"));
    F4EMailAt1->setShortcut(Qt::Key_F4);
    // The menu bar gets the same action objects as SMenu, so hiding or disabling one shows in both
    // places. The list is taken as it stands here; an action added to SMenu later does not reach
    // the bar.
    StdMenu->addActions(SMenu->actions());
    // The actions are also added to the form itself, so F2, F3 and F4 belong to the window and do
    // not depend on a menu being open.
    for (QAction* a : {F2SMSGnder1, MCari, F4EMailAt1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // Must come before the button connections below: btnWeb, btnEMail and SpeedButton1 are null
    // until the page is built.
    buildRecordPage();
    // A scroll brings another entry; a state change covers a start of editing or a new entry on an
    // empty list, where the editors must become enabled without the row moving.
    connect(tDBG, &TDDSet::scrolled, this, [this] { showRecord(); });
    connect(tDBG, &TDDSet::stateChanged, this, [this] { showRecord(); });

    // Wraps a handler in RunGuarded because handlers can throw, as printAddresses does through
    // AbortWithMessage, and Qt does not support exceptions leaving a slot.
    auto guarded = [this](QAction* action, void (TFRehber::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(ekEtiketBas1, &TFRehber::ekEtiketBas1Click);
    guarded(KkZarfBas1, &TFRehber::KkZarfBas1Click);
    guarded(BykZarfBas1, &TFRehber::BykZarfBas1Click);
    guarded(F2SMSGnder1, &TFRehber::F2SMSGnder1Click);
    guarded(MCari, &TFRehber::MCariClick);
    guarded(F4EMailAt1, &TFRehber::F4EMailAt1Click);
    connect(btnWeb, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnWebClick(); }); });
    connect(btnEMail, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEMailClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
}

TFRehber::~TFRehber() = default;

// Builds the three tabs of the record page. An editor counts as a field's editor only once it has
// gone through bind; one merely placed in a layout would neither show the entry nor change it.
void TFRehber::buildRecordPage()
{
    LC->show();
    // A widget can hold only one layout, so one already set on the panel is reused.
    auto* lcLayout = LC->layout() ? LC->layout() : new QVBoxLayout(LC);
    PCKayit = new QTabWidget(LC);
    PCKayit->setObjectName(QStringLiteral("PCKayit"));
    lcLayout->addWidget(PCKayit);
    // The width is the most characters the editor takes, so CEPTEL stops at 14. It should stay in
    // step with the size of the database column.
    auto line = [this](const QString& field, int width) {
        auto* edit = new QLineEdit;
        edit->setMaxLength(width);
        return bind(edit, field);
    };
    // Puts a titled box on the page and returns the form layout inside it. The page must already
    // have its own layout, since that is used unchecked; this is why each page gets one before its
    // first group.
    auto group = [](const QString& title, QWidget* page) {
        auto* box = new QGroupBox(title, page);
        page->layout()->addWidget(box);
        return new QFormLayout(box);
    };

    auto* summary = new QWidget(PCKayit);
    summary->setObjectName(QStringLiteral("TSOzet"));
    new QVBoxLayout(summary);
    QFormLayout* s = group(QStringLiteral("Özet Bilgi"), summary);
    DBYazisma = new QComboBox;
    DBYazisma->setObjectName(QStringLiteral("DBYazisma"));
    DBYazisma->addItems(RehberYazismaItems());
    DBCins = new QComboBox;
    DBCins->setObjectName(QStringLiteral("DBCins"));
    DBCins->addItems(RehberCinsItems());
    DBGrup = new QComboBox;
    DBGrup->setObjectName(QStringLiteral("DBGrup"));
    DBGrup->addItems(RehberGrupItems());
    // Adding items to an empty combo selects the first of them; index -1 takes that back, so no
    // group or gender seems chosen. It is done before bind connects the combo, so no write is
    // attempted. Being editable, the combos also accept values outside their lists.
    for (QComboBox* combo : {DBYazisma, DBCins, DBGrup}) {
        combo->setEditable(true);
        combo->setCurrentIndex(-1);
    }
    SpeedButton1 = new QPushButton(QStringLiteral("..."));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    btnEMail = new QPushButton(QStringLiteral("e-mail"));
    btnEMail->setObjectName(QStringLiteral("btnEMail"));
    btnWeb = new QPushButton(QStringLiteral("Web"));
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    // The stretch goes to the editor, so the button keeps its natural width when the window grows.
    auto withButton = [](QWidget* editor, QWidget* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(editor, 1);
        row->addWidget(button);
        return row;
    };
    s->addRow(QStringLiteral("Adı Soyadı"), line(QStringLiteral("ADISOYADI"), 50));
    s->addRow(QStringLiteral("Cins."), bind(DBCins, QStringLiteral("CINSIYETI")));
    s->addRow(QStringLiteral("İş Tel"), line(QStringLiteral("ISTEL"), 20));
    s->addRow(QStringLiteral("Görevi"), line(QStringLiteral("GOREVI"), 15));
    s->addRow(QStringLiteral("Cep Tel"), line(QStringLiteral("CEPTEL"), 14));
    s->addRow(QStringLiteral("Yazış Adr."), bind(DBYazisma, QStringLiteral("YAZISMA")));
    s->addRow(QStringLiteral("Grubu"), withButton(bind(DBGrup, QStringLiteral("GRUBU")), SpeedButton1));
    s->addRow(QStringLiteral("E Mail"), withButton(line(QStringLiteral("EMAIL"), 50), btnEMail));
    s->addRow(QStringLiteral("Özel Kod 1"), line(QStringLiteral("OzelKod1"), 15));
    s->addRow(QStringLiteral("Özel Kod 2"), line(QStringLiteral("OzelKod2"), 15));
    PCKayit->addTab(summary, QStringLiteral("Özet Bilgi"));

    auto* addresses = new QWidget(PCKayit);
    addresses->setObjectName(QStringLiteral("TSAdresler"));
    // The work and home addresses side by side: one above the other they made the
    // window taller than a 800-pixel screen.
    new QHBoxLayout(addresses);
    QFormLayout* w = group(QStringLiteral("İş Adresi"), addresses);
    w->addRow(QStringLiteral("Firma"), line(QStringLiteral("FIRMA"), 100));
    w->addRow(QStringLiteral("İş Adresi"), line(QStringLiteral("ISADRES"), 55));
    w->addRow(QStringLiteral("İş Adresi"), line(QStringLiteral("ISADRES2"), 40));
    w->addRow(QStringLiteral("İş Adresi 2"), line(QStringLiteral("ISADRES3"), 20));
    w->addRow(QStringLiteral("İş PKodu"), line(QStringLiteral("ISPKODU"), 7));
    w->addRow(QStringLiteral("Vergi D"), line(QStringLiteral("VD"), 25));
    w->addRow(QStringLiteral("VD No"), line(QStringLiteral("VDNO"), 15));
    w->addRow(QStringLiteral("İş Tel 2"), line(QStringLiteral("ISTEL2"), 14));
    w->addRow(QStringLiteral("İş Tel 3"), line(QStringLiteral("ISTEL3"), 14));
    w->addRow(QStringLiteral("İş Fax No"), line(QStringLiteral("ISFAXNO"), 14));
    w->addRow(QStringLiteral("Web Adresi"), withButton(line(QStringLiteral("WEB"), 100), btnWeb));
    QFormLayout* h = group(QStringLiteral("Ev Adresi"), addresses);
    h->addRow(QStringLiteral("Ev Adresi"), line(QStringLiteral("EVADRES"), 40));
    h->addRow(QStringLiteral("Ev Adresi 2"), line(QStringLiteral("EVADRES2"), 40));
    h->addRow(QStringLiteral("Ev Adresi 3"), line(QStringLiteral("EVADRES3"), 20));
    h->addRow(QStringLiteral("Ev P.Kodu"), line(QStringLiteral("EVPKODU"), 7));
    h->addRow(QStringLiteral("Ev Tel"), line(QStringLiteral("EVTEL"), 14));
    h->addRow(QStringLiteral("Ev Fax"), line(QStringLiteral("EVFAX"), 14));
    h->addRow(QStringLiteral("Araç Tel"), line(QStringLiteral("ARACTEL"), 14));
    PCKayit->addTab(addresses, QStringLiteral("Adresler"));

    // Two fields with similar names sit here: NOT is under "Notlar" and NOTLAR under "Görüşmeler",
    // although the grid captions the second "Notlar 2".
    auto* notes = new QWidget(PCKayit);
    notes->setObjectName(QStringLiteral("TSNotlar"));
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->addWidget(new QLabel(QStringLiteral("Notlar"), notes));
    notesLayout->addWidget(bind(new QPlainTextEdit(notes), QStringLiteral("NOT")), 1);
    notesLayout->addWidget(new QLabel(QStringLiteral("Görüşmeler"), notes));
    notesLayout->addWidget(bind(new QPlainTextEdit(notes), QStringLiteral("NOTLAR")), 1);
    PCKayit->addTab(notes, QStringLiteral("Notlar"));
}

// Registers the editor for its field and connects its change signal to writeField. The editor is
// returned so that the call can stand inside an addRow or addWidget. A widget that is no line
// edit, memo or combo would be registered but would have no signal connected.
QWidget* TFRehber::bind(QWidget* editor, const QString& field)
{
    // A name given earlier stays, so the group combo remains "DBGrup"; an unnamed editor is named
    // after its field, as in "DBADISOYADI".
    if (editor->objectName().isEmpty())
        editor->setObjectName(QStringLiteral("DB") + field);
    // loadChoices reads this property to find the combo's field again.
    editor->setProperty("DataField", field);
    SetDataAware(editor);
    m_bound.append({editor, field});
    // A line edit's textEdited comes only from the user, but the memo and combo signals also fire
    // when code sets the text. For those two, m_showing is what keeps showRecord from writing back
    // into the entry.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString& text) { writeField(edit, field, text); });
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, field] { writeField(memo, field, memo->toPlainText()); });
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        connect(combo, &QComboBox::currentTextChanged, this, [this, combo, field](const QString& text) { writeField(combo, field, text); });
    return editor;
}

namespace {

// Holds the flag up for the scope.
struct TFlagScope {
    // The destructor sets the flag to false and not to its earlier value, so scopes on one flag
    // must not be nested: the inner one would lower it too early. writeField and showRecord
    // therefore return when the flag is already up.
    explicit TFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
};

// Sets the text only when it differs. Setting an equal text would still move the cursor and, in a
// memo, drop the undo history.
void showValue(QWidget* editor, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->text() != value)
            edit->setText(value);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        if (memo->toPlainText() != value)
            memo->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentText() != value)
            combo->setCurrentText(value);
    }
}

} // namespace

// Carries one editor's text into the current entry and into other editors of the same field.
// Typing in a browsed entry first starts the edit state, then stores the text; the entry is not
// posted here.
void TFRehber::writeField(QWidget* editor, const QString& field, const QString& text)
{
    if (m_showing)
        return;
    // While the value goes in, the editors are not filled from the entry: entering the
    // edit state would put the old value back under the typing.
    const TFlagScope showing(m_showing);
    RunGuarded([&] {
        // With an empty list in browse state there is no entry to write to. A new entry on an
        // empty list is in another state and passes.
        if (!tDBG->Active() || (tDBG->IsEmpty() && tDBG->State() == TDataSetState::dsBrowse))
            return;
        TField* f = tDBG->FieldByName(field);
        // An unchanged text must not start the edit state, or the entry would count as edited for
        // nothing.
        if (f->AsString() == text)
            return;
        // Only browse state needs the call; an entry already being edited or inserted stays in its
        // state.
        if (tDBG->State() == TDataSetState::dsBrowse)
            tDBG->Edit();
        f->SetAsString(text);
        // The editor being typed in is left out, so its cursor stays where the user has it.
        for (const auto& b : m_bound)
            if (b.second == field && b.first != editor)
                showValue(b.first, text);
    });
}

// Fills the bound editors from the current entry. It does nothing while m_showing is up, which is
// how the state change raised by the Edit call in writeField passes without touching the typed
// text.
void TFRehber::showRecord()
{
    if (m_showing || !tDBG->Active())
        return;
    // A new entry counts even when the list is still empty. Without any entry the editors are
    // blanked and disabled, so no text can be typed that has nowhere to go.
    const bool any = !tDBG->IsEmpty() || tDBG->State() != TDataSetState::dsBrowse;
    const TFlagScope showing(m_showing);
    for (const auto& b : m_bound) {
        showValue(b.first, any ? tDBG->FieldByName(b.second)->AsString() : QString());
        b.first->setEnabled(any);
    }
}

void TFRehber::loadChoices(QComboBox* combo, const QString& fileName)
{
    // Filling the list moves the combo's text; that is no choice for the entry.
    const TFlagScope showing(m_showing);
    LoadComboOptions(combo, fileName);
    // Filling the list may have replaced the combo's text, so the current entry's value is put
    // back. The combo must have been bound before, since its field comes from the DataField
    // property.
    combo->setCurrentText(tDBG->Active() && !tDBG->IsEmpty()
                              ? tDBG->FieldByName(combo->property("DataField").toString())->AsString()
                              : QString());
}

// Compares the names without regard to case, so "OZELKOD1" finds the editor of "OzelKod1". The
// result is null for a field without an editor.
QWidget* TFRehber::FieldEditor(const QString& field) const
{
    for (const auto& b : m_bound)
        if (b.second.compare(field, Qt::CaseInsensitive) == 0)
            return b.first;
    return nullptr;
}

// Loads the group and gender lists before the base form's own show step, then shows the record
// last, so the editors end up with the values of the entry that is current by then.
void TFRehber::FormShow()
{
    MCari->setVisible(Program().ModuleCode != 1);
    loadChoices(DBGrup, QStringLiteral("TelGrup"));
    loadChoices(DBCins, QStringLiteral("Cins"));
    TFStdDev::FormShow();
    showRecord();
}

QList<int> TFRehber::SelectedRows() const
{
    return cxStdGrid->SelectedRows();
}

// Ignores a closed dataset and a row outside the list, including the -1 that SmsFocusSelected
// passes for an unknown index.
void TFRehber::FocusRow(int row)
{
    if (!tDBG->Active() || row < 0 || row >= cxStdGrid->Model()->rowCount())
        return;
    // The grid's current row moves the dataset; NoUpdate keeps the selection.
    QTableView* view = cxStdGrid->View();
    // The current column is kept; it is -1 when the grid has no current cell, and column 0 is used
    // then.
    view->selectionModel()->setCurrentIndex(cxStdGrid->Model()->index(row, qMax(0, view->currentIndex().column())),
                                            QItemSelectionModel::NoUpdate);
    // Covers the case where the grid did not move the dataset. Rows count from 0 and records from
    // 1, so row 4 is record 5.
    if (tDBG->ViewCurrentRow() != row)
        tDBG->SetRecNo(row + 1);
}

int TFRehber::SmsSelectedCount() const
{
    return int(SelectedRows().size());
}

// The index counts within the selection, not the list: with rows 2 and 7 selected, index 1 is row
// 7. It must be below SmsSelectedCount; otherwise no row is focused and the number read is that of
// the entry already current.
QString TFRehber::SmsFocusSelected(int index)
{
    FocusRow(SelectedRows().value(index, -1));
    return tDBG->FieldByName(QStringLiteral("CEPTEL"))->AsString();
}

// The SMS form gets no list of rows. It finds this form by its object name through
// OpenSmsRecipients and asks it for the selection when it sends.
void TFRehber::F2SMSGnder1Click()
{
    if (!AskYesNoCancel(QString::number(SmsSelectedCount()) +
                        TranslateText(QStringLiteral(" Adet Seçili Kayıda SMS Gönderilecektir. Emin misiniz ? "))))
        return;
    auto sms = CreateForm<TFSendSMS>(this);
    sms->ShowModal();
}

void TFRehber::MCariClick()
{
    if (!ConfirmMsg(QStringLiteral("Rehberde Olmayan Cari Kartlar Eklenecektir; Emin misiniz ?")))
        return;
    // The dataset is closed before the insert, so the list is read afresh afterwards with the new
    // entries in it.
    tDBG->Close();
    // The list comes back whether the statement ran or not.
    struct Reopen {
        // Declared before the statement runs, so its destructor also reopens the list when
        // ExecSqlTimed throws.
        TFRehber* form;
        ~Reopen()
        {
            // The destructor may run while another exception is on its way; a second one leaving
            // it would end the program, so errors of the reopening are dropped here.
            try {
                form->OpenList();
                form->showRecord();
            } catch (...) {
            }
        }
    } reopen{this};
    ExecSqlTimed(RehberImportSql());
}

// Goes through the selection from last to first: with rows 2 and 5 selected, the link holds row
// 5's address first, and the current entry ends on row 2. Entries without an address drop out in
// RehberMailtoList.
void TFRehber::F4EMailAt1Click()
{
    const QList<int> rows = SelectedRows();
    QStringList emails;
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        FocusRow(rows[i]);
        emails << tDBG->FieldByName(QStringLiteral("EMAIL"))->AsString();
    }
    OpenExternalUrl(RehberMailtoList(emails));
}

// Asks first, then needs a runner: AbortWithMessage does not come back, so the call below is never
// made on an empty function. The runner gets the whole list dataset and not the selection.
void TFRehber::printAddresses(const QString& question, const QString& layout)
{
    if (!ConfirmMsg(question))
        return;
    if (!RehberRecordReportRunner())
        AbortWithMessage(QStringLiteral("Kayıt raporu çalıştırılamıyor : ") + layout);
    RehberRecordReportRunner()(layout, tDBG);
}

void TFRehber::ekEtiketBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Etiket Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("Etiket"));
}

void TFRehber::KkZarfBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Küçük Zarf Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("KZarf"));
}

void TFRehber::BykZarfBas1Click()
{
    printAddresses(QStringLiteral("Listedeki Kayıtlara Büyük Zarf Basılacaktır ; Onaylar mısınız ?"), QStringLiteral("BZarf"));
}

// An address that makes no valid URL and one that could not be opened end in the same message,
// which quotes the field as it was entered.
void TFRehber::btnWebClick()
{
    const QString web = tDBG->FieldByName(QStringLiteral("WEB"))->AsString();
    const QUrl url = WebAddressUrl(web);
    if (!url.isValid() || !OpenExternalUrl(url))
        ShowMsg(QStringLiteral("Web adresi açılamadı : ") + web);
}

// The mail body starts as the name of the logged-in user, or empty when the FSDM data module does
// not exist.
void TFRehber::btnEMailClick()
{
    OpenExternalUrl(RehberMailtoEntry(tDBG->FieldByName(QStringLiteral("EMAIL"))->AsString(), FSDM ? FSDM->UserName : QString()));
}

void TFRehber::SpeedButton1Click()
{
    // Lines saved in the editor later reach the combo at the next load, which is another press of
    // this button or the next FormShow.
    OpenInNotepad(OptFolder() + QStringLiteral("TelGrup.txt"));
    // The editor runs on its own: the list takes the file as it is now.
    loadChoices(DBGrup, QStringLiteral("TelGrup"));
}
