#pragma once
// The text layouts the standard ADO form writes for itself when they are missing: the
// list report over the list grid's columns and the detail record report.
#include "DDField.h"
#include "ListReportLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDDSet;

// The list report: an empty line, three 105-character header lines, the title, an
// empty line, the caption line, the rule line and the "{...}" detail line. Column width
// = grid width / 8, at least the cell name + 2, a TARIH column at least 10; numeric
// cells are marked ">" ("|" in a translated interface).
QStringList StdAdoListLayout(const QList<TListLayoutColumn>& columns, const QString& title, bool translated);

// One line per field: the name padded to 20, " : [", the name, "]".
QStringList StdAdoRecordLayout(const TDDSet& dataSet);

// "Tsr/<name>" under the program folder, whatever the case on disk.
QString StdAdoReportPath(const QString& fileName);
// Writes the lines as a layout file unless the file exists; false when it existed.
bool WriteLayoutIfMissing(const QString& path, const QStringList& lines);
