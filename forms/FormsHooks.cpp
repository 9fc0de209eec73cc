#include "FormsHooks.h"

#include "DYSec.h"
#include "FormML.h"
#include "FormOpener.h"
#include "Help.h"
#include "LangDictForm.h"
#include "Login.h"
#include "Sirketler.h"
#include "SolarPickers.h"

void InstallFormsHooks()
{
    TFormMLHooks& hooks = FormHooks();
    hooks.CreateSolarPickers = CreateSolarPickers;
    hooks.FillSolarPickers = FillSolarPickers;
    hooks.ShowLangDictForm = ShowLangDictForm;
    hooks.ShowHelpForm = [](const QString& formName) { ShowHelpForm(formName); };
    FormClassOf<TFDYSec>();
    FormClassOf<TFLogin>();
    FormClassOf<TFLogin2>();
    FormClassOf<TFSIRKETLER>();
}
