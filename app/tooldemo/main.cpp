// The reporting tool over the demo company: with a display its window stays open until
// closed; without one it is drawn off screen, the report tree is printed and a picture of
// the window is saved as "report-tool.png" beside the program. A store without reports
// for the module gets two examples over the demo's products first.
// "--level N": the user level the window is opened for (the tree design tab needs more
// than the setting "Sistem"/"Yetki Seviyesinin Altında Kurulusu Gosterme", 4 by default).
// "--merkez-servis URL": instead of the tool, a small window asks the central report
// service at URL for the module's standard designs with a button; a clock on it ticks
// while the call waits (the wait form's "İptal" cancels it) and the outcome is shown.
#include "../DemoProgram.h"
#include "Abort.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "FormsHooks.h"
#include "ProgramValues.h"
#include "RaporTas.h"
#include "Rehber.h"
#include "ReportingToolMain.h"
#include "ZenkoraDB.h"
#include "ZnqReportDesigner.h"
#include "ZnqReportTree.h"
#include "DorsaServis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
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

// The central service's design list asked for from a window of its own.
int askCentralService(const QString& url, int module)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Merkez Servis"));
    auto* layout = new QVBoxLayout(&window);
    auto* clock = new QLabel(&window);
    auto* ask = new QPushButton(QStringLiteral("Standart Raporları Getir"), &window);
    auto* outcome = new QLabel(QStringLiteral("Sonuç: -"), &window);
    layout->addWidget(clock);
    layout->addWidget(ask);
    layout->addWidget(outcome);
    // Tenths of a second since the start: it moves only while the window's thread runs.
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        clock->setText(QStringLiteral("Geçen süre: %1 sn").arg(double(since.elapsed() / 100) / 10.0, 0, 'f', 1));
    });
    tick.start(100);
    QObject::connect(ask, &QPushButton::clicked, &window, [&] {
        outcome->setText(QStringLiteral("Sonuç: bekleniyor"));
        try {
            const QList<TModulRaporListesi> designs =
                GetDorsaServisSoap(url)->StdReports_Get(QString::number(module), QStringLiteral("FSTOKLISTE"));
            outcome->setText(QStringLiteral("Sonuç: %1 rapor").arg(designs.size()));
        } catch (const std::exception& e) {
            outcome->setText(QStringLiteral("Sonuç: ") + QString::fromUtf8(e.what()));
        }
    });
    window.resize(420, 160);
    // In a corner: the wait form, in the middle of the screen, leaves the clock in view.
    window.move(20, 20);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    const bool headless = PrepareDemoDisplay();
    QApplication app(argc, argv);
    TProgramValues& p = SetDemoProgramValues(QStringLiteral("Zenkora Raporlama Aracı"));
    InstallFormOpenerHooks();
    InstallFormsHooks();
    InstallSqlReportForms();
    InstallReportingTool();
    // The phone book its list forms (the rights list) open with Ctrl+Shift+F11, as in
    // the program.
    FormClassOf<TFRehber>();
    auto* sdm = new TFSDM(&app);
    try {
        sdm->DataModuleCreate();
        ApplyDemoLevel(p);
        const int serviceArg = QCoreApplication::arguments().indexOf(QStringLiteral("--merkez-servis"));
        if (serviceArg > 0 && serviceArg + 1 < QCoreApplication::arguments().size())
            return askCentralService(QCoreApplication::arguments().at(serviceArg + 1), p.ModuleCode);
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
