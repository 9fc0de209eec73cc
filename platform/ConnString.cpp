/*
 * Turns a stored OLE DB style connection string into what a driver needs to connect. Parse splits
 * the text into an ordered list of key and value pairs, lookups treat key synonyms as one, and
 * toString writes the list back with quotes where needed. ResolveConnectionString picks the target
 * by Provider: SQL Server through FreeTDS, an SQLite file or a raw ODBC string; failure is
 * reported in the error text, not by an exception. The functions after it that mask, describe or
 * derive strings build on the same parser or writer, so a change there reaches them too.
 */
#include "ConnString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Canonical key for the synonyms that turn up in stored strings.
QString canonicalKey(const QString& key)
{
    // Lookups compare this form only; the stored key keeps its own spelling, so toString gives
    // "UID" back as "UID".
    const QString k = key.trimmed().toLower();
    if (k == "user id" || k == "uid" || k == "user")
        return "user id";
    if (k == "password" || k == "pwd")
        return "password";
    if (k == "initial catalog" || k == "database")
        return "initial catalog";
    if (k == "data source" || k == "server" || k == "address" || k == "addr")
        return "data source";
    return k;
}

bool needsQuoting(const QString& v)
{
    // Parse trims unquoted values, so outer spaces would be lost without quotes; a ";" would end
    // the value early and a leading quote would be taken as an opening one.
    return v.contains(';') || v.contains('"') || v.contains('\'') || v != v.trimmed();
}

} // namespace

TOleDbConnString TOleDbConnString::Parse(const QString& text)
{
    TOleDbConnString cs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const int eq = text.indexOf('=', i);
        if (eq < 0)
            break;   // a trailing word without '=' carries nothing
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == ' ')
            ++i;
        QString value;
        // Inside quotes a ";" is plain text and a doubled quote stands for one: "a;b""c" is read
        // as a;b"c. A missing closing quote takes the rest of the text.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const QChar q = text[i++];
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Text between the closing quote and the next ";" is dropped.
            while (i < n && text[i] != ';')
                ++i;
        } else {
            const int semi = text.indexOf(';', i);
            const int end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        // The first of several synonyms wins: "UID=a;User ID=b" keeps a. Lookups on a parsed
        // string can then rely on a single entry per key.
        if (!key.isEmpty() && !cs.has(key))
            cs.m_items.append({key, value});
    }
    return cs;
}

// An absent key and an empty value both give an empty string; has() tells them apart.
QString TOleDbConnString::value(const QString& key) const
{
    const QString k = canonicalKey(key);
    for (const auto& it : m_items)
        if (canonicalKey(it.first) == k)
            return it.second;
    return QString();
}

bool TOleDbConnString::has(const QString& key) const
{
    const QString k = canonicalKey(key);
    for (const auto& it : m_items)
        if (canonicalKey(it.first) == k)
            return true;
    return false;
}

void TOleDbConnString::set(const QString& key, const QString& value)
{
    const QString k = canonicalKey(key);
    // Overwriting in place keeps the position and spelling of the key: setting "Password" on
    // "PWD=x" changes the PWD entry and adds no second one.
    for (auto& it : m_items)
        if (canonicalKey(it.first) == k) {
            it.second = value;
            return;
        }
    m_items.append({key, value});
}

void TOleDbConnString::remove(const QString& key)
{
    const QString k = canonicalKey(key);
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const auto& it) { return canonicalKey(it.first) == k; }),
                  m_items.end());
}

QString TOleDbConnString::userId() const { return value("User ID"); }
QString TOleDbConnString::password() const { return value("Password"); }
QString TOleDbConnString::initialCatalog() const { return value("Initial Catalog"); }
QString TOleDbConnString::dataSource() const { return value("Data Source"); }

