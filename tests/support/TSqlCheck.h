#pragma once
// Parses statement texts as T-SQL with the tests' parser (node-sql-parser, installed by
// scripts/install-deps under tests/support/tsql). Texts it refuses only because of a
// known gap of the parser are listed once, with the reason, in the test that checks.
#include <QString>
#include <QStringList>

struct TTSqlVerdict {
    QString text;
    QString error;   // empty: the parser accepts the text
};

// Throws std::runtime_error when Node.js or the parser is missing.
QList<TTSqlVerdict> ParseAsTSql(const QStringList& texts);
