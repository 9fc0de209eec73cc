/*
 * Checks the translation of Turkish program texts, from the folding of a single key up to whole
 * forms. The first tests need no database: they fold texts and join or split item lists. The next
 * ones seed LANGDICT, pick a language through Language() and count the statements that look-ups
 * run, so caching is tested along with the results. The form tests show a widget tree and compare
 * its captions with the seeded rows. Labels are read when LangLoadDictionary() runs, so rows
 * written straight to the table have to be there before it, or be followed by another load.
 */
#include "FSDM.h"
#include "FormML.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "WaitForms.h"
#include "Abort.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// --- Folding and item lists (no database) -------------------------------------------------

TEST(TranslateKeys, TextsDifferingInTurkishLettersCaseBlanksOrAmpersandsFoldToOneKey)
{
    // Blanks are trimmed at the ends only, while an ampersand goes wherever it stands:
    // "\tGöğüs&Ü\n" loses its tab and line break, closes up over the ampersand and becomes GOGUSU,
    // but "Müşteri Adı" keeps its inner blank.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"&Kaydet", "KAYDET"},     {"Kaydet", "KAYDET"},           {" kaydet ", "KAYDET"},
        {"KAYDET", "KAYDET"},      {"Şişe", "SISE"},               {"şişe", "SISE"},
        {"Çıkış", "CIKIS"},        {"ÇIKIŞ", "CIKIS"},             {"\tGöğüs&Ü\n", "GOGUSU"},
        {"Müşteri Adı", "MUSTERI ADI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldTurkish(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

TEST(TranslateLists, ItemListsJoinAsTheStoredKeysExpect)
{
    // Delimited quotes an item that is empty or holds a blank, tab, comma or quote, and doubles
    // the quotes inside it. Plain and Buttons quote nothing; Buttons puts the item's zero-based
    // index and a colon in front. The joined text becomes the dictionary key, so a change in
    // quoting would orphan the rows already stored.
    const struct {
        QStringList items;
        TLangJoin join;
        QString joined;
    } cases[] = {
        {{"Nakit", "Kredi"}, TLangJoin::Delimited, "Nakit,Kredi"},
        {{"Açık Masa", "Kapalı"}, TLangJoin::Delimited, "\"Açık Masa\",Kapalı"},
        {{"1,5 kg", "Tam"}, TLangJoin::Delimited, "\"1,5 kg\",Tam"},
        {{"\"Özel\" Menü"}, TLangJoin::Delimited, "\"\"\"Özel\"\" Menü\""},
        {{"A\tB"}, TLangJoin::Delimited, "\"A\tB\""},
        {{""}, TLangJoin::Delimited, "\"\""},
        {{"Açık Masa", "Kapalı"}, TLangJoin::Plain, "Açık Masa,Kapalı"},
        {{"Ara", "Temizle"}, TLangJoin::Buttons, "0:Ara,1:Temizle"},
        {{""}, TLangJoin::Buttons, "0:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LangJoinItems(c.items, c.join), c.joined) << c.joined.toStdString();
}

TEST(TranslateLists, TranslationsSplitAtCommasOutsideQuotes)
{
    // Splitting is more lenient than joining: an unquoted blank does not divide a piece, so "Cash,
    // Credit card " gives two pieces, trimmed at the ends. A trailing comma yields an empty last
    // piece, whereas a blank text yields no pieces at all.
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"Cash,Credit", {"Cash", "Credit"}},
        {"Cash, Credit card ", {"Cash", "Credit card"}},
        {"\"Open table\",Closed", {"Open table", "Closed"}},
        {"\"1,5 kg\",Whole", {"1,5 kg", "Whole"}},
        {"\"\"\"Special\"\" menu\"", {"\"Special\" menu"}},
        {"One", {"One"}},
        {"A,", {"A", ""}},
        {"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LangSplitItems(c.text), c.pieces) << c.text.toStdString();
}

// --- The dictionary -------------------------------------------------------------------------

// A fresh company and setup database with LANGCODE (its ten languages) and LANGDICT made
// the way start-up makes them; the language English, loaded as a login does.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        fx = std::make_unique<TTestFSDM>();
        // Only the two language tables are built from the setup definitions. They are made before
        // SetupLanguageTables() runs, and the whole preparation must raise no message, since later
        // tests count messages from zero.
        for (const TTableDef& t : TFDMSETUPTABLO().tables)
            if (t.name == QStringLiteral("LANGCODE") || t.name == QStringLiteral("LANGDICT"))
                MaintainTable(t, fx->sdm().DBSetup);
        SetupLanguageTables();
        ASSERT_EQ(sink.count(), 0) << sink.lastText().toStdString();
    }
    void TearDown() override
    {
        // The hooks are global, and one form test puts LangSetEntry into them; without this the
        // next test would inherit it.
        FormHooks() = TFormMLHooks();
        SetLangTranslateOverride({});
        fx.reset();
        ClearSettingCache();
    }

    TZenkoraDB& setup() { return *fx->sdm().DBSetup; }

    // Plays the part of a login. The comparison is case-sensitive, so only "tr" turns the switch
    // off and "TR" leaves it on. The load comes last because it works with the code just set, and
    // it may change both values again: a refused code ends as "tr" with the switch off.
    void Language(const QString& code)
    {
        Program().LangCode = code;
        Program().TranslateOn = code != QStringLiteral("tr");
        LangLoadDictionary();
    }

    // Writes a row behind the back of the caches and stores the key exactly as given, so callers
    // pass it already folded unless folding on load is what they test. Type 0 is a label and type
    // 1 a message; the translation goes to the EN column.
    void Entry(const QVariant& app, int type, const QString& key, const QVariant& en)
    {
        setup().ExecSql(QStringLiteral("INSERT INTO LANGDICT (APPNAME,[TYPE],TR,EN) VALUES (?,?,?,?)"),
                        {app, type, key, en});
    }

    // The condition is pasted into the statement as it stands; values with awkward characters can
    // be bound through params instead.
    int Rows(const QString& where = QStringLiteral("1=1"), const QVariantList& params = {})
    {
        return setup().OpenQuery(QStringLiteral("SELECT COUNT(*) FROM LANGDICT WHERE ") + where, params).value(0, 0).toInt();
    }

    // Records messages and answers the relabel prompt.
    struct TSink : TRecordingMessageSink {
        QStringList answers;
        // Each prompt uses up one prepared answer. Another kind of dialog, or a prompt with no
        // answer left, is rejected, so an unexpected question acts as a cancel instead of waiting
        // for a user.
        int AnswerDialog(QDialog& dialog) override
        {
            auto* box = qobject_cast<QInputDialog*>(&dialog);
            if (!box || answers.isEmpty())
                return int(QDialog::Rejected);
            box->setTextValue(answers.takeFirst());
            return int(QDialog::Accepted);
        }
    } sink;
    std::unique_ptr<TTestFSDM> fx;
};

// A null that still carries the string type, bound as APPNAME for rows tied to no single
// application: the messages, and shared labels such as VAZGEC.
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));

