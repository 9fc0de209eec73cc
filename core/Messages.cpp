/*
 * Routes messages, questions and wait forms through the function table that MessageWindows
 * returns; messages and questions fall back to a logged warning when their entry is empty. Each
 * call looks up its entry anew, so filling the table later takes effect at once. The error
 * routines all end in showError, which never returns, and a question without a window counts as
 * no. Wait-form calls swallow exceptions, and closing the form also ends the wait cursor.
 */
#include "Messages.h"

#include "ErrorRouter.h"
#include "MessageWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtGlobal>

namespace {
const QString kFlowStopped = QStringLiteral("Program Akışı Durduruldu");

// No window library in this program: the text goes to the standard error output.
void writeWithoutWindow(const QString& text, const QVariantList* args)
{
    // Placeholders are not filled in; the arguments follow the text, so "Row %d" with 12 is
    // written as "Row %d 12".
    QString shown = text;
    if (args)
        for (const QVariant& arg : *args)
            shown += QStringLiteral(" ") + arg.toString();
    qWarning("%s", qUtf8Printable(shown));
}

[[noreturn]] void showError(const QString& raw, const QVariantList* args)
{
    // A message may quote what a peer or the engine answered, secrets included.
    const QString text = MaskSecrets(raw);
    if (const auto& show = MessageWindows().ShowError)
        show(text, args);
    else
        writeWithoutWindow(text, args);
    // Reached when there is no window, and also when the window's ShowError returns instead of
    // aborting; it keeps the noreturn promise.
    Abort();
}

bool confirm(const QString& text, const QVariantList* args)
{
    if (const auto& ask = MessageWindows().Confirm)
        return ask(text, args);
    writeWithoutWindow(text, args);
    return false;
}
} // namespace

TMessageWindows& MessageWindows()
{
    // A function-local static is built on first use, so a library may fill the table during static
    // initialisation whatever the order of the object files.
    static TMessageWindows windows;
    return windows;
}

void ShowMsg(const QString& raw)
{
    const QString text = MaskSecrets(raw);
    if (const auto& show = MessageWindows().ShowMsg)
        show(text, nullptr);
    else
        writeWithoutWindow(text, nullptr);
}

void ShowMsgFmt(const QString& format, const QVariantList& args)
{
    if (const auto& show = MessageWindows().ShowMsg)
        show(format, &args);
    else
        writeWithoutWindow(format, &args);
}

void ShowWarningMsg(const QString& raw)
{
    const QString text = MaskSecrets(raw);
    if (const auto& show = MessageWindows().ShowWarning)
        show(text, nullptr);
    else
        writeWithoutWindow(text, nullptr);
}

void ShowErrorAbort(const QString& text)
{
    showError(text, nullptr);
}

void AbortWithMessage(const QString& text)
{
    showError(text.isEmpty() ? kFlowStopped : text, nullptr);
}

void AbortWithMessageFmt(const QString& format, const QVariantList& args)
{
    showError(format.isEmpty() ? kFlowStopped : format, &args);
}

bool AskYesNoCancel(const QString& text)
{
    if (const auto& ask = MessageWindows().AskYesNoCancel)
        return ask(text);
    writeWithoutWindow(text, nullptr);
    return false;
}

bool ConfirmMsg(const QString& text)
{
    return confirm(text, nullptr);
}

bool ConfirmMsgFmt(const QString& format, const QVariantList& args)
{
    return confirm(format, &args);
}

void BeginWaitCursor()
{
    // The screen cursor is one value, not a stack: one override at most.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWaitCursor()
{
    // Back to the cursors of the controls themselves (the arrow, an I-beam over editors).
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // Called even when no cursor override was set.
    if (const auto& close = MessageWindows().CloseLoadingForm)
        close();
}

void ShowWaitForm(const QString& text)
{
    // A wait window never stops an operation.
    try {
        if (const auto& show = MessageWindows().ShowWaitForm)
            show(text);
    } catch (...) {
    }
}

void SetWaitFormText(const QString& text)
{
    try {
        if (const auto& set = MessageWindows().SetWaitFormText)
            set(text);
    } catch (...) {
    }
}

void CloseWaitForm()
{
    try {
        if (const auto& close = MessageWindows().CloseWaitForm)
            close();
        // Runs with or without a window library, so the cursor is restored even where no form was
        // shown.
        EndWaitCursor();
    } catch (...) {
    }
}
