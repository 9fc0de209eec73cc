#pragma once
// The read-only guard for SQL text that came from outside the program (a lookup hint
// stored in a layout, report SQL from a central store, queries embedded in layouts).
// Such text may run only when it is one statement that reads: it starts with SELECT or
// WITH, holds no ";" outside literals and comments, and names none of the writing or
// executing keywords (INSERT, UPDATE, DELETE, MERGE, EXEC, DROP, ALTER, CREATE,
// TRUNCATE, GRANT, INTO) outside literals and comments. Bracketed and quoted names
// are names, not keywords.
#include <QString>

// True when the text passes; otherwise false with the reason in *why (when given).
bool IsReadOnlySelect(const QString& sql, QString* why = nullptr);
