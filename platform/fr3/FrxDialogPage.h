#pragma once
// A layout's dialog page shown to a person before the report prepares: a modal window
// built from the page's controls, whose values are written back into the controls'
// properties as the person changes them, so that the script and the report read them
// as they read any object's property.
#include <functional>

#include <QString>

class QWidget;
class TFrxObject;

// Runs the dialog page modally. `fire` runs an event of the page or of a control (its
// "OnClick", "OnChange" ...) through the script; after it the window shows again what
// the script left in the controls. True when the page closed with mrOk.
bool FrxRunDialogPage(TFrxObject* page, const std::function<void(TFrxObject*, const QString&)>& fire, QWidget* parent = nullptr);

// The modal result a button or the page holds ("1", "mrOk", "mrCancel" ...): mrNone 0,
// mrOk 1, mrCancel 2, mrAbort 3, mrRetry 4, mrIgnore 5, mrYes 6, mrNo 7.
int FrxModalResult(const QString& value);

// Whether the class is a control of a dialog page.
bool FrxIsDialogControl(const TFrxObject* obj);
