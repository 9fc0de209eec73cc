#pragma once
// GUID texts of the reporting tool: rows of RT_REPORTS are known by a GUID in its
// 38-character braced upper-case form. Every GUID that reaches a statement is parsed
// here first and then bound as a parameter, wherever the text came from (the
// clipboard, a menu entry, a caller).
#include <QString>
#include <QUuid>

#include <stdexcept>

// A text that is not a GUID.
class EReportGuidError : public std::runtime_error {
public:
    explicit EReportGuidError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString ReportGuidText(const QUuid& guid);
// The all-zero GUID's text.
QString ZeroReportGuidText();
// A new GUID from the system's generator.
QUuid NewReportGuid();
// The GUID of a text in the braced or bare 36-character form (blanks around allowed);
// anything else raises EReportGuidError naming the text.
QUuid ParseReportGuid(const QString& text);
// The same for texts where empty stands for "none" (a top-level MASTERGUID): empty
// gives the zero GUID.
QUuid ParseReportGuidOrZero(const QString& text);
// The braced upper-case text of a GUID text, refused like ParseReportGuid.
QString NormalReportGuidText(const QString& text);
