#pragma once
// Small routines many forms share: audit rows, SQL conditions for branch and code
// lists, the check-list chooser, amounts in words, rounding, striped grid rows,
// language copies of report files, month and year boundaries, the action log, the
// connection editor, host name and address, the balance text, combo options and a
// property test.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QDialog>
#include <QStyledItemDelegate>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QObject;
class QPushButton;
class QPalette;
class TDDSet;

// --- Dialogs -----------------------------------------------------------------------------
// Both run through ExecModalDialog (PromptDialogs.h): headless runs and tests answer them
// through the message sink's AnswerDialog.

// The check-list chooser (caption "Liste"): one tickable entry per item, a search box
// and a box that ticks or clears every entry. The caller fills it and reads the ticked
// entries after an OK result ("Seçili Olanları &Aktar"); "&Kapat" cancels.
class TFLCSecim : public QDialog {
    Q_OBJECT
public:
    explicit TFLCSecim(QWidget* parent = nullptr);

    QListWidget* LC = nullptr;          // the check list
    QLineEdit* beArama = nullptr;       // search text
    QPushButton* BtnTemizle = nullptr;  // "Temizle": empties the search box
    QPushButton* BtnAra = nullptr;      // "      Ara      "
    QCheckBox* CBTumu = nullptr;        // "&Tümünü Seç"
    QPushButton* BtnOk = nullptr;       // "Seçili Olanları &Aktar"
    QPushButton* BtnCancel = nullptr;   // "&Kapat"

    void SetItems(const QStringList& items, const QList<bool>& checked);
    QStringList Items() const;
    QList<bool> Checked() const;
    void SetChecked(int index, bool on);

    // Selects the first entry, from the top, whose text contains the search text in upper
    // case (the entries are upper case; the comparison is exact), or clears the
    // selection when none does. The row found, -1 for none.
    int Search();
    // Ticks every entry when the box is ticked, clears every one when it is cleared.
    void CBTumuClick();
};

// The connection editor ("Veri Baglantisi"): the engine (server or embedded file), the
// server with its port, database, login and the password (masked), or the file.
class TFConnStrEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFConnStrEdit(QWidget* parent = nullptr);

    QComboBox* Engine = nullptr;        // 0 SQL Server, 1 embedded file
    QLineEdit* Server = nullptr;
    QLineEdit* Port = nullptr;
    QLineEdit* Database = nullptr;
    QLineEdit* Login = nullptr;
    QLineEdit* Password = nullptr;      // echo mode: password
    QLineEdit* File = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Fills the fields from a stored (OLE DB style or embedded) connection string.
    void SetConnectionString(const QString& text);
    // The string the fields describe.
    QString ConnectionString() const;
};

// --- Audit row -----------------------------------------------------------------------------

// Inserts a LOG row on the company connection: today, the time, the table, the user
// (code cut to 15 + "(" + computer name cut to 15 + ")"), the operation cut to 25,
// the record number and the change text without apostrophes and double quotes cut to
// 100. Never raises: a failure is shown as its message + " (" + statement + ")".
void WriteAuditLog(const QString& table, const QString& recNo, const QString& operation, const QString& change);

// --- SQL conditions ----------------------------------------------------------------------

// " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('01','02')) ) " for
// ",01,02,"; " 1=1 " for an empty list.
QString BranchFilterSql(const QString& branchCodes);
// "((COL LIKE '%,1,%') OR (COL LIKE '%,2,%') OR  ISNULL(COL,'')='')" for the codes
// "1,2": a row matches when its comma list holds one of the codes or is empty. The
// whole is in parentheses so that it can be joined with AND. Empty for no codes. "%",
// "_" and "[" inside a code match only themselves.
QString CommaListFilterSql(const QString& column, const QString& codes);

// --- Choosers --------------------------------------------------------------------------

// The check-list form TFLCSecim (caption "Liste") over the first column of the query's
// rows. An entry is ticked when its code (its text up to the first blank) stands
// between commas in currentCodes. OK gives the ticked codes as ",A,B," (empty when
// none); cancel gives currentCodes. True for OK.
bool ChooseFromList(const QString& sql, const QString& currentCodes, QString& result);
// ChooseFromList over the branches ("code name"), limited to the user's branch codes
// (USER.SKODU) when the user has any.
bool ChooseBranches(const QString& currentCodes, QString& result);

// --- Numbers and dates ---------------------------------------------------------------------

// The whole number in Turkish words as the suite writes them on documents: each word
// with a leading blank (" iki", " bin"), "yüz" joined to its digit, a thousands group
// of one as "Bin". Empty for 0 or less.
QString NumberToWords(qint64 value);
// "<words> TL", then "-<words> KR" when the kuruş (the fraction to 2 digits; 100
// carries into the whole part) is above zero; trimmed, first letter upper case.
QString AmountInWords(double amount);
// value × 10^digits rounded to the nearest whole number, a half to the even
// neighbour, ÷ 10^digits.
double RoundDecimals(double value, int digits);

QDate FirstDayOfMonth(const QDate& d);
QDate FirstDayOfYear(const QDate& d);
QDate LastDayOfYear(const QDate& d);
QDate LastDayOfMonth(const QDate& d);

// --- Grids -------------------------------------------------------------------------------

// The background of a grid row by its record number (1-based): the window colour for
// odd numbers, light grey (230, 230, 230) for even ones.
QColor StripedRowColor(int recNo, const QPalette& palette);
// Paints unselected rows striped (StripedRowColor) with the window text colour.
class TStripedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
// Puts the striped painting on a grid (the grid's cell-drawing hook).
void DrawStripedGridCell(class QAbstractItemView* grid);

// --- Files -------------------------------------------------------------------------------

// When the interface language is not the default, makes sure the report file exists in
// "<folder>_<lang>" under the application folder: copied from "<folder>_en" when it is
// there and the language is not English, else from "<folder>". True when the file is
// in place afterwards (or nothing was needed).
bool EnsureLanguageReportFile(const QString& fileName, const QString& folder);
// Appends to "Actions/<file name with '/' as '.'>" under the application folder:
// section "Liste", key "<dd.MM.yyyy HH:mm:ss> (<10..98>)", value the text. Failures
// are ignored.
void WriteActionLog(const QString& fileName, const QString& text);
// The items of a combo box from "OPT/<name>.txt" (the name defaults to the control's
// object name). A file found only in the application folder is copied to "OPT" first;
// when none can be read, the control's own items are written to that file.
void LoadComboOptions(QComboBox* combo, const QString& fileName = QString());

// --- Small dialogs and host ---------------------------------------------------------------

// Edits a connection string ("Veri Baglantisi"); the password is shown masked. True
// for OK, with the edited string in value.
bool EditConnectionString(QString& value);
// Host name and first IPv4 address. False with an error text when the host name
// cannot be read.
bool HostNameAndAddress(QString& name, QString& address, QString& error);

// "Bakiye : " + the sum over all rows of debit (minus credit when a credit field is
// named) with 2 decimals. The dataset is opened when closed and closed again, its
// position kept and its controls disabled meanwhile. Nothing is computed (empty
// result) while the shared data module is deleting items.
bool BalanceText(TDDSet* dataSet, const QString& debitField, const QString& creditField, QString& result);

// True when the object exists and its class has a property of that name.
bool HasProperty(const QObject* object, const QString& propertyName);
