// The program block of the kitchen-order scanner: sets the program-wide values, creates
// the shared data module (whose start-up opens the company database named by
// "Database.Ini" beside the executable), the order data module and the scanner window,
// and runs the message loop. No login is shown unless the connection INI names no
// database and a person chooses one at the start. The one command line it reads is a
// person's decision on a print journal the scanner could not trust
// ("--yazdirma-gunlugu-coz yazdirildi|yazdirilmadi"): that is done, and the program
// ends without scanning.
#include "Abort.h"
#include "ConnectionIniCheck.h"
#include "DbTypes.h"
#include "EFatura.h"
#include "ErrorRouter.h"
#include "ExcelExport.h"
#include "FDM.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "FormML.h"
#include "FormOpener.h"
#include "FormsHooks.h"
#include "Fr3Runners.h"
#include "LangDict.h"
#include "ListPrintChoosers.h"
#include "OrderScanner.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "RaporTas.h"
#include "Rehber.h"
#include "ReportingToolMain.h"
#include "RpfRunner.h"
#include "SiparisMain.h"
#include "SqliteFileCheck.h"
#include "StartupStop.h"
#include "StdAdo.h"
#include "StdDevOutput.h"
#include "Unattended.h"

#include <QApplication>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Every failed start is told the same way: the error log, standard error and, on a
// screen, a box (unless the failure showed its own already).
void TellStartFailure(const QString& text, bool toldAlready)
{
    LogErrorToFile(text);
    std::fprintf(stderr, "%s\n", MaskSecrets(text).toUtf8().constData());
    std::fflush(stderr);
    if (!toldAlready && HasScreen()) {
        try {
            ShowErrorAbort(text);
        } catch (const EAbort&) {
        }
    }
}

// A start that cannot give the scanner its data (a connection INI that is missing,
// unreadable or incomplete; a database that cannot be reached or is not one of the
// engine's databases; an order data module that could not be made) stops the program:
// it would otherwise tick on without data, or fill the log with the same error. Files
// are left as they are. The exit status says it failed.
int StopStart(const QString& text, bool toldAlready = false)
{
    TellStartFailure(text, toldAlready);
    return 1;
}

// One step of the start-up. Without a screen nobody can close a box: every box of the
// step is answered at once (its text noted on standard error), and a failure stops the
// program with the text of what failed. On a screen a failure is told with its box;
// the program stops when stopOnScreen, else goes on with what was set so far, as the
// application's error handling would. what heads the text of a failure. Gives the exit
// status when the program must stop.
std::optional<int> RunStartStep(const std::function<void()>& step, bool stopOnScreen, const QString& what = QString())
{
    std::unique_ptr<TUnattendedScope> unattended;
    if (!HasScreen())
        unattended = std::make_unique<TUnattendedScope>([](const QString& text) {
            std::fprintf(stderr, "%s\n", MaskSecrets(text).toUtf8().constData());
        });
    const auto headed = [&what](const QString& text) {
        return what.isEmpty() ? text : text.isEmpty() ? what + QLatin1Char('.') : what + QStringLiteral(": ") + text;
    };
    try {
        step();
    } catch (const EDatabaseFileRejected& e) {
        return StopStart(e.message());
    } catch (const EAbort&) {
        // On a screen the user has been told already; without one, the last box noted
        // is what ended the step.
        if (unattended) {
            const QStringList noted = unattended->Noted();
            return StopStart(headed(StartupFailureText(noted.isEmpty() ? QString() : noted.last())));
        }
        if (stopOnScreen)
            return StopStart(headed(QString()), true);
    } catch (const std::exception& e) {
        const QString text = headed(StartupFailureText(QString::fromUtf8(e.what())));
        // A server that cannot be reached is told once: going on would only try again
        // behind the closed box.
        const auto* db = dynamic_cast<const EDatabaseError*>(&e);
        if (unattended || stopOnScreen || (db && db->isConnectionFailure()))
            return StopStart(text);
        TellStartFailure(text, false);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display (a server, a headless till) the window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PinLocalTimeZone();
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
    // The change-log list the list forms open for a record's history, and the phone book
    // they open with Ctrl+Shift+F11.
    InstallSqlReportForms();
    // The criteria form's "Yeni Rapor Formatı" and the reporting tool's rights list.
    InstallReportingTool();
    FormClassOf<TFRehber>();
    // The list forms' text-layout report runs through the scanner's layout runner.
    SetListReportRunner([](const QString& layout, TDDSet* header, TDDSet* detail) {
        const TPrintOutcome outcome = RunRpfReport(layout, header, detail, QString());
        if (outcome.IsFailed())
            ShowMsg(outcome.Text);
    });
    // The list forms' print command opens the report choosers.
    InstallListPrintChoosers();
    SetDatasetExcelExporters({ExportDatasetToExcel, ExportDetailToExcel});
    TFStdAdo::ExportDetailToExcel = ExportDetailToExcel;
    TFDM::SetBillInvoiceDecider([](TDDSet& bill) { AdisyonEFaturaDurumBelirle(bill); });

    // Before any setting is read: reading one writes defaults into the file. A person at
    // a screen chooses the database of a missing or incomplete file in the
    // database-selection dialog of the start-up.
    const QStringList args = app.arguments();
    const qsizetype releaseAt = args.indexOf(QStringLiteral("--yazdirma-gunlugu-coz"));
    const QString decision = releaseAt >= 0 ? args.value(releaseAt + 1) : QString();
    if (releaseAt >= 0 && decision != QLatin1String("yazdirildi") && decision != QLatin1String("yazdirilmadi"))
        return StopStart(QStringLiteral("Kullanım: ordivex --yazdirma-gunlugu-coz yazdirildi|yazdirilmadi"));

    QString problem;
    const TConnectionIniState ini = ConnectionIniState(&problem);
    if (ini == TConnectionIniState::Unreadable || (ini != TConnectionIniState::Usable && !HasScreen()))
        return StopStart(problem);
    if (ini == TConnectionIniState::Usable)
        if (const QString refused = EmbeddedDatabaseProblem(args.contains(QStringLiteral("--ilk-kurulum")));
            !refused.isEmpty())
            return StopStart(refused);
    // The windows of the start (the wait window, a message box) come and go before the
    // scanner's: the last of them closing must not end the program.
    app.setQuitOnLastWindowClosed(false);
    auto* sdm = new TFSDM(&app);
    if (const std::optional<int> stop = RunStartStep([sdm] { sdm->DataModuleCreate(); }, false))
        return *stop;
    if (const std::optional<int> stop =
            RunStartStep([&app] { new TFDM(&app); }, true,
                         QStringLiteral("Sipariş veri modülü oluşturulamadı; tarama başlatılmadı")))
        return *stop;
    // The ".fr3" tickets and bills, and the report routes of the text layouts; set before
    // the window, whose scanner takes the runner installed at its creation.
    InstallReportEngine();

    if (releaseAt >= 0) {
        try {
            const QString done = TOrderScanner::ReleaseJournalHold(decision == QLatin1String("yazdirildi"));
            LogErrorToFile(done);
            std::printf("%s\n", done.toUtf8().constData());
            return 0;
        } catch (const std::exception& e) {
            return StopStart(QString::fromUtf8(e.what()));
        }
    }

    TFSiparisMain window;
    window.show();
    app.setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    return rc;
}
