/*
 * Turns an FR3 layout name and up to six data sets into a preview, a print job, a mail or a new
 * design. Each run makes or adopts a host, links the data sets as frDB, frDB2 and so on, loads the
 * layout file, fills its standard memos and pictures, prepares the pages and only then shows or
 * sends them. The ticket path stops after preparing and hands back a job that keeps the host alive
 * until it is sent; the list and record paths finish within the call. Runs share the global
 * FFastReport3 and the Program() values, so titles, conditions and the record printer are cleared
 * when the run that uses them ends. InstallReportEngine hooks these runners into the order
 * scanner, the RPF reports and the ADO and phone book forms.
 */
#include "Fr3Runners.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "ExcelExport.h"
#include "FSDM.h"
#include "FastReport3.h"
#include "Folders.h"
#include "LayoutDesigner.h"
#include "Lookups.h"
#include "Messages.h"
#include "OrderScanner.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "RSor.h"
#include "Rights.h"
#include "RpfRunner.h"
#include "Settings.h"
#include "StdAdo.h"
#include "SharedRoutines.h"
#include "StdFtp.h"
#include "Unattended.h"
#include "PasswordDialogs.h"
#include "Rehber.h"
#include "ReportChooserSupport.h"
#include "SqlGuard.h"
#include "SqlHelpers.h"
#include "ListReportLayout.h"
#include "Abort.h"
#include "DDField.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>
#include <QPointer>

#include <memory>