QString TOleDbConnString::toString() const
{
    QStringList parts;
    for (const auto& it : m_items) {
        QString v = it.second;
        // Doubling the inner quotes mirrors Parse: a;b"c is written as "a;b""c" and reads back
        // unchanged.
        if (needsQuoting(v))
            v = '"' + v.replace('"', "\"\"") + '"';
        parts << it.first + '=' + v;
    }
    return parts.join(';');
}

QString OdbcQuote(const QString& value)
{
    QString v = value;
    // The general ODBC rule doubles a closing brace inside the value: a}b becomes {a}}b}.
    v.replace('}', "}}");
    return '{' + v + '}';
}

QString FreeTdsDriver()
{
    // Worked out once per process, so a driver installed later is seen only after a restart. A
    // registered name is preferred; failing that the library path is given, which the driver
    // manager also accepts as a driver.
    static const QString driver = [] {
        for (const QString& ini : {QStringLiteral("/etc/odbcinst.ini"), QStringLiteral("/usr/local/etc/odbcinst.ini")}) {
            QFile f(ini);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            // Only a section header alone on its line counts, so a mention in a description or a
            // path does not match.
            if (text.contains(QRegularExpression(R"(^\s*\[FreeTDS\]\s*$)",
                                                 QRegularExpression::MultilineOption |
                                                     QRegularExpression::CaseInsensitiveOption)))
                return QStringLiteral("FreeTDS");
        }
        for (const QString& lib : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
                                   QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
                                   QStringLiteral("/usr/lib/odbc/libtdsodbc.so")})
            if (QFileInfo::exists(lib))
                return lib;
        return QStringLiteral("FreeTDS");
    }();
    return driver;
}

QString DefaultSqlServerPort()
{
    bool ok = false;
    // An unset or non-numeric TDSPORT fails toInt, and a number outside 1 to 65535 is refused too;
    // each case gives 1433.
    const int port = qEnvironmentVariable("TDSPORT").trimmed().toInt(&ok);
    return ok && port > 0 && port < 65536 ? QString::number(port) : QStringLiteral("1433");
}

QString BuildFreeTdsConnectString(const QString& server, const QString& database, const QString& login,
                                  const QString& password)
{
    QString host = server.trimmed();
    QString port;
    QString instance;
    // The port is cut off first because it follows the instance: "HOST\SQL1,1500" gives port 1500,
    // then instance SQL1 and host HOST.
    const int comma = host.indexOf(',');
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    const int bs = host.indexOf('\\');
    if (bs >= 0) {
        instance = host.mid(bs + 1).trimmed();
        host = host.left(bs).trimmed();
    }
    if (host == "." || host.compare("(local)", Qt::CaseInsensitive) == 0)
        host = "127.0.0.1";

    // The FreeTDS driver ends a braced value at the first "};" (or at the end of the
    // string) and takes a doubled "}" literally, unlike the general ODBC rule.
    const auto quote = [](const QString& v) { return '{' + v + '}'; };
    QStringList parts;
    parts << "DRIVER=" + OdbcQuote(FreeTdsDriver());
    // FreeTDS finds a named instance through the browser service from "host\instance".
    parts << "SERVER=" + quote(instance.isEmpty() ? host : host + '\\' + instance);
    // A plain host name is the default instance on its default port. With the driver's
    // version negotiation ("auto") FreeTDS knows no default port and refuses the name;
    // the port is given as FreeTDS's own setting for it (TDSPORT) says, else 1433.
    if (port.isEmpty() && instance.isEmpty())
        port = DefaultSqlServerPort();
    // A named instance without a port gets no PORT entry, which leaves it to the browser service
    // lookup.
    if (!port.isEmpty())
        parts << "PORT=" + quote(port);
    parts << "DATABASE=" + quote(database);
    parts << "UID=" + quote(login);
    if (!password.isEmpty())
        parts << "PWD=" + quote(password);
    parts << "TDS_Version=7.4" << "ClientCharset=UTF-8";
    return parts.join(';');
}

