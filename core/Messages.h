#pragma once
// The message routines every part of the system calls. Each goes through the
// suite's message dialog (TFConfirmMsgForm); nothing shows a box any other way.
#include "Abort.h"

#include <QString>
#include <QVariantList>

void ShowMsg(const QString& text);
void ShowMsgFmt(const QString& format, const QVariantList& args);
void ShowWarningMsg(const QString& text);
// The error box; ends the current operation with the silent abort. Never returns.
[[noreturn]] void ShowErrorAbort(const QString& text);
// The error box with "Program Akışı Durduruldu" for an empty text; never returns.
[[noreturn]] void AbortWithMessage(const QString& text);
[[noreturn]] void AbortWithMessageFmt(const QString& format, const QVariantList& args);
class TFConfirmMsgForm;
// A warning that must not stop its caller (work nobody waits at): the message dialog
// opens without a modal loop; the open dialog is given back so that a later warning
// updates it instead of opening another. nullptr while a message sink answers.
TFConfirmMsgForm* ShowWarningNonModal(const QString& text, TFConfirmMsgForm* open = nullptr);
// Yes/No/Cancel system box; true only for Yes. The text is not translated.
bool AskYesNoCancel(const QString& text);
bool ConfirmMsg(const QString& text);
bool ConfirmMsgFmt(const QString& format, const QVariantList& args);

// Wait form, wait cursor.
void ShowWaitForm(const QString& text);
void SetWaitFormText(const QString& text);
void CloseWaitForm();
void BeginWaitCursor();
void EndWaitCursor();

// Handlers run inside Qt's event delivery, which exceptions must not cross: the silent
// abort ends the handler quietly (the user has been told), anything else is shown.
template <class F>
void RunGuarded(F&& f)
{
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            ShowMsg(QString::fromUtf8(e.what()));
        } catch (...) {
        }
    }
}
