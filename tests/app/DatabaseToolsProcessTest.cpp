// The embedded databases the program makes, read with Debian's sqlite3 shell and the
// program's extension; the shell opener beside the program; and the program, as a
// process, refusing a database file it does not recognise.
#include "FileBytes.h"
#include "ZenkoraDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// QFile::copy does not overwrite, so an existing target gives false. The mode is set explicitly so
// the copy can be run whatever the source's mode was.
bool copyExecutable(const QString& from, const QString& to)
{
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Finished {
    // Stays -1 when the process did not start, timed out or crashed, so it never looks like a
    // normal exit with 0.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end with all its input given up front. Failures come back in the result
// instead of stopping the test, so callers check exitCode and err themselves.
Finished run(const QString& program, const QStringList& args, const QByteArray& input, const QString& workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets a Qt GUI program start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    Finished r;
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    p.write(input);
    // Signals end of input once the written bytes are sent. Without it a shell reading statements
    // would wait for more until the 60 second limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits again after the kill so that the process is gone before QProcess is destroyed.
        p.waitForFinished(5000);
        r.err = "did not finish";
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList lines(const QString& text)
{
    // Text ending in a newline splits into one empty piece too many: "ok\n1\n" gives "ok", "1" and
    // "". Only that last piece is dropped, so an empty answer still counts as a line.
    QStringList l = text.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Runs statements (one result line each) in the sqlite3 shell with the extension loaded.
Finished shell(const QString& file, const QStringList& statements)
{
    // -cmd loads the extension before the statements arrive on standard input, so the first one
    // can already use it. -bail stops at the first error, which keeps a failed statement from
    // being hidden by later answers.
    return run("sqlite3", {"-batch", "-bail", "-cmd", ".load '" + QStringLiteral(ORDIVEX_SQLITE_EXT) + "'", file},
               (statements.join(";\n") + ";\n").toUtf8());
}

// A demo restaurant made by the program's own installation builder, once for the suite.
class DatabaseTools : public ::testing::Test {
protected:
    // Only records whether the build worked; SetUp turns a failure into a failed test.
    // RefusedDatabase inherits this, so its suite builds a demo of its own.
    static void SetUpTestSuite()
    {
        s_demo = std::make_unique<QTemporaryDir>();
        QProcess setup;
        setup.start(QStringLiteral(DEMO_SETUP_BIN), {s_demo->path()});
        s_ready = setup.waitForFinished(120000) && setup.exitCode() == 0;
    }
    static void TearDownTestSuite() { s_demo.reset(); }

    // Gives each test its own copy of the INI and both databases, so a test may spoil or rewrite
    // them without touching the shared demo. Programs and the extension are not copied here; a
    // test that needs them in the folder adds them.
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "the demo installation could not be built";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("DB")));
        for (const char* f : {"Database.Ini", "DB/ZENKORA.db", "DB/ZOZIDEDORE.db"})
            ASSERT_TRUE(QFile::copy(s_demo->path() + '/' + f, path(f))) << f;
    }

    QString path(const QString& relative) const { return m_dir.path() + '/' + relative; }

    static std::unique_ptr<QTemporaryDir> s_demo;
    static bool s_ready;
    QTemporaryDir m_dir;
};

std::unique_ptr<QTemporaryDir> DatabaseTools::s_demo;
bool DatabaseTools::s_ready = false;

// One expression asked of both the shell and the program. A null expected value is for answers
// that depend on the demo's data: there the two only have to agree.
struct Probe {
    const char* sql;        // one value
    const char* expected;   // as quote() gives it; nullptr: whatever the program answers
};

const Probe kProbes[] = {
    // The collation on literals and on the columns the program declared with it.
    {"SELECT 'ısıtıcı' = 'ISITICI' COLLATE TRCI", "1"},
    {"SELECT 'i' = 'I' COLLATE TRCI", "0"},
    {"SELECT 'İ' = 'i' COLLATE TRCI", "1"},
    {"SELECT 'kapı  ' = 'KAPI' COLLATE TRCI", "1"},
    {"SELECT 'ç' < 'd' COLLATE TRCI", "1"},
    {"SELECT 'ı' < 'i' COLLATE TRCI", "1"},
    {"SELECT COUNT(*) > 0 FROM CONFIG WHERE PROGNAME = 'zenkora'", "1"},
    {"SELECT group_concat(KEYNAME, '|') FROM (SELECT KEYNAME FROM CONFIG ORDER BY KEYNAME, CONFIGID)", nullptr},
    {"SELECT group_concat(SECTIONSTR, '|') FROM (SELECT DISTINCT SECTIONSTR FROM CONFIG ORDER BY 1)", nullptr},
    // Every function the program registers.
    {"SELECT CHARINDEX('ı', 'KAPI')", "4"},
    {"SELECT CHARINDEX('a', 'banana', 3)", "4"},
    {"SELECT LEN('çay  ')", "3"},
    {"SELECT DATALENGTH('çay')", "6"},
    {"SELECT T_LEFT('Köfte', 3)", "'Köf'"},
    {"SELECT T_RIGHT('Köfte', 2)", "'te'"},
    {"SELECT SPACE(3)", "'   '"},
    {"SELECT REPLICATE('ab', 3)", "'ababab'"},
    {"SELECT STR(2.5)", "'         3'"},
    {"SELECT STR(-1234.567, 9, 2)", "' -1234.57'"},
    {"SELECT STR(123456, 3)", "'***'"},
    {"SELECT YEAR('2024-02-29 10:00:00')", "2024"},
    {"SELECT MONTH('2024-02-29')", "2"},
    {"SELECT DAY('20240229')", "29"},
    {"SELECT DATEADD('month', 1, '2024-01-31 08:30:00')", "'2024-02-29 08:30:00'"},
    {"SELECT DATEDIFF('week', '2024-01-06', '2024-01-07')", "1"},
    {"SELECT DATEPART('weekday', '2024-01-07')", "1"},
    {"SELECT UPPER('ılık iğne')", "'ILIK İĞNE'"},
    {"SELECT LOWER('IŞIK İNCE')", "'ışık ince'"},
    {"SELECT 'İSTANBUL' LIKE 'ist%'", "1"},
    {"SELECT 'KAPI' LIKE '%[ı]'", "1"},
    {"SELECT 'a%b' LIKE 'a!%b' ESCAPE '!'", "1"},
    {"SELECT GETDATE() GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'", "1"},
    {"SELECT abs(julianday(GETDATE()) - julianday('now', 'localtime')) < 0.001", "1"},
    {"SELECT abs(julianday(GETUTCDATE()) - julianday('now')) < 0.001", "1"},
    {"SELECT length(NEWID()) = 36 AND NEWID() GLOB '*[0-9A-F]-[0-9A-F]*' AND NEWID() <> NEWID()", "1"},
};

// quote() keeps the type visible, so the number 1 and the text '1' give different answers. The
// inner parentheses make the probe a scalar subquery, which yields exactly one value.
QString quoted(const char* sql)
{
    return "SELECT quote((" + QString::fromUtf8(sql) + "))";
}

} // namespace

