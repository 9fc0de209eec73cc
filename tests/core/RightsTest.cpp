#include "FSDM.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "StatementRecorder.h"
#include "TestFSDM.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the dialogs with a function of the test.
class TRightsSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        ++dialogs;
        titles << dialog.windowTitle();
        return onDialog ? onDialog(dialog) : 0;
    }
    std::function<int(QDialog&)> onDialog;
    int dialogs = 0;
    QStringList titles;
};

// Types the text into the password dialog and presses "&Tamam" (or "&Vazgeç").
std::function<int(QDialog&)> typePassword(const QString& text, bool confirm = true)
{
    return [text, confirm](QDialog& d) {
        auto& f = dynamic_cast<TFSifreGir&>(d);
        f.ESifre->setText(text);
        (confirm ? f.BtnPost : f.BtnVazgec)->click();
        return f.ModalResult();
    };
}

QSet<int> set(std::initializer_list<int> l)
{
    return QSet<int>(l);
}

class RightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        ClearRightsCache();
        fx.db().schemaTable("CONFIG");
        const TTableDef* userd = FindTableDef("USERD");
        fx.db().table(userd->name, userd->columns, {"USERDID"});
    }
    void TearDown() override
    {
        ClearSettingCache();
        ClearRightsCache();
    }
    void setting(const QString& section, const QString& key, const QString& value)
    {
        // A read before may have stored the default: the row is replaced, the cache forgotten.
        fx.db().exec("DELETE FROM CONFIG WHERE PROGNAME='ZEZA' AND SECTIONSTR=? AND KEYNAME=?", {section, key});
        fx.db().exec("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) VALUES ('ZEZA',?,?,?)",
                     {section, key, value});
        ClearSettingCache();
    }
    // The rights numbers 1..10 the code holds on the form, asked one by one.
    QSet<int> held(const QString& code, const QString& form)
    {
        QSet<int> out;
        for (int r = 1; r <= 10; ++r)
            if (HasFormRight(code, form, QString::number(r)))
                out << r;
        return out;
    }

    TTestFSDM fx;
};

// ------------------------------------------------------------------ form rights

