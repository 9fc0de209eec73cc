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

// Names the machine's own time zone in TZ when nothing does. Without TZ the C library
// checks the zone file again on every local-time conversion, which made reading a date
// column cost four times what it should (a long list or a busy scan reads thousands).
// The zone is the same either way; a change of the machine's zone applies at the next start.
void PinLocalTimeZone();
