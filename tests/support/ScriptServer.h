#pragma once
// The start of a loopback server written as a script: it prints "PORT n" once its socket
// listens. Returns n; throws std::runtime_error (naming what) when the server does not
// start or report its port, and leaves no process behind then.
#include <QProcess>
#include <QString>
#include <QStringList>

int StartScriptServer(QProcess& process, const QString& program, const QStringList& arguments, const char* what);
