#pragma once
// The look the program takes at its connection INI ("Database.Ini" beside the
// executable) before anything reads a setting from it: reading a setting writes the
// defaults of missing keys into the file, which must not happen to a file that is not
// one, and a start on a file that cannot name a database ends in boxes about
// connections instead of a word about the file.
#include <QString>

// Empty when the file can start the program; otherwise what is wrong, in Turkish,
// naming the file and whether it is missing, unreadable (a folder, no read right, not
// a text file) or incomplete (the keys the chosen database needs are empty).
// Reads the file only.
QString ConnectionIniProblem();

// The same look with the kind of problem: a person at a screen chooses the database of a
// missing or incomplete file in the database-selection dialog; an unreadable file
// stops the start whoever sits there. problem (when given) gets the text.
enum class TConnectionIniState { Usable, Missing, Unreadable, Incomplete };
TConnectionIniState ConnectionIniState(QString* problem = nullptr);

// The look at the embedded databases the connection INI names, before anything is made
// or written: a database key under a section the program does not read (a mistyped
// "[Hotell]"), a company database file that is not there (a mistyped folder, an
// unmounted share), or a setup database missing beside it. Empty when the start may go
// on; otherwise what is wrong, in Turkish, naming the file. firstStart: the
// installation's first start was asked for, so missing files are made (a section the
// program does not read is refused all the same). Nothing to check on a server.
QString EmbeddedDatabaseProblem(bool firstStart);