namespace {

// Log category for this code; the messages carry the layout name or the designer's answer.
Q_LOGGING_CATEGORY(lcFr3, "ordivex.reports.fr3")

// The host of one run: the global FFastReport3 while it lives, freed however the run ends.
class THostRun {
public:
    // The global is overwritten without looking at what it held, so two of these should not
    // overlap. The unique_ptr member also makes the class impossible to copy, which keeps one
    // owner per host.
    THostRun() : m_host(std::make_unique<TFFastReport3>()) { FFastReport3 = m_host.get(); }
    ~THostRun() { m_host.reset(); }
    TFFastReport3& operator*() const { return *m_host; }
    TFFastReport3* operator->() const { return m_host.get(); }

private:
    std::unique_ptr<TFFastReport3> m_host;
};

// The steps every runner takes first: the language copy, the design refresh and the
// list right on the layout name.
void RunnerPrologue(const QString& layoutName)
{
    // The copy and the refresh come before the caller looks for the layout file, so a design
    // fetched here is already found by that look.
    EnsureLanguageReportFile(layoutName, QStringLiteral("FR3"));
    // The refresh asks for a password and a confirmation: work nobody waits at uses the
    // design on disk.
    if (!RunningUnattended())
        RefreshReportFromFtp(layoutName, Program().Fr3FolderName, QStringLiteral("1.0"));
    // The right is checked only when the setting is "1". The refusal leaves by an abort, and the
    // runners call this before they make or adopt a host, so nothing has to be undone.
    if (ReadSetting(QStringLiteral("Raporlar"), QStringLiteral("Menudeki Raporlar Liste Yetkisi Ile Sinirli"),
                    QStringLiteral("0"))
            == QLatin1String("1")
        && !HasListRight(FSDM ? FSDM->UserG : QString(), layoutName))
        AbortWithMessageFmt(QStringLiteral("%s raporunu almaya yetkili degilsiniz."), {layoutName});
}

// The path may name a file that does not exist: callers test for it, and write the new design to
// this same path when it is missing.
QString LayoutPath(const QString& layoutName)
{
    return AppPaths::FindFile(Fr3Folder() + layoutName);
}

// Whether the loaded layout is still the starting layout as written for a missing design
// (compared as the engine writes both, so the file's spelling does not matter).
bool IsStartingLayout(const TFrxReport& fr)
{
    // Built on the first call and kept, since the starting layout does not change during a run of
    // the program.
    static const QByteArray starting = [] {
        TFrxLayout layout;
        layout.Load(TFFastReport3::StartingLayout());
        return layout.Save();
    }();
    return fr.SaveToBytes() == starting;
}

// Standard memos are optional in a layout: a name that is missing, or belongs to another kind of
// object, is passed over silently.
void SetMemo(TFFastReport3& host, const QString& name, const QString& text)
{
    if (auto* memo = host.fr.FindObject<TFrxMemoView>(name))
        memo->SetText(text);
}

// Expects a host that is loaded, linked and filled. A false from PrepareReport ends the run as
// cancelled, and no window opens.
TPrintOutcome Preview(TFFastReport3& host)
{
    if (!host.PrepareReport())
        return TPrintOutcome::Cancelled();
    host.ShowPreview();
    return TPrintOutcome::Shown();
}

// Does everything up to the printing and returns a job. Ready tells what came of the preparation;
// Send is set only when there is something left to print, so the missing design, starting design,
// cancelled and preview results carry no Send. EFrxError is not caught here but in
// PrepareFr3Report.
TTicketJob prepareFr3Report(const QString& layoutName, TDDSet* ds1, TDDSet* ds2, TDDSet* ds3, TDDSet* ds4,
                            bool pagePrompt, const QString& printerName)
{
    RunnerPrologue(layoutName);
    // The host lives until the job has been sent.
    auto host = std::make_shared<THostRun>();
    // Plain reference into the shared host, for use inside this function only. The Send lambdas
    // capture the shared pointer instead, because they run after this function has returned.
    TFFastReport3& h = **host;
    const QList<QPair<QString, TDDSet*>> links{{QStringLiteral("frDB"), ds1},
                                               {QStringLiteral("frDB2"), ds2},
                                               {QStringLiteral("frDB3"), ds3},
                                               {QStringLiteral("frDB4"), ds4}};
    // A null data set leaves its name unlinked, and the later ones keep their own names: with ds2
    // null, ds3 is still frDB3.
    for (const auto& [name, ds] : links)
        if (ds)
            h.SetLink(name, ds);

    TTicketJob job;
    const QString path = LayoutPath(layoutName);
    if (!QFileInfo::exists(path)) {
        // The starting layout is written for the user to design; nothing prints, so the
        // caller marks nothing. The designer opens beside the program, never modally.
        const TFrxDesignResult r = OpenLayoutDesigner(path, TFFastReport3::StartingLayout(),
                                                        {{QStringLiteral("frDB"), ds1 ? ds1->FieldNames() : QStringList()}});
        qCInfo(lcFr3).noquote() << r.Message;
        job.Ready = TPrintOutcome::Failed(QStringLiteral("%1 tasarımı bulunamadı; başlangıç tasarımı yazıldı: %2")
                                              .arg(layoutName, r.Path));
        return job;
    }
    h.fr.LoadFromFile(path);
    // A design file that exists but was never worked on would print an empty ticket, so it counts
    // as a failure just like a missing one.
    if (IsStartingLayout(h.fr)) {
        job.Ready = TPrintOutcome::Failed(
            QStringLiteral("%1 henüz başlangıç tasarımı; önce tasarlanmalı: %2").arg(layoutName, path));
        return job;
    }
    FillFr3StandardObjects(h, false, false);
    // Set before preparing, and read back below through PrinterName(); an empty argument keeps the
    // printer stored in the layout.
    if (!printerName.isEmpty())
        h.fr.SetPrinterName(printerName);
    if (!h.PrepareReport()) {
        // The person closed a dialog page of the layout without confirming it.
        job.Ready = TPrintOutcome::Cancelled();
        return job;
    }

    // With this setting on, the ticket is shown instead of printed: the job is returned without a
    // Send.
    if (ReadSetting(QStringLiteral("Adisyon"), QStringLiteral("Once Ekranda Goster"), QStringLiteral("0"))
        == QLatin1String("1")) {
        if (RunningUnattended()) {
            // Nobody waits at the scan: the preview stays open beside it, on its own pages.
            std::unique_ptr<QDialog> preview = h.CreatePreview();
            // The dialog has to free itself on closing, because release() below gives up the only
            // owner. Without the release the preview would be destroyed at the end of this block.
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->setWindowModality(Qt::NonModal);
            preview.release()->show();
        } else {
            h.ShowPreview();
        }
        job.Ready = TPrintOutcome::Shown();
        return job;
    }

    const QString upper = layoutName.toUpper();
    // Only these two layouts are counted in pages. For the others the count is 1, so pagePrompt
    // has no effect on them and they go out as one job.
    const int count = upper == QLatin1String("ADISYON.FR3") || upper == QLatin1String("ADSFATURA.FR3")
                          ? h.fr.PageCount()
                          : 1;
    if (pagePrompt && count > 1) {
        // One job a page, each after its prompt, on the layout's printer as it stands.
        const QString printer = h.fr.PrinterName();
        job.Ready = TPrintOutcome::Printed(printer);
        // For a three page ticket this asks for "1/3", prints page 1, then asks for "2/3", and so
        // on. An EFrxError from a page leaves the lambda; RunFr3Report turns it into a Failed
        // outcome.
        job.Send = [host, printer, count](const TJobHandover&) {
            for (int i = 1; i <= count; ++i) {
                ShowMsg(QStringLiteral("%1/%2 sayfayı takınız.").arg(i).arg(count));
                (**host).Print(printer, TFrxPageRange::Page(i));
            }
            return TPrintOutcome::Printed(printer);
        };
        return job;
    }
    // "Default" is the layout's way of naming no particular printer, so it is treated like an
    // empty name and the program's current printer is used.
    QString printer = h.fr.PrinterName();
    if (printer.isEmpty() || printer == QLatin1String("Default"))
        printer = Program().CurrentPrinterName;
    if (ReadSetting(QStringLiteral("Yazdir"), QStringLiteral("Siparis Yazici Adini Goster"), QStringLiteral("0"))
        == QLatin1String("1"))
        ShowMsg(QStringLiteral("Grup Yazıcısı: ") + printer);
    job.Ready = TPrintOutcome::Printed(printer);
    // Captures by value, as the job may run long after the arguments are gone. An engine error is
    // turned into an outcome here, so whoever sends the job gets a result with the layout name in
    // it.
    job.Send = [host, printer, layoutName](const TJobHandover& handover) {
        try {
            (**host).Print(printer, TFrxPageRange::All(), 0, handover.Name);
        } catch (const EFrxError& e) {
            return TPrintOutcome::Failed(layoutName + QStringLiteral(": ") + e.Message());
        }
        return TPrintOutcome::Printed(printer);
    };
    return job;
}

} // namespace

