/*
 * Checks a journal file of print tickets by writing to it, closing it and opening it again, as a
 * restarted program would. A ticket goes through Begin, Created, Sent and Marked, and leaves the
 * journal with Settle; what is still open is read back at the next opening. A journal that cannot
 * be read whole, or is reported missing, goes on hold, and its tickets wait there until Release
 * says whether they were printed. One journal object at a time may have the file open, so the
 * tests close each one, mostly by ending a block, before making the next.
 */
#include "PrintJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Builds what an order ticket marks: its line counters and an empty printer name. The comparisons
// with Marks expect this whole object back, the empty printer included.
QJsonObject lines(std::initializer_list<qint64> counters)
{
    QJsonArray a;
    for (qint64 c : counters)
        a.append(c);
    return {{"lines", a}, {"printer", ""}};
}

// gtest makes a new fixture for each test, so each starts in an empty folder of its own, and
// path() leads repeated openings in one test to the same file.
class PrintJournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/ZENKORA.Yazdirma.Jnl"; }
};

} // namespace

TEST_F(PrintJournalTest, WhatIsOpenOutlivesTheProgramAndASettledJournalIsEmpty)
{
    QString a, b;
    qint64 emptySize = 0;
    {
        // The block ends the journal's life before the next opening; a second one on the same path
        // while this is alive would be refused.
        TPrintJournal j(path());
        // A new file already holds its first line. Its size is kept to tell later that a settled
        // journal was cut back to just that line.
        emptySize = QFileInfo(path()).size();
        EXPECT_GT(emptySize, 0) << "a new journal names itself";
        a = j.Begin("1 Nolu Sipariş, 1. hazırlık yeri (SICAK)", lines({11, 12})).Id;
        j.Created(a, 17);
        j.Sent(a);
        // This ticket is neither created at the server nor sent, so it must come back with job
        // number 0 and Sent off.
        b = j.Begin("40 Nolu Adisyon (KASA)", {{"bill", 40}, {"table", "Z1"}, {"department", "01"}}).Id;
        EXPECT_NE(a, b) << "each ticket has a job name of its own";
    }
    // Takes the owner's read and write bits away and expects nothing to remain. Qt reports the
    // current user's rights apart from the owner's, so both pairs are removed.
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
        // Settles the first ticket alone; the next opening must find the second by itself, which
        // shows that the settling was written to the file.
        j.Settle(a);
    }
    {
        TPrintJournal j(path());
        ASSERT_EQ(j.Unsettled().size(), 1);
        EXPECT_EQ(j.Unsettled()[0].Id, b);
        j.Settle(b);
    }
    EXPECT_EQ(QFileInfo(path()).size(), emptySize) << "cut back to its first line";
    TPrintJournal j(path());
    EXPECT_TRUE(j.Unsettled().isEmpty());
    EXPECT_FALSE(j.Hold().Active);
    EXPECT_FALSE(j.IsNew()) << "the same journal, not a new one";
}

// A marked ticket waits for its job to complete in the file only: tickets settled after it
// in the same opening do not cut it away, and the next opening follows it (here a file
// of many reads' length, its records read across the reads' edges).
TEST_F(PrintJournalTest, MarkedTicketsWaitInTheFileWhateverIsSettledAfterThem)
{
    // Enough tickets to make the file longer than 262144 bytes, which is checked below.
    constexpr int kTickets = 1000;
    QStringList marked;
    {
        TPrintJournal j(path());
        for (int t = 1; t <= kTickets; ++t) {
            const QString id = j.Begin(QString("%1 Nolu Sipariş").arg(t), lines({t})).Id;
            // t starts at 1 here and at 0 in the reading loop, so job 100 + t is compared there
            // with 101 + t.
            j.Created(id, 100 + t);
            j.Sent(id);
            j.Marked(id);
            marked << id;
            // Begins and settles another ticket after each marked one. Cutting the file back at
            // such a moment would lose the marked tickets before it.
            j.Settle(j.Begin("40 Nolu Adisyon (KASA)", {{"bill", 40}}).Id);   // never sent
        }
        // Marked tickets are no longer listed in the opening that marked them, though they are
        // still in the file.
        EXPECT_TRUE(j.Unsettled().isEmpty()) << "nothing of them is held in memory";
    }
    TPrintJournal j(path());
    const QList<TPrintJournal::TEntry> open = j.Unsettled();
    ASSERT_EQ(open.size(), kTickets);
    EXPECT_GT(QFileInfo(path()).size(), 4 * 65536);
    for (int t = 0; t < kTickets; ++t) {
        EXPECT_EQ(open[t].Id, marked[t]);
        EXPECT_TRUE(open[t].Marked);
        EXPECT_EQ(open[t].JobId, 101 + t);
        // What a waiting ticket says is not held, but read back whole when asked for.
        EXPECT_TRUE(open[t].What.isEmpty() && open[t].Marks.isEmpty());
        // Whole fetches the text and marks for the one entry asked about, so a long list of
        // waiting tickets can stay small in memory.
        const TPrintJournal::TEntry whole = j.Whole(open[t]);
        EXPECT_EQ(whole.What, QString("%1 Nolu Sipariş").arg(t + 1));
        EXPECT_EQ(whole.Marks, lines({t + 1}));
        EXPECT_EQ(whole.JobId, 101 + t);
    }
}

