#include "Messages.h"

#include "ConfirmMsgForm.h"
#include "MessageSink.h"
#include "ProgramValues.h"
#include "Translate.h"
#include "WaitForms.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace {
const QString kFlowStopped = QStringLiteral("Program Akışı Durduruldu");

QString ApplicationTitle()
{
    if (!Program().AppTitle.isEmpty())
        return Program().AppTitle;
    return QGuiApplication::applicationDisplayName();
}
} // namespace

void ShowMsg(const QString& text)
{
    TFConfirmMsgForm::ShowMsg(text);
}

void ShowMsgFmt(const QString& format, const QVariantList& args)
{
    TFConfirmMsgForm::ShowMsg(format, args);
}

void ShowWarningMsg(const QString& text)
{
    TFConfirmMsgForm::ShowWarning(text);
}

TFConfirmMsgForm* ShowWarningNonModal(const QString& text, TFConfirmMsgForm* open)
{
    return TFConfirmMsgForm::ShowNonModal(text, open);
}

void ShowErrorAbort(const QString& text)
{
    TFConfirmMsgForm::ShowError(text);
}

void AbortWithMessage(const QString& text)
{
    TFConfirmMsgForm::ShowError(text.isEmpty() ? kFlowStopped : text);
}

void AbortWithMessageFmt(const QString& format, const QVariantList& args)
{
    TFConfirmMsgForm::ShowError(format.isEmpty() ? kFlowStopped : format, args);
}

bool AskYesNoCancel(const QString& text)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (IMessageSink* sink = CurrentMessageSink()) {
        TMsgRequest request;
        request.kind = TMsgKind::YesNoCancel;
        request.caption = box.windowTitle();
        request.text = box.text();
        request.source = text;
        for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            if (QAbstractButton* button = box.button(which))
                request.buttons.append(button->text());
        return sink->Answer(request) == TMsgAnswer::Yes;
    }
    return box.exec() == QMessageBox::Yes;
}

bool ConfirmMsg(const QString& text)
{
    return TFConfirmMsgForm::Confirm(text);
}

bool ConfirmMsgFmt(const QString& format, const QVariantList& args)
{
    return TFConfirmMsgForm::Confirm(format, args);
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
    TFLoadingForm::CloseWait();
}

void ShowWaitForm(const QString& text)
{
    // A wait window never stops an operation.
    try {
        TFBekle* form = CreateFBekle();
        form->show();
        form->Lmsg->setText(TranslateText(text, 0));
        form->repaint();
    } catch (...) {
    }
}

void SetWaitFormText(const QString& text)
{
    try {
        if (TFBekle* form = FBekle()) {
            form->Lmsg->setText(text);
            form->repaint();
        }
    } catch (...) {
    }
}

void CloseWaitForm()
{
    try {
        delete FBekle();
        EndWaitCursor();
    } catch (...) {
    }
}