TConnectionTarget ResolveConnectionString(const QString& text)
{
    TConnectionTarget t;
    const TOleDbConnString cs = TOleDbConnString::Parse(text);
    const QString provider = cs.provider().trimmed().toLower();
    // Reported apart, since an empty text would otherwise end in the message about an unsupported
    // provider.
    if (text.trimmed().isEmpty()) {
        t.error = QStringLiteral("Bağlantı bilgisi boş");
        return t;
    }
    // Prefixes are compared because provider names carry versions, such as SQLOLEDB.1 or
    // SQLNCLI11.
    if (provider.startsWith("sqloledb") || provider.startsWith("sqlncli") || provider.startsWith("msoledbsql")) {
        t.kind = TConnectionTarget::SqlServerOdbc;
        t.dialect = SqlDialect::SqlServer;
        t.database = cs.initialCatalog();
        // No form of the driver's connection string carries "};" inside a value: rather
        // than log in with a cut password (and count a failed login), refuse plainly.
        const QPair<QString, QString> values[] = {{QStringLiteral("Data Source"), cs.dataSource()},
                                                  {QStringLiteral("Initial Catalog"), cs.initialCatalog()},
                                                  {QStringLiteral("User ID"), cs.userId()},
                                                  {QStringLiteral("Password"), cs.password()}};
        // Checked before the string is built: a password ab};c would be cut to ab. The message
        // carries the key and not the value, so no password shows in it.
        for (const auto& [key, value] : values)
            if (value.contains(QLatin1String("};"))) {
                // The kind set above has to be taken back; dialect and database stay filled in.
                t.kind = TConnectionTarget::Invalid;
                // The characters are named apart: a message masked for a password must
                // stay readable.
                t.error = QStringLiteral("Bağlantı bilgisindeki %1 değerinde \"}\" karakterinden hemen sonra \";\" "
                                         "geliyor; SQL Server sürücüsü bu değeri iletemez. Değeri değiştiriniz.")
                              .arg(key);
                return t;
            }
        t.odbcConnect = BuildFreeTdsConnectString(cs.dataSource(), cs.initialCatalog(), cs.userId(), cs.password());
        // The provider's "Use Encryption for Data": the driver then refuses a server that
        // will not encrypt, rather than sending the login in the clear.
        const QString encrypt = cs.value(QStringLiteral("Use Encryption for Data")).trimmed();
        if (encrypt.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            encrypt.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || encrypt == QLatin1String("1"))
            t.odbcConnect += QStringLiteral(";Encryption=require");
        return t;
    }
    if (provider == "sqlite") {
        t.kind = TConnectionTarget::SqliteFile;
        t.dialect = SqlDialect::Sqlite;
        t.sqliteFile = QDir::fromNativeSeparators(cs.dataSource());
        // fromNativeSeparators changes nothing outside Windows, so the backslashes of a path
        // written there are turned here.
        t.sqliteFile.replace('\\', '/');
        // Only the last suffix goes: "data/Shop.v2.db" gives SHOP.V2.
        t.database = QFileInfo(t.sqliteFile).completeBaseName().toUpper();
        // Without a Data Source there is no file to open, so the kind goes back to Invalid.
        if (t.sqliteFile.isEmpty()) {
            t.kind = TConnectionTarget::Invalid;
            t.error = QStringLiteral("Veri tabanı dosyası belirtilmemiş");
        }
        return t;
    }
    if (provider == "odbc") {
        t.kind = TConnectionTarget::RawOdbc;
        // SQL Server is assumed unless Dialect says Sqlite, in whatever letter case.
        t.dialect = cs.value("Dialect").compare("Sqlite", Qt::CaseInsensitive) == 0 ? SqlDialect::Sqlite
                                                                                      : SqlDialect::SqlServer;
        TOleDbConnString rest = cs;
        // Provider and Dialect steer this function and are no attributes of the driver, so they
        // must not reach its string.
        rest.remove("Provider");
        rest.remove("Dialect");
        t.database = rest.initialCatalog();
        if (t.dialect == SqlDialect::Sqlite && t.database.isEmpty())
            t.database = QFileInfo(rest.value("Database")).completeBaseName().toUpper();
        // The driver's own attribute syntax: braces for values that need them.
        QStringList parts;
        // Keys go out as stored, since a driver knows its own names and not the canonical ones.
        // PWD="a;b" in the stored text becomes PWD={a;b}.
        for (const auto& it : rest.items())
            parts << it.first + '=' + (it.second.contains(';') || it.second.contains('}') ? OdbcQuote(it.second) : it.second);
        t.odbcConnect = parts.join(';');
        return t;
    }
    t.error = QStringLiteral("Desteklenmeyen veri sağlayıcı: %1").arg(cs.provider());
    return t;
}

