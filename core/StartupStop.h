#pragma once
// What the start-up needs to end well where nobody sits at the screen: whether a window
// that waits for a person can be answered, the database-selection dialog for a company
// connection that has no database, and the text a failed start stops with.
#include "Screen.h"

#include <QString>

// Whether a window that waits for a person is answered: a message sink answers it (the
// unattended scope, a test), or there is a screen.
bool WindowsCanBeAnswered();

// Shows the database-selection dialog, found by its class name among the registered
// forms, modally with nothing to filter; it writes the choice into the connection INI
// and points the company connection at it. False, and nothing shown, when the class is
// not registered, nobody can answer, or the dialog is open already.
bool ShowDatabaseSelection();
// Whether the database-selection dialog is open: a use of the company connection
// meanwhile (a setting read by a form) fails quietly instead of asking again.
bool DatabaseSelectionOpen();

// The text a failed start stops with: while the company connection is not open, where
// it was to go (the server, database and login, or the file; never the password) and
// the connection INI that names it, then the failure's own text with secrets masked.
QString StartupFailureText(const QString& why);