TEST_F(TranslateTest, TurkishLooksNothingUp)
{
    Entry("POS", 0, "KAYDET", "Save");
    Entry(kNull, 1, "KAYIT SILINDI", "Record deleted");
    // Created after the two inserts, so the zero checked at the end covers both loads, all
    // look-ups and LangSetEntry.
    TStatementRecorder recorder(setup());

    Language(QStringLiteral("tr"));
    EXPECT_EQ(TranslateText(QStringLiteral("&Kaydet"), 0), QStringLiteral("&Kaydet"));
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("Kayıt silindi"));
    EXPECT_EQ(TranslateFormat(QStringLiteral("%d kayıt"), {3}, 1), QStringLiteral("3 kayıt"));

    // The switch on with the code "TR" in capitals: the look-ups still treat it as Turkish.
    Program().LangCode = QStringLiteral("TR");
    Program().TranslateOn = true;
    LangLoadDictionary();
    EXPECT_EQ(TranslateText(QStringLiteral("Kaydet"), 0), QStringLiteral("Kaydet"));
    // With the switch on, a message without a translation comes back as its folded key, while the
    // label above came back as written. The seeded English row is not consulted, and LangSetEntry
    // leaves the row count at 2.
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("KAYIT SILINDI"));
    LangSetEntry(QStringLiteral("Kaydet"), 0, QStringLiteral("Yaz"));

    EXPECT_EQ(recorder.count(), 0) << recorder.statements().join(u'\n').toStdString();
    EXPECT_EQ(Rows(), 2);
}

