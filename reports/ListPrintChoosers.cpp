#include "ListPrintChoosers.h"

#include "FSDM.h"
#include "PromptDialogs.h"
#include "RaporSec.h"
#include "RaporSecDB.h"
#include "SharedDatasets.h"
#include "StdDev.h"

#include <QApplication>
#include <QWidget>

void InstallListPrintChoosers()
{
    TStdPrintChoosers choosers;
    // The stored designs take the list and its detail; the chooser reads the selected
    // records from the form's list grid and stays open without waiting.
    choosers.ShowDbChooser = [](const TStdPrintRequest& r) {
        TFRaporSecDB::Show(r.ClassName, r.Form, r.List, r.Detail, nullptr);
    };
    choosers.ShowFileChooser = [](const TStdPrintRequest& r) {
        TDDSet* branches = FSDM ? SharedDatasets().tSube : nullptr;
        TFRaporSec& chooser = PrepareRaporSec(r.Form ? r.Form->objectName() : QString(),
                                              r.Form ? r.Form->FOzelYazdirDizin : QString(), r.List, r.Record,
                                              r.Detail, r.Balance, branches, r.ListGrid, r.RecordGrid);
        // The form decides its report folder (a derived form may point it elsewhere).
        if (!r.Folder.isEmpty())
            chooser.SetFolder(r.Folder);
        ExecModalDialog(chooser);
    };
    choosers.ReleaseFileChooser = [] {
        // Only a chooser that exists is freed; the next print makes a new one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<TFRaporSec*>(w))
                delete chooser;
    };
    SetStdPrintChoosers(std::move(choosers));
}
