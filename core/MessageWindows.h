#pragma once
// The windows behind the message routines (Messages.h) and the text prompt (Helpers.h).
// This library shows no window itself: the forms library, which holds the message
// dialog, the wait forms and the prompts, fills this table when a program that links it
// starts. The direction is one way: the forms library knows this table, this library
// never knows the forms.
//
// A program without the forms library has no windows to show: a message is written to
// the standard error output, a question is answered "no", a prompt gives nothing and an
// error still ends the operation with the silent abort.
#include <QString>
#include <QVariantList>

#include <functional>

struct TMessageWindows {
    // Args null: the text is not a format. ShowError ends with the silent abort.
    std::function<void(const QString& text, const QVariantList* args)> ShowMsg;
    std::function<void(const QString& text, const QVariantList* args)> ShowWarning;
    std::function<void(const QString& text, const QVariantList* args)> ShowError;
    std::function<bool(const QString& text, const QVariantList* args)> Confirm;
    // Yes/No/Cancel system box; true only for Yes.
    std::function<bool(const QString& text)> AskYesNoCancel;
    // The wait form: shown with the text (translated), its text changed, closed.
    std::function<void(const QString& text)> ShowWaitForm;
    std::function<void(const QString& text)> SetWaitFormText;
    std::function<void()> CloseWaitForm;
    // The loading form one level less (the wait cursor's end).
    std::function<void()> CloseLoadingForm;
    // The one-line text prompt; the typed text, empty when cancelled.
    std::function<QString(const QString& caption)> AskInfoText;
    // Shows the registered form of the class name modally with nothing to filter; false
    // when no form of that name is registered. The form's own failures pass through.
    std::function<bool(const QString& className)> ShowRegisteredForm;
};

// The table the program's window library filled (empty entries: no window).
TMessageWindows& MessageWindows();
