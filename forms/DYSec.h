#pragma once
// The database-selection dialog: chooses the company database (a database on a SQL
// Server named by the user, or an embedded database file in the "DB" folder beside the
// executable), writes the choice into the connection INI, reconnects the company
// connection and logs the user in again; it can also create a new company database.
#include "FormML.h"
#include "ZenkoraDB.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

// The connection string of the server's "master" database for the typed server, login
// and password. Every value is quoted, so nothing typed can add a key.
QString DYSecConnectionString(const QString& server, const QString& login, const QString& password);
// The database list of the server for the module: user databases holding the
// program's key table.
QString DYSecDatabaseListSql(int moduleCode);
// The embedded company database files of the "DB" folder ("*.db", "*.sqlite"), the
// installation's own databases left out; sorted.
QStringList EmbeddedDatabaseFiles();

class TFDYSec : public TFormML {
    Q_OBJECT
public:
    explicit TFDYSec(QWidget* parent = nullptr);

    QTabWidget* PC = nullptr;            // 0 the database file, 1 the server
    QListWidget* FLB = nullptr;          // database files
    QLineEdit* ESQLServerName = nullptr;
    QLineEdit* ESQLServerUser = nullptr;
    QLineEdit* ESQLServerPsd = nullptr;
    QPushButton* RServer = nullptr;      // "Show &DBs "
    QGroupBox* gbCreateNewDatabase = nullptr;
    QLabel* lblYeniDBAdi = nullptr;
    QLineEdit* EDBName = nullptr;
    QPushButton* YSKur = nullptr;        // "&Create"
    QProgressBar* PB = nullptr;
    QListWidget* dbg = nullptr;          // the server's databases
    QPushButton* BtnPost = nullptr;      // "&Select"
    QPushButton* BtnVazgec = nullptr;    // "&Cancel"

    // The dialog's own connection, used to list the server's databases.
    TZenkoraDB DBC;
    // Whether the server's database list is open.
    bool DatabaseListOpen() const { return m_listOpen; }

    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void RServerClick();
    void BtnPostClick();
    void YSKurClick();

private:
    QString serverPart() const;
    void turkishCaptions();
    void relogin(bool loginDialogOnlyAfterALogin, bool hadUser);
    void fillFileList();

    bool m_listOpen = false;
};
