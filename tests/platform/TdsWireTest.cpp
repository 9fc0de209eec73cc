// The server road at the wire: the connection class through Qt's ODBC plugin and the
// FreeTDS driver to the tests' TDS responder on 127.0.0.1.
#include "EnvScope.h"
#include "TdsResponder.h"
#include "ZenkoraDB.h"

#include <QElapsedTimer>
#include <QSqlField>
#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using R = TTdsResponder;

// Keeps overwriting the match, so the newest request with exactly this text wins. With no match
// the object stays empty, which callers must test before reading fields from it.
QJsonObject lastRequestWithText(const TTdsResponder& server, const QString& text)
{
    QJsonObject found;
    for (const QJsonValue& r : server.requests())
        if (r.toObject().value("text").toString() == text)
            found = r.toObject();
    return found;
}

// Sets the process's locale for one test and puts the previous one back.
class TProcessLocale {
public:
    explicit TProcessLocale(const char* name)
    {
        // A null name asks for the current locale without changing it. The returned pointer may be
        // overwritten by the next setlocale call, so the text is copied before the locale is
        // switched.
        m_saved = std::setlocale(LC_ALL, nullptr);
        // setlocale returns null for a locale the machine lacks and leaves the old one in force,
        // so the caller has to check ok() before trusting what it measures.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The locale belongs to the whole process. Restoring it in the destructor also covers a test
    // that returns early from a failed ASSERT.
    ~TProcessLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_saved;
    bool m_ok = false;
};

} // namespace

TEST(TdsWire, PasswordsWithOdbcSpecialCharactersArriveExactly)
{
    TTdsResponder server;
    // In an ODBC connection string a semicolon ends an attribute, and a closing brace inside a
    // braced value is written twice. The third password already holds a doubled brace, so it must
    // arrive with both braces, not folded into one.
    const QString passwords[] = {QString::fromUtf8("Kasa}2024;Ş"), QString::fromUtf8("{Ş}ifre;x}"),
                                 QStringLiteral("a=b;c}}d{"), QStringLiteral("plain")};
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        // The responder outlives the loop's connections. Without clearing, the second password
        // would find two logins and the count of one would fail.
        server.clearRequests();
        TZenkoraDB db(nullptr, "DB");
        db.SetConnectionString(server.connectionString("FIRMA", password));
        db.Open();
        const QJsonArray logins = server.requestsOf("login");
        ASSERT_EQ(logins.size(), 1);
        EXPECT_EQ(logins[0].toObject().value("password").toString(), password);
        EXPECT_EQ(logins[0].toObject().value("user").toString(), "SA");
        EXPECT_EQ(logins[0].toObject().value("database").toString(), "FIRMA");
    }
}

TEST(TdsWire, APasswordTheDriverCannotCarryIsRefusedBeforeAnyLogin)
{
    TTdsResponder server;
    TZenkoraDB db(nullptr, "DB");
    // Here the closing brace is directly followed by the semicolon. The passwords of the test
    // above hold both characters too, but not side by side in this order, and those must pass.
    db.SetConnectionString(server.connectionString("FIRMA", QStringLiteral("x};y")));
    try {
        db.Open();
        ADD_FAILURE() << "a password that would arrive cut must not be sent";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.isConnectionFailure());
        EXPECT_TRUE(e.message().contains("Password")) << e.what();
    }
    // The empty login list tells a refusal made on the client's side from a login that the server
    // turned down; the exception alone would not show the difference.
    EXPECT_TRUE(server.requestsOf("login").isEmpty());
}