// Call it between LoadFromFile and PrepareReport: it looks objects up in the loaded layout, and
// the prepared pages show the values they had by then. The flags add the "Logo" picture and the
// user name memos; ticket jobs use neither, list reports both, record reports only the user names.
void FillFr3StandardObjects(TFFastReport3& host, bool logoObject, bool userObjects)
{
    const TProgramValues& pv = Program();
    const QString logo = AppPaths::Resolve(QStringLiteral("LOGO/LOGO.JPG"));
    // Without a logo file the pictures keep what the layout holds.
    if (QFileInfo::exists(logo)) {
        QStringList pictures{QStringLiteral("Picture1"), QStringLiteral("PictureLogo"), QStringLiteral("PictureLogo2")};
        if (logoObject)
            pictures << QStringLiteral("Logo");
        for (const QString& name : pictures)
            if (auto* picture = host.fr.FindObject<TFrxPictureView>(name))
                picture->LoadFromFile(logo);
    }
    SetMemo(host, QStringLiteral("Unvan1"), InstitutionName());
    SetMemo(host, QStringLiteral("Unvan2"), pv.ReportTitle2);
    // The conditions and the title are written only when set, so a layout's own text stays
    // otherwise. Unvan1 and Unvan2 above are written even when empty.
    if (!pv.ReportConditions.isEmpty())
        SetMemo(host, QStringLiteral("Kosullar"), pv.ReportConditions);
    if (!pv.ReportTitle.isEmpty())
        SetMemo(host, QStringLiteral("Baslik"), pv.ReportTitle);
    // The period goes out twice, as memos and as layout variables, so a design can use either.
    // Variables are set only where the layout declares them. Months have no leading zero: March is
    // "3".
    if (pv.ModuleCode == 128) {
        SetMemo(host, QStringLiteral("AKTIFDONEMAY"), QString::number(pv.ActiveMonth));
        SetMemo(host, QStringLiteral("AKTIFDONEMYIL"), QString::number(pv.ActiveYear));
        const QList<QPair<QString, int>> vars{{QStringLiteral("AKTIFFIRMAID"), pv.ActiveCompanyId},
                                              {QStringLiteral("AKTIFDONEMAY"), pv.ActiveMonth},
                                              {QStringLiteral("AKTIFDONEMYIL"), pv.ActiveYear}};
        for (const auto& [name, value] : vars)
            if (host.fr.HasLayoutVariable(name))
                host.fr.SetVariable(name, QString::number(value));
    }
    if (userObjects && FSDM && !FSDM->UserName.isEmpty())
        for (const QString& name : {QStringLiteral("YetkiliAdi"), QStringLiteral("Yetkili"), QStringLiteral("Yetkili2")})
            SetMemo(host, name, FSDM->UserName);
}

