#include "PrintJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QJsonObject lines(std::initializer_list<qint64> counters)
{
    QJsonArray a;
    for (qint64 c : counters)
        a.append(c);
    return {{"lines", a}, {"printer", ""}};
}

class PrintJournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/ZENKORA.Yazdirma.Jnl"; }
};

} // namespace

TEST_F(PrintJournalTest, WhatIsOpenOutlivesTheProgramAndASettledJournalIsEmpty)
{
    QString a, b;
    {
        TPrintJournal j(path());
        a = j.Begin("1 Nolu Sipariş, 1. hazırlık yeri (SICAK)", lines({11, 12})).Id;
        j.Created(a, 17);
        j.Sent(a);
        b = j.Begin("40 Nolu Adisyon (KASA)", {{"bill", 40}, {"table", "Z1"}, {"department", "01"}}).Id;
        EXPECT_NE(a, b) << "each ticket has a job name of its own";
    }
    EXPECT_EQ(QFileInfo(path()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions())
        << "the owner's only";
    {
        TPrintJournal j(path());
        const QList<TPrintJournal::TEntry> open = j.Unsettled();
        ASSERT_EQ(open.size(), 2);
        EXPECT_EQ(open[0].Id, a);
        EXPECT_EQ(open[0].JobId, 17);
        EXPECT_TRUE(open[0].Sent);
        EXPECT_EQ(open[0].Marks, lines({11, 12}));
        EXPECT_EQ(open[1].What, "40 Nolu Adisyon (KASA)");
        EXPECT_EQ(open[1].JobId, 0);
        EXPECT_FALSE(open[1].Sent);
        j.Settle(a);
    }
    {
        TPrintJournal j(path());
        ASSERT_EQ(j.Unsettled().size(), 1);
        EXPECT_EQ(j.Unsettled()[0].Id, b);
        j.Settle(b);
    }
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_TRUE(TPrintJournal(path()).Unsettled().isEmpty());
}

TEST_F(PrintJournalTest, ARecordCutShortByACrashIsDroppedAndTheNextOneIsWhole)
{
    QString a;
    {
        TPrintJournal j(path());
        a = j.Begin("1 Nolu Sipariş", lines({1})).Id;
    }
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(R"({"id":"ordivex-cut","what":"2 Nolu Sip)");
    }
    QString b;
    {
        TPrintJournal j(path());
        ASSERT_EQ(j.Unsettled().size(), 1) << "the cut record was never acted on";
        b = j.Begin("3 Nolu Sipariş", lines({3})).Id;
    }
    TPrintJournal j(path());
    ASSERT_EQ(j.Unsettled().size(), 2);
    EXPECT_EQ(j.Unsettled()[0].Id, a);
    EXPECT_EQ(j.Unsettled()[1].Id, b);
}

TEST_F(PrintJournalTest, OneScannerAtATime)
{
    TPrintJournal first(path());
    try {
        TPrintJournal second(path());
        FAIL() << "a second scanner opened the journal";
    } catch (const EPrintingStopped& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("başka bir tarayıcı")) << e.what();
    }
}

TEST_F(PrintJournalTest, ATicketThatCannotBeJournalledIsRefused)
{
    QString a, beginError, createdError;
    {
        TPrintJournal j(path());
        a = j.Begin("1 Nolu Sipariş", lines({1})).Id;
        // The disk takes nothing more: no write may go past the journal's present end.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit full = old;
        full.rlim_cur = QFileInfo(path()).size();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        try {
            j.Begin("2 Nolu Sipariş, 1. hazırlık yeri (SICAK)", lines({2}));
        } catch (const EPrintingStopped& e) {
            beginError = QString::fromUtf8(e.what());
        }
        try {
            j.Created(a, 5);
        } catch (const EPrintingStopped& e) {
            createdError = QString::fromUtf8(e.what());
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(j.Unsettled().size(), 1);
        j.Sent(a);   // written again now that there is room
    }
    EXPECT_TRUE(beginError.contains("Yazdırma günlüğü yazılamıyor") && beginError.contains("2 Nolu Sipariş"))
        << beginError.toStdString();
    EXPECT_FALSE(createdError.isEmpty()) << "a job whose number is not kept must not be sent";
    // Nothing half-written was left to spoil the records after it.
    TPrintJournal j(path());
    ASSERT_EQ(j.Unsettled().size(), 1);
    EXPECT_EQ(j.Unsettled()[0].Id, a);
    EXPECT_EQ(j.Unsettled()[0].JobId, 0);
    EXPECT_TRUE(j.Unsettled()[0].Sent);
}
