#pragma once
// The texts of the SQL report designer, kept apart from its window so that they can be
// checked alone: the text template made from the result grid's columns, the table
// structure listing, the fitting of translated captions and the preview file's name.
// The SQL line's refusals and macros are the report run's own (FilitreSql.h, with
// TReportSqlUse::Designer); report files are read and written by RprFile.h.
#include "DDField.h"

#include <QString>
#include <QStringList>
#include <functional>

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

// The report file name of the designer's preview: the first 8 characters of the user
// name ("Rapor" for none), made safe to be a file name.
QString DesignerPreviewName(const QString& userName);