// Keeps engine errors out of the caller's way by turning them into a job whose Ready is Failed.
// Other exceptions, such as the abort of a refused list right, pass through.
TTicketJob PrepareFr3Report(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                            TDDSet* dataSet4, bool pagePrompt, const QString& printerName)
{
    try {
        return prepareFr3Report(layoutName, dataSet1, dataSet2, dataSet3, dataSet4, pagePrompt, printerName);
    } catch (const EFrxError& e) {
        // The host is gone by now; the layout or its preparation failed.
        TTicketJob job;
        job.Ready = TPrintOutcome::Failed(layoutName + QStringLiteral(": ") + e.Message());
        return job;
    }
}

// Prepares and runs the job in one call. The second catch is needed because the first one, inside
// PrepareFr3Report, covers only the preparation and not the sending.
TPrintOutcome RunFr3Report(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                           TDDSet* dataSet4, bool pagePrompt, const QString& printerName)
{
    const TTicketJob job = PrepareFr3Report(layoutName, dataSet1, dataSet2, dataSet3, dataSet4, pagePrompt, printerName);
    try {
        return job.Run();
    } catch (const EFrxError& e) {
        return TPrintOutcome::Failed(layoutName + QStringLiteral(": ") + e.Message());
    }
}

// Downloads a report when it is missing on disk or when its recorded version differs from the
// wanted one. A recorded "0.9" against "1.0" fetches. A file on disk with no record does not,
// because the wanted version is also the default of the setting read.
void RefreshReportFromFtp(const QString& reportName, const QString& folderName, const QString& version)
{
    if (ReadSetting(QStringLiteral("ftp"), QStringLiteral("Raporlari Otomatik ftp sitesinden guncelle"), QStringLiteral("1"))
        == QLatin1String("0"))
        return;
    QString folder = folderName;
    // A separator between folder and name whatever the folder looks like ("A\B" too).
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    const QString local = AppPaths::AppDir() + folder + reportName;
    // The name may be a list parted by ";". Only its first entry is looked for: "A.FR3;B.FR3"
    // tests A.FR3, while the download below gets the whole text.
    const QString tested = AppPaths::FindFile(local.contains(QLatin1Char(';')) ? local.section(QLatin1Char(';'), 0, 0) : local);
    bool fetch = !QFileInfo::exists(tested);
    if (!fetch)
        fetch = ReadSetting(QStringLiteral("Rapor Versiyon"), reportName, version) != version;
    if (!fetch)
        return;
    FtpDownloadFiles(folder + reportName, QString());
    // The version is recorded only when the tested file is there, so a fetch that left nothing on
    // disk records nothing.
    if (QFileInfo::exists(AppPaths::FindFile(tested)))
        WriteSetting(QStringLiteral("Rapor Versiyon"), reportName, version);
}

