#pragma once
// Installs itself as the message seam for its lifetime, records every message and
// answers from a queue (Ok/Yes by default for an empty queue).
#include "MessageSink.h"

#include <QList>

class TRecordingMessageSink : public IMessageSink {
public:
    TRecordingMessageSink() : m_previous(CurrentMessageSink()) { SetMessageSink(this); }
    ~TRecordingMessageSink() override { SetMessageSink(m_previous); }

    TMsgAnswer Answer(const TMsgRequest& request) override
    {
        shown.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.kind == TMsgKind::Confirmation || request.kind == TMsgKind::YesNoCancel ? TMsgAnswer::Yes
                                                                                                : TMsgAnswer::Ok;
    }

    int count() const { return shown.size(); }
    int count(TMsgKind kind) const
    {
        int n = 0;
        for (const TMsgRequest& r : shown)
            n += r.kind == kind;
        return n;
    }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    QList<TMsgRequest> shown;
    QList<TMsgAnswer> answers;

private:
    IMessageSink* m_previous;
};