// Puts the same probes to the sqlite3 shell with the extension and to the program's own
// connection, then compares the answers one by one and the function lists as a whole.
TEST_F(DatabaseTools, ShellWithTheExtensionAnswersAsTheProgram)
{
    EXPECT_EQ(QFileInfo(QStringLiteral(ORDIVEX_SQLITE_EXT)).absolutePath(),
              QFileInfo(QStringLiteral(ORDIVEX_BIN)).absolutePath())
        << "the extension is placed beside the program";
    const QString file = path("DB/ZENKORA.db");

    // Shows that the file really depends on the extension: the plain shell must fail on the
    // unknown collation.
    const Finished bare = run("sqlite3", {"-batch", file}, "PRAGMA integrity_check;\n");
    EXPECT_TRUE(bare.err.contains("no such collation sequence: TRCI")) << "without the extension: " << bare.err.toStdString();

    const Finished setup = shell(path("DB/ZOZIDEDORE.db"), {"PRAGMA integrity_check"});
    EXPECT_EQ(setup.out.trimmed(), "ok") << setup.err.toStdString();

    // The integrity check takes index 0, so the answer to kProbes[i] is answers[i + 1].
    QStringList statements{"PRAGMA integrity_check"};
    for (const Probe& p : kProbes)
        statements << quoted(p.sql);
    const Finished r = shell(file, statements);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList answers = lines(r.out);
    // Guards the indexing below; an answer spread over several lines would also shift every later
    // one.
    ASSERT_EQ(answers.size(), statements.size()) << r.out.toStdString();
    EXPECT_EQ(answers[0], "ok");

    TZenkoraDB db;
    db.SetConnectionString(SqliteConnectionString(file));
    QSqlQuery q(db.Handle());
    for (qsizetype i = 0; i < qsizetype(std::size(kProbes)); ++i) {
        const Probe& p = kProbes[i];
        SCOPED_TRACE(p.sql);
        ASSERT_TRUE(q.exec(quoted(p.sql)) && q.next()) << q.lastError().text().toStdString();
        const QString program = q.value(0).toString();
        // The fixed value is checked against the program, and the shell against the program, so a
        // wrong answer shared by both is still caught.
        if (p.expected) {
            EXPECT_EQ(program.toStdString(), p.expected) << "the program's own answer";
        }
        EXPECT_EQ(answers[i + 1].toStdString(), program.toStdString()) << "the shell's answer";
    }

    // Each function registered on the program's connections is there in the shell.
    const QString list = "SELECT DISTINCT lower(name) || '/' || narg FROM pragma_function_list";
    // Entries have the form name/argument count, such as t_left/2, so a function missing for just
    // one argument count is noticed. Only the program's entries are looked up here; extra
    // functions in the shell are allowed.
    std::set<QString> inShell;
    for (const QString& f : lines(shell(file, {list}).out))
        inShell.insert(f);
    ASSERT_TRUE(q.exec(list));
    while (q.next()) {
        EXPECT_TRUE(inShell.count(q.value(0).toString())) << q.value(0).toString().toStdString() << " is missing";
    }
    // Asked for by name, because the loop cannot notice a function that both sides lack.
    EXPECT_TRUE(inShell.count("t_left/2"));
}

