#pragma once
// A guard for SQL text that came from outside the program (a stored column hint, a
// report fetched from the central store, a query inside a layout) and is about to run
// as a query. It reads the text as tokens (literals, bracketed names and comments are
// skipped as wholes) and accepts one statement that begins with SELECT or WITH and
// holds no ";" and none of the words that change data or schema. T-SQL runs several
// statements written one after another without a ";", so a banned word anywhere in the
// text refuses it.
#include <QString>

// True when the text may run as a read-only query; otherwise false and, when asked, why
// (a Turkish sentence that names the offending word or character and its position).
bool IsReadOnlySelect(const QString& sql, QString* reason = nullptr);
