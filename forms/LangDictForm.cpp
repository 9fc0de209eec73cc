/*
 * Editor window for the LANGDICT table: a grid over the dataset tDBG and a menu of commands that
 * fill, translate, exchange and repair its rows. The commands leave most of the work to the
 * LangDict routines, which get the dataset's connection and, for the server exchange, the ids of
 * the selected rows. Commands that change the local table behind the dataset end with a Requery,
 * since the grid would otherwise go on showing the old rows. The menu handlers run inside
 * RunGuarded.
 */
#include "LangDictForm.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "GridModel.h"
#include "Helpers.h"
#include "LangDictTools.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "Translate.h"
#include "WaitForms.h"
#include "ZenkoraDB.h"
#include "PasswordDialogs.h"
#include "PromptDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// The order is the priority: AAnaFormKelimeExecute takes the first of these forms that it finds.
const char* const kMainForms[] = {"FMain", "FMainS", "FKVZMain"};

// The texts of the editor's lists are Turkish whatever the interface language.
bool RefuseWhileTurkish()
{
    // An empty language column stands for Turkish, the source language, which has no column to
    // translate into. A true result means the user has been told and the caller must stop.
    if (!LangColumn().isEmpty())
        return false;
    ShowMsg(QStringLiteral("Türkçe olduğu için çevrilmez."));
    return true;
}

// Closes the wait form however the work ends.
struct TWaitScope {
    // Being a destructor, it also runs on an early return or when an exception leaves the scope.
    ~TWaitScope() { CloseWaitForm(); }
};

} // namespace

TFLangDict::TFLangDict(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FLangDict"));
    setWindowTitle(QStringLiteral("Dil Sözlüğü"));
    tDBG->eTableName = QStringLiteral("LANGDICT");
    if (FSDM)
        tDBG->Connection = FSDM->DBSetup;
    QList<TGridColumn> columns;
    for (const QString& field : LangDictKnownColumns()) {
        TGridColumn column;
        column.field = field;
        column.caption = field;
        // The known columns are all put in the grid, but only TR, EN and FR start visible, 250
        // wide; the others wait hidden at 100.
        column.visible = field == u"TR" || field == u"EN" || field == u"FR";
        column.width = column.visible ? 250 : 100;
        columns << column;
    }
    cxStdGrid->Model()->SetColumns(columns);

    // Makes a menu action for a member function without arguments. The handler is captured by
    // value because the lambda outlives this call.
    auto item = [this](const QString& caption, void (TFLangDict::*handler)()) {
        QAction* a = SMenu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    AFormKelime = item(QStringLiteral("Formdaki Kelimeleri Ekle"), &TFLangDict::AFormKelimeExecute);
    AAnaFormKelime = item(QStringLiteral("Ana Formdaki Kelimeleri Ekle"), &TFLangDict::AAnaFormKelimeExecute);
    ADMKelime = item(QStringLiteral("Data Modüldeki Kelimeleri Ekle"), &TFLangDict::ADMKelimeExecute);
    SMenu->addSeparator();
    ASunucudanCevir = item(QStringLiteral("Sunucudan Çevir"), &TFLangDict::ASunucudanCevirExecute);
    ASunucudaGuncelle =
        item(QStringLiteral("Seçilli kelimeleri sunucuda güncelle"), &TFLangDict::ASunucudaGuncelleExecute);
    SMenu->addSeparator();
    AXmlSakla = SMenu->addAction(QStringLiteral("XML Olarak Sakla"));
    connect(AXmlSakla, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            // An empty name means that no file was chosen, and nothing is written. The action's
            // own caption serves as the dialog's title.
            const QString file = AskSaveFileName(QStringLiteral("XML|*.xml"), AXmlSakla->text());
            if (!file.isEmpty())
                SaveXml(file);
        });
    });
    AXmlGuncelle = SMenu->addAction(QStringLiteral("XML den Güncelle"));
    connect(AXmlGuncelle, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            const QString file = AskOpenFileName(QStringLiteral("XML|*.xml"), AXmlGuncelle->text());
            if (!file.isEmpty())
                MergeXml(file);
        });
    });
    AFixDictionary = item(QStringLiteral("Sözlüğü Onar"), &TFLangDict::AFixDictionaryExecute);
    AWebCevir = item(QStringLiteral("Seçili Olanları Google'dan Çevir"), &TFLangDict::AWebCevirExecute);
    // The action is made and connected but kept out of the menu; setting it visible is enough to
    // offer it.
    AWebCevir->setVisible(false);
}

