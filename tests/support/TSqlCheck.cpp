/*
 * Hands all the texts to a Node.js script in one run, as a JSON array in a temporary file, and
 * turns the JSON array it prints into verdicts. Answers are matched to texts by position alone.
 */
#include "TSqlCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>

#include <stdexcept>

QList<TTSqlVerdict> ParseAsTSql(const QStringList& texts)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("statements.json");
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(QJsonArray::fromStringList(texts)).toJson()) < 0)
        throw std::runtime_error("cannot write the statements for the T-SQL parser");
    // Flushes the file before the other process reads it.
    f.close();
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(ORDIVEX_TEST_SUPPORT_DIR "/tsql/check.js"), input});
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        throw std::runtime_error("the T-SQL parser did not run (bash scripts/install-deps installs it): " +
                                 node.readAllStandardError().toStdString());
    const QJsonArray answers = QJsonDocument::fromJson(node.readAllStandardOutput()).array();
    // With a different count the positions would no longer pair up. Output that is not a JSON
    // array gives 0 answers and fails here too, unless texts is empty.
    if (answers.size() != texts.size())
        throw std::runtime_error("the T-SQL parser gave no verdict for every statement");
    QList<TTSqlVerdict> out;
    // A null answer means accepted and becomes an empty error; a string is the parser's message.
    for (qsizetype i = 0; i < texts.size(); ++i)
        out << TTSqlVerdict{texts[i], answers[i].isNull() ? QString() : answers[i].toString()};
    return out;
}
