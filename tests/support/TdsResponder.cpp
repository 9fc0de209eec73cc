/*
 * Runs a scripted database server as a child process and talks to it through two files in a
 * temporary folder. Answers travel one way in rules.json, which is rewritten whole on each change;
 * the log of requests travels back in requests.jsonl, which is read afresh on each query. The
 * object keeps its own copy of the rules and of the other settings, so that changing one carries
 * the other along.
 */
#include "TdsResponder.h"

#include "ConnString.h"
#include "PythonServer.h"

#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

#ifndef ORDIVEX_TEST_SUPPORT_DIR
#error "ORDIVEX_TEST_SUPPORT_DIR must name the tests' support folder"
#endif

TTdsResponder::TTdsResponder()
{
    // Puts a rules file in place before the server is started with its path.
    setRules({});
    // The responder lives in the source tree as a script of its own; it needs nothing
    // beyond the interpreter's standard library.
    QFile source(QStringLiteral(ORDIVEX_TEST_SUPPORT_DIR "/tds_responder.py"));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("tds_responder.py is missing from the tests' support folder");
    const QByteArray script = source.readAll();
    // The json module belongs to Python's standard library, so this probe really just looks for an
    // interpreter that works.
    m_port = StartPythonServer(m_process, PythonWithModule(QStringLiteral("json"), QStringLiteral("python3")),
                               m_dir.path(), script.constData(),
                               {m_dir.filePath("rules.json"), m_dir.filePath("requests.jsonl")}, "TDS responder");
}

TTdsResponder::~TTdsResponder()
{
    // Runs before the members are destroyed, so the server is gone when its folder is removed.
    StopPythonServer(m_process);
}

QString TTdsResponder::connectionString(const QString& database, const QString& password) const
{
    TOleDbConnString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("SQLOLEDB"));
    cs.set(QStringLiteral("User ID"), QStringLiteral("SA"));
    cs.set(QStringLiteral("Password"), password);
    cs.set(QStringLiteral("Initial Catalog"), database);
    cs.set(QStringLiteral("Data Source"), serverName());
    return cs.toString();
}

void TTdsResponder::setRules(const QJsonArray& rules)
{
    // Kept so that addRule() can extend the list and refuseLogins() can write it again unchanged.
    m_rules = rules;
    // Written whole and renamed: the server reads the file at every request.
    const QString path = m_dir.filePath("rules.json");
    QFile f(path + ".new");
    // A copy, so the rules never end up in m_extra itself.
    QJsonObject script = m_extra;
    script.insert("rules", rules);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QJsonDocument(script).toJson()) < 0)
        throw std::runtime_error("cannot write the responder's rules");
    f.close();
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(path + ".new", path))
        throw std::runtime_error("cannot place the responder's rules");
}

void TTdsResponder::addRule(const QString& pattern, const QJsonValue& reply)
{
    // The new rule goes to the end, so an earlier rule that matches the same statement still wins.
    QJsonArray rules = m_rules;
    rules.append(QJsonObject{{"match", pattern}, {"reply", reply}});
    setRules(rules);
}

void TTdsResponder::addRuleOnce(const QString& pattern, const QJsonValue& reply)
{
    QJsonArray rules = m_rules;
    rules.append(QJsonObject{{"match", pattern}, {"reply", reply}, {"once", true}});
    setRules(rules);
}

void TTdsResponder::refuseLogins(int number, const QString& message)
{
    // Stays in force through later setRules() calls, because they start from m_extra. A second
    // call replaces the number and message.
    m_extra.insert("login_error", QJsonObject{{"number", number}, {"message", message}});
    setRules(m_rules);
}

void TTdsResponder::setSilence(const QString& mode)
{
    // Removing the key, rather than storing an empty text, leaves the file as if no silence had
    // been set.
    if (mode.isEmpty())
        m_extra.remove("silence");
    else
        m_extra.insert("silence", mode);
    setRules(m_rules);
}

QJsonObject TTdsResponder::resultSet(const QJsonArray& columns, const QList<QJsonArray>& rows)
{
    // Each row is appended as a nested array: two rows of three values give two elements, not six.
    QJsonArray all;
    for (const QJsonArray& row : rows)
        all.append(row);
    return QJsonObject{{"columns", columns}, {"rows", all}};
}

QJsonObject TTdsResponder::column(const QString& name, const QString& type)
{
    return QJsonObject{{"name", name}, {"type", type}};
}

QJsonArray TTdsResponder::requests() const
{
    QJsonArray out;
    QFile f(m_dir.filePath("requests.jsonl"));
    // No file counts as no requests yet, not as an error.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each line is one JSON object. The piece after the last newline is empty and is skipped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QJsonArray TTdsResponder::requestsOf(const QString& kind) const
{
    QJsonArray out;
    for (const QJsonValue& r : requests())
        if (r.toObject().value("kind").toString() == kind)
            out.append(r);
    return out;
}

QStringList TTdsResponder::statements() const
{
    QStringList out;
    // Requests that carry no text are passed over, so this list can be shorter than requests().
    for (const QJsonValue& r : requests())
        if (r.toObject().contains("text"))
            out << r.toObject().value("text").toString();
    return out;
}

void TTdsResponder::clearRequests()
{
    // Until the file exists again, requests() returns an empty array. The rules stay as they are.
    QFile::remove(m_dir.filePath("requests.jsonl"));
}