QString MaskConnectionString(const QString& text)
{
    // Parse has kept a single password entry under whichever synonym came first, so one set()
    // covers it. A string without one is returned untouched; otherwise toString rewrites it, which
    // may change spacing and quotes.
    TOleDbConnString cs = TOleDbConnString::Parse(text);
    if (!cs.has("Password"))
        return text;
    cs.set("Password", QStringLiteral("*****"));
    return cs.toString();
}

QString SqliteConnectionString(const QString& file)
{
    TOleDbConnString cs;
    // Going through set() and toString() quotes a file name that holds a ";" or a quote.
    cs.set("Provider", "SQLite");
    cs.set("Data Source", file);
    return cs.toString();
}

QString SiblingConnectionString(const QString& connectionString, const QString& database)
{
    const TConnectionTarget t = ResolveConnectionString(connectionString);
    // absolutePath drops the file name and anchors a relative path at the current directory:
    // "/data/main.db" with "old" gives "/data/old.db".
    if (t.kind == TConnectionTarget::SqliteFile)
        return SqliteConnectionString(QFileInfo(t.sqliteFile).absolutePath() + '/' + database + QStringLiteral(".db"));
    if (t.kind == TConnectionTarget::SqlServerOdbc) {
        TOleDbConnString cs = TOleDbConnString::Parse(connectionString);
        // Server, login and the other keys stay as they were; only the database changes.
        cs.set(QStringLiteral("Initial Catalog"), database);
        return cs.toString();
    }
    // Raw ODBC and invalid strings have no sibling and give an empty string.
    return QString();
}

bool MayCreateDatabaseFile(const QString& connectionString)
{
    const TConnectionTarget t = ResolveConnectionString(connectionString);
    if (t.kind != TConnectionTarget::SqliteFile)
        return false;
    // The folder must exist and already hold a .db file; a missing or empty folder gives false.
    // The target file itself need not exist.
    const QDir folder = QFileInfo(t.sqliteFile).absoluteDir();
    return folder.exists() && !folder.entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty();
}

QString DescribeConnectionTarget(const QString& connectionString)
{
    const TConnectionTarget t = ResolveConnectionString(connectionString);
    if (t.kind == TConnectionTarget::SqliteFile)
        return QStringLiteral("veri tabanı dosyası %1").arg(QDir::toNativeSeparators(t.sqliteFile));
    // Only server, database and user are listed, so the password stays out of the text. This reads
    // the parsed string and not the target, so an invalid one is still described as far as its
    // keys go.
    const TOleDbConnString cs = TOleDbConnString::Parse(connectionString);
    QStringList parts;
    if (!cs.dataSource().isEmpty())
        parts << QStringLiteral("sunucu ") + cs.dataSource();
    if (!cs.initialCatalog().isEmpty())
        parts << QStringLiteral("veri tabanı ") + cs.initialCatalog();
    if (!cs.userId().isEmpty())
        parts << QStringLiteral("kullanıcı ") + cs.userId();
    return parts.join(QStringLiteral(", "));
}
