#pragma once
// The check a query must pass when its text comes from layout content rather than from
// the program: one statement that only reads. It starts with SELECT or WITH, has no ";"
// outside literals and comments, and names none of the words that change data, schema
// or rights (INSERT, UPDATE, DELETE, MERGE, EXEC, DROP, ALTER, CREATE, TRUNCATE, GRANT,
// INTO) outside literals, quoted names and comments.
#include <QString>

// True when the text is such a query; otherwise false and, when why is given, the
// reason in words a user can act on.
bool IsReadOnlySelect(const QString& sql, QString* why);