TEST_F(TranslateTest, ALabelMissAddsOneEmptyRowAndIsNotRepeated)
{
    Language(QStringLiteral("EN"));
    TStatementRecorder recorder(setup());
    // A label that is not found returns the text as passed, and its folded key is inserted under
    // the current application with an empty translation, ready to be filled in.
    EXPECT_EQ(TranslateText(QStringLiteral("Masa Aç"), 0), QStringLiteral("Masa Aç"));
    EXPECT_EQ(recorder.countMatching(QStringLiteral("^INSERT INTO LANGDICT")), 1);
    EXPECT_EQ(recorder.count(), 1) << "the language was checked at login";

    const TQueryResult rows = setup().OpenQuery(QStringLiteral("SELECT APPNAME, [TYPE], TR, EN FROM LANGDICT"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("POS"));
    EXPECT_EQ(rows.value(0, 1).toInt(), 0);
    EXPECT_EQ(rows.value(0, 2).toString(), QStringLiteral("MASA AC"));
    EXPECT_FALSE(rows.value(0, 3).isNull()) << "an empty translation is stored as '', not NULL";
    EXPECT_EQ(rows.value(0, 3).toString(), QString());

    recorder.clear();
    // Both spellings fold to MASA AC, which the first miss has already made known, so no second
    // insert runs. An empty translation still counts as none: TranslateText falls back on the text
    // it was given, whereas LangTranslate with false returns an empty string.
    EXPECT_EQ(TranslateText(QStringLiteral("&Masa aç"), 0), QStringLiteral("&Masa aç"));
    EXPECT_EQ(LangTranslate(QStringLiteral("Masa Aç"), false), QString());
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_EQ(Rows(), 1);

    // Another application's module code writes its own row.
    Program().ModuleCode = 16;
    // Labels are loaded per application, so after the change of module code the POS row for MASA
    // AC no longer counts and the next miss inserts one for VOREL.
    LangLoadDictionary();
    TranslateText(QStringLiteral("Masa Aç"), 0);
    EXPECT_EQ(Rows(QStringLiteral("APPNAME = 'VOREL' AND TR = 'MASA AC'")), 1);
}

TEST_F(TranslateTest, LabelsAreLoadedForThisApplicationAtLogin)
{
    Entry("POS", 0, "KAYDET", "Save");
    Entry(kNull, 0, "VAZGEC", "Cancel");
    Entry("VOREL", 0, "SIL", "Delete");
    Entry("POS", 0, "ARA", "");
    Entry("POS", 0, "Müşteri", "Customer");   // a key written unfolded is folded on load
    Language(QStringLiteral("EN"));

    TStatementRecorder recorder(setup());
    for (const char* text : {"&Kaydet", "Kaydet", " kaydet ", "KAYDET"})
        EXPECT_EQ(TranslateText(QString::fromUtf8(text), 0), QStringLiteral("Save")) << text;
    EXPECT_EQ(TranslateText(QStringLiteral("&Vazgeç"), 0), QStringLiteral("Cancel"));
    EXPECT_EQ(TranslateText(QStringLiteral("müşteri"), 0), QStringLiteral("Customer"));
    // Checked before the misses below, because a label miss may insert a row and would spoil the
    // count.
    EXPECT_EQ(recorder.count(), 0) << "loaded labels cost no statement";

    // Another application's label and an empty translation are misses.
    EXPECT_EQ(TranslateText(QStringLiteral("Sil"), 0), QStringLiteral("Sil"));
    EXPECT_EQ(TranslateText(QStringLiteral("Ara"), 0), QStringLiteral("Ara"));

    // The way back from translation to key needs the exact spelling: "Save" finds KAYDET, while
    // "save" finds nothing and is returned unchanged.
    EXPECT_EQ(LangReverseLookup(QStringLiteral("Save")), QStringLiteral("KAYDET"));
    EXPECT_EQ(LangReverseLookup(QStringLiteral("save")), QStringLiteral("save"));
}

TEST_F(TranslateTest, AMessageMissGivesTheKeyAndTheDialogShowsTheSource)
{
    Language(QStringLiteral("EN"));
    TStatementRecorder recorder(setup());
    // A message miss differs from a label miss in two ways: the caller gets the folded key instead
    // of its own text, and nothing is inserted.
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt bulunamadı"), 1), QStringLiteral("KAYIT BULUNAMADI"));
    EXPECT_EQ(Rows(), 0) << "a missing message adds no row";

    // Nothing is cached: the next look-up asks again.
    const int first = recorder.count();
    EXPECT_GT(first, 0);
    TranslateText(QStringLiteral("Kayıt bulunamadı"), 1);
    EXPECT_GT(recorder.count(), first);

    // TranslateText would give KAYIT BULUNAMADI here, which is no text for a user; the message
    // functions have to notice the miss and show the source wording.
    ShowMsg(QStringLiteral("Kayıt bulunamadı"));
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Kayıt bulunamadı"));
}

TEST_F(TranslateTest, AMessageFoundIsShownTranslatedAndCached)
{
    Entry(kNull, 1, "KAYIT SILINDI", "Record deleted");
    // Folding capitalises the placeholder too, so the stored key holds %D while the translation
    // keeps a usable %d. The arguments go in after the look-up: "%d kayıt silindi" finds "%d
    // records deleted", and with 4 it becomes "4 records deleted".
    Entry(kNull, 1, "%D KAYIT SILINDI", "%d records deleted");
    Language(QStringLiteral("EN"));

    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("Record deleted"));
    TStatementRecorder recorder(setup());
    // Dotted capital İ folds to plain I, so this spelling reaches the entry cached by the look-up
    // before the recorder was made.
    EXPECT_EQ(TranslateText(QStringLiteral("KAYIT SİLİNDİ"), 1), QStringLiteral("Record deleted"));
    EXPECT_EQ(recorder.count(), 0) << "a message found is cached";

    ShowMsg(QStringLiteral("Kayıt silindi"));
    ShowMsgFmt(QStringLiteral("%d kayıt silindi"), {4});
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(sink.shown[0].text, QStringLiteral("Record deleted"));
    EXPECT_EQ(sink.shown[1].text, QStringLiteral("4 records deleted"));

    // A new login empties the message cache.
    setup().ExecSql(QStringLiteral("UPDATE LANGDICT SET EN = 'Deleted' WHERE TR = 'KAYIT SILINDI'"));
    // The update above went straight to the table, so without this load the cached "Record
    // deleted" would still be returned.
    LangLoadDictionary();
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("Deleted"));
}