namespace {

// A detail query of a list layout: its SQL from the variable, tied to the shared query
// by MFIELD/DFIELD, bound under the link name. The SQL is layout content, so only a
// query that reads is run.
void BindLayoutDetail(TFFastReport3& host, TDDSet* query, const QString& sqlVariable, const QString& linkName)
{
    // A layout that declares no such variable has no detail query, and its link name stays
    // unbound. The layout must be loaded before this call.
    if (!host.fr.HasLayoutVariable(sqlVariable))
        return;
    // Closed first, since the command text is about to be replaced.
    query->Close();
    const QString sql = host.fr.Variable(sqlVariable).toString();
    QString why;
    // A refused query is reported and left unbound, but the report itself goes on.
    if (!IsReadOnlySelect(sql, &why)) {
        ShowMsg(QStringLiteral("%1 sorgusu çalıştırılmadı: %2").arg(sqlVariable, why));
        return;
    }
    query->CommandText = sql;
    QString masterFields, detailFields;
    // A missing MFIELD or DFIELD is only reported; the link is still made with an empty field
    // list. Both detail queries of a layout read the same two variables.
    if (!host.fr.HasLayoutVariable(QStringLiteral("MFIELD")))
        ShowMsg(QStringLiteral("Detay SQL İçin Master Field Tanımlayınız : MFIELD ?"));
    else
        masterFields = host.fr.Variable(QStringLiteral("MFIELD")).toString();
    if (!host.fr.HasLayoutVariable(QStringLiteral("DFIELD")))
        ShowMsg(QStringLiteral("Detay SQL İçin Detay Field Tanımlayınız  : DFIELD ?"));
    else
        detailFields = host.fr.Variable(QStringLiteral("DFIELD")).toString();
    // The adapter is handed over to the host, while the query stays with its owner. The master is
    // FSDM->q, whichever data set the report was given as frDB.
    host.SetLink(linkName, std::make_unique<TFrxDDSetDetailAdapter>(query, FSDM ? FSDM->q : nullptr, masterFields,
                                                                    detailFields));
}

// The shift lists of the attendance and weekly shift layouts (module 128).
void FillShiftObjects(TFFastReport3& host)
{
    // Relies on CurrentReportFile, which the list runner sets just before. The names are compared
    // exactly, in capitals.
    const QString name = Program().CurrentReportFile;
    if (Program().ModuleCode != 128
        || (name != QLatin1String("AYLIKDEVAMCIZELGESI.FR3") && name != QLatin1String("HAFTALIKSHIFT.FR3")))
        return;
    OpenQueryQ2(QStringLiteral("SELECT  * FROM [PSHIFT]"));
    QString shifts, paid;
    TDDSet* q2 = FSDM->q2;
    if (q2->Active()) {
        // Each code is followed by ";", the last one too: shifts G and N with only G paid give
        // "G;N;" and "G;". If the query did not open, both memos are emptied.
        for (q2->First(); !q2->Eof(); q2->Next()) {
            const QString code = q2->FieldByName(QStringLiteral("SHIFTKODU"))->AsString() + QLatin1Char(';');
            shifts += code;
            if (q2->FieldByName(QStringLiteral("UCRETLI"))->AsBoolean())
                paid += code;
        }
    }
    SetMemo(host, QStringLiteral("SHIFTTOPLAM"), shifts);
    SetMemo(host, QStringLiteral("SHIFTUCRETETABI"), paid);
    SetMemo(host, QStringLiteral("DEPARTMAN"), Program().ShiftDepartmentText);
    SetMemo(host, QStringLiteral("HaftaBaslangıc"), Program().ShiftWeekStartText);
}

// The output question's design answer: only with the design password.
void DesignAfterPassword(TFFastReport3& host, const QString& path)
{
    // The abort must not return, as the designer is opened right after this test.
    if (!AskOperationPassword(QStringLiteral("FR Rapor Tasarım"), QString()))
        AbortWithMessage(QStringLiteral("Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı."));
    EndWaitCursor();
    host.Design(path);
}

} // namespace