// The tickets a long scan left are gone through a part at a time, in the order they
// were begun: what is settled or marked in one part is gone from the later ones and
// from the journal, what is left waits for the next opening, and once the last is
// settled the file is cut back.
TEST_F(PrintJournalTest, WaitingTicketsAreGoneThroughAPartAtATime)
{
    // begun keeps the order in which the tickets were made; a ticket's place in it gives its job
    // number and line counter back.
    QStringList begun, unsent;
    qint64 emptySize = 0;
    {
        TPrintJournal j(path());
        emptySize = QFileInfo(path()).size();
        for (int t = 1; t <= 23; ++t) {
            const QString id = j.Begin(QString("%1 Nolu Sipariş").arg(t), lines({t})).Id;
            begun << id;
            j.Created(id, 100 + t);
            // Tickets 7, 14 and 21 stop after Created, so 20 of the 23 wait as marked and 3 were
            // not sent.
            if (t % 7 == 0) {
                unsent << id;   // the program stopped before the server took it whole
                continue;
            }
            j.Sent(id);
            j.Marked(id);
        }
    }
    // One opening of the journal: how many tickets come at once, what is done with each, and which
    // must be left afterwards.
    struct TPass {
        const char* what;
        qsizetype partSize;
        std::function<void(TPrintJournal&, const TPrintJournal::TEntry&, int)> act;
        QStringList leftAfter;   // in order
    };
    // Places are counted from 0 over the 23 tickets, so the unsent ones are at 6, 13 and 20. Ten
    // tickets at odd places remain, place 13 being left out as unsent.
    QStringList odd;   // the waiting ones at even places are settled first
    for (int i = 0; i < begun.size(); ++i)
        if (!unsent.contains(begun[i]) && i % 2 == 1)
            odd << begun[i];
    const TPass passes[] = {
        {"settled and marked in parts of 4", 4,
         [&](TPrintJournal& j, const TPrintJournal::TEntry& e, int i) {
             if (!e.Sent) {
                 EXPECT_EQ(e.Marks, lines({i + 1})) << "what an unmarked ticket says comes with it";
                 // Sending and marking takes the ticket off this opening's list, but not out of
                 // the file. The second pass therefore meets 13 tickets: the ten odd ones and the
                 // three marked here.
                 j.Sent(e.Id);
                 j.Marked(e.Id);
             } else if (i % 2 == 0) {
                 j.Settle(e.Id);
             }
         },
         odd},
        {"the rest settled in one part", 100, [](TPrintJournal& j, const TPrintJournal::TEntry& e, int) { j.Settle(e.Id); },
         {}},
    };
    for (const TPass& p : passes) {
        SCOPED_TRACE(p.what);
        // A new opening for each pass, since tickets marked in the first are listed again only
        // after the journal is reopened.
        TPrintJournal j(path());
        const QList<TPrintJournal::TEntry> before = j.Unsettled();
        QStringList seen;
        // The callback settles and marks tickets in the same journal while it is being gone
        // through. That must neither skip a later ticket nor bring one twice, which the comparison
        // of seen with before checks.
        j.ForEachUnsettled(
            [&](const QList<TPrintJournal::TEntry>& part) {
                EXPECT_LE(part.size(), p.partSize);
                for (const TPrintJournal::TEntry& e : part) {
                    seen << e.Id;
                    const int i = int(begun.indexOf(e.Id));
                    // indexOf gives -1 for an unknown ticket. ASSERT leaves the callback at that
                    // point, before the place is used for the checks and actions below.
                    ASSERT_GE(i, 0);
                    EXPECT_EQ(e.JobId, 101 + i);
                    // Holds in the first pass alone; by the second, the unsent tickets have been
                    // marked as well.
                    if (&p == passes)
                        EXPECT_EQ(e.Marked, !unsent.contains(e.Id));
                    p.act(j, e, i);
                }
            },
            p.partSize);
        QStringList all;
        for (const TPrintJournal::TEntry& e : before)
            all << e.Id;
        EXPECT_EQ(seen, all) << "every one once, in the order begun";
        QStringList left;
        for (const TPrintJournal::TEntry& e : j.Unsettled())
            left << e.Id;
        EXPECT_EQ(left, p.leftAfter) << "those marked here wait for the next opening";
    }
    EXPECT_EQ(QFileInfo(path()).size(), emptySize) << "cut back once the last was settled";
    TPrintJournal j(path());
    EXPECT_TRUE(j.Unsettled().isEmpty());
}

