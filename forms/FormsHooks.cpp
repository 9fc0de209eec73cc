/*
 * Connects the base forms' hooks to the windows that serve them and registers the dialogs with the
 * openers.
 */
#include "FormsHooks.h"

#include "DYSec.h"
#include "FormML.h"
#include "FormOpener.h"
#include "Help.h"
#include "LangDictForm.h"
#include "Login.h"
#include "RightsListForm.h"
#include "SettingsListForms.h"
#include "Sirketler.h"
#include "SolarPickers.h"

void InstallFormsHooks()
{
    TFormMLHooks& hooks = FormHooks();
    hooks.CreateSolarPickers = CreateSolarPickers;
    hooks.FillSolarPickers = FillSolarPickers;
    hooks.ShowLangDictForm = ShowLangDictForm;
    hooks.ShowHelpForm = [](const QString& formName) { ShowHelpForm(formName); };
    // The call itself registers the class; the returned entry is not needed.
    FormClassOf<TFDYSec>();
    FormClassOf<TFLogin>();
    FormClassOf<TFLogin2>();
    FormClassOf<TFSIRKETLER>();
    FormClassOf<TFYetkiTDev>();
    FormClassOf<TFConfig>();
    FormClassOf<TFSabitler>();
    // The rights list of a form opens over its rows.
    hooks.ShowRightsList = [](const QString& filter) {
        // A local variable is enough: the modal call returns only after the form is closed.
        QPointer<TFYetkiTDev> instance;
        ShowStdForm(instance, 0, filter, true);
    };
}