// Previews a list over the given data set, or opens its design. It never prints directly: the
// output question leads to a preview, the designer or a cancel.
TPrintOutcome RunFr3ListReport(const QString& layoutName, TDDSet* dataSet)
{
    RunnerPrologue(layoutName);
    // Declared before the host, so it is destroyed after it: the data set's controls come back
    // once the host has let go. QPointer covers a data set deleted meanwhile. It also runs on
    // aborts, so a title or condition does not reach the next report.
    struct TEnd {
        QPointer<TDDSet> ds;
        ~TEnd()
        {
            if (ds)
                ds->EnableControls();
            Program().ReportConditions.clear();
            Program().ReportTitle.clear();
        }
    } end{dataSet};
    THostRun host;
    host->SetLink(QStringLiteral("frDB"), dataSet);

    const QString path = LayoutPath(layoutName);
    // The new file is written from the empty host and loaded back, then designed. The outcome is
    // Failed even so, since no report was shown.
    if (!QFileInfo::exists(path)) {
        if (!ConfirmMsg(QStringLiteral("FR3 dizaynı bulunmadı; şimdi siz oluşturmak ister misiniz ? ")))
            return TPrintOutcome::Cancelled();
        host->fr.SaveToFile(path);
        host->fr.LoadFromFile(path);
        ShowMsg(QStringLiteral("Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız..."));
        host->Design(path);
        return TPrintOutcome::Failed(QStringLiteral("%1 tasarımı yeni oluşturuldu: %2").arg(layoutName, path));
    }

    host->fr.LoadFromFile(path);
    // The detail queries come from variables inside the layout, so they can be bound only after
    // the load.
    BindLayoutDetail(*host, host->qFRD(), QStringLiteral("SQLD"), QStringLiteral("frDB2"));
    BindLayoutDetail(*host, host->QFRD2(), QStringLiteral("SQLD2"), QStringLiteral("frDB3"));
    // Must come before FillShiftObjects, which decides by this name.
    Program().CurrentReportFile = layoutName;
    FillFr3StandardObjects(*host, true, true);
    FillShiftObjects(*host);
    host->SetLink(QStringLiteral("frDB6"), host->tSube());

    // Users up to level 5, and runs started while the criteria form exists, get the preview
    // without being asked.
    if (FormExists(QStringLiteral("FFilitre")) || Program().UserLevel <= 5)
        return Preview(*host);

    TFRSor question;
    switch (ExecModalDialog(question)) {
    case rsVazgec:
        return TPrintOutcome::Cancelled();
    case rsDizayn:
        DesignAfterPassword(*host, path);
        return TPrintOutcome::Shown(path);
    // Print and mail answers end up here too: for a list they mean the preview, which has its own
    // way on from there.
    default:
        return Preview(*host);
    }
}

