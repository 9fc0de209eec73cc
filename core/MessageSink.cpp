/*
 * Holds the installed sink as a plain pointer, never owning it.
 */
#include "MessageSink.h"

namespace {
IMessageSink* g_sink = nullptr;
}

void SetMessageSink(IMessageSink* sink)
{
    g_sink = sink;
}

IMessageSink* CurrentMessageSink()
{
    return g_sink;
}
