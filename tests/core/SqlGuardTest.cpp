// The read-only query check applied to SQL that comes with layout content.
#include "SqlGuard.h"

#include <gtest/gtest.h>

TEST(SqlGuardTest, OnlyOneStatementThatReads)
{
    const struct {
        const char* sql;
        bool ok;
    } cases[] = {
        {"SELECT * FROM SATIR", true},
        {"  select a, b from t where x = 1", true},
        {"WITH c AS (SELECT 1 AS A) SELECT * FROM c", true},
        {"SELECT 'DELETE; DROP TABLE X' AS T FROM [INSERT]", true},
        {"SELECT 1 -- ; DELETE\n FROM T", true},
        {"SELECT 1 /* UPDATE T; */ FROM T", true},
        {"SELECT \"INTO\" FROM T", true},
        {"SELECT * FROM TUPDATE", true},
        {"SELECT 1; DELETE FROM T", false},
        {"SELECT 1;", false},
        {"DELETE FROM T", false},
        {"UPDATE T SET A = 1", false},
        {"SELECT * INTO Y FROM T", false},
        {"WITH c AS (SELECT 1 AS A) DELETE FROM T", false},
        {"EXEC sp_who", false},
        {"SELECT * FROM T WHERE 1 = (SELECT 1) DROP TABLE T", false},
        {"SELECT 'unclosed FROM T", false},
        {"SELECT 1 /* open", false},
        {"", false},
        {"-- SELECT", false},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(IsReadOnlySelect(QString::fromUtf8(c.sql), &why), c.ok) << c.sql;
        EXPECT_EQ(why.isEmpty(), c.ok) << c.sql;
    }
    EXPECT_FALSE(IsReadOnlySelect("TRUNCATE TABLE T", nullptr));
}
