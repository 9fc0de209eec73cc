#pragma once
// The read-only gate for SQL text that did not come from the program itself (a stored
// column hint, a report fetched from the central store or read from a file, a query
// inside a layout, the designer's query, the criteria form's extra conditions). Nothing
// that fails the gate runs, not even in another form.
//
// The text is read as tokens (literals, bracketed and quoted names, comments as wholes).
// It must be one statement that begins with SELECT or WITH. T-SQL runs statements
// written one after another without a ";", so any word that begins a statement refuses
// the text wherever it stands (SELECT only where a query may continue: after UNION,
// EXCEPT, INTERSECT, inside parentheses, or as the main query after WITH's common table
// expressions; END only closing a CASE), and so do INTO, anything after a ";" but blanks
// and comments, and the rowset functions that reach other servers or files.
#include <QString>

class TZenkoraDB;

// True when the text may run as a read-only query on the server; otherwise false and,
// when asked, why (a Turkish sentence that names the offending word or character and its
// position).
bool IsReadOnlySelect(const QString& sql, QString* reason = nullptr);

// The gate for a text about to run on db: IsReadOnlySelect, and on the embedded engine
// also every statement of the translated batch prepared on the open file, which must be
// a single statement the engine itself says only reads. A statement the engine cannot
// prepare passes: it cannot run either, and its run gives the engine's own error.
bool IsReadOnlyQuery(TZenkoraDB& db, const QString& sql, QString* reason = nullptr);