QVariantList TFLangDict::SelectedIds() const
{
    QVariantList ids;
    // With a closed dataset or no ID field the result is an empty list, the same as with no rows
    // selected.
    TField* id = tDBG->Active() ? tDBG->FindField(QStringLiteral("ID")) : nullptr;
    if (!id)
        return ids;
    // The grid's row numbers are used as the dataset's view rows, so the ids must be read before a
    // Requery can change the rows.
    for (int row : cxStdGrid->SelectedRows())
        ids << tDBG->ViewValue(row, id->Index());
    return ids;
}

void TFLangDict::AddTextsOf(QObject* source)
{
    // The language is tested first, so the Turkish message appears even when there is no source. A
    // null source then ends the command without a message, which lets callers pass on a failed
    // search.
    if (RefuseWhileTurkish() || !source)
        return;
    // Declared before the work, so the wait form closes only after the Requery has finished.
    TWaitScope wait;
    LangCollectFormTexts(source);
    tDBG->Requery();
}

void TFLangDict::AFormKelimeExecute() { AddTextsOf(SourceForm.data()); }

void TFLangDict::AAnaFormKelimeExecute()
{
    QWidget* main = nullptr;
    for (const char* name : kMainForms)
        if (!main)
            main = FindAppForm(QString::fromLatin1(name));
    AddTextsOf(main);
}

void TFLangDict::ADMKelimeExecute() { AddTextsOf(FSDM); }

void TFLangDict::ASunucudanCevirExecute()
{
    LangDictFromServer(*tDBG->EffectiveConnection(), *FSDM->dbZENKORA, SelectedIds());
    tDBG->Requery();
}

void TFLangDict::ASunucudaGuncelleExecute()
{
    // Declining or failing the code prompt stops here, before anything is sent to the server.
    if (!AskCounterCode())
        return;
    LangDictToServer(*tDBG->EffectiveConnection(), *FSDM->dbZENKORA, SelectedIds());
}

void TFLangDict::SaveXml(const QString& fileName)
{
    LangDictSaveXml(*tDBG->EffectiveConnection(), fileName);
}

void TFLangDict::MergeXml(const QString& fileName)
{
    TWaitScope wait;
    // The callback reports the progress: 20 of 300 entries fills the pattern as "(20 / 300)".
    LangDictMergeXml(*tDBG->EffectiveConnection(), fileName, [](int done, int total) {
        ShowWaitForm(TranslateFormat(QStringLiteral("Dil dosyası aktarılıyor...(%d / %d)"), {done, total}));
    });
    tDBG->Requery();
}

void TFLangDict::AFixDictionaryExecute()
{
    LangDictFix(*tDBG->EffectiveConnection());
    tDBG->Requery();
    ShowMsg(QStringLiteral("Dictonary is fixed !"));
}

void TFLangDict::AWebCevirExecute()
{
    const QString column = LangColumn();
    // Must come before the SQL is built: with an empty column the SELECT would end its field list
    // in a comma and fail.
    if (RefuseWhileTurkish())
        return;
    TZenkoraDB& db = *tDBG->EffectiveConnection();
    for (const QVariant& id : SelectedIds()) {
        // A column name cannot be bound as a parameter, so it is joined into the text; the id is
        // bound. In the result, column 0 is the Turkish text and column 1 the present translation.
        const TQueryResult r = db.OpenQuery(QStringLiteral("SELECT TR, ") + column +
                                                QStringLiteral(" FROM LANGDICT WHERE ID = ?"),
                                            {id});
        // Rows that are gone or already translated are skipped, so existing translations are not
        // overwritten.
        if (r.isEmpty() || !r.value(0, 1).toString().isEmpty())
            continue;
        // The lower-cased column name serves as the target language code, for example "EN" becomes
        // "en".
        const QString text = WebTranslate(r.value(0, 0).toString(), QStringLiteral("tr"), column.toLower());
        if (!text.isEmpty())
            db.ExecSql(QStringLiteral("UPDATE LANGDICT SET ") + column + QStringLiteral(" = ? WHERE ID = ?"), {text, id});
    }
    tDBG->Requery();
}

void ShowLangDictForm(TFormML& form)
{
    // Outside SQL Server mode the call does nothing, without a message.
    if (!Program().SqlServerMode)
        return;
    auto* editor = new TFLangDict();
    editor->SourceForm = &form;
    // The editor has no parent to delete it, so it must free itself on closing. Each call makes a
    // new editor.
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->show();
}
