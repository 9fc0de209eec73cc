// Puts the windows of this library behind the message routines of the core
// (MessageWindows.h): the message dialog, the system's Yes/No/Cancel box, the wait
// forms, the text prompt and the registered forms the start-up opens by class name. The table is filled while the program starts; the link
// options of this library (CMakeLists.txt) name ordivex_forms_message_windows, so this
// file is part of every program that links the library.
#include "MessageWindows.h"

#include "ConfirmMsgForm.h"
#include "FormOpener.h"
#include "MessageSink.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Translate.h"
#include "WaitForms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

extern "C" {
extern const int ordivex_forms_message_windows;
const int ordivex_forms_message_windows = 1;
}

namespace {

QString ApplicationTitle()
{
    if (!Program().AppTitle.isEmpty())
        return Program().AppTitle;
    return QGuiApplication::applicationDisplayName();
}

bool askYesNoCancel(const QString& text)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The buttons speak the program's language, as those of its own message box do; the
    // toolkit's words would be English until a login has loaded its translation.
    if (!Program().TranslateOn)
        for (const auto& [which, caption] : {std::pair{QMessageBox::Yes, "&Evet"}, {QMessageBox::No, "&Hayır"},
                                             {QMessageBox::Cancel, "&Vazgeç"}})
            box.button(which)->setText(QString::fromUtf8(caption));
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

void showWaitForm(const QString& text)
{
    TFBekle* form = CreateFBekle();
    form->show();
    form->Lmsg->setText(TranslateText(text, 0));
    form->repaint();
}

void setWaitFormText(const QString& text)
{
    if (TFBekle* form = FBekle()) {
        form->Lmsg->setText(text);
        form->repaint();
    }
}

const bool installed = [] {
    TMessageWindows& windows = MessageWindows();
    windows.ShowMsg = [](const QString& text, const QVariantList* args) {
        args ? TFConfirmMsgForm::ShowMsg(text, *args) : TFConfirmMsgForm::ShowMsg(text);
    };
    windows.ShowWarning = [](const QString& text, const QVariantList* args) {
        args ? TFConfirmMsgForm::ShowWarning(text, *args) : TFConfirmMsgForm::ShowWarning(text);
    };
    windows.ShowError = [](const QString& text, const QVariantList* args) {
        args ? TFConfirmMsgForm::ShowError(text, *args) : TFConfirmMsgForm::ShowError(text);
    };
    windows.Confirm = [](const QString& text, const QVariantList* args) {
        return args ? TFConfirmMsgForm::Confirm(text, *args) : TFConfirmMsgForm::Confirm(text);
    };
    windows.AskYesNoCancel = askYesNoCancel;
    windows.ShowWaitForm = showWaitForm;
    windows.SetWaitFormText = setWaitFormText;
    windows.CloseWaitForm = [] { delete FBekle(); };
    windows.CloseLoadingForm = [] { TFLoadingForm::CloseWait(); };
    windows.AskInfoText = AskInfoTextDialog;
    windows.ShowRegisteredForm = [](const QString& className) {
        const TFormClass* form = FindFormClass(className);
        if (!form)
            return false;
        QPointer<TFormML> instance;
        ShowStdForm(*form, instance, 0, QString(), true);
        return true;
    };
    return true;
}();

} // namespace

TFConfirmMsgForm* ShowWarningNonModal(const QString& text, TFConfirmMsgForm* open)
{
    return TFConfirmMsgForm::ShowNonModal(text, open);
}