// Covers the opener's choice of file: the one from the INI without an argument, a named one, a
// missing one, and a server installation where it must refuse.
TEST_F(DatabaseTools, ShellOpenerFindsTheCompanyDatabaseAndBacksItUp)
{
    // Installed beside the program, with the extension.
    ASSERT_TRUE(copyExecutable(QStringLiteral(DB_SHELL_BIN), path("ordivex-db-shell")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORDIVEX_SQLITE_EXT), path("ordivex-sqlite.so")));
    const QString opener = path("ordivex-db-shell");
    const QString elsewhere = QDir::tempPath();

    // The company file named by the connection INI, from any working folder.
    Finished r = run(opener, {}, "PRAGMA integrity_check;\nSELECT 'ışık' = 'IŞIK' COLLATE TRCI;\n.backup YEDEK.db\n", m_dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two lines only, as a successful .backup prints nothing.
    EXPECT_EQ(lines(r.out), QStringList({"ok", "1"})) << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(path("YEDEK.db")));
    // On Unix the User bits repeat the current user's access, so they are masked out; any group or
    // other permission left over fails the comparison.
    EXPECT_EQ(QFileInfo(path("YEDEK.db")).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner)
        << "the copy holds the restaurant's data: its owner's only";
    const Finished backup = shell(path("YEDEK.db"), {"PRAGMA integrity_check", "SELECT COUNT(*) FROM CONFIG"});
    const Finished original = shell(path("DB/ZENKORA.db"), {"PRAGMA integrity_check", "SELECT COUNT(*) FROM CONFIG"});
    EXPECT_EQ(backup.out, original.out);
    // Equal outputs alone could both be empty or both report damage.
    EXPECT_TRUE(backup.out.startsWith("ok\n")) << backup.out.toStdString() << backup.err.toStdString();

    // A named file, relative to the working folder.
    r = run(opener, {"DB/ZOZIDEDORE.db"}, "SELECT 'ç' < 'd' COLLATE TRCI;\n", m_dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "1");

    // A mistyped name makes no empty database.
    r = run(opener, {"DB/ZENKORA.dbx"}, "", m_dir.path());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("ZENKORA.dbx")) << r.err.toStdString();
    // SQLite creates a missing file on opening by default, so the opener has to refuse the name
    // beforehand.
    EXPECT_FALSE(QFile::exists(path("DB/ZENKORA.dbx")));

    // A server installation has no company file to open.
    ASSERT_TRUE(WriteFileBytes(path("Database.Ini"), "[Database]\r\nSQL Server 2000=1\r\n"));
    const QByteArray ini = ReadFileBytes(path("Database.Ini"));
    // Started from another folder, so the server setting can only come from the INI beside the
    // opener.
    r = run(opener, {}, "", elsewhere);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("SQL Server")) << r.err.toStdString();
    EXPECT_EQ(ReadFileBytes(path("Database.Ini")), ini) << "the opener only reads the connection INI";
}

