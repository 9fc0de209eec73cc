// The forms a standard list opens (its definition, its settings, its rights, the
// handbook, the phone book), the small handlers derived forms bind, and the window
// going to the background.
#include "TextHelpers.h"
#include "StdDev.h"

#include "AppPaths.h"
#include "DDSet.h"
#include "FormList.h"
#include "FormOpener.h"
#include "Manual.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "GridLayout.h"
#include "Rights.h"
#include "RightsListForm.h"
#include "Settings.h"
#include "SettingsListForms.h"
#include "SolarPickers.h"
#include "SqlHelpers.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QToolBar>

// AListele and BMBarCaption must exist by now. The layout entries are appended to the menu that
// buildOutputActions gives AListele, so that method runs first; with no menu they are created but
// not listed there.
void TFStdDev::buildFormActions()
{
    AFormTasAc = AddFormAction("AFormTasAc", QStringLiteral("Form Tasarımı"), [this] { AFormTasAcExecute(); });
    btnFormCalismaParametreleri = AddFormAction("btnFormCalismaParametreleri",
                                                QStringLiteral("Form Çalışma Parametreleri"),
                                                [this] { FormCalismaParametreleriClick(); });
    // AYetkiler is read when the action fires, so it need not exist while this method runs.
    AYetkiler2 = AddFormAction("AYetkiler2", QStringLiteral("Yetkiler"), [this] { AYetkiler->trigger(); });
    AKayitGecmisi2 = AddFormAction("AKayitGecmisi2", QStringLiteral("Kayıt Geçmişi"),
                                   [this] { KayitGecmisi(AktifTableBul()); });
    ARaporlama = AddFormAction("ARaporlama", QStringLiteral("Rapor Tasarım"), [this] { ARaporlamaExecute(); });
    ADYazdir = AddFormAction("ADYazdir", QStringLiteral("Yazdır"), [this] { AYazdirExecute(); });
    RaporFormat1 = AddFormAction("RaporFormat1", QStringLiteral("Rapor Formatı"),
                                 [this] { OpenLayoutInEditor(false, QStringLiteral(".Lst")); });
    YazdrFormat1 = AddFormAction("YazdrFormat1", QStringLiteral("Yazdır Formatı"),
                                 [this] { OpenLayoutInEditor(false, QStringLiteral(".Rpf")); });
    DetayRaporFormu1 = AddFormAction("DetayRaporFormu1", QStringLiteral("Detay Rapor Formu"),
                                     [this] { OpenLayoutInEditor(true, QStringLiteral(".Lst")); });
    DetayYazdrFormu1 = AddFormAction("DetayYazdrFormu1", QStringLiteral("Detay Yazdır Formu"),
                                     [this] { OpenLayoutInEditor(true, QStringLiteral(".Rpf")); });
    for (QAction* a : {AFormTasAc, btnFormCalismaParametreleri})
        BMBarCaption->addAction(a);
    if (QMenu* listMenu = AListele->menu())
        for (QAction* a : {ARaporlama, RaporFormat1, YazdrFormat1, DetayRaporFormu1, DetayYazdrFormu1})
            listMenu->addAction(a);
}

void TFStdDev::AFormTasAcExecute()
{
    if (!AskSystemPassword())
        return;
    // The definition list is narrowed to the row whose FORMADI matches this form's object name.
    QPointer<TFFormList> list;
    ShowStdForm(list, 1, QStringLiteral("FORMADI=") + SqlQuote(StoredKey(objectName())), true, this);
}

void TFStdDev::FormCalismaParametreleriClick()
{
    if (!AskSystemPassword())
        return;
    QPointer<TFConfig> settings;
    // The % is added before quoting, so it lands inside the SQL literal. A caption of Stok gives
    // the pattern Stok%, which also takes sections that merely start with it.
    ShowStdForm(settings, 0,
                QStringLiteral("PROGNAME=") + SqlQuote(Program().ProgName) + QStringLiteral(" AND SECTIONSTR LIKE ") +
                    SqlQuote(OrgCaption() + QLatin1Char('%')),
                true, this);
    // The list may have changed stored values, so cached ones are dropped and later reads do not
    // return the old ones.
    ClearSettingCache();
}

void TFStdDev::YetkiTanmlar1Click()
{
    // As the rights action, but the rights already read stay cached.
    if (!AskSystemPassword())
        return;
    const QString cap = OrgCaption();
    // This is shared program state, not an argument of the form, so it has to be set before the
    // list opens.
    Program().RightsFormCaption = cap;
    QPointer<TFYetkiTDev> rights;
    // The parentheses keep both names together as one condition if the filter is joined to others
    // with AND.
    ShowStdForm(rights, 0,
                QStringLiteral("(FORM=") + SqlQuote(cap) + QStringLiteral(" OR FORM=") +
                    SqlQuote(RightsMenuFormName(cap)) + QLatin1Char(')'),
                true, this);
}

void TFStdDev::Manual1Click()
{
    QPointer<TFManual> manual;
    ShowStdForm(manual, 0, QString(), true, this);
}

void TFStdDev::elefonRehberi1Click()
{
    // The class is looked up by name at run time. Where none is registered the command does
    // nothing and shows no message, unlike KayitGecmisi, which reports it.
    if (const TFormClass* rehber = FindFormClass(QStringLiteral("TFRehber"))) {
        QPointer<TFormML> instance;
        ShowModalForm(*rehber, instance, 0, this);
    }
}

void TFStdDev::LanguageDesign1Click()
{
    OpenInNotepad(AppPaths::Resolve(QStringLiteral("Lng")) + QLatin1Char('/') + SafePathComponent(objectName()) +
                  QStringLiteral(".Lng"));
}

void TFStdDev::HepsiniSe1Click()
{
    cxStdGrid->SelectAllRows();
}

void TFStdDev::BtnPostClick()
{
    // close() can be refused, but the cursor is still restored. The call takes off one override
    // cursor and does nothing when none is set.
    close();
    QApplication::restoreOverrideCursor();
}

// Copies the picked date into the list's current record. An empty picker returns early, so
// clearing the text leaves the field's value as it was.
void TFStdDev::PersianDateExit(QWidget* picker)
{
    auto* solar = qobject_cast<TSolarDatePicker*>(picker);
    if (!solar || solar->text().trimmed().isEmpty() || !tGrid || !tGrid->Active())
        return;
    const QDate date = solar->Date();
    // The picker's TextHint carries the name of the field it edits; a name the dataset lacks ends
    // the handler below.
    TField* f = tGrid->FindField(solar->TextHint);
    if (!date.isValid() || !f)
        return;
    // Only browse state needs Edit; a record already being edited or inserted takes the value
    // directly.
    if (tGrid->State() == TDataSetState::dsBrowse)
        tGrid->Edit();
    f->SetValue(QDateTime(date, QTime(0, 0)));
}

void TFStdDev::FormDeactivate()
{
    ClearFormTabSelection();
}

bool TFStdDev::event(QEvent* e)
{
    // Guarded because Qt does not support exceptions leaving an event handler. The event still
    // goes on to the base class.
    if (e->type() == QEvent::WindowDeactivate)
        RunGuarded([&] { FormDeactivate(); });
    return TFormML::event(e);
}
