#pragma once
// Helpers of the SMS and phone-book tests: a recorder script that stands in for the
// text editor, waiting for it, the action-log lines of a file, and a message sink that
// types into the password box.
#include "AppPaths.h"
#include "EnvScope.h"
#include "IniFile.h"
#include "RecordingMessageSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>


// A script that appends each argument as a line to the record file.
inline void WriteSmsRecorderScript(const QString& path, const QString& record)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(record).toUtf8());
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The text editor ($EDITOR) replaced by a recorder for the object's lifetime: each file
// it is asked to open is a line of recorded().
class TEditorRecorder {
public:
    TEditorRecorder()
        : m_record(m_dir.path() + "/opened.txt"), m_editor("EDITOR", (m_dir.path() + "/editor").toUtf8())
    {
        WriteSmsRecorderScript(m_dir.path() + "/editor", m_record);
    }
    QString record() const { return m_record; }

private:
    QTemporaryDir m_dir;
    QString m_record;
    TEnvScope m_editor;
};

inline QByteArray ReadSmsFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WaitForSms(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The texts of an action-log file, in file order.
inline QStringList ActionLogTexts(const QString& fileName)
{
    QStringList texts;
    const QString path = AppPaths::FindFile(AppPaths::Resolve(QStringLiteral("Actions")) + '/' + fileName);
    if (!QFile::exists(path))
        return texts;
    TIniFile ini(path);
    for (const auto& kv : ini.ReadSectionValues(QStringLiteral("Liste")))
        texts << kv.second;
    return texts;
}

// Answers the input boxes with the text (and records their echo mode), or cancels them.
class TPasswordSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        auto* box = qobject_cast<QInputDialog*>(&dialog);
        if (!box)
            return 0;
        boxes << box->labelText();
        echoModes << box->textEchoMode();
        if (cancel)
            return QDialog::Rejected;
        box->setTextValue(typed);
        return QDialog::Accepted;
    }
    QString typed;
    bool cancel = false;
    QStringList boxes;
    QList<QLineEdit::EchoMode> echoModes;
};
