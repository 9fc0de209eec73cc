/*
 * Replaces waiting for a person with answers made in code: while a scope lives it is the message
 * sink. Its constructor remembers the sink and scope that were in force and its destructor puts
 * both back, so nested scopes must end in the reverse order of their start. Texts and keys gather
 * in the outermost scope, whichever scope was asked.
 */
#include "Unattended.h"

#include <QDialog>

namespace {
TUnattendedScope* g_current = nullptr;
}

TUnattendedScope::TUnattendedScope(std::function<void(const QString&)> note)
    : m_note(std::move(note)), m_previousSink(CurrentMessageSink()), m_outer(g_current)
{
    g_current = this;
    SetMessageSink(this);
}

TUnattendedScope::~TUnattendedScope()
{
    SetMessageSink(m_previousSink);
    g_current = m_outer;
}

TUnattendedScope* TUnattendedScope::Current()
{
    return g_current;
}

TUnattendedScope* TUnattendedScope::outermost()
{
    TUnattendedScope* s = this;
    while (s->m_outer)
        s = s->m_outer;
    return s;
}

bool TUnattendedScope::Note(const QString& text)
{
    return Note(text, text);
}

bool TUnattendedScope::Note(const QString& text, const QString& key)
{
    TUnattendedScope* top = outermost();
    const QString t = text.trimmed();
    const QString k = key.trimmed();
    // An empty text is dropped before its key is stored, so a later text with that key still
    // counts as new.
    if (t.isEmpty() || top->m_seen.contains(k))
        return false;
    top->m_seen.insert(k);
    top->m_noted.append(t);
    if (top->m_note)
        top->m_note(t);
    return true;
}

QStringList TUnattendedScope::Noted() const
{
    const TUnattendedScope* s = this;
    while (s->m_outer)
        s = s->m_outer;
    return s->m_noted;
}

TMsgAnswer TUnattendedScope::Answer(const TMsgRequest& request)
{
    switch (request.kind) {
    // The key is the bare question, without the prefix, so a message of the same wording noted
    // earlier also silences it.
    case TMsgKind::Confirmation:
    case TMsgKind::YesNoCancel:
        // Nobody agreed to a question nobody saw.
        Note(QStringLiteral("Yanıtlayan yok, \"Hayır\" sayıldı: ") + request.text, request.text);
        return TMsgAnswer::No;
    default:
        Note(request.text);
        return TMsgAnswer::Ok;
    }
}

int TUnattendedScope::AnswerDialog(QDialog& dialog)
{
    Note(dialog.windowTitle() + QStringLiteral(": yanıtlayan olmadığı için kapatıldı"));
    return QDialog::Rejected;
}

bool RunningUnattended()
{
    return g_current != nullptr;
}

bool NoteUnattended(const QString& text)
{
    return g_current ? g_current->Note(text) : false;
}

bool NoteUnattended(const QString& text, const QString& key)
{
    return g_current ? g_current->Note(text, key) : false;
}