TEST_F(TranslateTest, MultilingualTextsSurviveAsBoundValues)
{
    Language(QStringLiteral("RU"));
    LangSetEntry(QStringLiteral("Kaydet"), 0, QStringLiteral("Сохранить"));
    // The apostrophe is not folded away: the key is MUSTERI'NIN ADI, which would end a quoted SQL
    // literal early if it were pasted into a statement.
    LangSetEntry(QStringLiteral("Müşteri'nin adı"), 1, QStringLiteral("Имя клиента"));
    EXPECT_EQ(setup().OpenQuery(QStringLiteral("SELECT RU FROM LANGDICT WHERE TR = 'KAYDET'")).value(0, 0).toString(),
              QStringLiteral("Сохранить"));
    EXPECT_EQ(setup().OpenQuery(QStringLiteral("SELECT RU FROM LANGDICT WHERE TR = ?"), {QStringLiteral("MUSTERI'NIN ADI")})
                  .value(0, 0)
                  .toString(),
              QStringLiteral("Имя клиента"));
    // Drops what LangSetEntry left in memory, so the two look-ups below prove that the Cyrillic
    // text comes back intact from the database.
    LangLoadDictionary();
    EXPECT_EQ(TranslateText(QStringLiteral("Kaydet"), 0), QStringLiteral("Сохранить"));
    EXPECT_EQ(TranslateText(QStringLiteral("Müşteri'nin adı"), 1), QStringLiteral("Имя клиента"));
}

TEST_F(TranslateTest, SetEntryUpdatesOrInsertsAndReplacesTheCache)
{
    Entry("POS", 0, "KAYDET", "Save");
    Entry(kNull, 1, "KAYIT SILINDI", "Record deleted");
    Language(QStringLiteral("EN"));
    // Puts the old message text into the cache, so that the change to "Row removed" has to replace
    // a cached value and not just a row.
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("Record deleted"));

    // The text is folded before the row is sought, so "&Kaydet" updates the KAYDET row. Yazdır and
    // "Yazıcı hazır değil" have no row yet and are inserted.
    LangSetEntry(QStringLiteral("&Kaydet"), 0, QStringLiteral("Store"));
    LangSetEntry(QStringLiteral("KAYIT SILINDI"), 1, QStringLiteral("Row removed"));
    LangSetEntry(QStringLiteral("Yazdır"), 0, QStringLiteral("Print"));
    LangSetEntry(QStringLiteral("Yazıcı hazır değil"), 1, QStringLiteral("Printer not ready"));
    // Nothing for an empty text or a blank translation.
    LangSetEntry(QString(), 0, QStringLiteral("x"));
    LangSetEntry(QStringLiteral("Sil"), 0, QStringLiteral("  "));

    const TQueryResult rows =
        setup().OpenQuery(QStringLiteral("SELECT APPNAME, [TYPE], TR, EN FROM LANGDICT ORDER BY [TYPE], TR"));
    ASSERT_EQ(rows.rowCount(), 4);
    // Labels carry the application's name, messages a null one that reads back as empty text,
    // hence the lines starting with a bar. Four rows also prove that the two updates made no
    // duplicates and the two blank calls wrote nothing.
    const QStringList expected{"POS|0|KAYDET|Store", "POS|0|YAZDIR|Print", "|1|KAYIT SILINDI|Row removed",
                               "|1|YAZICI HAZIR DEGIL|Printer not ready"};
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(QStringLiteral("%1|%2|%3|%4")
                      .arg(rows.value(r, 0).toString())
                      .arg(rows.value(r, 1).toInt())
                      .arg(rows.value(r, 2).toString(), rows.value(r, 3).toString()),
                  expected[r]);

    TStatementRecorder recorder(setup());
    EXPECT_EQ(TranslateText(QStringLiteral("Kaydet"), 0), QStringLiteral("Store"));
    EXPECT_EQ(TranslateText(QStringLiteral("Yazdır"), 0), QStringLiteral("Print"));
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("Row removed"));
    EXPECT_EQ(TranslateText(QStringLiteral("Yazıcı hazır değil"), 1), QStringLiteral("Printer not ready"));
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(TranslateTest, AddEntryInsertsOnlyWhatIsMissing)
{
    Entry("POS", 0, "KAYDET", "Save");
    Entry(kNull, 1, "EVRAK", "VERIFY");   // a message whose translation is a key counts as present
    Language(QStringLiteral("EN"));

    // Of these four calls one inserts. KAYDET exists and keeps "Save" although an empty
    // translation is passed; "Verify" folds to VERIFY, which stands as the translation of EVRAK;
    // the blank text is ignored. Two seeded rows plus ONAYLA make the 3 expected below.
    LangAddEntry(QStringLiteral("Kaydet"), 0, QString());
    LangAddEntry(QStringLiteral("Verify"), 1, QStringLiteral("x"));
    LangAddEntry(QStringLiteral("Onayla"), 1, QString());
    LangAddEntry(QStringLiteral("  "), 0, QString());
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(setup().OpenQuery(QStringLiteral("SELECT EN FROM LANGDICT WHERE TR = 'KAYDET'")).value(0, 0).toString(),
              QStringLiteral("Save"));
    EXPECT_EQ(Rows(QStringLiteral("TR = 'ONAYLA' AND [TYPE] = 1 AND APPNAME IS NULL")), 1);
}