// A journal set aside or found missing holds its waiting tickets with what they said, so
// that the hold names them and a release marks them.
TEST_F(PrintJournalTest, AHoldKeepsWhatWaitingTicketsSaid)
{
    for (const bool spoilt : {true, false}) {
        SCOPED_TRACE(spoilt ? "set aside" : "missing");
        // Both rounds use the same path, so the folder is emptied and made again for the second.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        {
            TPrintJournal j(path());
            const QString id = j.Begin("7 Nolu Sipariş, 1. hazırlık yeri (SICAK)", lines({70, 71})).Id;
            j.Created(id, 5);
            j.Sent(id);
            j.Marked(id);
        }
        // Appended text that is no record makes the constructor itself set the journal aside. In
        // the other round the file is left as it is and HoldMissing is called, since that hold is
        // declared by the caller.
        if (spoilt) {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("kırık kayıt");
        }
        TPrintJournal j(path());
        if (!spoilt)
            j.HoldMissing("kayboldu");
        ASSERT_TRUE(j.Hold().Active);
        ASSERT_EQ(j.Hold().Entries.size(), 1);
        EXPECT_EQ(j.Hold().Entries[0].Marks, lines({70, 71}));
        EXPECT_TRUE(j.HoldText().contains("7 Nolu Sipariş, 1. hazırlık yeri (SICAK)")) << j.HoldText().toStdString();
        // Released as printed, the ticket goes back to the open ones with its marks, in this same
        // opening.
        ASSERT_TRUE(j.Release(true));
        ASSERT_EQ(j.Unsettled().size(), 1);
        EXPECT_EQ(j.Unsettled()[0].Marks, lines({70, 71})) << "marked by the next scan";
    }
}

namespace {

// Ways a journal is spoilt while the program is stopped. keepsEntry: the ticket's
// opening record is still readable, so the hold names it.
struct TDamage {
    // Goes into the trace, so a failure names the damage it happened with.
    const char* name;
    bool keepsEntry;
    // Gets the journal's path and its undamaged bytes. It returns false when the damage could not
    // be done, which stops the test rather than letting it run on an intact file.
    std::function<bool(const QString& path, const QByteArray& bytes)> spoil;
};

// Replaces the whole file. A short write counts as a failure, so a half-made damage is not
// mistaken for the wanted one.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The first cut keeps the journal's own first line and 29 bytes of the ticket's opening record,
// too little to read it. The folder case makes the path exist as something that cannot be opened
// as a file.
const TDamage kDamages[] = {
    {"cut inside the opening record", false,
     [](const QString& p, const QByteArray& b) { return writeBytes(p, b.left(b.indexOf("\n") + 30)); }},
    {"cut inside the job record", true,
     [](const QString& p, const QByteArray& b) {
         // Cuts in the middle of the key "job", after the complete opening record, so the ticket
         // can still be named.
         return writeBytes(p, b.left(b.indexOf("\"job\":17") + 4));
     }},
    {"garbage", false, [](const QString& p, const QByteArray&) { return writeBytes(p, QByteArray(300, '\xa7')); }},
    {"zero bytes", false, [](const QString& p, const QByteArray& b) { return writeBytes(p, QByteArray(b.size(), '\0')); }},
    {"one byte changed", true,
     [](const QString& p, const QByteArray& b) {
         QByteArray c = b;
         // Turns "sent" into "sSnt". The length and the JSON form stay right, so the damage has to
         // be noticed from the content.
         c[c.indexOf("\"sent\"") + 2] = 'S';
         return writeBytes(p, c);
     }},
    {"a folder in its place", false, [](const QString& p, const QByteArray&) { return QFile::remove(p) && QDir().mkdir(p); }},
};

} // namespace

