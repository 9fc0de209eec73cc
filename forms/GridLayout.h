#pragma once
// Column layouts of grid views, per user, in an INI file: one section per view, named
// after the view, one key per column (its field name) holding the width, visibility,
// position, sort and grouping. Filters and summaries are not stored. Beside it the
// visible-column list of a view: one "FIELD=Caption" line per visible column in view
// order, read by the list's other tools.
#include <QString>

class TDataGrid;
class TIniFile;

// A name made safe to be one component of a path: separators, "..", NUL and other
// control characters go, so a user code or caption cannot reach outside its folder.
// An empty result becomes "_".
QString SafePathComponent(const QString& name);

// Stores the view's columns under the section of the view name (other sections kept).
void SaveGridLayout(TIniFile& file, const QString& viewName, TDataGrid& grid);
// Restores the columns stored for the view: missing columns are created, none is
// deleted. False when the file holds nothing for the view.
bool RestoreGridLayout(const TIniFile& file, const QString& viewName, TDataGrid& grid);
// Writes the visible-column list of the view; failures rise.
void WriteVisibleColumnList(const QString& path, TDataGrid& grid);