namespace {

// A way to damage one database: change receives the good bytes and returns those to write in their
// place.
struct Spoil {
    const char* name;
    const char* file;
    QByteArray (*change)(const QByteArray&);
};

// The text case ignores its input and has no SQLite header at all. The truncated cases keep a
// genuine beginning, so looking at the header alone would not reveal them.
const Spoil kSpoils[] = {
    {"company file that is not a database", "DB/ZENKORA.db",
     [](const QByteArray&) { return QByteArray("Adisyon listesi\r\nMASA S1: 2 Köfte\r\n").repeated(200); }},
    {"truncated company database", "DB/ZENKORA.db", [](const QByteArray& b) { return b.left(b.size() / 2); }},
    {"truncated setup database", "DB/ZOZIDEDORE.db", [](const QByteArray& b) { return b.left(b.size() - 4096); }},
};

// Found by GoogleTest through argument-dependent lookup, so it prints the name instead of the raw
// bytes of the struct.
void PrintTo(const Spoil& spoil, std::ostream* os)
{
    *os << spoil.name;
}

class RefusedDatabase : public DatabaseTools, public ::testing::WithParamInterface<Spoil> {};

} // namespace

// Starts the program on a damaged database and expects it to name the file on standard error and
// in the error log, exit with 1 and leave the file untouched.
TEST_P(RefusedDatabase, ProgramStopsNamingItAndLeavesItAsItWas)
{
    const Spoil& spoil = GetParam();
    const QString bad = path(spoil.file);
    // Kept in memory as the reference for the byte comparison after the run.
    const QByteArray spoiled = spoil.change(ReadFileBytes(bad));
    ASSERT_TRUE(WriteFileBytes(bad, spoiled));
    ASSERT_TRUE(copyExecutable(QStringLiteral(ORDIVEX_BIN), path("ordivex")));

    const Finished r = run(path("ordivex"), {}, "");
    // A crash or a timeout gives -1, so only a deliberate exit passes.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(bad))) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(path("Errors/ErrorLog.Txt"))).contains(QDir::toNativeSeparators(bad)))
        << "the error log names the file too";
    EXPECT_EQ(ReadFileBytes(bad), spoiled) << "the file was changed";
    // SQLite's side files; one left behind would mean the refused file had been worked on.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(bad + suffix)) << suffix;
}

// Test names may not hold blanks, so only letters and digits are kept: "truncated setup database"
// becomes truncatedsetupdatabase. Names must still differ after that.
INSTANTIATE_TEST_SUITE_P(DatabaseTools, RefusedDatabase, ::testing::ValuesIn(kSpoils), [](const auto& info) {
    std::string n;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            n += c;
    return n;
});