// Each damage is tried with both answers a person can give, printed and not printed.
TEST_F(PrintJournalTest, AJournalThatCannotBeReadWholeIsMovedAsideAndHeldUntilSettled)
{
    for (const TDamage& d : kDamages) {
        for (const bool printed : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (printed ? ", settled as printed" : ", settled as not printed"));
            // A folder for each round, so that a file moved aside in one is not counted in the
            // next.
            QTemporaryDir here;
            const QString p = here.path() + "/ZENKORA.Yazdirma.Jnl";
            QString a;
            {
                TPrintJournal j(p);
                a = j.Begin("1 Nolu Sipariş, 1. hazırlık yeri (SICAK)", lines({11, 12})).Id;
                j.Created(a, 17);
                j.Sent(a);
            }
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray before = f.readAll();
            f.close();
            ASSERT_TRUE(d.spoil(p, before));
            // Empty for a folder, which has no bytes to compare; the comparison further down is
            // then skipped.
            const QByteArray spoilt = QFileInfo(p).isDir() ? QByteArray() : [&] {
                QFile g(p);
                return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray();
            }();

            // The second opening must find the hold still there and must not move anything aside
            // again.
            for (int open = 0; open < 2; ++open) {
                TPrintJournal j(p);
                ASSERT_TRUE(j.Hold().Active) << "opened " << open + 1 << " times";
                EXPECT_TRUE(j.Unsettled().isEmpty()) << "nothing is settled while held";
                // Looks for folders as well as files, because one of the damages puts a folder in
                // the journal's place.
                const QStringList aside = QDir(here.path()).entryList({"ZENKORA.Yazdirma.Jnl.Bozuk-*"},
                                                                       QDir::AllEntries | QDir::NoDotAndDotDot);
                ASSERT_EQ(aside.size(), 1) << "moved aside once, not deleted";
                EXPECT_EQ(j.Hold().Aside, here.path() + "/" + aside[0]);
                if (!spoilt.isEmpty()) {
                    QFile g(j.Hold().Aside);
                    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
                    EXPECT_EQ(g.readAll(), spoilt) << "kept as it was";
                }
                ASSERT_EQ(j.Hold().Entries.size(), d.keepsEntry ? 1 : 0);
                if (d.keepsEntry) {
                    EXPECT_EQ(j.Hold().Entries[0].Marks, lines({11, 12}));
                }
                // The text has to tell the person which switch of the program settles the hold.
                EXPECT_TRUE(j.HoldText().contains("--yazdirma-gunlugu-coz")) << j.HoldText().toStdString();
            }
            {
                TPrintJournal j(p);
                EXPECT_TRUE(j.Release(printed));
                EXPECT_FALSE(j.Hold().Active);
            }
            TPrintJournal j(p);
            EXPECT_FALSE(j.Hold().Active) << "the decision outlives the program";
            // Settled as printed, a ticket that could be read stays open as sent, so that its
            // lines get marked. Settled as not printed, or with no readable ticket, nothing
            // remains.
            const qsizetype left = printed && d.keepsEntry ? 1 : 0;
            ASSERT_EQ(j.Unsettled().size(), left);
            if (left) {
                EXPECT_TRUE(j.Unsettled()[0].Sent) << "marked by the next scan, not printed again";
                EXPECT_EQ(j.Unsettled()[0].Id, a);
            }
        }
    }
}

TEST_F(PrintJournalTest, AMissingJournalHeldByTheScannerStaysHeldUntilSettled)
{
    QString identity;
    {
        TPrintJournal j(path());
        EXPECT_TRUE(j.IsNew());
        // The identity is written to the file: the next opening gives the same one and no longer
        // counts as new, even though the journal is on hold.
        identity = j.Identity();
        j.HoldMissing("silinmiş");
    }
    {
        TPrintJournal j(path());
        EXPECT_FALSE(j.IsNew());
        EXPECT_EQ(j.Identity(), identity);
        EXPECT_TRUE(j.Hold().Active);
        EXPECT_TRUE(j.HoldText().contains("silinmiş"));
        // The calls run from left to right, so the second one comes when the hold is already
        // released and has nothing left to release.
        EXPECT_FALSE(j.Release(false) && j.Release(false)) << "released once";
    }
    TPrintJournal j(path());
    EXPECT_FALSE(j.Hold().Active);
}

