// The dataset's and the schema upkeep's writes on the server road, at the wire: what the
// tests' TDS responder receives through the real ODBC driver.
#include "DDSet.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "SqlDialectOps.h"
#include "TdsResponder.h"
#include "ZenkoraDB.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using R = TTdsResponder;

// A dataset over one table of the responder's company database, opened.
struct TServerDataset {
    // Open() runs inside the constructor and already queries the server, so a test adds its rules
    // before it builds this object.
    TServerDataset(const TTdsResponder& server, const QString& table)
    {
        db.SetConnectionString(server.connectionString("FIRMA"));
        ds.Connection = &db;
        ds.eTableName = table;
        ds.Open();
    }
    // Declared before ds and so destroyed after it: ds points at this connection for its whole
    // life.
    TZenkoraDB db{nullptr, "DB"};
    TDDSet ds;
};

} // namespace

TEST(ServerWrites, AnInsertReadsItsIdentityInTheSameBatchWithoutAnOutputClause)
{
    TTdsResponder server;
    // The catalogue: LOGID is the table's identity.
    server.addRule("COLUMNPROPERTY\\(OBJECT_ID\\(@P1\\), COLUMN_NAME, 'IsIdentity'\\)",
                   R::resultSet({R::column("COLUMN_NAME", "nvarchar"), R::column("DATA_TYPE", "nvarchar"),
                                 R::column("LEN", "int"), R::column("IDENT", "int"), R::column("COMPUTED", "int"),
                                 R::column("COLUMN_DEFAULT", "nvarchar")},
                                {{"LOGID", "int", QJsonValue(), 1, 0, QJsonValue()},
                                 {"ISLEM", "nvarchar", 20, 0, 0, QJsonValue()}}));
    // Answers the batch that carries the INSERT, as a rule is matched against the statement text.
    // No other answer holds 77, so LOGID can only get it from here.
    server.addRule("SCOPE_IDENTITY", R::resultSet({R::column("ID", "bigint")}, {{77}}));
    server.addRule("FROM \\[LOG\\]", R::resultSet({R::column("LOGID", "int"), R::column("ISLEM", "nvarchar")}, {}));
    TServerDataset log(server, "LOG");
    TDDSet& ds = log.ds;
    ds.Append();
    ds.FieldByName("ISLEM")->SetAsString(QString::fromUtf8("EKLE ş"));
    ds.Post();
    EXPECT_EQ(ds.FieldByName("LOGID")->AsString(), "77") << "the new row has the server's identity";

    const QStringList sent = server.statements();
    // LOGID is left out of the column list because the catalogue marks it IDENT 1, and ISLEM
    // travels as @P1, apart from the SQL text. INSERT and SELECT share one batch because
    // SCOPE_IDENTITY() sees just the identities made in its own scope; sent alone it would return
    // NULL.
    EXPECT_TRUE(sent.contains("INSERT INTO [LOG] ([ISLEM]) VALUES (@P1); SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"))
        << sent.join("\n").toStdString();
    // SQL Server refuses an INSERT with a plain OUTPUT clause on a table that has enabled
    // triggers, so the word may appear in no statement, whatever its case.
    for (const QString& s : sent)
        EXPECT_FALSE(s.contains("OUTPUT", Qt::CaseInsensitive)) << s.toStdString();
}

TEST(ServerWrites, TableUpkeepWidensAColumnKeepingItsNullability)
{
    TTdsResponder server;
    // An object id that is not NULL says that STOKGRUP exists, so the upkeep alters columns
    // instead of creating the table.
    server.addRule("SELECT OBJECT_ID\\(@P1\\)", R::resultSet({R::column("ID", "int")}, {{1234}}));
    // In the database KODU is NOT NULL and ADI nullable, both narrower than the definition.
    server.addRule("FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = @P1 ORDER BY ORDINAL_POSITION",
                   R::resultSet({R::column("COLUMN_NAME", "nvarchar"), R::column("DATA_TYPE", "nvarchar"),
                                 R::column("LEN", "int"), R::column("IS_NULLABLE", "varchar"),
                                 R::column("COLUMN_DEFAULT", "nvarchar")},
                                {{"STOKGRUPID", "int", QJsonValue(), "NO", QJsonValue()},
                                 {"KODU", "nvarchar", 10, "NO", QJsonValue()},
                                 {"ADI", "nvarchar", 30, "YES", QJsonValue()},
                                 {"TURU", "nvarchar", 20, "YES", QJsonValue()}}));
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    MaintainTable(*FindTableDef("STOKGRUP"), &db);
    const QStringList widened = server.statements().filter("ALTER COLUMN");
    // KODU grows from 10 to 15 and ADI from 30 to 50; STOKGRUPID and TURU get no statement. Each
    // ALTER repeats the nullability read from the catalogue, because ALTER COLUMN without it can
    // turn a NOT NULL column nullable.
    EXPECT_EQ(widened, (QStringList{"ALTER TABLE [STOKGRUP] ALTER COLUMN [KODU] NVARCHAR(15) NOT NULL",
                                    "ALTER TABLE [STOKGRUP] ALTER COLUMN [ADI] NVARCHAR(50) NULL"}))
        << widened.join("\n").toStdString();
}

TEST(ServerWrites, ADatasetWideningItsTableKeepsNotNull)
{
    TTdsResponder server;
    const auto text = [](const char* name) { return R::column(name, "nvarchar"); };
    // The dataset knows ADI 60 wide; the table holds it 30 wide and NOT NULL.
    server.addRule("COLUMNPROPERTY\\(OBJECT_ID\\(@P1\\), COLUMN_NAME, 'IsIdentity'\\)",
                   R::resultSet({text("COLUMN_NAME"), text("DATA_TYPE"), R::column("LEN", "int"),
                                 R::column("IDENT", "int"), R::column("COMPUTED", "int"), text("COLUMN_DEFAULT")},
                                {{"KODU", "nvarchar", 15, 0, 0, QJsonValue()}, {"ADI", "nvarchar", 60, 0, 0, QJsonValue()}}));
    // Gives ModifyTable() the width in the database, 30, while the rule above gave the dataset 60
    // on opening; that difference calls for the ALTER.
    server.addRule("IS_NULLABLE, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS",
                   R::resultSet({text("COLUMN_NAME"), text("DATA_TYPE"), R::column("LEN", "int"), text("IS_NULLABLE"),
                                 text("COLUMN_DEFAULT")},
                                {{"KODU", "nvarchar", 15, "NO", QJsonValue()}, {"ADI", "nvarchar", 30, "NO", QJsonValue()}}));
    server.addRule("SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS IC", R::resultSet({text("DATA_TYPE")}, {{"nvarchar"}}));
    server.addRule("FROM \\[STOKGRUP\\]", R::resultSet({text("KODU"), text("ADI")}, {}));
    TServerDataset groups(server, "STOKGRUP");
    EXPECT_TRUE(groups.ds.ModifyTable());
    // KODU is 15 wide on both sides and stays untouched. The type name is in lower case, as the
    // catalogue spells it.
    EXPECT_EQ(server.statements().filter("ALTER COLUMN"),
              QStringList{"ALTER TABLE [STOKGRUP] ALTER COLUMN [ADI] nvarchar(60) NOT NULL"});
}