TEST_F(TranslateTest, ALanguageWithoutAColumnGetsOneAtLogin)
{
    // Makes sure the column is really missing beforehand, so its presence after the login can only
    // come from the load.
    EXPECT_FALSE(setup().Ops().ColumnExists(QStringLiteral("LANGDICT"), QStringLiteral("TH")));
    Language(QStringLiteral("TH"));
    EXPECT_TRUE(Program().TranslateOn);
    EXPECT_TRUE(setup().Ops().ColumnExists(QStringLiteral("LANGDICT"), QStringLiteral("TH")));
    EXPECT_EQ(TranslateText(QStringLiteral("Kaydet"), 0), QStringLiteral("Kaydet"));
    // The row added for a miss fills the column of the current language, here the one just
    // created.
    EXPECT_EQ(Rows(QStringLiteral("TR = 'KAYDET' AND TH = ''")), 1);

    // A code in lower case is the same language.
    Entry("POS", 0, "SIL", "Delete");
    Language(QStringLiteral("en"));
    EXPECT_TRUE(Program().TranslateOn);
    EXPECT_EQ(TranslateText(QStringLiteral("Sil"), 0), QStringLiteral("Delete"));
    EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
}

TEST_F(TranslateTest, ACodeNotInTheLanguageListOrNotAPlainNameIsRefused)
{
    // Listed codes that are no plain column names are refused as well.
    setup().ExecSql(QStringLiteral("INSERT INTO LANGCODE (LANGCODE,LANGNAME) VALUES ('E-N','X'),('EN]','Y'),('ID','Z')"));
    // The list mixes the grounds for refusal: "E-N" and "EN]" are in LANGCODE but cannot serve as
    // plain column names, while others, such as "en; DROP", are not listed. ID is refused as well,
    // although it was listed above and consists of letters only. The code becomes a column name,
    // which cannot be bound as a value, so it must be checked before any statement is built.
    const char* codes[] = {"en; DROP", "e-n", "E-N", "EN]", "XX", "ID", "ENGL"};
    for (const char* c : codes) {
        const QString code = QString::fromUtf8(c);
        // Emptied on each pass, so a count of one means one warning for this very code.
        sink.shown.clear();
        TStatementRecorder recorder(setup());
        Language(code);
        ASSERT_EQ(sink.count(), 1) << c;
        EXPECT_EQ(sink.shown[0].kind, TMsgKind::Warning);
        EXPECT_TRUE(sink.lastText().contains(QStringLiteral("Geçersiz dil kodu : ") + code)) << c;
        EXPECT_FALSE(Program().TranslateOn) << c;
        EXPECT_EQ(Program().LangCode, QStringLiteral("tr")) << c;
        // Only the list itself may have been read; the name never reached a statement.
        for (const QString& sql : recorder.statements())
            EXPECT_FALSE(sql.contains(code)) << sql.toStdString();
        // After the refusal the program runs on in Turkish: the label comes back as written and is
        // not recorded as a miss, which keeps the table empty for the check after the loop.
        EXPECT_EQ(TranslateText(QStringLiteral("Kaydet"), 0), QStringLiteral("Kaydet"));
    }
    EXPECT_EQ(Rows(), 0);

    // Set without a login, the code is checked at the first look-up.
    Program().LangCode = QStringLiteral("EN];DROP TABLE LANGDICT;--");
    Program().TranslateOn = true;
    sink.shown.clear();
    // No load has run for this code, so the look-up itself has to refuse it. The call still ends
    // like a message miss and returns the key, but it raises one warning and turns the switch off
    // for later calls.
    EXPECT_EQ(TranslateText(QStringLiteral("Kayıt silindi"), 1), QStringLiteral("KAYIT SILINDI"));
    EXPECT_EQ(sink.count(), 1);
    EXPECT_FALSE(Program().TranslateOn);
    EXPECT_TRUE(setup().Ops().TableExists(QStringLiteral("LANGDICT")));
}

// --- Forms ------------------------------------------------------------------------------------

// A radio group: a titled box whose buttons are one item list.
class TTestRadioGroup : public QGroupBox, public ILangItemList {
public:
    // The title goes to the box as a caption of its own; the items become child buttons kept in
    // list order, so an item's index is also its place in buttons.
    TTestRadioGroup(const QString& title, const QStringList& items, QWidget* parent) : QGroupBox(title, parent)
    {
        auto* layout = new QVBoxLayout(this);
        for (const QString& item : items) {
            auto* button = new QRadioButton(item, this);
            layout->addWidget(button);
            buttons << button;
        }
    }
    // Delimited quotes the item with a blank, so "Nakit" and "Kredi Kartı" are looked up together
    // under the key NAKIT,"KREDI KARTI".
    TLangJoin LangJoin() const override { return TLangJoin::Delimited; }
    QStringList LangItems() const override
    {
        QStringList items;
        for (QRadioButton* b : buttons)
            items << b->text();
        return items;
    }
    // The index is used unchecked and must be below the number of items that LangItems() returns.
    void SetLangItem(int index, const QString& text) override { buttons[index]->setText(text); }
    QList<QRadioButton*> buttons;
};

