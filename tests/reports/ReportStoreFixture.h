#pragma once
// The reporting tool's stores for a test: the company database with the setup database
// attached (its RT_ tables made by the tool's own maintenance), and a central store in a
// database file of its own, reached through Deployment.Ini like an installation's.
#include "ReportsTestSupport.h"

#include "RecordingMessageSink.h"
#include "SchemaTables.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"
#include "ZnqReportDesigner.h"

#include <QDialog>
#include <QInputDialog>

// Records messages and answers the prompts run through the modal dialog routine: a text
// prompt gets the next of `texts` and OK, or Cancel when none is left.
class TPromptAnsweringSink : public TRecordingMessageSink {
public:
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.windowTitle();
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        if (!input || texts.isEmpty())
            return QDialog::Rejected;
        echo << input->textEchoMode();
        input->setTextValue(texts.takeFirst());
        return QDialog::Accepted;
    }
    QStringList texts;
    QStringList dialogs;
    QList<QLineEdit::EchoMode> echo;
};

class TReportStoreFixture {
public:
    TReportStoreFixture()
    {
        TZnqReportDesigner::DBBakim(FSDM->DB);
        QDir().mkpath(env.app("Central"));
        env.writeFile("Deployment.Ini", "[Central Database]\r\nDatabase File=Central/STD_REPORTS.db\r\n");
        central = std::make_unique<TZenkoraDB>(nullptr, "TestCentral");
        central->CreateIfMissing = true;
        central->SetConnectionString(SqliteConnectionString(env.app("Central/STD_REPORTS.db")));
        const TTableDef* t = TFDMSETUPTABLO().table("RT_REPORTS");
        central->Ops().CreateTable("RT_REPORTS", t->columns, {"GUID"});
    }
    ~TReportStoreFixture() { central.reset(); }

    TZenkoraDB& db() { return *FSDM->DB; }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return db().OpenQuery(sql, params).value(0, 0);
    }
    int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

    std::unique_ptr<TZnqReportDesigner> designer()
    {
        auto d = std::make_unique<TZnqReportDesigner>();
        d->SetCnn(FSDM->DB);
        d->SetCnnList(FSDM->DB);
        return d;
    }
    // Saves a new report of module 7 and gives its GUID text.
    QString saveNew(const QString& title, const QString& sql, const QString& master = QString())
    {
        auto d = TZnqReportDesigner::CreateNewReport(7, title, master);
        d->SetCnn(FSDM->DB);
        d->SetCnnList(FSDM->DB);
        d->SetReportSql(sql);
        d->SaveReport();
        return d->ReportIdText();
    }

    // Answers any box a test did not expect, so that a failing test ends instead of waiting.
    TPromptAnsweringSink background;
    TReportsEnv env;
    std::unique_ptr<TZenkoraDB> central;
};
