#pragma once
// Names of this machine and of the logged-in user, in the form rows written by the
// Windows installations sharing the same database carry.
#include <QString>

// The short host name in capitals (domain part cut off), at most 50 characters;
// empty when it cannot be read.
QString ComputerName();

// The login name of the user running the program; empty when it is 30 characters or
// longer (callers keep it in a 30-character buffer with its terminator).
QString WindowsUserName();

// The host name and its IPv4 address in dotted form. The address is the first one
// that is not a loopback address (from the name's resolution, else from the network
// interfaces), a loopback one when nothing else exists, and empty when none is
// found. False (both empty) when the host name cannot be read.
bool HostNameAndAddress(QString& host, QString& ipv4);
