/*
 * Gives each test its own database and pins the process-wide setting cache, program date and
 * layout hooks, so results depend neither on the day nor on the test before. SetUp puts these
 * globals in a known state and TearDown resets them. In between, a test writes settings, opens
 * datasets by SQL and hands the lines of a layout run to ExpectLines.
 */
#pragma once
// A company database with CONFIG, a recording message seam, a fixed program date and
// clock, and helpers to build datasets and run layouts.
#include "DDSet.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "TestFSDM.h"
#include "TextLayout.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

class TLayoutFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        fx.db().table("CONFIG",
                      {Col("CONFIGID", TColumnDef::AutoInc), Col("PROGNAME", TColumnDef::String, 50),
                       Col("SECTIONSTR", TColumnDef::String, 200), Col("KEYNAME", TColumnDef::String, 200),
                       Col("VALUESTR", TColumnDef::String, 200), Col("TYPES", TColumnDef::SmallInt),
                       Col("ALTERNATIVES", TColumnDef::String, 255)},
                      {"CONFIGID"});
        SetProgramDateSource([] { return QDate(2024, 3, 5); });
        TextLayoutHooks() = TTextLayoutHooks();
        // The clock says 1 June 2024 while the program date is 5 March 2024, so printed text shows
        // which of the two a layout used.
        TextLayoutHooks().Now = [] { return QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30)); };
    }
    void TearDown() override
    {
        ClearSettingCache();
        SetProgramDateSource({});
        TextLayoutHooks() = TTextLayoutHooks();
    }

    std::unique_ptr<TDDSet> Query(const QString& sql) { return OpenSql(sql); }

    void Setting(const QString& section, const QString& key, const QString& value)
    {
        WriteSetting(section, key, value);
        // Drops a value cached by an earlier read, so that the next read sees the one just
        // written.
        UncacheSetting(section, key);
    }
    void PcSetting(const QString& section, const QString& key, const QString& value) { WritePcSetting(section, key, value); }

    QStringList RunLayout(const QStringList& lines, TDDSet* header, TDDSet* detail, const QString& name = "TEST.RPF")
    {
        TTextLayoutRun run(lines, header, detail, name);
        run.Run();
        return run.Lines.toStringList();
    }

    static QString Esc(char c) { return QString(QChar(27)) + QChar(c); }

    TTestFSDM fx;
    TRecordingMessageSink sink;
};

// Shows both lists line by line when they differ.
inline void ExpectLines(const QStringList& actual, const QStringList& expected)
{
    // EXPECT, not ASSERT: a difference in length must not stop the line by line comparison below.
    EXPECT_EQ(actual.size(), expected.size());
    for (int i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        // Past the end of the shorter list value() gives the marker, so with two actual lines and
        // three expected, index 2 still reports the third.
        const QString a = actual.value(i, QStringLiteral("<none>"));
        const QString e = expected.value(i, QStringLiteral("<none>"));
        EXPECT_EQ(a.toStdString(), e.toStdString()) << "line " << i;
    }
}
