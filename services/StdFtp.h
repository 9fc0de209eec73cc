#pragma once
// Report designs and update packages on the maker's FTP server: one folder tree per
// product under the account's folder, mirrored by the program folder. Downloads keep
// the replaced local file under a stamped name; uploads keep the replaced remote file
// as "SIL_<name>_<stamp>" in the same remote folder (names with "SIL_" are never
// downloaded again). Every name from a caller's list or from a server listing is
// checked before it becomes a path: nothing is read or written outside the program
// folder, and nothing downloaded is ever run.
#include "FormML.h"
#include "FtpClient.h"

#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// --- The operations the report layer calls ------------------------------------------------

// Downloads the ";"-separated files (each relative to the program folder, optionally
// with its folder: "FR3\ADISYON.FR3"; entries without one go to the default folder)
// after the operation password "İnternetten Güncelleme Şifreniz" and a confirmation.
// A refused password raises std::runtime_error "Tasarım Değiştirme Yetkiniz Sistemde
// Bulunamadı.". Entries whose file name contains "SIL_" are left out. The transfer
// window stays open (and is reused by the next call). False only when the connect
// failed; declining the confirmation gives true.
bool FtpDownloadFiles(const QString& fileList, const QString& defaultSubFolder);
// Uploads the listed files after "İnternete Yükleme Şifreniz" and a confirmation, in a
// window of its own, freed at the end. "Dosyalar başarı ile yüklendi." only when every
// file went up, else how many did not. False only when the connect failed.
bool FtpUploadFiles(const QString& fileList, const QString& defaultSubFolder);
// Downloads the remote folder (under the product's remote folder) with everything in it
// into the local folder (under the program folder). A refused password raises
// "Dizin Indirme Yetkiniz Sistemde Bulunamadı.". False only when the connect failed.
bool FtpDownloadDirectory(const QString& remoteSubFolder, const QString& localSubFolder);

// The open window of FtpDownloadFiles, null when none.
class TFStdFtp;
TFStdFtp* FtpDownloadWindow();

// --- Names and paths ----------------------------------------------------------------------

// The non-empty entries of a ";"-separated list, in order. The list is not limited.
QStringList FtpSplitFileList(const QString& list);
// A relative path from a caller ("FR3\ADISYON.FR3", "FR3/"): refused when empty, when
// it starts with "/" or "\", holds a ":" (drive letter), a ".." component or a control
// character.
bool FtpRelativePathIsSafe(const QString& path);
// A name from a server listing or a single file name: refused when empty, "." or "..",
// or when it holds "/", "\" or a control character.
bool FtpListingNameIsSafe(const QString& name);
// The product's folder on the server by module code and settings program name.
QString FtpRemoteBase(int moduleCode, const QString& progName);

// Unpacks a tar package (compressed or not) into the folder, replacing files there.
// Every entry must be a plain file or folder with a safe relative name, else nothing
// is unpacked. The files are first unpacked into a staging folder inside the target
// and checked there; nothing of the package is run. False with the reason in error.
bool FtpUnpackPackage(const QString& archive, const QString& targetFolder, QStringList& unpacked, QString& error);

// --- Seams --------------------------------------------------------------------------------

// The pauses between the steps of a transfer (2 s before a download window shows, 100 ms
// around file moves, 3 s after a failed download). By default the events of the window
// are processed meanwhile; an empty function restores that.
void SetFtpPause(std::function<void(int ms)> pause);
// Whether the network counts as up for a connection to the host. By default a loopback
// host always does, and any other only while some network interface is not reported
// down. An empty function restores that.
void SetFtpInternetCheck(std::function<bool(const QString& host)> check);

// --- The transfer window ------------------------------------------------------------------

class TFStdFtp : public TFormML {
    Q_OBJECT
public:
    explicit TFStdFtp(QWidget* parent = nullptr);
    ~TFStdFtp() override;

