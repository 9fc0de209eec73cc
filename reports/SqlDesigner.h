#pragma once
// The texts of the SQL report designer, kept apart from its window so that they can be
// checked alone: the refusals and macro expansion of the SQL line, the text template
// made from the result grid's columns, the table structure listing, the fitting of
// translated captions and the report file itself.
#include "DDField.h"

#include <QString>
#include <QStringList>
#include <functional>

// True when the designer's SQL line may not run: "PTARIH", "USER" or "CONFIG"
// anywhere, or "FOLYOISL" together with "DELETE" or "UPDATE" (upper-cased text).
bool DesignerSqlRefused(const QString& sql);

// The program date put into the SQL: a blank is appended first, then " BUGUN ",
// "=BUGUN ", "=BUGUN)" and ">BUGUN " take the date literal (so "<=BUGUN " and
// ">=BUGUN " are covered; "<BUGUN" is not).
QString ExpandDesignerDate(const QString& sql, const QString& dateLiteral);
// The accounting-period macros of the period module (the ten replacements, ignoring
// case, in their fixed order).
QString ExpandDesignerPeriodMacros(const QString& sql, int month, int year, int firmId);
// Access SQL reads "DATEDIFF("d"": the unit of "DATEDIFF(d" wrapped in double quotes.
QString QuoteDateDiffUnit(const QString& sql);
// A query when "SELECT" starts within the first four characters or "TRANSFORM" within
// the first nine (upper case); anything else is run as a statement.
bool IsDesignerQueryText(const QString& sql);

// One column of the result grid, as the template is made from it.
struct TTemplateColumn {
    QString field;
    QString caption;
    int widthPx = 0;
    bool visible = true;
    TFieldType type = TFieldType::ftString;
};
// The field mark: ">F:N" for whole numbers and Booleans, "$F:N" for float, currency and
// BCD, "F:D" for dates and times, F otherwise.
QString TemplateFieldMark(const QString& field, TFieldType type);
// The lines the template adds after the editor's text: the heading block, then the
// caption line, the dash line and the band of the columns wider than 7 pixels.
QStringList TemplateLines(const QList<TTemplateColumn>& columns, const QString& productName);

// The listing of a table's fields: name, two empty lines, the heading, then one line
// per field ("NAME" padded to 15, " :  ", type word).
struct TStructureField {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0;
};
QStringList TableStructureLines(const QString& table, const QList<TStructureField>& fields);
// "String(n)", "SmallInt", "Integer", "Word", "Boolean", "Float", "Date", "Byte",
// "AutoNumber", "Memo", "LargeInt", else "UnKnown".
QString StructureTypeWord(TFieldType type, int size);

// A translation fitted to the text's length: padded with blanks (at most 18 added) or cut.
QString FitTranslation(const QString& translation, const QString& text);
// Translates the template lines in place with the translator (the text as it stands in
// the line, trimmed where the rule says so): the column captions above the first dash
// line, the title three lines above it and the words of the lines from four above it
// up to line 1. Nothing happens without a dash line or with a blank caption line.
void TranslateTemplateLines(QStringList& lines, const std::function<QString(const QString&)>& translate);

// The encodings report files come in: Windows-1254 without a byte-order mark (files
// written on Windows), or UTF-8 / UTF-16 with one.
enum class TDesignerFileEncoding { Cp1254, Utf8Bom, Utf16LE, Utf16BE };
struct TDesignerFileText {
    QString text;
    TDesignerFileEncoding encoding = TDesignerFileEncoding::Utf8Bom;
};
// A text file read as the report reader reads it: a byte-order mark decides UTF-8 or
// UTF-16, otherwise Windows-1254. Failures rise.
TDesignerFileText ReadDesignerReportFile(const QString& path);
// The report file as the designer writes it: its lines (the SQL on the first, the
// template below) with CR LF line ends, in the encoding given (a file keeps the one it
// was read in). A text that Windows-1254 cannot hold is written as UTF-8 with its mark
// instead, so no letter is lost. Failures rise.
void WriteDesignerReportFile(const QString& path, const QStringList& lines,
                             TDesignerFileEncoding encoding = TDesignerFileEncoding::Utf8Bom);
// The report file name of the designer's preview: the first 8 characters of the user
// name ("Rapor" for none), made safe to be a file name.
QString DesignerPreviewName(const QString& userName);
