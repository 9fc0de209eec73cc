#pragma once
// The shared small windows and widgets of the forms: the check-list chooser and the
// connection editor with the routines that run them, striped grid rows and the combo
// box options read from the installation.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPalette;
class QPushButton;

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

// --- Choosers --------------------------------------------------------------------------

// The check-list form TFLCSecim (caption "Liste") over the first column of the query's
// rows. An entry is ticked when its code (its text up to the first blank) stands
// between commas in currentCodes. OK gives the ticked codes as ",A,B," (empty when
// none); cancel gives currentCodes. True for OK.
bool ChooseFromList(const QString& sql, const QString& currentCodes, QString& result);
// ChooseFromList over the branches ("code name"), limited to the user's branch codes
// (USER.SKODU) when the user has any.
bool ChooseBranches(const QString& currentCodes, QString& result);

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

// --- Combo options ---------------------------------------------------------------------------

// The items of a combo box from "OPT/<name>.txt" (the name defaults to the control's
// object name). A file found only in the application folder is copied to "OPT" first;
// when none can be read, the control's own items are written to that file.
void LoadComboOptions(QComboBox* combo, const QString& fileName = QString());

// --- Connection editor ----------------------------------------------------------------------

// Edits a connection string ("Veri Baglantisi"); the password is shown masked. True
// for OK, with the edited string in value.
bool EditConnectionString(QString& value);
