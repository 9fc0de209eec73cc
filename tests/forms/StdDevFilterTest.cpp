// The list's SQL on the standard form: filter row, row limit, refused values, date
// range, group tabs and sort, over a real embedded database; and the date and tab rules.
#include "DDSet.h"
#include "FSDM.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "StdDevRules.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {


// Checks the SQL conditions a list form builds and the rows that come back for them from an
// embedded database. Five cards, K1 to K5, lie on five consecutive days, so a list of codes tells
// which rows a condition let through. A test writes the form's definition row through shown(),
// types into the filter row through typeFilter() and reads the grid through codes(). The tests of
// the StdDevRules group at the end need neither form nor database and compare the texts and dates
// of the rule functions directly.
class StdDevFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().table("KARTLAR",
                     {Col("KARTID", TColumnDef::Integer), Col("KODU", TColumnDef::String, 10),
                      Col("ADI", TColumnDef::String, 40), Col("TARIH", TColumnDef::DateTime)},
                     {"KARTID"});
        // Card i is dated i August 2020 at 10:30. The time of day matters: a range that compared
        // with midnight would lose the rows of its last day.
        for (int i = 1; i <= 5; ++i)
            t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI, TARIH) VALUES (?, ?, ?, ?)",
                        {i, QString("K%1").arg(i), QString("Kart %1").arg(i),
                         QString("2020-08-%1 10:30:00").arg(i, 2, 10, QChar('0'))});
        Program().RightsOn = false;
    }
    // Writes the definition row first, if columns are given, because the form reads it while
    // opening. Both arguments go into the statement as raw SQL, so text values bring their own
    // quotes. Today is fixed to 3 August 2020, the day of card K3.
    std::unique_ptr<TKartForm> shown(const QString& columns = QString(), const QString& values = QString())
    {
        if (!columns.isEmpty())
            t.db().exec("INSERT INTO FORMLAR (FORMADI, " + columns + ") VALUES ('FKARTLAR', " + values + ")");
        return ShowKartForm(QDate(2020, 8, 3));
    }
    static QStringList codes(TKartForm& f)
    {
        QStringList out;
        // Goes through the grid's model, so it returns the rows the user would see; column 1 is
        // KODU.
        for (int r = 0; r < f.cxStdGrid->Model()->rowCount(); ++r)
            out << f.cxStdGrid->Model()->data(f.cxStdGrid->Model()->index(r, 1)).toString();
        return out;
    }
    // Puts the text in the box before sending the signal, because the signal makes the form read
    // the boxes and run the filter.
    static void typeFilter(TKartForm& f, const QString& field, const QString& text)
    {
        f.cxStdGrid->FilterBar()->Box(field)->setText(text);
        emit f.cxStdGrid->FilterBar()->filterEdited();
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
};

TEST_F(StdDevFilterTest, TheRowLimitHoldsOnlyWithoutACondition)
{
    auto f = shown("MAXKAYIT", "3");
    EXPECT_EQ(f->tGrid->eTop, "3");
    EXPECT_EQ(codes(*f), QStringList({"K1", "K2", "K3"}));
    // The text becomes a prefix search that fits all five cards. Five rows instead of three
    // therefore prove that the limit was lifted, not that the filter happened to match.
    typeFilter(*f, "ADI", "Kart");
    EXPECT_TRUE(f->tGrid->eTop.isEmpty());
    EXPECT_EQ(f->tGrid->eFilterUser, "([ADI] LIKE 'Kart%')");
    EXPECT_EQ(codes(*f).size(), 5);
    EXPECT_EQ(f->mnuFilterInfo->text(), f->tGrid->eFilterUser);
    // The clear button empties the boxes and the limit comes back.
    f->AGFilitreTemizle->trigger();
    EXPECT_TRUE(f->cxStdGrid->FilterBar()->Box("ADI")->text().isEmpty());
    EXPECT_EQ(f->tGrid->eTop, "3");
    EXPECT_EQ(codes(*f).size(), 3);
}

TEST_F(StdDevFilterTest, TheListReopensOnlyWhenTheConditionChanged)
{
    auto f = shown();
    // Showing the form has opened the list already, so the test counts from here. The count rises
    // in the dataset's BeforeOpen.
    const int opens = f->opens;
    f->Filitrele();
    EXPECT_EQ(f->opens, opens);
    typeFilter(*f, "KODU", "K2");
    EXPECT_EQ(f->opens, opens + 1);
    EXPECT_EQ(codes(*f), QStringList({"K2"}));
    // The same text again gives the same condition, and the list is not opened a second time.
    typeFilter(*f, "KODU", "K2");
    EXPECT_EQ(f->opens, opens + 1);
}

