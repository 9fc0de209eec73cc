#pragma once
// Files read by machines write their numbers with a point whatever the user's locale:
// a Turkish locale makes the C library print 0.7 as "0,7", which a workbook's XML (or
// any such file) does not take. While a TCNumbers lives, the C library's number
// printing of this thread is the C locale's; the user's locale comes back after.
#include <clocale>
#include <locale.h>

class TCNumbers {
public:
    TCNumbers()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE)))
        , m_previous(m_c ? uselocale(m_c) : nullptr)
    {
    }
    ~TCNumbers()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    TCNumbers(const TCNumbers&) = delete;
    TCNumbers& operator=(const TCNumbers&) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};
