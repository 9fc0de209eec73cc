#pragma once
// Number and date formatting of the report engine, in the notation the layouts use:
// FormatFloat masks ("#,##0.00"), Format patterns ("%2.2n", "%d", "%g") and
// FormatDateTime masks ("dd.mm.yyyy hh:nn"), plus the display format of a memo
// (kind, format text, decimal and thousand separators).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TFrxFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
};

// Days since 1899-12-30 (the layouts' date-time number) and back.
double FrxDateTimeToNumber(const QDateTime& dt);
QDateTime FrxNumberToDateTime(double days);

QString FrxFormatFloat(const QString& mask, double value, const TFrxFormatSettings& fs);
// One-argument Format: "%d", "%5.2f", "%2.2n", "%g", "%m", "%s", "%x", with literal text
// around the pattern. Throws EFrxError on a pattern that does not fit the value.
QString FrxFormatPattern(const QString& pattern, const QVariant& value, const TFrxFormatSettings& fs);
QString FrxFormatDateTime(const QString& mask, const QDateTime& value, const TFrxFormatSettings& fs);
// Shortest text of a number with up to 15 significant digits.
QString FrxFloatToStr(double value, const TFrxFormatSettings& fs);

// A memo's display format.
struct TFrxDisplayFormat {
    enum TKind { Text, Numeric, DateTime, Boolean };
    TKind Kind = Text;
    QString FormatStr;
    QChar DecimalSeparator;   // null: the report's
    QChar ThousandSeparator;  // null: the report's

    // The text of a value under this format; values the format does not apply to
    // (a text under a numeric format, ...) get their plain text.
    QString Apply(const QVariant& value, const TFrxFormatSettings& fs) const;
};

// The plain text of a value, as an expression in a memo shows it.
QString FrxValueToText(const QVariant& value, const TFrxFormatSettings& fs);

// A memo's text as lines, as a string list holds it: no lines when empty, and a line
// break at the end opens no further line.
QStringList FrxMemoLines(const QString& text);
