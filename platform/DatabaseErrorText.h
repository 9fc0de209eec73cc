#pragma once
// What a person reads when the embedded engine fails on a database file: what happened,
// in Turkish, with the file named, and the engine's own message after it for whoever
// looks further. One wording for every caller.
#include <QString>

// The text for the engine's result code (primary or extended) on file. Empty when the
// code is not about the file itself (a constraint, a syntax error, a busy database):
// there the engine's message is the one to show. A code of 0 (unknown) is read from
// the engine's message.
QString SqliteFileFailureText(int code, const QString& file, const QString& engineMessage);
