#pragma once
// Work nobody waits at: the scanner's tick runs on machines nobody watches. While a
// scope lives, no box, question or chooser of the message routines waits for a person:
// each is answered at once (a message with Ok, a question with its refusing answer, a
// dialog declined) and its text is noted, once per scope, for the work's log. Callers
// that would only ask a person (a design refresh, a printer chooser) ask
// RunningUnattended() and skip the question.
//
// Scopes nest: an inner scope notes into the outer one, so one text is noted once per
// outermost scope (one scanner tick).
#include "MessageSink.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TUnattendedScope : public IMessageSink {
public:
    // note: where a text goes the first time it is noted (may be empty).
    explicit TUnattendedScope(std::function<void(const QString&)> note = {});
    ~TUnattendedScope() override;
    TUnattendedScope(const TUnattendedScope&) = delete;
    TUnattendedScope& operator=(const TUnattendedScope&) = delete;

    // The innermost live scope, or nullptr.
    static TUnattendedScope* Current();

    // Hands the text to the outermost scope's note unless it was noted there already;
    // true when it was new.
    bool Note(const QString& text);
    // The same with a key of its own: a text whose key was noted already is dropped (one
    // line per cause, whatever it was about).
    bool Note(const QString& text, const QString& key);
    // The texts noted in the outermost scope, in order.
    QStringList Noted() const;

    TMsgAnswer Answer(const TMsgRequest& request) override;
    int AnswerDialog(QDialog& dialog) override;

private:
    TUnattendedScope* outermost();

    std::function<void(const QString&)> m_note;
    IMessageSink* m_previousSink = nullptr;
    TUnattendedScope* m_outer = nullptr;
    QSet<QString> m_seen;
    QStringList m_noted;
};

bool RunningUnattended();
// Notes the text in the current scope; without one it goes nowhere and gives false.
bool NoteUnattended(const QString& text);
bool NoteUnattended(const QString& text, const QString& key);