    QPlainTextEdit* mmGeldi = nullptr;     // files transferred
    QPlainTextEdit* mmGelmedi = nullptr;   // failures
    QLabel* pnlStatus = nullptr;
    QPushButton* btnKapat = nullptr;       // "&Kapat", shown when an operation ends
    QLabel* Image1 = nullptr;              // the busy picture (hidden)

    TFtpClient ftp;
    QString LocalBase;    // program folder, trailing "/"
    QString RemoteBase;   // product folder on the server

    // Reads the settings "ftp params" (an argument replaces its setting): "host II",
    // "username II", the password scrambled (ScramblePassword) in "Pswd Encrypted II",
    // and "TLS (0:Yok 1:Varsa 2:Zorunlu)" (default 1: TLS when the server offers it).
    // Sets the bases and logs in.
    bool ftpConnect(const QString& host = QString(), const QString& user = QString(),
                    const QString& password = QString());
    // Changes the remote folder the relative paths below start from; a failure is a red
    // line. Always true.
    bool ftpChangeDir(const QString& path);
    // Creates the remote folder (with the folders above it); failures are ignored.
    bool ftpMakeDir(const QString& path);
    // Uploads the local file T as the remote S, keeping an existing S as
    // "SIL_<name>_dd_mm_yyyy__hh_mm_ss" in its folder. Nothing is overwritten when that
    // backup fails. False on any failure (red line).
    bool DosyaYukle(const QString& S, const QString& T);
    // Downloads the remote S as the local T, keeping an existing T as
    // "T_dd_mm_yyyy__hh_mm_ss". T stays as it was when the download fails; false (red
    // line) also when the old T cannot be moved aside.
    bool DosyaIndir(const QString& S, const QString& T);
    // The same with the paths built from the bases: remote base + folder + name, program
    // folder + folder + name. Unsafe names are refused (red line).
    bool DosyaYukle_ftpSetup(const QString& SFName, const QString& TFName, const QString& AktifDir);
    bool DosyaIndir_ftpSetup(const QString& SFName, const QString& TFName, const QString& AktifDir);
    // Downloads the remote folder S into the local folder T with all folders below it.
    bool DizinIndir(const QString& SDirName, const QString& TDirName);
    // Downloads the package aSetupFile + ".tar.gz" from the remote folder into the local
    // folder under the program folder (an older package kept under a stamped name) and
    // unpacks it there. Nothing of it is run.
    bool FTPdenVersiyonYukle(const QString& Ahost, const QString& Ausername, const QString& aSetupFile,
                             const QString& aLocalPath, const QString& aFtpPath, const QString& Apassword);

    void btnKapatClick();
    void FormClose(TCloseAction& Action) override;

    void SetStatus(const QString& text);
    void ClearMemos();
    // Green and red lines; a red line also goes to the error log. Passwords masked.
    void AddGeldi(const QString& text);
    void AddGelmedi(const QString& text);
    // Red lines since the memos were last cleared.
    int Failures() const { return m_failures; }
    // Files of DizinIndir that were refused or not downloaded since the memos were cleared.
    int FailedFiles = 0;
    // The remote folder relative paths start from ("" the account's folder).
    QString CurrentDir() const { return m_cwd; }

    // Marks the window busy while an operation runs: it cannot be closed meanwhile.
    class TBusy {
    public:
        explicit TBusy(TFStdFtp& w) : m_w(w), m_was(w.m_busy) { w.m_busy = true; }
        ~TBusy() { m_w.m_busy = m_was; }

    private:
        TFStdFtp& m_w;
        bool m_was;
    };

private:
    QString remote(const QString& path) const;
    bool changeDir(const QString& path, QString& error);
    bool insideLocalBase(const QString& path) const;
    QString mask(const QString& text) const;

    QString m_cwd;
    QString m_settingPassword;
    int m_failures = 0;
    bool m_busy = false;
};
