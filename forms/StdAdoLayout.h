#pragma once
// The ".tnm" layout file of the standard ADO list form: which columns the list shows
// with their captions and widths, the mandatory fields, the titles, the detail columns,
// the group-tab set-up and the few switches of the form. The files are shared with
// installations that still run on Windows, so they are read and written through
// TIniFile (profile rules) and every key this form does not know is left in place.
#include "IniFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One "FIELD=Caption,Width" line.
struct TTnmColumn {
    QString field;
    QString caption;
    int width = 30;
    bool operator==(const TTnmColumn&) const = default;
};

// The value part of a column line: the caption is the text before the first comma
// (empty without a comma), the width the number after it; without a comma the whole
// value is the width; a width that is no number gives 30.
TTnmColumn ParseTnmColumn(const QString& field, const QString& value);
QString TnmColumnValue(const QString& caption, int width);

// The layout name of a form: the first 8 characters of its object name; the generic
// form ("FGeneric") takes the first 8 characters of its caption instead, made safe as
// a file name (no folder separators, no "..", no control characters).
QString StdAdoLayoutName(const QString& formName, const QString& caption);
// The layout name the window settings ([Gorunum], [Max]) are read from: always the
// object name's first 8 characters.
QString StdAdoWindowLayoutName(const QString& formName);
// "Tnm/<name>.tnm" under the program folder, found whatever the letter case of the
// folder and extension on disk.
QString StdAdoLayoutPath(const QString& layoutName);

// Everything the form reads from its layout file when it opens.
struct TStdAdoLayoutValues {
    bool maximized = false;              // [Gorunum]
    int maxRows = 0;                     // [Max]
    bool dateFilter = false;
    QString dateField;                   // read only while the date filter is on
    bool dateFieldHasTime = false;
    bool listReadOnly = false;
    bool detailReadOnly = false;
    QString listTitle, recordTitle, detailTitle;
    QList<TTnmColumn> columns;           // [Alanlar], in file order
    QStringList required;                // [Zorunlu Alanlar] keys
    QList<TTnmColumn> detailColumns;     // [Detay Alanlar] (forms with a detail grid)
    QList<TTnmColumn> recordDetailColumns;   // forms with a record detail grid
    QString editButtonColumn;            // upper case
    QString autoOpenColumn;              // upper case, may be empty
    QString tabField;                    // empty: no tabs
    int tabWidth = 0;
    QString tabSql;
    QStringList fixedTabs;               // "1".."100" while there is no SQL
    QList<int> fixedTabNumbers;          // the key of each fixed tab
};

// What the form knows before it reads the file.
struct TStdAdoLayoutDefaults {
    QString caption;                     // the form's caption: the titles' default
    int standardRows = 0;                // the standard row count
    bool hasDetailGrid = false;          // a detail grid bound to a dataset
    bool hasRecordDetailGrid = false;    // a record detail grid bound to a dataset
    QList<TTnmColumn> detailColumns;     // written when [Detay Alanlar] has no keys
    QList<TTnmColumn> recordDetailColumns;
};

class TStdAdoLayout {
public:
    // path: the form's layout file; windowLayout: the name [Gorunum]/[Max] are read
    // from through ReadTnmSetting.
    TStdAdoLayout(const QString& path, const QString& windowLayout);

    const QString& Path() const { return m_path; }
    bool Exists() const;

    // Reads the file, writing back the keys the form writes when they are empty (and
    // the switches it always writes).
    TStdAdoLayoutValues Load(const TStdAdoLayoutDefaults& defaults);

    // The first creation: only [Alanlar] and [Zorunlu Alanlar].
    void WriteFirst(const QList<TTnmColumn>& columns, const QList<QPair<QString, QString>>& required);

    enum class Page { List, Detail, Record };
    // "Form Tasarımını Kaydet": the page's section erased and written again with the
    // columns wider than the page's limit (10 on the list, 20 on the others).
    void SaveDesign(Page page, const QList<TTnmColumn>& columns);

    // The column chooser: the chosen fields (with their labels) become [Alanlar]. Keys
    // no longer chosen are removed, kept keys stay where they are, new ones are appended.
    // Widths: (gridWidth - 39) div n (n = 1 when none, 20 when more than 15); the last
    // chosen column takes what is left of the grid minus 45.
    void SaveChooser(const QList<QPair<QString, QString>>& chosen, int gridWidth);

    // [Raporlar] as (display name, base name); written with "<Name> Formu" = "<Name>"
    // when the section is empty.
    QList<QPair<QString, QString>> Reports(const QString& formName);
    // [Yazdır] "FRF Dizaynı Kullan", "1" written when empty.
    bool UseFr3Design();

    // The [Alanlar] columns as they stand in the file.
    QList<TTnmColumn> Columns() const;

    TIniFile& Ini() { return m_ini; }

private:
    QString readOrWrite(const QString& section, const QString& key, const QString& defaultValue);
    QList<TTnmColumn> columns(const QString& section) const;
    void ensureFolder() const;

    QString m_path;
    QString m_windowLayout;
    TIniFile m_ini;
};

// The widths the chooser gives n chosen columns on a grid of that width.
QList<int> ChooserWidths(int count, int gridWidth);
