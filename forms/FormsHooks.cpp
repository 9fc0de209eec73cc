#include "FormsHooks.h"

#include "FormML.h"
#include "Help.h"
#include "SolarPickers.h"

void InstallFormsHooks()
{
    TFormMLHooks& hooks = FormHooks();
    hooks.CreateSolarPickers = CreateSolarPickers;
    hooks.FillSolarPickers = FillSolarPickers;
    hooks.ShowHelpForm = [](const QString& formName) { ShowHelpForm(formName); };
}
