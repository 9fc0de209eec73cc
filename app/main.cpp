// The program block of the kitchen-order scanner: sets the program-wide values, creates
// the shared data module (whose start-up opens the company database named by
// "Database.Ini" beside the executable), the order data module and the scanner window,
// and runs the message loop. No login is shown and no command line is read.
#include "Abort.h"
#include "ConnectionIniCheck.h"
#include "EFatura.h"
#include "ErrorRouter.h"
#include "ExcelExport.h"
#include "FDM.h"
#include "FSDM.h"
#include "FormML.h"
#include "FormOpener.h"
#include "FormsHooks.h"
#include "Fr3Runners.h"
#include "LangDict.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "RpfRunner.h"
#include "SiparisMain.h"
#include "SqliteFileCheck.h"
#include "StdDevOutput.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {

// A failure of a start-up step ends that step; the program goes on with what was set
// so far, as the application's default error handling would.
template <typename Step>
void StartupStep(Step step)
{
    try {
        step();
    } catch (const EAbort&) {
        // The user has been told already.
    } catch (const EDatabaseFileRejected&) {
        throw;   // ends the start-up: see StopStart
    } catch (const std::exception& e) {
        const QString text = MaskSecrets(QString::fromUtf8(e.what()));
        LogErrorToFile(text);
        try {
            ShowMsg(text);
        } catch (const EAbort&) {
        }
    }
}

// A start that cannot give the scanner its data (a connection INI that is missing,
// unreadable or incomplete; a database file that is not one of the engine's databases,
// or is damaged; an order data module that could not be made) stops the program: it
// would otherwise tick on without data, or fill the log with the same error. Files are
// left as they are. The message goes to the error log, to standard error and, on a
// screen, to a box; the exit status says it failed.
int StopStart(const QString& text, bool toldAlready = false)
{
    LogErrorToFile(text);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (!toldAlready && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        try {
            ShowErrorAbort(text);
        } catch (const EAbort&) {
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display (a server, a headless till) the window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName("Ordivex");

    TProgramValues& p = Program();
    p.AccessSection = QStringLiteral("Hotel");
    p.ProgName = QStringLiteral("ZEZA");
    p.ModuleCode = 8;
    p.AppTitle = QStringLiteral("Zenkora ZOVe4.5 Sistemi");
    app.setApplicationDisplayName(p.AppTitle);

    // A caption relabelled on screen is stored in the dictionary; a bill whose tax
    // number changes is given its e-invoice kind.
    FormHooks().LangSetEntry = LangSetEntry;
    InstallFormOpenerHooks();
    InstallFormsHooks();
    // The list forms' text-layout report runs through the scanner's layout runner.
    SetListReportRunner([](const QString& layout, TDDSet* header, TDDSet* detail) {
        const TPrintOutcome outcome = RunRpfReport(layout, header, detail, QString());
        if (outcome.IsFailed())
            ShowMsg(outcome.Text);
    });
    SetDatasetExcelExporters({ExportDatasetToExcel, ExportDetailToExcel});
    TFDM::SetBillInvoiceDecider([](TDDSet& bill) { AdisyonEFaturaDurumBelirle(bill); });

    // Before any setting is read: reading one writes defaults into the file.
    if (const QString problem = ConnectionIniProblem(); !problem.isEmpty())
        return StopStart(problem);
    auto* sdm = new TFSDM(&app);
    try {
        StartupStep([sdm] { sdm->DataModuleCreate(); });
    } catch (const EDatabaseFileRejected& e) {
        return StopStart(e.message());
    }
    try {
        new TFDM(&app);
    } catch (const EAbort&) {
        return StopStart(QStringLiteral("Sipariş veri modülü oluşturulamadı; tarama başlatılmadı."), true);
    } catch (const std::exception& e) {
        return StopStart(QStringLiteral("Sipariş veri modülü oluşturulamadı; tarama başlatılmadı: ") +
                         MaskSecrets(QString::fromUtf8(e.what())));
    }
    // The ".fr3" tickets and bills, and the report routes of the text layouts; set before
    // the window, whose scanner takes the runner installed at its creation.
    InstallReportEngine();

    TFSiparisMain window;
    window.show();
    const int rc = app.exec();
    return rc;
}