TEST_F(StdDevFilterTest, AValueThatDoesNotFitItsColumnChangesNothing)
{
    auto f = shown();
    // KARTID is an integer column and this text is no integer. It is refused with a message naming
    // the column, and neither the condition nor the rows change.
    typeFilter(*f, "KARTID", "1) OR (1=1");
    EXPECT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains("KARTID")) << sink.lastText().toStdString();
    EXPECT_TRUE(f->tGrid->eFilterUser.isEmpty());
    EXPECT_EQ(codes(*f).size(), 5);
    typeFilter(*f, "KARTID", "4");
    EXPECT_EQ(codes(*f), QStringList({"K4"}));
}

TEST_F(StdDevFilterTest, TheDateRangeFiltersWholeDays)
{
    auto f = shown("TARIHALANI, TARIHARALIGI", "'TARIH', 1");
    // Kind 1 is today (3 August): the row of that day with its time of day is in.
    EXPECT_EQ(codes(*f), QStringList({"K3"}));
    // The date range counts as a condition too, so no row limit is set.
    EXPECT_TRUE(f->tGrid->eTop.isEmpty());
    f->SDTP2->setDate(QDate(2020, 8, 4));
    f->SDTP1->setDate(QDate(2020, 8, 2));
    f->AFilitre->trigger();
    // K4 lies at 10:30 on the last day of the range and must still be in.
    EXPECT_EQ(codes(*f), QStringList({"K2", "K3", "K4"}));
    // A start after the end moves the end with it.
    f->SDTP1->setDate(QDate(2020, 8, 5));
    EXPECT_EQ(f->SDTP2->date(), QDate(2020, 8, 5));
}

TEST_F(StdDevFilterTest, GroupTabsFromTheirLinesAndFromTheirQuery)
{
    {
        // The tab lines are separated by CR LF, which SQL builds with char(13) and char(10). Two
        // lines give three tabs, as the one for everything is put in front.
        auto f = shown("TABALAN, TABS", "'KODU', '&1 K1' || char(13) || char(10) || '&2 K2'");
        ASSERT_FALSE(f->TabG->isHidden());
        ASSERT_EQ(f->TabG->count(), 3);
        EXPECT_EQ(f->TabG->tabText(0), "&0 HEPSI");
        f->TabG->setCurrentIndex(2);
        EXPECT_EQ(codes(*f), QStringList({"K2"}));
        f->TabG->setCurrentIndex(0);
        EXPECT_EQ(codes(*f).size(), 5);
    }
    // The old definition row must go before shown() adds another one for the same form name.
    t.db().exec("DELETE FROM FORMLAR");
    auto g = shown("TABALAN, TABSQL", "'KODU', 'SELECT KODU FROM KARTLAR WHERE KARTID > 3 ORDER BY KODU'");
    ASSERT_EQ(g->TabG->count(), 3);
    EXPECT_EQ(g->TabG->tabText(1), "&1 K4");
    EXPECT_EQ(g->TabG->tabText(2), "&2 K5");
    g->TabG->setCurrentIndex(1);
    EXPECT_EQ(codes(*g), QStringList({"K4"}));
}

TEST_F(StdDevFilterTest, AHeaderClickSortsOnTheServer)
{
    auto f = shown();
    // Column 2 is ADI. The first call sorts it upwards, the second turns the order round, hence
    // DESC.
    f->cxStdGrid->SortByColumn(2, false);
    f->cxStdGrid->SortByColumn(2, false);
    EXPECT_EQ(f->tGrid->eOrder, "[ADI] DESC");
    EXPECT_EQ(codes(*f), QStringList({"K5", "K4", "K3", "K2", "K1"}));
}

