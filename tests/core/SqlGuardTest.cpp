#include "SqlGuard.h"

#include <gtest/gtest.h>

namespace {

struct GuardCase {
    const char* name;
    const char* sql;
    bool accepted;
};

const GuardCase kCases[] = {
    {"PlainSelect", "SELECT KODU, ADI FROM STOK WHERE AKTIF = 1", true},
    {"LowerCaseWithCte", "with t as (select 1 as x) select x from t", true},
    {"LeadingCommentLines", "--- başlık\r\n/* not */ SELECT 1", true},
    {"BannedWordsInsideLiterals", "SELECT 'DELETE; DROP' AS A, [INTO] FROM \"UPDATE\"", true},
    {"BannedWordInComment", "SELECT 1 -- DELETE FROM X\n", true},
    {"WordsThatOnlyContainBannedOnes", "SELECT UPDATED_AT, INTOTAL, DELETED FROM T", true},
    {"SubSelectInWhere", "SELECT * FROM A WHERE ID IN (SELECT ID FROM B)", true},
    {"DeleteWithSubSelect", "DELETE FROM STOK WHERE KODU IN (SELECT KODU FROM X)", false},
    {"SecondStatementAfterSemicolon", "SELECT 1; DROP TABLE STOK", false},
    {"TrailingSemicolon", "SELECT 1;", false},
    {"SecondStatementWithoutSemicolon", "SELECT 1 DELETE FROM STOK", false},
    {"SelectInto", "SELECT * INTO YEDEK FROM STOK", false},
    {"ExecAfterSelect", "SELECT 1 EXEC xp_cmdshell 'dir'", false},
    {"ExecuteLongForm", "SELECT 1 EXECUTE sp_who", false},
    {"NumberGluedToWord", "SELECT 1DELETE FROM STOK", false},
    {"CommentEndsAtCarriageReturn", "SELECT 1 -- x\rDELETE FROM STOK", false},
    {"UnclosedLiteral", "SELECT 'abc FROM T", false},
    {"UnclosedComment", "SELECT 1 /* DELETE", false},
    {"StartsWithUpdate", "UPDATE STOK SET ADI = 'x'", false},
    {"StartsWithParenthesis", "(SELECT 1)", false},
    {"Empty", "  -- yalnız açıklama\n", false},
    {"MergeAfterCte", "WITH T AS (SELECT 1 X) MERGE INTO A USING T ON 1=1", false},
    {"GrantInside", "SELECT 1 GRANT SELECT ON T TO PUBLIC", false},
    {"CommentEndedByCarriageReturnThenSelect", "--- yorum; DELETE\rSELECT 1", true},
    {"BareTableName", "CARI", false},
    {"SemicolonAfterALineComment", "SELECT 1 -- ok\n; TRUNCATE TABLE CARI", false},
};

class SqlGuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SqlGuardTable, AcceptsOnlyOneReadOnlyQuery)
{
    const GuardCase& c = GetParam();
    QString reason;
    EXPECT_EQ(IsReadOnlySelect(QString::fromUtf8(c.sql), &reason), c.accepted) << c.sql;
    EXPECT_EQ(reason.isEmpty(), c.accepted) << reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlGuardTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

TEST(SqlGuard, ReasonNamesTheWordAndItsPosition)
{
    QString reason;
    ASSERT_FALSE(IsReadOnlySelect("SELECT 1 DROP TABLE T", &reason));
    EXPECT_TRUE(reason.contains("DROP")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("10")) << reason.toStdString();
}

} // namespace
