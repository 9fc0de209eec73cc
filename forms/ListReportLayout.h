#pragma once
// The default list layout of a list form: the text layout the list report prints when
// the form has no layout file of its own. A heading with the firm's titles, the date,
// time and user, the list title, then one column per grid column: captions, a rule and
// the detail line "{...}" the text-layout runner repeats for every row.
#include <QList>
#include <QString>
#include <QStringList>

#include "DDField.h"

class TDataGrid;

struct TListLayoutColumn {
    QString field;
    QString caption;
    int width = 100;   // on screen, in pixels
    TFieldType type = TFieldType::ftString;
};

// Whether a list layout marks a column of this type as a number (right-aligned cell).
bool IsListNumericCell(TFieldType t);
// The grid's shown columns in the order the user sees them, with their widths on screen.
QList<TListLayoutColumn> ListLayoutColumns(const TDataGrid& grid);

// The heading of a list layout: the product text of the first line and whether the
// labels ("Date  : " ...) are English; numeric cells are marked "|" or ">".
struct TListLayoutStyle {
    QString product;
    bool englishLabels = false;
    bool pipeNumbers = false;
};
QStringList DefaultListLayout(const QList<TListLayoutColumn>& columns, const QString& title,
                              const TListLayoutStyle& style);
// The list form's layout. With translate the heading is in English and numeric cells are
// marked "|" instead of ">".
QStringList DefaultListLayout(const QList<TListLayoutColumn>& columns, const QString& title, bool translate);
// Writes the lines, each ended by CR LF, in Windows-1254 to the file (its folder made
// when missing); failures rise as std::runtime_error.
void WriteListLayout(const QStringList& lines, const QString& path);
