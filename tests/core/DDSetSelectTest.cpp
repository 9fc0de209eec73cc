// The SELECT a dataset composes from its properties, as text, for both engines.
#include "DDSet.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the table: setup changes properties on a new dataset, and the two texts are what it
// must compose for SQL Server and for SQLite.
struct SelectCase {
    const char* name;
    std::function<void(TDDSet&)> setup;
    QString server;
    QString embedded;
};

// The texts are compared character by character, blanks included. The lock and index hints and TOP
// belong to the server's form; the embedded form leaves the hints out and puts a LIMIT at the end
// instead of TOP.
TEST(DDSetSelect, ComposesTheStatementForEachEngine)
{
    // Two rows mark the border for brackets: the 26 letters plus four digits make 30 characters
    // and are bracketed, one digit more and the name stands bare.
    const SelectCase cases[] = {
        {"columns and own filter",
         [](TDDSet& d) {
             // A filter gets its own parentheses inside those of the WHERE, so an OR within one
             // filter cannot reach into the next.
             d.eTableName = "STOK";
             d.eColumns = "STOKID,ADI,SDEPART,SFIYAT1,SDOVIZ,KODU";
             d.eFilter = "TURU='Mamul'";
         },
         "SELECT STOKID,ADI,SDEPART,SFIYAT1,SDOVIZ,KODU FROM [STOK] WITH(NOLOCK )  WHERE ( (TURU='Mamul') )",
         "SELECT STOKID,ADI,SDEPART,SFIYAT1,SDOVIZ,KODU FROM [STOK] WHERE ( (TURU='Mamul') )"},
        {"all columns with order",
         [](TDDSet& d) {
             // Without eColumns the list is " *", which explains the two blanks after SELECT.
             d.eTableName = "ADSSATIR";
             d.eOrder = "COUNTER";
         },
         "SELECT  * FROM [ADSSATIR] WITH(NOLOCK )  ORDER BY COUNTER ", "SELECT  * FROM [ADSSATIR] ORDER BY COUNTER "},
        {"31-character name is used without brackets",
         [](TDDSet& d) { d.eTableName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"; },
         "SELECT  * FROM ABCDEFGHIJKLMNOPQRSTUVWXYZ12345 WITH(NOLOCK ) ",
         "SELECT  * FROM ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"},
        {"30-character name is bracketed",
         [](TDDSet& d) { d.eTableName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"; },
         "SELECT  * FROM [ABCDEFGHIJKLMNOPQRSTUVWXYZ1234] WITH(NOLOCK ) ",
         "SELECT  * FROM [ABCDEFGHIJKLMNOPQRSTUVWXYZ1234]"},
        {"no lock hint and no index",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             // With neither hint the whole WITH part disappears, so here both engines get the same
             // text.
             d.eNotUseWithNoLock = true;
         },
         "SELECT  * FROM [STOK]", "SELECT  * FROM [STOK]"},
        {"no lock hint with an index",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eNotUseWithNoLock = true;
             // The blanks around the index name are trimmed. The index hint stands in WITH even
             // though the lock hint is switched off.
             d.eForceIndexName = " IX_KODU ";
         },
         "SELECT  * FROM [STOK] WITH(INDEX=IX_KODU) ", "SELECT  * FROM [STOK]"},
        {"lock hint with an index",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eForceIndexName = "IX_KODU";
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK , INDEX=IX_KODU) ", "SELECT  * FROM [STOK]"},
        {"master-detail first, then the filters joined by AND",
         [](TDDSet& d) {
             d.eTableName = "FSSTRARV";
             // The parameter stays in the text as a named placeholder; its value is not filled in
             // while composing.
             d.eMasterDetayFilter = "ADISYONID = :ADISYONID";
             d.eFilter = "DURUM=1";
             d.eFilterUser = "GARSONID=3";
             d.eFilterSube = "SUBEID='01'";
         },
         "SELECT  * FROM [FSSTRARV] WITH(NOLOCK )  WHERE ( (ADISYONID = :ADISYONID)  AND  (DURUM=1)  AND  "
         "(GARSONID=3)  AND  (SUBEID='01') )",
         "SELECT  * FROM [FSSTRARV] WHERE ( (ADISYONID = :ADISYONID)  AND  (DURUM=1)  AND  (GARSONID=3)  AND  "
         "(SUBEID='01') )"},
        {"blank and switched-off filters give no WHERE",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             // A filter of blanks counts as none. Were it kept, the statement would contain empty
             // parentheses.
             d.eMasterDetayFilter = "   ";
             d.eFilter = "  ";
             d.eFilterUser = "GARSONID=3";
             d.eFilterSube = "SUBEID='01'";
             // The options are flags joined with |. The two filters they name are dropped although
             // they hold text, and with nothing left the word WHERE goes too.
             d.eFilterOptions = foNotUseUserFilter | foNotUseSubeFilter;
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK ) ", "SELECT  * FROM [STOK]"},
        {"switched-off own filter, user filter kept",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eFilter = "A=1";
             d.eFilterUser = "B=2";
             // Switches off eFilter alone; no AND is left over in front of the user filter.
             d.eFilterOptions = foNotUseFilter;
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK )  WHERE ( (B=2) )", "SELECT  * FROM [STOK] WHERE ( (B=2) )"},
        {"distinct and top",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eDistinct = true;
             // The same limit sits at different ends: after DISTINCT as TOP 50 on the server,
             // after ORDER BY as LIMIT 50 in the embedded form.
             d.eTop = "50";
             d.eColumns = "ADI";
             d.eOrder = "ADI";
         },
         "SELECT DISTINCT TOP 50 ADI FROM [STOK] WITH(NOLOCK )  ORDER BY ADI ",
         "SELECT DISTINCT ADI FROM [STOK] ORDER BY ADI LIMIT 50"},
        {"top without order",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             // Surrounding blanks are accepted in a limit, unlike other extra characters.
             d.eTop = " 7 ";
         },
         "SELECT TOP 7  * FROM [STOK] WITH(NOLOCK ) ", "SELECT  * FROM [STOK] LIMIT 7"},
        {"a row limit that is not a positive whole number is ignored",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             // The limit is a string property that ends up in the statement, so the whole value
             // must be a number. This one is dropped entirely and not cut down to its leading 10.
             d.eTop = "10; DROP TABLE STOK";
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK ) ", "SELECT  * FROM [STOK]"},
        {"zero row limit is ignored",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eTop = "0";
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK ) ", "SELECT  * FROM [STOK]"},
        {"negative row limit is ignored",
         [](TDDSet& d) {
             d.eTableName = "STOK";
             d.eTop = "-5";
         },
         "SELECT  * FROM [STOK] WITH(NOLOCK ) ", "SELECT  * FROM [STOK]"},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dataset for each row, so no property carries over from the row before.
        TDDSet d;
        c.setup(d);
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(d.ComposeSelect(SqlDialect::SqlServer).toStdString(), c.server.toStdString());
        EXPECT_EQ(d.ComposeSelect(SqlDialect::Sqlite).toStdString(), c.embedded.toStdString());
    }
}

