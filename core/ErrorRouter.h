#pragma once
// The error router. Database errors of the statement and query runners, the counter
// routine and the look-ups end here: depending on two settings the text is appended
// to "Errors/ErrorLog.Txt" beside the executable and shown in the error box, which ends
// the current operation with the silent abort.
#include <QObject>
#include <QString>
#include <QStringList>

// Logs the text when "Error Handling"/"Error Mesajlarini Kaydet" is "1", then shows it
// and aborts when "Error Mesajlarini Goster" is "1"; otherwise returns to the caller.
void ReportError(const QString& text);

// Appends one entry to "Errors/ErrorLog.Txt": section the date (dd.MM.yyyy), key the
// time + " : " + the user code (" #2", " #3", ... when that key is taken already),
// value the text on one line with passwords masked. The entry is appended (the file is
// never rewritten); a file of kErrorLogRotateBytes or more is first renamed to
// "ErrorLog.1.Txt" (the older ones moving up, kErrorLogKeptFiles kept) and a new one
// begun. A new file is readable by its owner only. When the file cannot be written it
// is renamed to "<date>ErrorLog.Txt" so that the next entry starts a new file.
// Never raises.
void LogErrorToFile(const QString& text);
constexpr qint64 kErrorLogRotateBytes = 5 * 1024 * 1024;
constexpr int kErrorLogKeptFiles = 4;

// The one masking routine for what goes to a log, a send log, a message or the error
// router: the passwords of connection strings ("Password=...", "Pwd=..."), the session's
// own passwords and every secret registered as in use (as written, XML-escaped or
// percent-encoded), wherever they stand in the text, replaced by asterisks.
QString MaskSecrets(const QString& text);
// Makes a password or token in use (an SMS, SMTP, FTP or service password, a session
// token) one that MaskSecrets masks from here on. Empty values are ignored.
void RegisterSecret(const QString& value);

// The SQL debug log. While the program-wide switch (SqlDebugOn) is off, as it always
// is in this program, a call does nothing. While it is on, the masked lines are kept
// (the most recent ones) and announced, so that a log view can follow them.
void WriteSqlLog(const QString& text, bool isError = false);

class TSqlLog : public QObject {
    Q_OBJECT
public:
    static TSqlLog& Instance();
    QStringList Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }
signals:
    void lineWritten(const QString& text, bool isError);

private:
    friend void WriteSqlLog(const QString&, bool);
    QStringList m_lines;
};
