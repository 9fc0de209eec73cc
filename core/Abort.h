#pragma once
// The silent abort: ends the current operation after the user has been told why.
// Every entry point (timer tick, slot, start-up step) catches it and shows nothing.
#include <exception>

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Throws the silent abort.
[[noreturn]] inline void Abort()
{
    throw EAbort();
}
