#pragma once
// The WS-Security and WS-Addressing header classes (unit "EntUyumSoft"): the behaviour
// that their data tables cannot carry. Headers derived from "TDozSOAPHeader" choose
// their own element name and namespace and write mustUnderstand and actor themselves;
// the time stamps of the tokens are written as UTC date-times without fractions.
#include <QDateTime>
#include <QString>

namespace soap {

extern const char* const kWsseNs;
extern const char* const kWsuNs;
extern const char* const kWsaNs;

// "yyyy-MM-ddThh:mm:ssZ" of the moment in UTC; the fraction of a second is dropped.
QString WseDateTimeText(const QDateTime& moment);

} // namespace soap