// An editor with buttons, whose captions are translated as "0:...,1:...".
class TTestButtonEdit : public QLineEdit, public ILangItemList {
public:
    TTestButtonEdit(const QStringList& captions, QWidget* parent) : QLineEdit(parent), captions(captions) {}
    // Gives "Ara" and "Temizle" the joint key 0:ARA,1:TEMIZLE. No real buttons exist here; the
    // captions are just a list that the test reads back.
    TLangJoin LangJoin() const override { return TLangJoin::Buttons; }
    QStringList LangItems() const override { return captions; }
    void SetLangItem(int index, const QString& text) override { captions[index] = text; }
    QStringList captions;
};

// Holds one widget of each kind the form tests look at, all with Turkish texts. The widgets belong
// to the form through Qt's parent links, so the plain pointers below are valid as long as the form
// lives and must not be deleted.
class TTranslatedForm : public TFormML {
public:
    TTranslatedForm()
    {
        setWindowTitle(QStringLiteral("Masa Listesi"));
        auto* layout = new QVBoxLayout(this);
        name = new QLabel(QStringLiteral("Adı"), this);
        name->setToolTip(QStringLiteral("Müşterinin adı"));
        // Has the same text as the label above, for which a translation exists; if editors were
        // translated by mistake, this one would turn into "Name".
        edit = new QLineEdit(QStringLiteral("Adı"), this);
        check = new QCheckBox(QStringLiteral("&Aktif"), this);
        button = new QPushButton(QStringLiteral("&Kaydet"), this);
        button->setToolTip(QStringLiteral("Kaydeder"));
        fixed = new QLabel(QStringLiteral("Toplam"), this);
        // This property keeps a widget out of translation: its text stays, and no row is added for
        // it.
        fixed->setProperty("noTranslate", true);
        group = new QGroupBox(QStringLiteral("Ödeme"), this);
        auto* groupLayout = new QVBoxLayout(group);
        inner = new QLabel(QStringLiteral("Tutar"), group);
        groupLayout->addWidget(inner);
        radio = new TTestRadioGroup(QStringLiteral("Tür"), {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")}, this);
        buttons = new TTestButtonEdit({QStringLiteral("Ara"), QStringLiteral("Temizle")}, this);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("Açık"), QStringLiteral("Kapalı")});
        // The second entry is selected here, and likewise in the pages and tabs below, so the test
        // can tell whether replacing the texts disturbs the current index.
        combo->setCurrentIndex(1);
        pages = new QTabWidget(this);
        pages->addTab(new QWidget, QStringLiteral("Genel"));
        pages->addTab(new QWidget, QStringLiteral("Detay"));
        pages->setCurrentIndex(1);
        tabs = new QTabBar(this);
        tabs->addTab(QStringLiteral("Salon"));
        tabs->addTab(QStringLiteral("Bahçe"));
        tabs->setCurrentIndex(1);
        // Three columns but only two header texts: Qt then reports the section number "3" as the
        // third header, which must not end up as a dictionary key.
        model = new QStandardItemModel(0, 3, this);
        model->setHorizontalHeaderLabels({QStringLiteral("Ürün"), QStringLiteral("Miktar")});
        grid = new QTableView(this);
        grid->setModel(model);
        menu = new QMenu(QStringLiteral("Dosya"), this);
        print = menu->addAction(QStringLiteral("Yazdır"));
        // The list type is spelled out because the pointers have different classes and no common
        // type could be deduced. The inner label already sits in the group's layout, and the menu
        // is not laid out at all.
        for (QWidget* w : std::initializer_list<QWidget*>{name, edit, check, button, fixed, group, radio, buttons, combo,
                                                          pages, tabs, grid})
            layout->addWidget(w);
    }
    QLabel* name;
    QLineEdit* edit;
    QCheckBox* check;
    QPushButton* button;
    QLabel* fixed;
    QGroupBox* group;
    QLabel* inner;
    TTestRadioGroup* radio;
    TTestButtonEdit* buttons;
    QComboBox* combo;
    QTabWidget* pages;
    QTabBar* tabs;
    QStandardItemModel* model;
    QTableView* grid;
    QMenu* menu;
    QAction* print;
};

// Derives from TFSimple, whose window title is translated, unlike that of the plain TFormML form
// above.
class TTranslatedDialog : public TFSimple {
public:
    TTranslatedDialog() { setWindowTitle(QStringLiteral("Kasa Açılış")); }
};