TEST(TdsWire, ASilentServerFailsTheStatementAfterTheTimeOutAndTheConnectionGoesOn)
{
    TTdsResponder server;
    // The rule text has to match both statement forms below, the plain one and the one with a
    // parameter marker.
    server.addRule("WAITFOR", QJsonObject{{"silent", true}});
    server.addRule("SELECT 1", R::resultSet({R::column("A", "int")}, {{1}}));
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    db.CommandTimeout = 2;
    db.Open();

    struct Case {
        const char* name;
        QString sql;
        QVariantList params;
    };
    // The same wait is sent once as plain text and once with a bound value, so the time-out is
    // proved for statements with and without parameters.
    const Case cases[] = {{"batch", "WAITFOR DELAY '00:05:00'", {}},
                          {"with parameters", "WAITFOR DELAY ?", {QStringLiteral("00:05:00")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        try {
            db.ExecSql(c.sql, c.params);
            ADD_FAILURE() << "a statement the server never answers must fail";
        } catch (const EDatabaseError& e) {
            // A time-out whose cancel the server acknowledges leaves the connection usable, so it
            // must not count as a connection failure. Compare the test where the server falls
            // silent after the login: there the same time-out does count as one.
            EXPECT_FALSE(e.isConnectionFailure()) << e.what();
        }
        // The time-out is 2 seconds. The lower bound of 1500 ms leaves room for timer rounding,
        // yet still rules out a statement that failed at once without waiting.
        EXPECT_GE(clock.elapsed(), 1500);
        EXPECT_LT(clock.elapsed(), 15000) << "the time-out is the statement's, not the driver's default";
        EXPECT_EQ(server.requestsOf("attention").size(), 1) << "the driver cancels the statement";
        EXPECT_EQ(db.OpenQuery("SELECT 1").value(0, 0).toInt(), 1) << "the connection answers again";
    }
}

TEST(TdsWire, ADatasetsOwnTimeOutBoundsItsQuery)
{
    TTdsResponder server;
    // The brackets are escaped because the rule is a pattern: unescaped, they would stand for one
    // letter out of the set, not for the bracketed table name.
    server.addRule("FROM \\[STOK\\]", QJsonObject{{"silent", true}});
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    db.CommandTimeout = 300;
    QElapsedTimer clock;
    clock.start();
    // The last argument is the query's own limit of 1 second. It has to win over the connection's
    // 300 seconds, so an end within 10 seconds can't come from the connection's setting.
    EXPECT_THROW(db.OpenQuery("SELECT * FROM [STOK]", {}, 1), EDatabaseError);
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(TdsWire, NumbersReadTheSameUnderATurkishLocale)
{
    TTdsResponder server;
    // Longer than one piece of the driver's reads.
    const QString longText = QString::fromUtf8("çay-").repeated(1500);
    // The decimals are given as text, so their digits reach the wire as written. The second row
    // brings the harder values: negative numbers, a date before 1900, an empty text and a KODU of
    // 6000 characters.
    server.addRule("FIYAT", R::resultSet({R::column("FIYAT", "decimal"), R::column("ORAN", "float"),
                                          R::column("ADET", "int"), R::column("TARIH", "datetime"),
                                          QJsonObject{{"name", "ADI"}, {"type", "nvarchar"}, {"size", 30}},
                                          R::column("KODU", "varchar")},
                                         {{"12.50", 0.18, 3, "2024-12-06 14:05:30", QString::fromUtf8("Şöbiyet"),
                                           QString::fromUtf8("ÇAY-1")},
                                          {"-1234567.05", -2.5, -7, "1899-12-30 08:15:00", "", longText}}));
    // Turkish writes the decimal separator as a comma. A locale-bound conversion such as strtod
    // would stop at the point and read "12.50" as 12. The locale is set before the connection
    // opens, so login and reading both run under it.
    TProcessLocale turkish("tr_TR.UTF-8");
    // The test ends here without the locale, since the checks below would then pass without
    // proving anything.
    ASSERT_TRUE(turkish.ok()) << "the tr_TR.UTF-8 locale is missing (scripts/install-deps makes it)";
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    const TQueryResult r = db.OpenQuery("SELECT FIYAT, ORAN, ADET, TARIH, ADI, KODU FROM STOK");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_DOUBLE_EQ(r.value(0, "FIYAT").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r.value(0, "ORAN").toDouble(), 0.18);
    EXPECT_EQ(r.value(0, "ADET").toInt(), 3);
    EXPECT_EQ(r.value(0, "TARIH").toDateTime(), QDateTime(QDate(2024, 12, 6), QTime(14, 5, 30)));
    EXPECT_EQ(r.value(0, "ADI").toString(), QString::fromUtf8("Şöbiyet"));
    // The 30 is the column's declared size. The values in this column have 7 and 0 characters, so
    // a length taken from the data would differ.
    EXPECT_EQ(r.record.field("ADI").length(), 30) << "a dataset sizes its text fields by it";
    EXPECT_EQ(r.value(0, "KODU").toString(), QString::fromUtf8("ÇAY-1"));
    EXPECT_DOUBLE_EQ(r.value(1, "FIYAT").toDouble(), -1234567.05);
    EXPECT_EQ(r.value(1, "TARIH").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(8, 15)));
    EXPECT_EQ(r.value(1, "KODU").toString(), longText);
}

TEST(TdsWire, ParametersArriveTypedAndTextAsUnicode)
{
    TTdsResponder server;
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    const QString turkish = QString::fromUtf8("Şişli Çay Ğ ı İ ö ü");
    // The eight values bind to the question marks in order. The seventh is a QVariant that is null
    // but still carries the string type, so BOS has a type to be sent with even though it has no
    // value.
    db.ExecSql("UPDATE STOK SET ADI = ?, NOTU = ?, ADET = ?, FIYAT = ?, SIP = ?, TARIH = ?, BOS = ? WHERE STOKID = ?",
               {turkish, QString(3000, QChar(u'ş')), 5, 12.5, true, QDateTime(QDate(2024, 12, 13), QTime(9, 30)),
                QVariant(QMetaType(QMetaType::QString)), qlonglong(42)});
    // The statement is looked up by the text that reaches the server, where the markers have
    // become @P1 to @P8. Looking for the question marks would find nothing.
    const QJsonObject call =
        lastRequestWithText(server, "UPDATE STOK SET ADI = @P1, NOTU = @P2, ADET = @P3, FIYAT = @P4, SIP = @P5, "
                                    "TARIH = @P6, BOS = @P7 WHERE STOKID = @P8");
    ASSERT_FALSE(call.isEmpty()) << "the parameters go with the statement text";
    const QJsonArray p = call.value("params").toArray();
    ASSERT_EQ(p.size(), 8);
    EXPECT_EQ(p[0].toObject().value("type").toString(), "nvarchar");
    EXPECT_EQ(p[0].toObject().value("value").toString(), turkish);
    // Checked by its beginning, so that a long text may be declared with a variant of the type
    // name.
    EXPECT_TRUE(p[1].toObject().value("type").toString().startsWith("nvarchar"));
    EXPECT_EQ(p[1].toObject().value("value").toString(), QString(3000, QChar(u'ş')));
    EXPECT_EQ(p[2].toObject().value("value").toInt(), 5);
    EXPECT_DOUBLE_EQ(p[3].toObject().value("value").toDouble(), 12.5);
    EXPECT_EQ(p[4].toObject().value("value").toInt(), 1);
    // Comparing the start leaves open how many digits of fractional seconds follow.
    EXPECT_TRUE(p[5].toObject().value("value").toString().startsWith("2024-12-13 09:30:00"))
        << p[5].toObject().value("value").toString().toStdString();
    EXPECT_TRUE(p[6].toObject().value("value").isNull());
    EXPECT_EQ(p[7].toObject().value("value").toInt(), 42);
}

TEST(TdsWire, ServerErrorsRiseWithTheirNumberAndText)
{
    TTdsResponder server;
    server.addRule("YOKTABLO", QJsonObject{{"error", QJsonObject{{"number", 208}, {"message", "Invalid object name 'YOKTABLO'."}}}});
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    try {
        db.OpenQuery("SELECT * FROM YOKTABLO");
        ADD_FAILURE() << "the server's error must rise";
    } catch (const EDatabaseError& e) {
        // The server's own number has to survive the way through driver and plugin, because code
        // that catches the exception can tell error kinds apart by it.
        EXPECT_EQ(e.error.number, 208);
        EXPECT_TRUE(e.message().contains("Invalid object name 'YOKTABLO'.")) << e.what();
        // The server answered, if only with an error, so the connection itself is still good.
        EXPECT_FALSE(e.isConnectionFailure());
        EXPECT_EQ(e.sql, "SELECT * FROM YOKTABLO");
    }
}

TEST(TdsWire, EveryServerFormReachesItsPort)
{
    TTdsResponder server;
    server.addRule("SELECT 1", R::resultSet({R::column("A", "int")}, {{1}}));
    const QString port = QString::number(server.port());
    struct Case {
        const char* name;
        QString dataSource;
        QByteArray tdsPort;   // FreeTDS's default-port setting, which a plain host name takes
    };
    const Case cases[] = {{"host,port", "127.0.0.1," + port, QByteArray()},
                          {"plain host", "127.0.0.1", port.toLatin1()},
                          {"plain local name", "(local)", port.toLatin1()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable must be in place before the connection opens and holds for one pass of the
        // loop. In the first case the port has to come from the text after the comma instead.
        const TEnvScope tdsPort("TDSPORT", c.tdsPort);
        server.clearRequests();
        // Parsing and changing one key keeps the user, password and the other parts of the
        // responder's string as they were.
        TOleDbConnString cs = TOleDbConnString::Parse(server.connectionString("FIRMA"));
        cs.set("Data Source", c.dataSource);
        TZenkoraDB db(nullptr, "DB");
        db.SetConnectionString(cs.toString());
        EXPECT_EQ(db.OpenQuery("SELECT 1").value(0, 0).toInt(), 1);
        // The login recorded here proves that the port was honoured: an attempt at some other port
        // would leave this list empty.
        EXPECT_EQ(server.requestsOf("login").size(), 1);
    }
}

TEST(TdsWire, AServerThatNeverAnswersTheLoginFailsWithinTheLoginTimeOutWhileEventsGoOn)
{
    struct Case {
        const char* name;
        const char* silence;
        const char* dataSource;   // null: the responder's own
        qint64 boundMs;
    };
    // The driver asks the browser service for an instance's port on its own terms (16
    // tries a second apart) before the login time-out counts: still within the start's
    // 30 seconds.
    for (const Case& c : {Case{"pre-login unanswered", "prelogin", nullptr, 20000},
                          Case{"named instance nobody knows", "prelogin", "127.0.0.1\\YOKBOYLE", 28000}}) {
        SCOPED_TRACE(c.name);
        TTdsResponder server;
        server.setSilence(c.silence);
        // A fresh responder and string for each case. The named instance replaces the data source,
        // and with it the responder's port.
        TOleDbConnString cs = TOleDbConnString::Parse(server.connectionString("FIRMA"));
        if (c.dataSource)
            cs.set("Data Source", c.dataSource);
        TZenkoraDB db(nullptr, "DB");
        db.SetConnectionString(cs.toString());
        // For the named instance, about 16 seconds of browser tries plus these 3 make roughly 19,
        // which stays under its bound of 28.
        db.ConnectionTimeout = 3;
        // A timer of the user-interface thread keeps firing while the attempt waits.
        int ticks = 0;
        // A QTimer fires when its thread's event loop runs. If Open blocked this thread, ticks
        // would stay at 0 however long the attempt took.
        QTimer timer;
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer clock;
        clock.start();
        try {
            db.Open();
            ADD_FAILURE() << "a server that never answers must not count as connected";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.isConnectionFailure()) << e.what();
        }
        EXPECT_LT(clock.elapsed(), c.boundMs) << "the login time-out bounds the attempt";
        EXPECT_FALSE(db.Connected());
        // At 100 ms a wait of 3 seconds has room for about 30 ticks. Asking for 5 tolerates a slow
        // machine but not a frozen loop.
        EXPECT_GE(ticks, 5) << "the event loop went on during the attempt";
        // The named instance is looked up without the responder's port, so its attempt need not
        // show up in this server's records.
        if (!c.dataSource)
            EXPECT_FALSE(server.requestsOf("unanswered").isEmpty()) << "the attempt reached the server";
    }
}

TEST(TdsWire, AServerSilentAfterTheLoginFailsTheStatementWithinItsTimeOutNamingIt)
{
    TTdsResponder server;
    server.addRule("SELECT 1", R::resultSet({R::column("A", "int")}, {{1}}));
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    db.CommandTimeout = 2;
    db.Open();
    // Set after Open, so that the login is answered and the silence first strikes the statement.
    server.setSilence("after-login");
    QElapsedTimer clock;
    clock.start();
    try {
        db.ExecSql("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
        ADD_FAILURE() << "a statement nobody answers must fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("SET TRANSACTION ISOLATION LEVEL")) << e.what();
        // The 2 is the CommandTimeout set above: the message tells the user how long was waited.
        EXPECT_TRUE(e.message().contains("2 sn")) << e.what();
        EXPECT_TRUE(e.isConnectionFailure()) << "the cancel went unanswered too: the connection is gone";
    }
    EXPECT_LT(clock.elapsed(), 15000) << "the statement's time-out bounds the wait, its cancel included";
    // The server answers again: the connection that went unanswered is not used again.
    server.setSilence(QString());
    // No Open is called here. The query itself has to log in anew, because the failed connection
    // was given up.
    EXPECT_EQ(db.OpenQuery("SELECT 1").value(0, 0).toInt(), 1);
}

TEST(TdsWire, ADroppedConnectionIsClosedAtOnceAndTheNextStatementLogsInAgain)
{
    struct Case {
        const char* name;
        QJsonObject drop;
        int failedBeforeBack;   // statements that fail before one succeeds again
    };
    const Case cases[] = {{"mid-result", R::dropMidResult(), 1}, {"after a statement", R::dropAfter(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTdsResponder server;
        // Both rules match the same statement. The one-time rule is used up by the first request,
        // and later ones get the row with 7.
        server.addRuleOnce("FROM SIPARIS", c.drop);
        server.addRule("FROM SIPARIS", R::resultSet({R::column("A", "int")}, {{7}}));
        TZenkoraDB db(nullptr, "DB");
        db.SetConnectionString(server.connectionString("FIRMA"));
        int failed = 0;
        bool back = false;
        for (int i = 0; i < 4 && !back; ++i) {
            try {
                // Success needs the 7 and a recorded drop, so an answer that came before the drop
                // doesn't end the loop. Mid-result, the first pass fails and closes the
                // connection, and the second logs in and reads 7. Four passes are the limit, so a
                // connection that stays broken fails the test instead of looping on.
                back = db.OpenQuery("SELECT A FROM SIPARIS").value(0, 0).toInt() == 7 && server.requestsOf("drop").size() == 1;
            } catch (const EDatabaseError& e) {
                ++failed;
                EXPECT_TRUE(e.isConnectionFailure()) << e.what();
                EXPECT_FALSE(db.Connected()) << "a lost connection is closed at once";
            }
        }
        EXPECT_TRUE(back);
        // An upper bound: a drop that is noticed before the next statement may cost no failure at
        // all.
        EXPECT_LE(failed, c.failedBeforeBack);
        // One login is the first opening, the other the return. A third would mean that a good
        // connection was thrown away.
        EXPECT_EQ(server.requestsOf("login").size(), 2) << "one new login after the drop";
    }
}

TEST(TdsWire, AConnectionHeldClosedFailsAtOnceWithoutAnotherLogin)
{
    TTdsResponder server;
    TZenkoraDB db(nullptr, "DB");
    db.SetConnectionString(server.connectionString("FIRMA"));
    // The text given here becomes the message of the exception, unchanged, so the user reads the
    // original reason again.
    db.HoldClosed(QString::fromUtf8("Sunucuya bağlanılamadı"));
    try {
        // A query normally opens the connection by itself; the hold has to stop that path too, not
        // just a direct Open.
        db.OpenQuery("SELECT 1");
        ADD_FAILURE() << "a connection held closed must not open";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.isConnectionFailure());
        EXPECT_EQ(e.message(), QString::fromUtf8("Sunucuya bağlanılamadı"));
    }
    // Checks requests of every kind, not just logins, so even an unfinished attempt would show.
    EXPECT_TRUE(server.requests().isEmpty()) << "the server was not tried again";
    // Passing a null string lifts the hold; without this the Open below would throw the same
    // message again.
    db.HoldClosed(QString());
    db.Open();
    EXPECT_EQ(server.requestsOf("login").size(), 1);
}