// Runs a record's report over up to six data sets. directPrint skips the question and ignores
// mailIt; otherwise users above level 5 choose, and the rest get mail or a preview as mailIt says.
TPrintOutcome RunFr3RecordReport(const QString& layoutName, TDDSet* dataSet1, TDDSet* dataSet2, TDDSet* dataSet3,
                                 TDDSet* dataSet4, TDDSet* dataSet5, TDDSet* dataSet6, bool directPrint, bool mailIt)
{
    RunnerPrologue(layoutName);
    // A host already there (a form that prepared it) is used; the run frees it either way.
    std::unique_ptr<TFFastReport3> owned(FFastReport3.data());
    if (!owned)
        owned = std::make_unique<TFFastReport3>();
    // An adopted host may have a parent form that would delete it as well. Cutting the tie leaves
    // the unique_ptr as the only owner.
    owned->setParent(nullptr);
    FFastReport3 = owned.get();
    struct TEnd {
        // The printer chosen for this record must not carry over to the next one, so it is cleared
        // on every way out.
        ~TEnd() { Program().RecordReportPrinter.clear(); }
    } end;
    TFFastReport3& host = *owned;

    const QList<QPair<QString, TDDSet*>> links{{QStringLiteral("frDB"), dataSet1},
                                               {QStringLiteral("frDB2"), dataSet2},
                                               {QStringLiteral("frDB3"), dataSet3},
                                               {QStringLiteral("frDB4"), dataSet4},
                                               {QStringLiteral("frDB5"), dataSet5}};
    for (const auto& [name, ds] : links)
        if (ds)
            host.SetLink(name, ds);
    // Unlike the other names, frDB6 is bound on every run: the host's own tSube() stands in when
    // no sixth data set is given.
    host.SetLink(QStringLiteral("frDB6"), dataSet6 ? dataSet6 : host.tSube());

    const QString path = LayoutPath(layoutName);
    if (!QFileInfo::exists(path)) {
        host.fr.SaveToFile(path);
        host.fr.LoadFromFile(path);
        QApplication::restoreOverrideCursor();
        host.Design(path);
        return TPrintOutcome::Failed(QStringLiteral("%1 tasarımı yeni oluşturuldu: %2").arg(layoutName, path));
    }
    host.fr.LoadFromFile(path);
    Program().CurrentReportFile = layoutName;

    bool print = directPrint;
    bool mail = false;
    if (!directPrint) {
        mail = mailIt;
        if (Program().UserLevel > 5) {
            TFRSor question;
            switch (ExecModalDialog(question)) {
            case rsVazgec:
                return TPrintOutcome::Cancelled();
            case rsDizayn:
                DesignAfterPassword(host, path);
                return TPrintOutcome::Shown(path);
            case rsYazdir:
                print = true;
                break;
            case rsMail:
                mail = true;
                break;
            default:
                break;
            }
        }
    }

    try {
        // An abort still ends the run; any other standard exception is logged, and the report goes
        // on with whatever was filled before it.
        FillFr3StandardObjects(host, false, true);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A layout whose objects cannot take the values still runs.
        qCWarning(lcFr3).noquote() << layoutName << e.what();
    }

    if (!host.PrepareReport())
        return TPrintOutcome::Cancelled();
    // Mail is looked at before print, so when both are set the report is mailed.
    if (mail) {
        const int result = host.MailReport();
        return result == 0 ? TPrintOutcome::Exported(Program().CurrentReportFile)
                           : TPrintOutcome::Failed(QStringLiteral("Error sending mail (%1).").arg(result));
    }
    if (print) {
        // A printer set beforehand is used without asking. An empty answer to the question counts
        // as a cancel, though the pages are already prepared.
        QString printer = Program().RecordReportPrinter;
        if (printer.isEmpty())
            printer = AskReportPrinter();
        if (printer.isEmpty())
            return TPrintOutcome::Cancelled();
        host.Print(printer);
        return TPrintOutcome::Printed(printer);
    }
    host.ShowPreview();
    return TPrintOutcome::Shown();
}

// Writes a starting list layout from the grid's columns under TSR. An existing file is left alone,
// so a design the user has changed is not overwritten.
void CreateDefaultLstLayout(const TDataGrid& grid, const QString& layoutName, const QString& title)
{
    const QString path = AppPaths::Resolve(QStringLiteral("TSR/") + layoutName);
    if (QFileInfo::exists(AppPaths::FindFile(path)))
        return;
    const TListLayoutStyle style{QStringLiteral("Zenkora Bilisim"), Program().LangCode != QLatin1String("TR"),
                                 Program().TranslateOn};
    WriteListLayout(DefaultListLayout(ListLayoutColumns(grid), title, style), path);
}

