// The reporting tool over the demo company: with a display its window stays open until
// closed; without one it is drawn off screen, the report tree is printed and a picture of
// the window is saved as "report-tool.png" beside the program. A store without reports
// for the module gets two examples over the demo's products first.
// "--level N": the user level the window is opened for (the tree design tab needs more
// than the setting "Sistem"/"Yetki Seviyesinin Altında Kurulusu Gosterme", 4 by default).
#include "../DemoProgram.h"
#include "Abort.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "FormsHooks.h"
#include "ProgramValues.h"
#include "RaporTas.h"
#include "ReportingToolMain.h"
#include "ZenkoraDB.h"
#include "ZnqReportDesigner.h"
#include "ZnqReportTree.h"

#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <functional>

namespace {

void addExampleReports(int module)
{
    TZnqReportDesigner::DBBakim(FSDM->DB);
    const TQueryResult have =
        FSDM->DB->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ZOZIDEDORE..RT_REPORTS WHERE MODULEID = ?"), {module});
    if (have.value(0, 0).toInt() > 0)
        return;
    const QString folder = ReportGuidText(NewReportGuid());
    FSDM->DB->ExecSql(QStringLiteral("INSERT INTO ZOZIDEDORE..RT_REPORTS (GUID, MASTERGUID, TITLE, REPORTTYPE, MODULEID, "
                                     "ORDERNO) VALUES (?, '', ?, 0, ?, 0)"),
                      {folder, QStringLiteral("Stok Raporları"), module});
    const struct {
        const char* title;
        const char* sql;
    } reports[] = {
        {"Ürün Listesi", "SELECT STOKID, ADI, GRUP, SATISKDV FROM STOK"},
        {"Ürün Grupları", "SELECT KODU, ADI, TURU FROM STOKGRUP"},
    };
    for (const auto& r : reports) {
        auto d = TZnqReportDesigner::CreateNewReport(module, QString::fromUtf8(r.title), folder);
        d->SetCnn(FSDM->DB);
        d->SetCnnList(FSDM->DB);
        d->SetReportSql(QString::fromUtf8(r.sql));
        d->SaveReport();
    }
}

void printTree(const QStandardItem* parent, int depth)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        const QStandardItem* n = parent->child(r);
        std::printf("%*s%s\n", 2 + depth * 2, "", qPrintable(n->text()));
        printTree(n, depth + 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool headless = PrepareDemoDisplay();
    QApplication app(argc, argv);
    TProgramValues& p = SetDemoProgramValues();
    InstallFormOpenerHooks();
    InstallFormsHooks();
    InstallSqlReportForms();
    InstallReportingTool();
    auto* sdm = new TFSDM(&app);
    try {
        sdm->DataModuleCreate();
        ApplyDemoLevel(p);
        addExampleReports(p.ModuleCode);
        TFReportingToolMain::ShowReports(FSDM->DB, p.ModuleCode, FSDM->UserG, nullptr,
                                         QString::fromLatin1(kLocalReportDb));
    } catch (const EAbort&) {
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    TFReportingToolMain* w = TFReportingToolMain::BrowsingWindow();
    if (!w)
        return 1;
    if (!headless && QGuiApplication::platformName() != QLatin1String("offscreen"))
        return app.exec();
    QApplication::processEvents();
    std::printf("%s\n", qPrintable(w->windowTitle()));
    QStringList tabs;
    for (int i = 0; i < w->Ribbon->count(); ++i)
        if (w->Ribbon->isTabVisible(i))
            tabs << w->Ribbon->tabText(i);
    std::printf("Sekmeler: %s\n", qPrintable(tabs.isEmpty() ? QStringLiteral("-") : tabs.join(QStringLiteral(", "))));
    printTree(w->frmTree1->Model->invisibleRootItem(), 0);
    const QString picture = QCoreApplication::applicationDirPath() + QStringLiteral("/report-tool.png");
    w->grab().save(picture);
    std::printf("Pencere resmi: %s\n", qPrintable(picture));
    return 0;
}
