// The standard list form over the demo company's products: with a display it stays
// open until closed; without one it is drawn off screen, its first rows are printed and
// a picture of the window is saved as "grid-demo.png" beside the program.
// "--picture FILE": the window is shown, its picture taken from the screen (or drawn,
// off screen) into FILE, and the program ends.
// "--departman-sec": the standard ADO form over the departments, with their tables as
// detail, is opened to choose a department (as a look-up opens it); the chosen
// department is then shown in a message and the program ends.
// "--kayit-formu": a person logs in with the login dialog and works in the standard ADO
// form over the departments until he closes it; his changes go to the change log,
// whose rows the form shows as a record's history.
// "--level N": the user level the form is opened for (its rights without a rights row:
// 2 may add, 3 also change, 4 also delete; 0, the default, only lists; 5 also designs
// reports in the print chooser).
// "Yazdır" opens the list's report chooser, as in the program.
#include "../DemoProgram.h"
#include "Abort.h"
#include "DDSet.h"
#include "FSDM.h"
#include "FormOpener.h"
#include "ListPrintChoosers.h"
#include "Login.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "StdAdo.h"
#include "StdAdoRecordControls.h"
#include "StdDev.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QTableView>
#include <cstdio>

namespace {

class TFStokListe : public TFStdDev {
public:
    TFStokListe()
    {
        setObjectName(QStringLiteral("FSTOKLISTE"));
        setWindowTitle(QStringLiteral("Stok Kartları"));
        tDBG->eTableName = QStringLiteral("STOK");
        // The columns a person reads, with their captions, as a product list defines them.
        cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("STOKID"), QStringLiteral("Stok No"), 70),
                                        ListColumn(QStringLiteral("ADI"), QStringLiteral("Adı"), 200),
                                        ListColumn(QStringLiteral("GRUP"), QStringLiteral("Grup"), 90),
                                        ListColumn(QStringLiteral("TURU"), QStringLiteral("Türü"), 80),
                                        ListColumn(QStringLiteral("HYERI"), QStringLiteral("Hazırlama Yeri"), 110),
                                        ListColumn(QStringLiteral("SATISKDV"), QStringLiteral("KDV Oranı"), 80),
                                        ListColumn(QStringLiteral("SFIYAT1"), QStringLiteral("Satış Fiyatı"), 100)});
    }
};

// The departments with their tables as the detail rows.
class TFDepartAdo : public TFStdAdo {
public:
    TFDepartAdo()
    {
        setObjectName(QStringLiteral("FDEPARTADO"));
        setWindowTitle(QStringLiteral("Departmanlar"));
        tDBG->eTableName = QStringLiteral("DEPART");
        tDBG->eOrder = QStringLiteral("KODU");
        tMasa = new TDDSet(this);
        tMasa->setObjectName(QStringLiteral("tMasa"));
        tMasa->eTableName = QStringLiteral("MASALAR");
        tMasa->eOrder = QStringLiteral("MASANO");
        tMasa->eMasterDetayFilter = QStringLiteral("DEPART = :KODU");
        tMasa->SetMasterSource(tDBG);
    }
    void FormCreate() override
    {
        TFStdAdo::FormCreate();
        DBD->SetDataSet(tMasa);
        // The record page: the department's code and name, as the form's design gives them.
        auto* fields = new QWidget(Panel3);
        fields->setObjectName(QStringLiteral("pKayit"));
        auto* form = new QFormLayout(fields);
        for (const auto& [field, caption] : {std::pair{"KODU", "Kodu"}, {"ADI", "Adı"}}) {
            auto* box = new TDBFieldEdit(tDBG, QLatin1String(field), fields);
            box->setObjectName(QStringLiteral("E") + QLatin1String(field));
            form->addRow(QString::fromUtf8(caption), box);
        }
        qobject_cast<QBoxLayout*>(Panel3->layout())->insertWidget(0, fields);
    }
    TDDSet* tMasa = nullptr;
};

// Opens the departments to choose one and tells which was chosen.
int chooseDepartment()
{
    // The demo logs nobody in: no user's rights stand to be checked (the stock list opens
    // without them too).
    Program().RightsOn = false;
    QPointer<TFormML> form;
    const int result = ShowSelectForm(
        TFormClass{QStringLiteral("TFDepartAdo"), [] { return static_cast<TFormML*>(new TFDepartAdo()); }}, form,
        QString());
    if (result != 99) {
        ShowMsg(QStringLiteral("Departman seçilmedi."));
        return 3;
    }
    // The form gives the chosen record's first field, its number.
    const QString id = Program().SelectedRecordValue;
    const QString name =
        FSDM->DB->OpenQuery(QStringLiteral("SELECT ADI FROM DEPART WHERE DEPARTID = ?"), {id}).value(0, 0).toString();
    ShowMsg(QStringLiteral("Seçilen departman: %1 (%2)").arg(name, id));
    return 0;
}

// The login, then the departments' record form as a person uses it.
int workInRecordForm(QApplication& app)
{
    QPointer<TFLogin> login;
    ShowModalForm(login, 0);
    if (!LoginState().Completed)
        return 3;
    TFDepartAdo form;
    form.EnsureCreated();
    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const bool headless = PrepareDemoDisplay();
    QApplication app(argc, argv);
    TProgramValues& p = SetDemoProgramValues(QStringLiteral("Zenkora Liste Formu"));
    InstallFormOpenerHooks();
    InstallListPrintChoosers();
    auto* sdm = new TFSDM(&app);
    try {
        sdm->DataModuleCreate();
        ApplyDemoLevel(p);
    } catch (const EAbort&) {
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (QCoreApplication::arguments().contains(QStringLiteral("--departman-sec")))
        return chooseDepartment();
    if (QCoreApplication::arguments().contains(QStringLiteral("--kayit-formu")))
        return workInRecordForm(app);
    TFStokListe form;
    form.EnsureCreated();
    form.resize(1000, 600);
    form.show();
    QApplication::processEvents();
    const int pictureArg = QCoreApplication::arguments().indexOf(QStringLiteral("--picture"));
    if (pictureArg > 0 && pictureArg + 1 < QCoreApplication::arguments().size()) {
        const QString file = QCoreApplication::arguments().at(pictureArg + 1);
        const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        QElapsedTimer waited;
        waited.start();
        // A real screen draws the window once the server has exposed it.
        while (!offscreen && waited.elapsed() < 5000 &&
               !(form.windowHandle() && form.windowHandle()->isExposed()))
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QPixmap picture = offscreen || !form.screen() ? form.grab() : form.screen()->grabWindow(form.winId());
        return picture.save(file) ? 0 : 2;
    }
    if (!headless && QGuiApplication::platformName() != QLatin1String("offscreen"))
        return app.exec();
    TDatasetTableModel* m = form.cxStdGrid->Model();
    std::printf("%s: %d satır\n", qPrintable(form.windowTitle()), m->rowCount());
    for (int r = 0; r < qMin(10, m->rowCount()); ++r) {
        QStringList cells;
        for (int c = 0; c < qMin(4, m->columnCount()); ++c)
            cells << m->data(m->index(r, c)).toString();
        std::printf("  %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
    }
    const QString picture = QCoreApplication::applicationDirPath() + QStringLiteral("/grid-demo.png");
    form.grab().save(picture);
    std::printf("Pencere resmi: %s\n", qPrintable(picture));
    return 0;
}
