// A dataset that reads its rows on demand: the open reads the first rows only, the rest
// follow in batches; whatever needs every row reads them first, and what a list shows
// in the end is the very rows and values an open that reads everything gives.
#include "DDSet.h"
#include "FSDM.h"
#include "RecordingMessageSink.h"
#include "RowsSettle.h"
#include "TestFSDM.h"
#include "ZenkoraDB.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 3000;

class DDSetOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().table("SATIS",
                     {Col("SATISID", TColumnDef::Integer), Col("ADI", TColumnDef::String, 40), Col("TUTAR", TColumnDef::Float),
                      Col("TARIH", TColumnDef::DateTime)},
                     {"SATISID"});
        t.db().company().BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            t.db().company().ExecSql("INSERT INTO SATIS VALUES (?,?,?,?)",
                                     {i, QString("Ürün %1").arg(i), i * 0.25,
                                      i % 7 == 0 ? QVariant() : QVariant(QString("2020-08-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar('0')))});
        t.db().company().CommitTrans();
    }

    std::unique_ptr<TDDSet> open(bool onDemand)
    {
        auto ds = std::make_unique<TDDSet>();
        ds->CommandText = "SELECT SATISID, ADI, TUTAR, TARIH FROM SATIS ORDER BY SATISID";
        ds->FetchOnDemand = onDemand;
        ds->Open();
        return ds;
    }

    static QList<QVariantList> rowsOf(const TDDSet& ds)
    {
        QList<QVariantList> out;
        for (int r = 0; r < ds.ViewRowCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < ds.FieldCount(); ++f)
                row << ds.ViewValue(r, f);
            out << row;
        }
        return out;
    }


    TRecordingMessageSink sink;
    TTestFSDM t;
};

TEST_F(DDSetOnDemand, OpensWithItsFirstRowsAndEndsWithTheRowsOfAWholeRead)
{
    const auto whole = open(false);
    ASSERT_EQ(whole->RecordCount(), kRows);
    const QList<QVariantList> expected = rowsOf(*whole);

    const auto ds = open(true);
    EXPECT_TRUE(ds->FetchingRows());
    EXPECT_EQ(ds->ViewRowCount(), TDDSet::FirstFetch);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->FieldByName("ADI")->AsString(), "Ürün 1");
    int arrivals = 0;
    QObject::connect(ds.get(), &TDDSet::rowsArrived, [&] { ++arrivals; });
    SettleRows(*ds);
    EXPECT_FALSE(ds->FetchingRows());
    EXPECT_GE(arrivals, 1);
    EXPECT_EQ(rowsOf(*ds), expected);
}

TEST_F(DDSetOnDemand, HeldBatchesWaitUntilResumedAndThenAllCome)
{
    const auto ds = open(true);
    ds->HoldBackgroundFetch();
    // The batch posted by the open is let by while held, and no other takes its place.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ds->FetchingRows());
    EXPECT_EQ(ds->ViewRowCount(), TDDSet::FirstFetch);
    int arrivals = 0;
    QObject::connect(ds.get(), &TDDSet::rowsArrived, [&] { ++arrivals; });
    ds->ResumeBackgroundFetch();
    ds->ResumeBackgroundFetch();   // a second resume starts no second chain of batches
    QCoreApplication::processEvents();
    EXPECT_EQ(ds->ViewRowCount(), TDDSet::FirstFetch + TDDSet::FetchBatch);
    EXPECT_EQ(arrivals, 1);
    SettleRows(*ds);
    EXPECT_EQ(ds->ViewRowCount(), kRows);

    // Whatever needs every row still reads them while the batches are held.
    const auto held = open(true);
    held->HoldBackgroundFetch();
    EXPECT_EQ(held->RecordCount(), kRows);
    EXPECT_FALSE(held->FetchingRows());
}

TEST_F(DDSetOnDemand, WhatNeedsEveryRowReadsTheRestFirst)
{
    const std::vector<std::function<void(TDDSet&)>> needs = {
        [](TDDSet& ds) { EXPECT_EQ(ds.RecordCount(), kRows); },
        [](TDDSet& ds) {
            ds.Last();
            EXPECT_EQ(ds.RecNo(), kRows);
        },
        [](TDDSet& ds) {
            EXPECT_TRUE(ds.Locate("SATISID", {2999}));
            EXPECT_EQ(ds.FieldByName("ADI")->AsString(), "Ürün 2999");
        },
        [](TDDSet& ds) {
            ds.SetRecNo(2000);
            EXPECT_EQ(ds.FieldByName("SATISID")->AsInteger(), 2000);
        },
        [](TDDSet& ds) {
            int n = 0;
            for (ds.First(); !ds.Eof(); ds.Next())
                ++n;
            EXPECT_EQ(n, kRows);
        },
    };
    for (size_t i = 0; i < needs.size(); ++i) {
        SCOPED_TRACE(i);
        const auto ds = open(true);
        ASSERT_TRUE(ds->FetchingRows());
        needs[i](*ds);
        EXPECT_FALSE(ds->FetchingRows());
        EXPECT_EQ(ds->ViewRowCount(), kRows);
    }
}

TEST_F(DDSetOnDemand, AWriteOnTheConnectionWaitsForTheRowsOfTheOpen)
{
    // The list keeps the rows as they were when it was opened, as a whole read does,
    // whether the write comes from elsewhere or from the list itself.
    const auto ds = open(true);
    ASSERT_TRUE(ds->FetchingRows());
    FSDM->DB->ExecSql("DELETE FROM SATIS WHERE SATISID > 2500");
    EXPECT_FALSE(ds->FetchingRows());
    EXPECT_EQ(ds->ViewRowCount(), kRows);
    EXPECT_EQ(ds->ViewValue(kRows - 1, 0).toInt(), kRows);

    const auto edited = open(true);
    ASSERT_TRUE(edited->FetchingRows());
    edited->Edit();
    EXPECT_FALSE(edited->FetchingRows());
    edited->FieldByName("ADI")->SetValue("Değişti");
    edited->Post();
    EXPECT_EQ(edited->ViewRowCount(), 2500);
    EXPECT_EQ(FSDM->DB->OpenQuery("SELECT ADI FROM SATIS WHERE SATISID = 1").value(0, 0).toString(), "Değişti");
}

TEST_F(DDSetOnDemand, ClosedOrReopenedBeforeTheLastRowItReadsNoMore)
{
    const auto ds = open(true);
    ASSERT_TRUE(ds->FetchingRows());
    ds->Close();
    EXPECT_FALSE(ds->FetchingRows());
    ds->CommandText = "SELECT SATISID, ADI FROM SATIS WHERE SATISID <= 10";
    ds->Open();
    EXPECT_FALSE(ds->FetchingRows());
    EXPECT_EQ(ds->RecordCount(), 10);
    SettleRows(*ds);
    EXPECT_EQ(ds->RecordCount(), 10);
}

} // namespace