class TranslateForms : public TranslateTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it creates the tables that the rows below go
        // into.
        TranslateTest::SetUp();
        // The keys are written as folding and joining produce them, quotes and index prefixes
        // included. "Miktar" is left out on purpose of the tests below, which need a column header
        // without a translation.
        for (const auto& [key, en] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"ADI", "Name"},
                 {"AKTIF", "&Active"},
                 {"KAYDET", "&Save"},
                 {"ODEME", "Payment"},
                 {"TUTAR", "Amount"},
                 {"TUR", "Kind"},
                 {"NAKIT,\"KREDI KARTI\"", "Cash,\"Credit card\""},
                 {"0:ARA,1:TEMIZLE", "0:Search,1:Clear"},
                 {"ACIK,KAPALI", "Open,Closed"},
                 {"GENEL", "General"},
                 {"DETAY", "Details"},
                 {"SALON,BAHCE", "Hall,Garden"},
                 {"URUN", "Product"},
                 {"DOSYA", "File"},
                 {"YAZDIR", "Print"},
                 {"KASA ACILIS", "Till opening"},
             })
            Entry("POS", 0, QString::fromUtf8(key), QString::fromUtf8(en));
        // Comes after the inserts, since labels are read at load time; a row added later would be
        // missed.
        Language(QStringLiteral("EN"));
    }
};