// The result is in capitals and the extension must bring its own dot: "liste.rpr" with ".fr3"
// gives "LISTE.FR3". A name without a dot gets no extension: "liste" gives "LISTE".
QString ReplaceFileExtension(const QString& fileName, const QString& extension)
{
    const QString name = fileName.toUpper();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return name;
    return name.left(dot) + extension.toUpper();
}

// Builds the layout in the host from the named list file instead of loading an FR3 design. The
// link and TSRFile have to be set before Duzenle, and preparing comes after it.
TPrintOutcome RunListHostReport(const QString& name, TDDSet* header)
{
    THostRun host;
    host->SetLink(QStringLiteral("frDB"), header);
    host->TSRFile = name;
    host->Duzenle();
    if (!host->PrepareReport())
        return TPrintOutcome::Cancelled();
    // "GUNLUK.RPR" loses its four last characters and is saved as "GUNLUK.FR3"; a name with
    // another ending keeps it in front of ".FR3".
    QString saved = name;
    if (saved.endsWith(QLatin1String(".RPR"), Qt::CaseInsensitive))
        saved.chop(4);
    const QString path = AppPaths::FindFile(Fr3Folder() + saved + QStringLiteral(".FR3"));
    // The built layout is saved only the first time, after a preparation that was not cancelled. A
    // failed save is reported and the preview still opens.
    if (!QFileInfo::exists(path)) {
        try {
            host->fr.SaveToFile(path);
        } catch (const EFrxError&) {
            ShowMsg(path + QStringLiteral(" Tasarımı Kaydedilemedi"));
        }
    }
    host->ShowPreview();
    return TPrintOutcome::Shown();
}

// Connects the callers to these runners through function hooks. It has to run before those callers
// start a report.
void InstallReportEngine()
{
    // The scanner gets the preparing function, not RunFr3Report, so it decides itself when the job
    // is sent.
    TOrderScanner::SetDefaultFr3Runner(&PrepareFr3Report);
    TRpfReportRoutes routes;
    // The third argument, the detail data set, is not used by the list host.
    routes.ListHost = [](const QString& name, TDDSet* header, TDDSet*) { return RunListHostReport(name, header); };
    routes.Fr3List = [](const QString& fr3Name, TDDSet* detail) { return RunFr3ListReport(fr3Name, detail); };
    routes.Excel = [](TDDSet* detail, const QString& name) {
        try {
            return TPrintOutcome::Exported(ExportDatasetToExcel(detail, name));
        } catch (const EAbort&) {
            // An abort passes on without a message; other failures are shown and also returned as
            // a Failed outcome.
            throw;
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("Excel çıktısı alınamadı: ") + QString::fromUtf8(e.what());
            ShowMsg(text);
            return TPrintOutcome::Failed(text);
        }
    };
    SetRpfReportRoutes(std::move(routes));
    // The record report of the standard ADO form: its list, record detail and detail datasets.
    TFStdAdo::RunFr3RecordReport = [](const QString& fr3Name, TDDSet* list, TDDSet* recordDetail, TDDSet* detail) {
        return RunFr3RecordReport(fr3Name, list, recordDetail, detail, nullptr, nullptr, nullptr, false, false);
    };
    // The phone book's labels and envelopes over its list.
    RehberRecordReportRunner() = [](const QString& layout, TDDSet* list) {
        RunFr3RecordReport(layout, list, nullptr, nullptr, nullptr, nullptr, nullptr, false, false);
    };
    TFStdAdo::RunTextLayout = [](const QString& layoutName, TDDSet* header, TDDSet* detail) {
        return RunRpfReport(layoutName, header, detail, QString());
    };
}