TEST(StdDevRules, TabCaptionConditions)
{
    struct Case {
        const char* column;
        const char* caption;
        const char* sql;
    };
    // Captions are cut down to a value: the "&2 " in front goes, and so does what follows a colon.
    // "&2 3:: Kat 3" gives the bare number 3, "O'Neil: açıklama" gives O'Neil with its quote
    // doubled, and a date is turned into year-month-day.
    const QList<Case> cases{
        {"KODU", "&0 HEPSI", ""},
        {"KODU", "&0 ALL", ""},
        {"TARIH", "&2 01.08.2020", "TARIH='2020-08-01'"},
        {"KAT", "&2 3:: Kat 3", "KAT=3"},
        {"KAT", "&2 x:: y", "KAT='x'"},
        {"SUBE", "&1 O'Neil: açıklama", "SUBE='O''Neil'"},
        {"SUBE", "&1 Merkez", "SUBE='Merkez'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabConditionSql(c.column, QString::fromUtf8(c.caption), SqlDialect::SqlServer), QString::fromUtf8(c.sql))
            << c.caption;
    // SQLite has no date type and compares the stored text, so the literal carries the midnight
    // part as well.
    EXPECT_EQ(TabConditionSql("TARIH", "&2 01.08.2020", SqlDialect::Sqlite), "TARIH='2020-08-01 00:00:00'");
}

TEST(StdDevRules, DateRangeKindsAndPeriods)
{
    const QDate today(2021, 1, 13);
    const QDate zero(1899, 12, 30);
    struct Kind {
        int kind;
        QDate start, end;
    };
    // With 13 January 2021 as today, kind 2 is the whole month, 3 the whole year and 4 the rest of
    // the month from today. Kinds 5 and 0 give the zero day, 30 December 1899.
    for (const Kind& k : QList<Kind>{{1, today, today},
                                     {2, QDate(2021, 1, 1), QDate(2021, 1, 31)},
                                     {3, QDate(2021, 1, 1), QDate(2021, 12, 31)},
                                     {4, today, QDate(2021, 1, 31)},
                                     {5, zero, zero},
                                     {0, zero, zero}}) {
        QDate s, e;
        DateRangeOfKind(k.kind, today, zero, zero, s, e);
        EXPECT_EQ(s, k.start) << k.kind;
        EXPECT_EQ(e, k.end) << k.kind;
    }
    struct Period {
        int choice;
        QDate today, start, end;
    };
    // Choice 1 is a week from Monday to Sunday: 4 April 2021, a Sunday, still belongs to the week
    // of 29 March. Choice 3 is the previous month, which leads from January into the old year and
    // from 31 March to a February of 28 days.
    for (const Period& p : QList<Period>{{0, today, today, today},
                                         {1, QDate(2021, 3, 31), QDate(2021, 3, 29), QDate(2021, 4, 4)},
                                         {1, QDate(2021, 4, 4), QDate(2021, 3, 29), QDate(2021, 4, 4)},
                                         {2, QDate(2020, 2, 10), QDate(2020, 2, 1), QDate(2020, 2, 29)},
                                         {3, today, QDate(2020, 12, 1), QDate(2020, 12, 31)},
                                         {3, QDate(2021, 3, 31), QDate(2021, 2, 1), QDate(2021, 2, 28)},
                                         {4, today, QDate(2021, 1, 1), QDate(2021, 12, 31)}}) {
        QDate s, e;
        DatePeriod(p.choice, p.today, s, e);
        EXPECT_EQ(s, p.start) << p.choice << " " << p.today.toString().toStdString();
        EXPECT_EQ(e, p.end) << p.choice << " " << p.today.toString().toStdString();
    }
    // Style 121 cut to ten characters leaves year-month-day, so rows from late on the last day are
    // kept. For QACENTA_FIYAT the column is compared as it is.
    EXPECT_EQ(DateRangeSql("TARIH", "KARTLAR", QDate(2020, 8, 1), QDate(2020, 8, 31), SqlDialect::SqlServer),
              " (CONVERT(NVARCHAR(10),TARIH,121) BETWEEN '2020-08-01' AND '2020-08-31')");
    EXPECT_EQ(DateRangeSql("TARIH", "QACENTA_FIYAT", QDate(2020, 8, 1), QDate(2020, 8, 31), SqlDialect::SqlServer),
              " (TARIH  BETWEEN '2020-08-01' AND '2020-08-31')");
    EXPECT_EQ(RecordCountText(123456789), "123456789");
}

TEST(StdDevRules, DefinitionTexts)
{
    EXPECT_EQ(MandatoryFieldNames("ADI,KODU,"), QStringList({"ADI", "KODU"}));
    // A name counts when a comma closes it, so KODU at the end is lost.
    EXPECT_EQ(MandatoryFieldNames("ADI,KODU"), QStringList({"ADI"}));
    EXPECT_EQ(MandatoryFieldNames(""), QStringList());
    // An entry is closed by its semicolon and split at the first equals sign: "yok" has no sign
    // and is skipped, "B=İki=2" keeps "İki=2", and C, which has no semicolon after it, is dropped.
    const auto labels = LabelOverrides("A=Bir;yok;B=İki=2;C=Üç");
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0], qMakePair(QString("A"), QString("Bir")));
    EXPECT_EQ(labels[1], qMakePair(QString("B"), QString("İki=2")));
}

} // namespace