TEST_F(TranslateForms, AFormIsTranslatedWhenShown)
{
    auto form = CreateForm<TTranslatedForm>();
    form->show();

    EXPECT_EQ(form->name->text(), QStringLiteral("Name"));
    EXPECT_EQ(form->edit->text(), QStringLiteral("Adı")) << "an editor's text is data";
    EXPECT_EQ(form->check->text(), QStringLiteral("&Active"));
    EXPECT_EQ(form->button->text(), QStringLiteral("&Save"));
    EXPECT_EQ(form->fixed->text(), QStringLiteral("Toplam"));
    EXPECT_EQ(form->group->title(), QStringLiteral("Payment"));
    EXPECT_EQ(form->inner->text(), QStringLiteral("Amount"));
    EXPECT_EQ(form->radio->title(), QStringLiteral("Kind"));
    EXPECT_EQ(form->radio->LangItems(), (QStringList{"Cash", "Credit card"}));
    EXPECT_EQ(form->buttons->captions, (QStringList{"Search", "Clear"}));
    EXPECT_EQ(form->combo->itemText(0), QStringLiteral("Open"));
    EXPECT_EQ(form->combo->itemText(1), QStringLiteral("Closed"));
    EXPECT_EQ(form->combo->currentIndex(), 1);
    EXPECT_EQ(form->pages->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(form->pages->tabText(1), QStringLiteral("Details"));
    EXPECT_EQ(form->pages->currentIndex(), 1);
    EXPECT_EQ(form->tabs->tabText(0), QStringLiteral("Hall"));
    EXPECT_EQ(form->tabs->tabText(1), QStringLiteral("Garden"));
    EXPECT_EQ(form->tabs->currentIndex(), 1);
    EXPECT_EQ(form->model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Product"));
    EXPECT_EQ(form->model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Miktar"));
    EXPECT_EQ(form->menu->title(), QStringLiteral("File"));
    EXPECT_EQ(form->print->text(), QStringLiteral("Print"));
    // Translating a form also clears its tool tips, whether or not they have a translation; under
    // Turkish they stay.
    EXPECT_TRUE(form->name->toolTip().isEmpty());
    EXPECT_TRUE(form->button->toolTip().isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Masa Listesi")) << "only a dialog's own caption is translated";

    // The misses were added as empty rows for the translators; the editor's text and the
    // marked label were not, nor the unnamed third column.
    EXPECT_EQ(Rows(QStringLiteral("TR = 'MIKTAR' AND EN = ''")), 1);
    EXPECT_EQ(Rows(QStringLiteral("TR = 'TOPLAM'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("TR = '3'")), 0);
    // The baseline after the first showing: the misses are recorded by now, so a second showing
    // may add nothing.
    const int rows = Rows();

    // Shown again, the form is translated from its Turkish texts, not from its translations.
    form->hide();
    form->name->setText(QStringLiteral("Tutar"));   // the program changed one text meanwhile
    form->show();
    EXPECT_EQ(form->check->text(), QStringLiteral("&Active"));
    EXPECT_EQ(form->radio->LangItems(), (QStringList{"Cash", "Credit card"}));
    // The text set while the form was hidden counts as a new Turkish source, so TUTAR is looked up
    // and gives "Amount".
    EXPECT_EQ(form->name->text(), QStringLiteral("Amount"));
    EXPECT_EQ(Rows(), rows) << "no translation was looked up as a Turkish text";
    EXPECT_EQ(Rows(QStringLiteral("TR = 'NAME' OR TR = 'CASH,\"CREDIT CARD\"'")), 0);

    // Relabelled on screen, the caption keeps its Turkish source as well.
    FormHooks().LangSetEntry = LangSetEntry;
    sink.answers << QStringLiteral("Full name");
    // The prompt takes the prepared answer, and the hook passes it to LangSetEntry. It must be
    // stored under TUTAR, the label's source, and not under a key made from the "Amount" on
    // screen.
    form->EtiketOku(form->name);
    EXPECT_EQ(form->name->text(), QStringLiteral("Full name"));
    EXPECT_EQ(setup().OpenQuery(QStringLiteral("SELECT EN FROM LANGDICT WHERE TR = 'TUTAR'")).value(0, 0).toString(),
              QStringLiteral("Full name"));
    form->hide();
    form->show();
    // A second showing looks TUTAR up again and finds the new wording. Had the new caption been
    // taken for a source, a FULL NAME row would have appeared.
    EXPECT_EQ(form->name->text(), QStringLiteral("Full name"));
    EXPECT_EQ(Rows(QStringLiteral("TR = 'FULL NAME'")), 0);
}

TEST_F(TranslateForms, ListTranslationsChangeOnlyAsManyItemsAsTheyHavePieces)
{
    // One piece for two items: only the first button changes and the second keeps its Turkish
    // text. The next update is the reverse case, where "Spare" has no item to go to and the combo
    // box stays at two entries.
    setup().ExecSql(QStringLiteral("UPDATE LANGDICT SET EN = 'Cash' WHERE TR = 'NAKIT,\"KREDI KARTI\"'"));
    setup().ExecSql(QStringLiteral("UPDATE LANGDICT SET EN = 'Open,Closed,Spare' WHERE TR = 'ACIK,KAPALI'"));
    setup().ExecSql(QStringLiteral("UPDATE LANGDICT SET EN = 'Salon,Bahçe' WHERE TR = 'SALON,BAHCE'"));
    // The updates bypass the loaded labels, so they take effect only after this reload.
    LangLoadDictionary();

    TTranslatedForm form;
    // Called directly on a form that was never shown, so the result comes from this one call.
    LangTranslateForm(&form);
    EXPECT_EQ(form.radio->LangItems(), (QStringList{"Cash", "Kredi Kartı"}));
    EXPECT_EQ(form.combo->count(), 2);
    EXPECT_EQ(form.combo->itemText(1), QStringLiteral("Closed"));
    EXPECT_EQ(form.tabs->tabText(1), QStringLiteral("Bahçe")) << "a translation equal to the source changes nothing";
}

TEST_F(TranslateForms, ADialogsCaptionIsTranslatedAndItsRightsKeepTheSource)
{
    auto dialog = CreateForm<TTranslatedDialog>();
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Till opening"));
    // The Turkish caption stays available after translation, so whatever identifies a dialog by
    // its caption does not depend on the language.
    EXPECT_EQ(dialog->OrgCaption(), QStringLiteral("Kasa Açılış"));
    dialog->hide();
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Till opening"));
    // The second showing must start from the kept source; a row under TILL OPENING would mean the
    // translated caption had been looked up.
    EXPECT_EQ(Rows(QStringLiteral("TR = 'TILL OPENING'")), 0);
}

TEST_F(TranslateForms, TurkishLeavesTheFormAsItIs)
{
    // Undoes the English chosen in SetUp(). The seeded rows for these captions are still in the
    // table, so unchanged texts show that they are not used.
    Language(QStringLiteral("tr"));
    TStatementRecorder recorder(setup());
    auto form = CreateForm<TTranslatedForm>();
    form->show();
    EXPECT_EQ(form->name->text(), QStringLiteral("Adı"));
    EXPECT_EQ(form->radio->LangItems(), (QStringList{"Nakit", "Kredi Kartı"}));
    EXPECT_EQ(form->name->toolTip(), QStringLiteral("Müşterinin adı"));
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(TranslateForms, CollectingAFormsTextsAddsItsTurkishSources)
{
    auto form = CreateForm<TTranslatedForm>();
    form->setObjectName(QStringLiteral("FMasa"));
    form->show();   // translated: the sources are still what is collected
    // Removes the empty rows the showing has just added, so a MIKTAR row found afterwards can only
    // come from the collecting. The reload makes the program forget those misses as well.
    setup().ExecSql(QStringLiteral("DELETE FROM LANGDICT WHERE EN = ''"));
    LangLoadDictionary();

    LangCollectFormTexts(form.get());
    CloseWaitForm();
    EXPECT_EQ(Rows(QStringLiteral("TR = 'MIKTAR' AND EN = '' AND APPNAME = 'POS'")), 1);
    // This key was already in the table, so a count of one shows that collecting does not add it
    // twice.
    EXPECT_EQ(Rows(QStringLiteral("TR = 'NAKIT,\"KREDI KARTI\"'")), 1);
    // None of the translations on screen may be collected as a source, nor the label marked
    // noTranslate.
    EXPECT_EQ(Rows(QStringLiteral("TR IN ('NAME', 'ACTIVE', 'CASH,\"CREDIT CARD\"', 'PRODUCT', 'FILE', 'TOPLAM')")), 0);
    EXPECT_EQ(Rows(QStringLiteral("TR = '3'")), 0);

    // Without a language there is nothing to collect for.
    Language(QStringLiteral("tr"));
    sink.shown.clear();
    TTranslatedForm other;
    // The user is told first, then EAbort ends the operation, so callers must expect it to be
    // thrown.
    EXPECT_THROW(LangCollectFormTexts(&other), EAbort);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.lastText(), QStringLiteral("Lütfen Önce Bir Dil Seçiniz."));
}

} // namespace
