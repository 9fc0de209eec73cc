// The read-only guard: one reading statement passes; anything that writes, executes or
// chains another statement is refused, whatever hides it.
#include "SqlGuard.h"

#include <gtest/gtest.h>

TEST(SqlGuard, OneReadingStatementPasses)
{
    const char* passing[] = {
        "SELECT KODU,ADI FROM CARI",
        "  select * from [CARI] where ADI = 'DROP; INSERT INTO x'",
        "WITH T AS (SELECT 1 AS N) SELECT N FROM T",
        "--- yorum; DELETE\rSELECT 1",
        "SELECT [UPDATE], \"INTO\" FROM CARI /* ; EXEC */",
        "SELECT UPDATED_AT, INTOTAL FROM CARI",
    };
    for (const char* sql : passing) {
        QString why;
        EXPECT_TRUE(IsReadOnlySelect(QString::fromUtf8(sql), &why)) << sql << " " << why.toStdString();
    }
}

TEST(SqlGuard, WritingOrChainedTextIsRefused)
{
    const char* refused[] = {
        "DELETE FROM CARI WHERE KODU IN (SELECT KODU FROM CARI)",
        "SELECT * FROM CARI; DROP TABLE CARI",
        "SELECT * INTO YEDEK FROM CARI",
        "WITH T AS (SELECT 1 N) DELETE FROM CARI",
        "SELECT 1 EXEC xp_cmdshell 'dir'",
        "CARI",
        "(SELECT 1)",
        "",
        "SELECT 'kapanmayan",
        "SELECT 1 /* kapanmayan",
        "SELECT 1 -- ok\n; TRUNCATE TABLE CARI",
        "select * from cari where 1=1 merge x",
        "SELECT 1 GRANT",
    };
    for (const char* sql : refused) {
        QString why;
        EXPECT_FALSE(IsReadOnlySelect(QString::fromUtf8(sql), &why)) << sql;
        EXPECT_FALSE(why.isEmpty()) << sql;
    }
}