// The name is the word after "FROM ", found in either letter case and ended by a blank, a line
// break or the end of the text.
TEST(DDSetSelect, TableNameComesFromThePropertyElseFromTheCommandText)
{
    TDDSet d;
    d.CommandText = "select a, b from  STOK where x=1";
    EXPECT_EQ(d.TableNameFind(), "");   // two blanks: the word after "FROM " is empty
    d.CommandText = "select a, b From STOK\r\nwhere x=1";
    EXPECT_EQ(d.TableNameFind(), "STOK");
    d.CommandText = "SELECT * FROM ADSSATIR";
    EXPECT_EQ(d.TableNameFind(), "ADSSATIR");
    // CommandText still names ADSSATIR, so this shows that the property wins.
    d.eTableName = "MASALAR";
    EXPECT_EQ(d.TableNameFind(), "MASALAR");
}

// Counting rows on a closed dataset is an error, while the state queries below it answer quietly:
// empty, at the end, not active. A loop that runs until Eof() therefore does nothing on a closed
// dataset.
TEST(DDSetSelect, ClosedDatasetRefusesRecordCount)
{
    TDDSet d;
    // The object name opens the message, which tells datasets apart when several are in use.
    d.setObjectName("tStok");
    try {
        d.RecordCount();
        FAIL() << "no exception";
    } catch (const EDataSetClosed& e) {
        EXPECT_STREQ(e.what(), "tStok: Cannot perform this operation on a closed dataset");
    }
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(d.Eof());
    EXPECT_FALSE(d.Active());
}

} // namespace
