#pragma once
// Files that hold the restaurant's data (the databases and their side files, the error
// log, print files with tickets and bills) are made readable by their owner only: they
// carry user passwords, guests' names and amounts. The mode is given when the file is
// made, so there is no moment in which another user could open it.
#include <QString>

// Owner read and write.
constexpr unsigned kPrivateFileMode = 0600;

// ::open with the private mode for a file that the call creates (flags as for ::open;
// O_CLOEXEC is added). Returns the descriptor, or -1 with errno set.
int OpenPrivateFile(const QString& path, int flags);

// Makes an empty file at path with the private mode when none is there, so that a
// database engine that later fills it (and makes its side files with the same mode)
// keeps it private. True when the file exists afterwards.
bool CreatePrivateFileIfMissing(const QString& path);
