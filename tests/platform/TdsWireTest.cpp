// The SQL Server road at the wire: the connection class through Qt's ODBC plugin and the
// FreeTDS driver to the tests' TDS responder on 127.0.0.1.
#include "TdsResponder.h"
#include "ZenkoraDB.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
using R = TTdsResponder;
} // namespace

TEST(TdsWire, Smoke)
{
    TTdsResponder server;
    server.addRule("SELECT 42", R::resultSet({R::column("A", "int"), R::column("B", "nvarchar"), R::column("C", "decimal"), R::column("D", "datetime"), R::column("E", "float"), R::column("F", "varchar")},
                                             {{42, QString::fromUtf8("Şişli"), "12.50", "2024-12-06 14:05:00", 1.5, QString::fromUtf8("çay")}}));
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA", "abc"));
    struct Dump { TTdsResponder& s; ~Dump() { for (const auto& q : s.requests())
        qDebug().noquote() << QJsonDocument(q.toObject()).toJson(QJsonDocument::Compact); } } dump{server};
    const TQueryResult r = db.OpenQuery("SELECT 42");
    for (int c = 0; c < r.record.count(); ++c)
        qDebug() << r.value(0, c);
    db.ExecSql("UPDATE X SET A = ? WHERE B = ?", {QString::fromUtf8("Şeker"), 5});
    db.OpenQuery("SELECT 42 WHERE A = ?", {QString::fromUtf8("Şeker")});
}

TEST(TdsWire, Silent)
{
    TTdsResponder server;
    server.addRule("WAITFOR", QJsonObject{{"silent", true}});
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA", "abc"));
    db.CommandTimeout = 2;
    struct Dump { TTdsResponder& s; ~Dump() { for (const auto& q : s.requests())
        qDebug().noquote() << QJsonDocument(q.toObject()).toJson(QJsonDocument::Compact); } } dump{server};
    QElapsedTimer t; t.start();
    try { db.ExecSql("WAITFOR DELAY '00:01:00'"); } catch (const std::exception& e) { qDebug() << "direct" << e.what() << t.elapsed(); }
    t.restart();
    try { db.ExecSql("WAITFOR DELAY ?", {"00:01:00"}); } catch (const std::exception& e) { qDebug() << "prepared" << e.what() << t.elapsed(); }
    t.restart();
    qDebug() << db.OpenQuery("SELECT 1").rowCount() << t.elapsed();
}