TEST_F(PrintJournalTest, OneScannerAtATime)
{
    TPrintJournal first(path());
    try {
        // The refusal comes from the constructor, so FAIL is reached just when the second opening
        // succeeded.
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
        // SIGXFSZ has to be ignored first: by default it ends the process when a write passes the
        // size limit, while ignored it lets the write fail with an error. The old limit is kept so
        // it can be put back.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit full = old;
        // The limit is the journal's present size, so even one more byte at its end fails. The
        // hard limit stays unchanged, which allows raising the soft one again.
        full.rlim_cur = QFileInfo(path()).size();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        // The messages are caught now and checked later, because the limit holds for the whole
        // process, and other files written meanwhile would meet it too.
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
        // The refused second ticket is not listed: one that could not be written must not count as
        // begun.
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
    // The failed Created left no job number behind, while Sent, written once there was room, was
    // kept.
    EXPECT_EQ(j.Unsettled()[0].JobId, 0);
    EXPECT_TRUE(j.Unsettled()[0].Sent);
}

namespace {

// Marks of an order ticket with its order and place, the two values a job's name has to carry
// besides the line counters.
QJsonObject orderLines(const QList<qint64>& counters, qint64 order, int place, const QString& printer)
{
    QJsonArray a;
    for (qint64 c : counters)
        a.append(c);
    return {{"lines", a}, {"printer", printer}, {"order", order}, {"place", place}};
}

// Takes the counters out of marks in their order. Marks without lines give an empty list.
QList<qint64> countersOf(const QJsonObject& marks)
{
    QList<qint64> out;
    for (const QJsonValue& v : marks.value("lines").toArray())
        out << v.toInteger();
    return out;
}

} // namespace

// A job's name says what its ticket marks, so that a lost journal can be made good from
// the printer server: read back it gives the same lines, bill, order and place, within
// the server's 255 bytes; what does not fit is told, and names of others are not taken.
TEST_F(PrintJournalTest, AJobsNameCarriesWhatItsTicketMarks)
{
    // 200 numbers of seven digits need 1400 bytes for the digits alone, far over the 255 a name
    // may have.
    QList<qint64> many;
    for (qint64 c = 1000000; c < 1000400; c += 2)
        many << c;   // no two in a row: no range can shorten them
    struct TCase {
        const char* what;
        QJsonObject marks;
        QList<qint64> lines;   // what the name gives back
        bool whole;
    };
    // The first case is given out of order and comes back sorted: 7, 5, 6, 9, 12, 11 becomes 5, 6,
    // 7, 9, 11, 12.
    const TCase cases[] = {
        {"ranges", orderLines({7, 5, 6, 9, 12, 11}, 20001, 3, ""), {5, 6, 7, 9, 11, 12}, true},
        {"a printer noted", orderLines({40}, 20002, 11, "MUTFAK"), {40}, true},
        {"too many lines", orderLines(many, 20003, 1, ""), {}, false},
    };
    TPrintJournal j(path());
    const QString prefix = TPrintJournal::JobNamePrefix(path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = j.Begin(c.what, c.marks).Id;
        EXPECT_TRUE(name.startsWith(prefix)) << name.toStdString();
        // Counted in UTF-8 bytes, since the limit is in bytes and a letter such as ş takes two.
        EXPECT_LE(name.toUtf8().size(), 255);
        QJsonObject back;
        bool whole = false;
        ASSERT_TRUE(TPrintJournal::MarksOfJobName(name, back, &whole)) << name.toStdString();
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(back.value("order").toInteger(), c.marks.value("order").toInteger());
        EXPECT_EQ(back.value("place").toInt(), c.marks.value("place").toInt());
        // The name tells that a printer was noted, not which one: "MUTFAK" comes back as true.
        EXPECT_EQ(back.value("printer").toBool(), !c.marks.value("printer").toString().isEmpty());
        const QList<qint64> got = countersOf(back);
        if (c.whole) {
            EXPECT_EQ(got, c.lines);
        } else {
            // A shortened list must still be of use and must be a true beginning of the full one.
            // A number cut in half at the end would name a different line.
            EXPECT_GT(got.size(), 10);
            EXPECT_LT(got.size(), many.size());
            EXPECT_EQ(got, many.mid(0, got.size())) << "the first lines, each as it was";
        }
    }
    const QString bill = j.Begin("40001 Nolu Adisyon", {{"bill", 40001}, {"table", "Z1"}, {"department", "01"}}).Id;
    QJsonObject back;
    ASSERT_TRUE(TPrintJournal::MarksOfJobName(bill, back));
    // Table and department are not carried in the name; the bill number alone comes back.
    EXPECT_EQ(back, (QJsonObject{{"bill", 40001}}));
    EXPECT_NE(j.Begin("1", lines({1})).Id, j.Begin("1", lines({1})).Id) << "every job a name of its own";

    // Names of other programs and malformed ones must be turned down, or their jobs would mark
    // lines here. Among them is a range that runs backwards, 9-3.
    for (const char* other : {"ordivex-0b7c7a8e-5a55-4c6a-9d0e-6f2f4f0b1a11", "SIPARIS.RPF", "ordivex ab12cd34 k A x",
                              "ordivex ab12cd34 k S 1 2 9-3", "ordivex ab12cd34 k S 1 2 5 -", "ordivex ab12cd34 k Q 1"})
        EXPECT_FALSE(TPrintJournal::MarksOfJobName(other, back)) << other;
    // Another folder (or computer) names its jobs otherwise; the same one always alike.
    EXPECT_NE(TPrintJournal::JobNamePrefix(dir.path() + "/B/ZENKORA.Yazdirma.Jnl"), prefix);
    // The prefix depends on the path alone, which lets a new journal in the same place recognise
    // the jobs of a lost one.
    EXPECT_EQ(TPrintJournal::JobNamePrefix(path()), prefix);
}

// The tickets the printer server still knows join the hold once, survive a restart, and
// with the person's "printed" are marked (not printed) like the journal's own.
TEST_F(PrintJournalTest, TicketsFoundAtThePrinterServerAreHeldAndSettledWithTheRest)
{
    QString own;
    {
        TPrintJournal j(path());
        own = j.Begin("1 Nolu Sipariş", lines({1})).Id;
        j.Created(own, 7);
        j.Sent(own);
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The unfinished record puts the journal on hold at the next opening, while the ticket before
    // it stays readable.
    f.write("{\"id\":");   // a record cut short
    f.close();
    TPrintJournal::TEntry server;
    server.Id = TPrintJournal::JobNamePrefix(path()) + "abc S 20 1 5-6";
    server.What = "20 Nolu Sipariş, 1. hazırlık yeri (MUTFAK)";
    server.Marks = orderLines({5, 6}, 20, 1, "");
    server.JobId = 8;
    {
        TPrintJournal j(path());
        ASSERT_TRUE(j.Hold().Active);
        EXPECT_FALSE(j.Hold().Asked);
        // value(0) gives an empty entry when the hold has none, where indexing would fail
        // outright.
        TPrintJournal::TEntry again = j.Hold().Entries.value(0);
        // The ticket already held comes in a second time and must not be doubled, so two entries
        // are expected afterwards, not three.
        j.HoldAlso({again, server});   // the journal's own ticket is known by its job's name too
    }
    // Opened again to show that the added ticket and the note that the server was asked are both
    // kept in the file.
    TPrintJournal j(path());
    ASSERT_TRUE(j.Hold().Active);
    EXPECT_TRUE(j.Hold().Asked) << "the server is asked once";
    ASSERT_EQ(j.Hold().Entries.size(), 2);
    EXPECT_TRUE(j.HoldText().contains(server.What));
    ASSERT_TRUE(j.Release(true));
    const QList<TPrintJournal::TEntry> open = j.Unsettled();
    ASSERT_EQ(open.size(), 2);
    // The journal's own ticket comes first and the one added from the server after it.
    EXPECT_EQ(open[0].Id, own);
    EXPECT_EQ(open[1].Id, server.Id);
    EXPECT_TRUE(open[1].Sent) << "marked by the next scan, not printed";
    EXPECT_EQ(open[1].JobId, 8) << "followed at the server until it completed";
    EXPECT_EQ(open[1].Marks, server.Marks);
}
