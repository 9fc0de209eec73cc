#pragma once
// The one seam of the message routines: while a sink is installed, every message box,
// question and chooser that would wait for the user is handed to it instead, fully
// built (kind, caption, the text as it would be shown), and its answer is used.
// Tests read and answer messages headless through it; the program installs none.
#include <QString>
#include <QStringList>

enum class TMsgKind { Information, Warning, Error, Confirmation, YesNoCancel };
enum class TMsgAnswer { Ok, Yes, No, Cancel };

struct TMsgRequest {
    TMsgKind kind = TMsgKind::Information;
    QString caption;
    QString text;        // as it would be shown (formatted, translated)
    QString source;      // as the caller passed it
    QStringList buttons; // captions, left to right
};

class QDialog;

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual TMsgAnswer Answer(const TMsgRequest& request) = 0;
    // A modal dialog that would wait for the user (a prompt, a number pad, a file
    // chooser), run through ExecModalDialog (PromptDialogs.h). The sink gets it shown
    // without a modal loop, may fill it and press its buttons, and returns its modal
    // result. A sink that does not handle dialogs declines them (result 0).
    virtual int AnswerDialog(QDialog& dialog)
    {
        (void)dialog;
        return 0;
    }
};

// nullptr restores the real modal dialogs.
void SetMessageSink(IMessageSink* sink);
IMessageSink* CurrentMessageSink();
