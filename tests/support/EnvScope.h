#pragma once
// Sets an environment variable for the scope (a null value unsets it) and puts the
// old state back at its end.
#include <QByteArray>
#include <QtGlobal>

class TEnvScope {
public:
    TEnvScope(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
