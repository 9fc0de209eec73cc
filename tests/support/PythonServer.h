#pragma once
// The common start of the loopback servers written in Python: the system interpreter
// that has the server's module, a script that prints "PORT <n>" once its socket
// listens and exits when its standard input closes.
#include <QProcess>
#include <QString>
#include <QStringList>

// The interpreter that can import the module; throws std::runtime_error naming the
// Debian package when none can.
QString PythonWithModule(const QString& module, const QString& debianPackage);

// Writes the script into the folder, starts it with the arguments and waits for the
// port it reports; throws std::runtime_error (with the script's error output) when it
// does not start or report. `what` names the server in the messages.
int StartPythonServer(QProcess& process, const QString& python, const QString& folder, const char* script,
                      const QStringList& args, const char* what);

// Kills the server and waits for it.
void StopPythonServer(QProcess& process);