TEST_F(RightsTest, WithoutARowTheLevelDecides)
{
    const QSet<int> expected[] = {{}, {1}, {1, 2, 5, 6, 7, 8, 9}, {1, 2, 3, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (int level = 0; level <= 4; ++level) {
        ClearRightsCache();
        Program().UserLevel = level;
        EXPECT_EQ(held("KASA", "Stok Kartı"), expected[level]) << "level " << level;
        EXPECT_EQ(RightsCache().value(RightsCacheKey("KASA", "Stok Kartı MENU")), level ? LevelMenuRights(1) : QSet<int>())
            << "level " << level;
    }
    EXPECT_EQ(LevelMenuRights(1), set({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Level 2: change and delete are refused.
    ClearRightsCache();
    Program().UserLevel = 2;
    EXPECT_FALSE(HasEditRight("KASA", "Stok Kartı"));
    EXPECT_TRUE(HasSelectRight("KASA", "Stok Kartı"));
    EXPECT_TRUE(HasListRight("KASA", "Stok Kartı"));
}

TEST_F(RightsTest, ARowGrantsItsColumnsOnly)
{
    Program().UserLevel = 4;
    fx.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE) "
                 "VALUES ('KASA','Stok Kartı',0,0,0,0,0,0,0,0,0,1), ('KASA','Garsonlar',1,0,1,0,0,0,1,0,0,0), "
                 "('KASA','Müşteri''s Kartı',1,0,0,0,1,0,0,0,0,0), ('DIGER','Garsonlar',1,1,1,1,1,1,1,1,1,1)");
    EXPECT_EQ(held("KASA", "Stok Kartı"), set({10}));
    EXPECT_EQ(held("KASA", "Garsonlar"), set({1, 3, 7}));
    // A caption with an apostrophe is found, and kept under the caption as written.
    EXPECT_EQ(held("KASA", "Müşteri's Kartı"), set({1, 5}));
    EXPECT_TRUE(RightsCache().contains(RightsCacheKey("KASA", "Müşteri's Kartı")));
    // Rows of another code do not count.
    EXPECT_EQ(held("YOK", "Garsonlar"), LevelRights(4));
}

TEST_F(RightsTest, TheListRightAlsoLoadsTheMenuEntry)
{
    Program().UserLevel = 1;
    fx.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,YAZDIR) VALUES ('KASA','Stok Kartı MENU',1,1)");
    EXPECT_TRUE(HasEditRight("KASA", "Stok Kartı") == false);
    EXPECT_FALSE(RightsCache().contains(RightsCacheKey("KASA", "Stok Kartı MENU")));
    ClearRightsCache();
    EXPECT_TRUE(HasListRight("KASA", "Stok Kartı"));
    EXPECT_EQ(RightsCache().value(RightsCacheKey("KASA", "Stok Kartı MENU")), set({1, 7}));
    EXPECT_EQ(RightsCache().value(RightsCacheKey("KASA", "Stok Kartı")), set({1}));
}

TEST_F(RightsTest, CachedUntilCleared)
{
    Program().UserLevel = 1;
    TStatementRecorder rec(*fx.sdm().DB);
    EXPECT_TRUE(HasListRight("KASA", "Kasa"));
    const int first = rec.countMatching("FROM USERD");
    EXPECT_EQ(first, 2);   // the form and its menu entry
    for (int r = 1; r <= 10; ++r)
        HasFormRight("KASA", "Kasa", QString::number(r));
    EXPECT_EQ(rec.countMatching("FROM USERD"), first);

    // A change of USERD shows after the cache is cleared.
    fx.db().exec("INSERT INTO USERD (KODU,FORM,LISTE) VALUES ('KASA','Kasa',0)");
    EXPECT_TRUE(HasListRight("KASA", "Kasa"));
    EXPECT_TRUE(ClearRightsCache());
    EXPECT_FALSE(HasListRight("KASA", "Kasa"));
    EXPECT_EQ(rec.countMatching("FROM USERD"), first + 2);
}

TEST_F(RightsTest, CodeAndCaptionAreKeptApart)
{
    Program().UserLevel = 0;
    fx.db().exec("INSERT INTO USERD (KODU,FORM,LISTE) VALUES ('A-B','C',1)");
    EXPECT_NE(RightsCacheKey("A-B", "C"), RightsCacheKey("A", "B-C"));
    EXPECT_TRUE(HasListRight("A-B", "C"));
    EXPECT_FALSE(HasListRight("A", "B-C"));
}

TEST_F(RightsTest, AFailingQueryGivesTheLevelRights)
{
    fx.db().exec("DROP TABLE USERD");
    TRecordingMessageSink sink;
    Program().UserLevel = 3;
    EXPECT_EQ(held("KASA", "Kasa"), LevelRights(3));
}

TEST_F(RightsTest, OddRightTexts)
{
    Program().UserLevel = 4;
    EXPECT_FALSE(HasFormRight("KASA", "Kasa", "x"));
    EXPECT_FALSE(HasFormRight("KASA", "Kasa", "0"));
    EXPECT_TRUE(HasFormRight("KASA", "Kasa", " 4 "));
}

// ------------------------------------------------------------------ password prompts

TEST_F(RightsTest, OperationPassword)
{
    TRightsSink sink;
    const QString op = "Rapor Tasarıma Giriş Şifresi";
    // Nothing stored: allowed without a dialog.
    EXPECT_TRUE(AskOperationPassword(op, ""));
    EXPECT_EQ(sink.dialogs, 0);
    EXPECT_EQ(sink.count(), 0);

    ClearSettingCache();
    setting("Sistem", op, "Gizli1");
    struct Case {
        const char* name;
        QString typed;
        bool confirm;
        bool allowed;
    };
    const Case cases[] = {
        {"right", "Gizli1", true, true},
        {"wrong", "gizli1", true, false},
        {"empty", "", true, false},
        {"longer", "Gizli12", true, false},
        {"cancelled", "Gizli1", false, false},
    };
    for (const Case& c : cases) {
        sink.shown.clear();
        sink.titles.clear();
        sink.onDialog = typePassword(c.typed, c.confirm);
        EXPECT_EQ(AskOperationPassword(op, ""), c.allowed) << c.name;
        EXPECT_EQ(sink.titles, QStringList{op + " Giriniz"}) << c.name;
        if (c.allowed) {
            EXPECT_EQ(sink.count(), 0) << c.name;
        } else {
            ASSERT_EQ(sink.count(), 1) << c.name;
            EXPECT_EQ(sink.shown[0].kind, TMsgKind::Information) << c.name;
            EXPECT_EQ(sink.shown[0].source, "Bu İşlemi Yapmak İçin Yetkiniz Yok !") << c.name;
        }
    }
    // The caller's default counts while nothing is stored.
    sink.onDialog = typePassword("d");
    EXPECT_TRUE(AskOperationPassword("Ek Filitre Şifresi", "d"));
    EXPECT_EQ(sink.dialogs, int(std::size(cases)) + 1);
}

TEST_F(RightsTest, SystemPassword)
{
    TRightsSink sink;
    // Empty stored password: an empty entry passes, anything else does not.
    sink.onDialog = typePassword("");
    EXPECT_TRUE(AskSystemPassword());
    EXPECT_EQ(sink.titles.value(0), "Lütfen Sistem Şifresini Giriniz");
    sink.onDialog = typePassword("x");
    EXPECT_FALSE(AskSystemPassword());

    ClearSettingCache();
    setting("Sistem", "Sistem Şifresi", "S1stem");
    sink.shown.clear();
    sink.onDialog = typePassword("S1stem");
    EXPECT_TRUE(AskSystemPassword());
    EXPECT_EQ(sink.count(), 0);
    for (const QString& wrong : {QString(""), QString("s1stem"), QString("S1stem ")}) {
        sink.onDialog = typePassword(wrong);
        EXPECT_FALSE(AskSystemPassword()) << wrong.toStdString();
    }
    sink.onDialog = typePassword("S1stem", false);
    EXPECT_FALSE(AskSystemPassword());
    EXPECT_EQ(sink.count(), 4);
}

TEST_F(RightsTest, SecretsCompareWhole)
{
    EXPECT_TRUE(SecretEquals("", ""));
    EXPECT_TRUE(SecretEquals("Şifre", "Şifre"));
    EXPECT_FALSE(SecretEquals("Şifre", "Sifre"));
    EXPECT_FALSE(SecretEquals("abc", "abcd"));
    EXPECT_FALSE(SecretEquals("abcd", "abc"));
    EXPECT_FALSE(SecretEquals("", "a"));
}

TEST_F(RightsTest, CounterCode)
{
    setting("Sistem", "Karsi Kod Sabiti", "500");
    TRightsSink sink;
    int shownCode = -1;
    std::function<QString(int)> answer;
    sink.onDialog = [&](QDialog& d) {
        auto& box = dynamic_cast<QInputDialog&>(d);
        const auto m = QRegularExpression("^Güvenlik Kodu:(\\d+)$").match(box.windowTitle());
        EXPECT_TRUE(m.hasMatch()) << box.windowTitle().toStdString();
        EXPECT_EQ(box.labelText(), "Lütfen Karşı Kodu Giriniz");
        shownCode = m.captured(1).toInt();
        box.setTextValue(answer(shownCode));
        return int(QDialog::Accepted);
    };
    answer = [](int code) { return QString::number(code * 3 + 500); };
    EXPECT_TRUE(AskCounterCode());
    EXPECT_GE(shownCode, 1000);
    EXPECT_LE(shownCode, 9999);
    EXPECT_EQ(CounterCodeOf(1000), 3500);

    for (auto wrong : std::initializer_list<std::function<QString(int)>>{
             [](int code) { return QString::number(code * 3 + 501); }, [](int) { return QString(); },
             [](int) { return QString("abc"); }, [](int code) { return QString::number(code); }}) {
        answer = wrong;
        EXPECT_FALSE(AskCounterCode());
    }
    // Cancelled.
    sink.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(AskCounterCode());
}

} // namespace
