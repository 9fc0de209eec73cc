/*
 * Moves report files and packages between the program folder and an FTP server, with a window that
 * lists successes in green and failures in red. The free functions ask for a password and a
 * confirmation, then open a window and call ftpConnect, which must come first because it sets both
 * bases and clears the remote folder. Each listed name is then checked, joined to the bases and
 * handed to DosyaIndir or DosyaYukle; whole folders go through DizinIndir, which calls itself for
 * subfolders. Everything runs on the calling thread, so a busy flag keeps the window from being
 * closed under a running transfer.
 */
#include "StdFtp.h"

#include "AppPaths.h"
#include "ErrorRouter.h"
#include "Helpers.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "Session.h"
#include "Settings.h"
#include "Translate.h"
#include "PasswordDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kSection = QStringLiteral("ftp params");
const QString kDownloadPasswordOp = QString::fromUtf8("İnternetten Güncelleme Şifreniz");
const QString kUploadPasswordOp = QString::fromUtf8("İnternete Yükleme Şifreniz");
// Starts with a blank because it is appended to a file name; where it stands alone as a reason it
// is trimmed.
const QString kBadName = QString::fromUtf8(" dosya adı geçersiz, aktarılmadı.");
const QString kPackageExt = QStringLiteral(".tar.gz");

// Returns a reference to a static made on the first call, so the setter and Pause share one object
// whatever the start-up order of the program's other statics.
std::function<void(int)>& PauseHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<bool(const QString&)>& InternetHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

void Pause(int ms)
{
    if (PauseHook()) {
        PauseHook()(ms);
        return;
    }
    // The window keeps painting meanwhile; clicks wait until the step is done.
    QEventLoop loop;
    // The timer can only fire once the loop below runs, and its quit is what ends that loop, so it
    // has to be armed before exec.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool HostIsLoopback(const QString& host)
{
    const QString name = host.section(u':', 0, 0).toLower();
    return name == QLatin1String("localhost") || name.startsWith(QLatin1String("127."));
}

// Offline only when the system lists network interfaces besides loopback and reports
// every one of them down; anything it cannot tell counts as online.
bool NetworkReportedDown()
{
    // If this folder is missing the list is empty, "any" stays false and the answer is "not down",
    // so a system without it counts as online.
    const QDir net(QStringLiteral("/sys/class/net"));
    const QStringList names = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    bool any = false;
    for (const QString& name : names) {
        if (name == QLatin1String("lo"))
            continue;
        any = true;
        QFile state(net.filePath(name + QStringLiteral("/operstate")));
        if (!state.open(QIODevice::ReadOnly))
            return false;
        // The state text ends in a newline, hence the trim. One interface in another state settles
        // it: with eth0 "down" and wlan0 "up" the result is false, and "unknown" counts as not
        // down too.
        if (state.readAll().trimmed() != "down")
            return false;
    }
    return any;
}

bool InternetConnected(const QString& host)
{
    if (InternetHook())
        return InternetHook()(host);
    // Loopback is tested first because a server on this machine stays reachable while every other
    // interface is down.
    return HostIsLoopback(host) || !NetworkReportedDown();
}

QString Slashes(QString path)
{
    return path.replace(u'\\', u'/');
}

bool HasControl(const QString& text)
{
    // Covers CR and LF among others: FTP commands are single lines, so a line break inside a name
    // would cut the command in two.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QString FileNameOf(const QString& path)
{
    const QString p = Slashes(path);
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole text. "FR3\A.FR3" has
    // it at 3, and mid(4) gives "A.FR3".
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString FolderOf(const QString& path)
{
    const QString p = Slashes(path);
    // Keeps the trailing "/", so FolderOf + FileNameOf gives the path again; a bare file name
    // gives an empty folder.
    return p.left(p.lastIndexOf(u'/') + 1);
}

// The folder of a list entry ("FR3\"), else the default folder with a separator added.
void SplitEntry(const QString& entry, const QString& defaultSub, QString& sub, QString& name)
{
    const QString e = Slashes(entry);
    name = FileNameOf(e);
    sub = FolderOf(e);
    if (sub.isEmpty()) {
        sub = Slashes(defaultSub);
        // "A.FR3" with the default "FR3" gives sub "FR3/" and name "A.FR3". An empty default must
        // stay empty: a lone "/" would make the joined path absolute, and FtpRelativePathIsSafe
        // would refuse it.
        if (!sub.isEmpty() && !sub.endsWith(u'/'))
            sub += u'/';
    }
}

bool LogRedLines()
{
    return ReadSetting(QStringLiteral("Error Handling"), QStringLiteral("Error Mesajlarini Kaydet"), QStringLiteral("1")) ==
           QLatin1String("1");
}

// Deletes a window made for one call when the call ends, unless it went already.
struct TWindowOwner {
    // Turns null by itself if the window is destroyed earlier, and deleting null does nothing, so
    // the window is never freed twice.
    QPointer<TFStdFtp> window;
    ~TWindowOwner() { delete window.data(); }
};

// The pointer outlives the calls, so a later download finds the window still open; once that
// window is destroyed it reads null and a new one is made.
QPointer<TFStdFtp>& DownloadWindow()
{
    static QPointer<TFStdFtp> window;
    return window;
}

bool RunTar(const QStringList& args, QByteArray& out, QString& error)
{
    QProcess tar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Fixes tar's language and output format, so that the listing parsed by FtpUnpackPackage does
    // not vary with the user's locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(env);
    tar.start(QStringLiteral("tar"), args);
    if (!tar.waitForStarted(10000)) {
        error = QStringLiteral("tar: ") + tar.errorString();
        return false;
    }
    // Gives tar an end of input at once, so it cannot sit waiting for something to be typed.
    tar.closeWriteChannel();
    // Waits up to five minutes. A timeout, a crash and a non-zero exit code all count as failure,
    // and out is then left unset.
    if (!tar.waitForFinished(300000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        // tar's own message is preferred; when it wrote none, as may happen on a timeout, the text
        // of QProcess is used instead.
        error = QStringLiteral("tar: ") + QString::fromLocal8Bit(tar.readAllStandardError()).trimmed();
        if (error == QLatin1String("tar: "))
            error += tar.errorString();
        return false;
    }
    out = tar.readAllStandardOutput();
    return true;
}

bool Inside(const QString& path, const QString& folder)
{
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added "/" keeps a sibling with the same beginning out: "/opt/app2/x" is not inside
    // "/opt/app". cleanPath has folded ".." by then, so "/opt/app/../x" is compared as "/opt/x".
    // The folder itself does not count as inside.
    return p.startsWith(f + u'/');
}

} // namespace

// --- Names and paths ------------------------------------------------------------------------

QStringList FtpSplitFileList(const QString& list)
{
    // Entries are not trimmed: "A;;B" gives "A" and "B", while a blank next to a ";" stays part of
    // the name.
    return list.split(u';', Qt::SkipEmptyParts);
}

bool FtpRelativePathIsSafe(const QString& path)
{
    if (path.isEmpty() || HasControl(path) || path.contains(u':'))
        return false;
    const QString p = Slashes(path);
    if (p.startsWith(u'/'))
        return false;
    // Whole components are compared, so "a..b" passes while "FR3\..\X", split into "FR3", ".." and
    // "X", is refused. Backslashes have to be turned into "/" first, or that path would be seen as
    // one component.
    for (const QString& part : p.split(u'/'))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

bool FtpListingNameIsSafe(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !HasControl(name) &&
           !name.contains(u'/') && !name.contains(u'\\');
}

QString FtpRemoteBase(int moduleCode, const QString& progName)
{
    // The program name is looked at before the module code. The fixed results end in "/" because
    // callers append the folder and file name directly: "ZenkoraV4/" + "FR3/" + "A.FR3".
    if (progName == QLatin1String("ZADAZI"))
        return QStringLiteral("DuzedeVedivu/DuzedeVedivu/");
    switch (moduleCode) {
    case 1:
        return QStringLiteral("ZenkoraV4/");
    case 4:
    case 8:
        return QStringLiteral("Qumel/Qumel/");
    case 16:
        return QStringLiteral("Vorelv4/Vorelv4/");
    case 128:
        return QStringLiteral("Vededizi/Vededizi/");
    default:
        return progName;
    }
}

// Works in three stages: list and check, extract into a staging folder, then move file by file. A
// failure in the first two leaves the target's existing files alone. A failure while moving keeps
// the files already moved, and unpacked names exactly those.
bool FtpUnpackPackage(const QString& archive, const QString& targetFolder, QStringList& unpacked, QString& error)
{
    unpacked.clear();
    QByteArray names;
    QByteArray details;
    // -P lists the names as stored, before tar's own trimming of "/" and "..".
    if (!RunTar({QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("-f"), archive}, names, error) ||
        !RunTar({QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("-P"), QStringLiteral("-f"), archive}, details,
                error))
        return false;
    const QList<QByteArray> nameLines = names.split('\n');
    const QList<QByteArray> detailLines = details.split('\n');
    // The plain listing gives clean names and the verbose one gives the entry kind; line i of both
    // must describe the same entry, so differing counts make the pairing useless.
    if (nameLines.size() != detailLines.size()) {
        error = QStringLiteral("unreadable package listing");
        return false;
    }
    // Names and entry kinds are checked before anything is written.
    for (qsizetype i = 0; i < nameLines.size(); ++i) {
        if (nameLines[i].isEmpty())
            continue;
        QString name = QString::fromUtf8(nameLines[i]);
        // tar lists folders with a trailing "/". "./" becomes ".", which passes, so a package made
        // from the current folder is accepted.
        if (name.endsWith(u'/'))
            name.chop(1);
        // GNU tar prints unusual characters, such as a newline, as backslash escapes. Refusing the
        // backslash therefore also refuses names whose printed form differs from the stored one.
        if (name.contains(u'\\') || !FtpRelativePathIsSafe(name)) {
            error = QStringLiteral("refused entry name: ") + name;
            return false;
        }
        // The first character of a verbose line is the kind: "-" a plain file, "d" a folder. Links
        // ("l", "h") are refused because a later entry could be written through one to a place
        // outside the folder.
        const char kind = detailLines[i].isEmpty() ? '?' : detailLines[i].at(0);
        if (kind != '-' && kind != 'd') {
            error = QStringLiteral("refused entry (not a plain file or folder): ") + name;
            return false;
        }
    }

    if (!QDir().mkpath(targetFolder)) {
        error = QStringLiteral("cannot create ") + targetFolder;
        return false;
    }
    // Lies inside the target so the later renames stay on one file system, which is why the target
    // must exist first. The destructor removes it with whatever is left in it, on every return.
    QTemporaryDir staging(QDir(targetFolder).filePath(QStringLiteral(".paket-XXXXXX")));
    if (!staging.isValid()) {
        error = staging.errorString();
        return false;
    }
    QByteArray ignored;
    // Runs without -P, so tar applies its own trimming of names as well. The last two options make
    // the files belong to the current user and apply the umask instead of the stored modes.
    if (!RunTar({QStringLiteral("-x"), QStringLiteral("-f"), archive, QStringLiteral("-C"), staging.path(),
                 QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions")},
                ignored, error))
        return false;

    // What landed in the staging folder is checked once more before it is moved.
    QStringList files;
    // Hidden and System are needed so that dot files and broken links show up here too. Only files
    // are collected, so an empty folder in the package is not created in the target.
    QDirIterator it(staging.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(staging.path()).relativeFilePath(info.filePath());
        if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
            error = QStringLiteral("refused entry (not a plain file or folder): ") + rel;
            return false;
        }
        if (info.isFile())
            files.append(rel);
    }
    files.sort();
    const QDir target(targetFolder);
    for (const QString& rel : files) {
        const QString dest = target.filePath(rel);
        if (!Inside(dest, targetFolder) || !QDir().mkpath(QFileInfo(dest).absolutePath())) {
            error = QStringLiteral("cannot write ") + rel;
            return false;
        }
        const QFileInfo existing(dest);
        // QFile::rename does not overwrite, so the old file has to go first. A folder standing
        // where a file should go is never removed; it ends the unpacking.
        if (existing.exists() && (existing.isDir() || !QFile::remove(dest))) {
            error = QStringLiteral("cannot replace ") + rel;
            return false;
        }
        if (!QFile::rename(QDir(staging.path()).filePath(rel), dest)) {
            error = QStringLiteral("cannot write ") + rel;
            return false;
        }
        unpacked.append(rel);
    }
    return true;
}

void SetFtpPause(std::function<void(int)> pause)
{
    PauseHook() = std::move(pause);
}

void SetFtpInternetCheck(std::function<bool(const QString&)> check)
{
    InternetHook() = std::move(check);
}

TFStdFtp* FtpDownloadWindow()
{
    return DownloadWindow().data();
}

// --- The window -----------------------------------------------------------------------------

TFStdFtp::TFStdFtp(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FStdFtp"));
    setWindowTitle(QStringLiteral("FTP Bağlantısı"));
    resize(480, 156);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mmGeldi = new QPlainTextEdit(this);
    mmGeldi->setObjectName(QStringLiteral("mmGeldi"));
    mmGeldi->setReadOnly(true);
    mmGeldi->setStyleSheet(QStringLiteral("background-color: rgb(215, 255, 210);"));
    mmGeldi->setFixedHeight(48);
    layout->addWidget(mmGeldi);

    mmGelmedi = new QPlainTextEdit(this);
    mmGelmedi->setObjectName(QStringLiteral("mmGelmedi"));
    mmGelmedi->setReadOnly(true);
    mmGelmedi->setStyleSheet(QStringLiteral("background-color: rgb(255, 204, 209);"));
    // The stretch of 1 gives the failure list all the remaining height, while the green list stays
    // at 48 pixels.
    layout->addWidget(mmGelmedi, 1);

    auto* status = new QFrame(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    pnlStatus = new QLabel(status);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    statusLayout->addWidget(pnlStatus, 1);
    Image1 = new QLabel(status);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    statusLayout->addWidget(Image1);
    btnKapat = new QPushButton(QStringLiteral("&Kapat"), status);
    btnKapat->setObjectName(QStringLiteral("btnKapat"));
    btnKapat->hide();
    statusLayout->addWidget(btnKapat);
    layout->addWidget(status);
    connect(btnKapat, &QPushButton::clicked, this, [this] { btnKapatClick(); });

    // Gives the window usable bases before any login; ftpConnect sets both again each time.
    LocalBase = AppPaths::AppDir();
    RemoteBase = FtpRemoteBase(Program().ModuleCode, Program().ProgName);
}

TFStdFtp::~TFStdFtp()
{
    if (ftp.Connected())
        ftp.Disconnect();
    // The label still exists here, since child widgets are deleted only later, in the QWidget
    // destructor.
    pnlStatus->setText(QString::fromUtf8("İşlem Tamamlandı."));
}

void TFStdFtp::FormClose(TCloseAction& Action)
{
    // The base handler runs first so that the caNone below is the last word on Action.
    TFormML::FormClose(Action);
    // Closing in the middle of a transfer would free the window under it.
    if (m_busy)
        Action = TCloseAction::caNone;
}

void TFStdFtp::btnKapatClick()
{
    if (ftp.Connected())
        ftp.Disconnect();
    close();
}

void TFStdFtp::SetStatus(const QString& text)
{
    pnlStatus->setText(mask(text));
    // The transfer blocks this thread, so the new text is painted only because events are
    // processed here. User input is left out, or a click could start something in the middle of a
    // step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFStdFtp::ClearMemos()
{
    mmGeldi->clear();
    mmGelmedi->clear();
    m_failures = 0;
    FailedFiles = 0;
}

QString TFStdFtp::mask(const QString& text) const
{
    QString out = text;
    // Both passwords are covered because an argument to ftpConnect can replace the one from the
    // settings. Secrets under three characters are skipped: replacing an empty text or a single
    // letter would garble every message.
    for (const QString& secret : {ftp.Config().password, m_settingPassword})
        if (secret.size() >= 3)
            out.replace(secret, QStringLiteral("*****"));
    return out;
}

void TFStdFtp::AddGeldi(const QString& text)
{
    mmGeldi->appendPlainText(mask(text));
}

void TFStdFtp::AddGelmedi(const QString& text)
{
    // Masked once, before both uses, so the log file gets the same masked text as the window. The
    // counter counts lines, not files: one failed file of a folder download adds two.
    const QString line = mask(text);
    mmGelmedi->appendPlainText(line);
    ++m_failures;
    if (LogRedLines())
        LogErrorToFile(line);
}

QString TFStdFtp::remote(const QString& path) const
{
    // The current folder is kept only on this side and joined to each path. With m_cwd
    // "ZenkoraV4/" or "ZenkoraV4", "A.FR3" becomes "ZenkoraV4/A.FR3"; "/A.FR3" is left as it is.
    const QString p = Slashes(path);
    if (m_cwd.isEmpty() || p.startsWith(u'/'))
        return p;
    return m_cwd.endsWith(u'/') ? m_cwd + p : m_cwd + u'/' + p;
}

bool TFStdFtp::insideLocalBase(const QString& path) const
{
    return Inside(path, LocalBase);
}

bool TFStdFtp::ftpConnect(const QString& host, const QString& user, const QString& password)
{
    const QString h = host.isEmpty() ? ReadSetting(kSection, QStringLiteral("host II"), QString()) : host;
    const QString u = user.isEmpty() ? ReadSetting(kSection, QStringLiteral("username II"), QString()) : user;
    // Kept scrambled in the settings table, as the connection INI keeps its password.
    m_settingPassword = UnscramblePassword(ReadSetting(kSection, QStringLiteral("Pswd Encrypted II"), QString()));
    const QString p = password.isEmpty() ? m_settingPassword : password;
    RegisterSecret(p);
    const int tls = ReadSetting(kSection, QStringLiteral("TLS (0:Yok 1:Varsa 2:Zorunlu)"), QStringLiteral("1")).toInt();

    if (!InternetConnected(h)) {
        ShowMsg(QString::fromUtf8("Internet bağlantısı yok."));
        return false;
    }
    LocalBase = AppPaths::AppDir();
    RemoteBase = FtpRemoteBase(Program().ModuleCode, Program().ProgName);
    // A new login starts in the account's folder; a folder remembered from an earlier session of a
    // reused window would be put before every path.
    m_cwd.clear();

    SetStatus(QString::fromUtf8("Ftp Server a bağlanılıyor..."));
    TFtpConfig config;
    config.host = h;
    config.user = u;
    config.password = p;
    config.tls = tls;
    const bool ok = ftp.Connect(config);
    if (!ok)
        AddGelmedi(TranslateText(QString::fromUtf8("FTP ye bağlanılamadı....Nedeni: "), 1) + ftp.LastError() +
                   u' ' + RemoteBase);
    SetStatus(h + QStringLiteral(" FTP Server\"") +
              (ok ? QString::fromUtf8("ına Bağlanıldı. ") : QString::fromUtf8("ına Bağlanılamadı. ")));
    return ok;
}

bool TFStdFtp::changeDir(const QString& path, QString& error)
{
    const QString target = remote(path);
    QList<TFtpEntry> entries;
    // The folder is tested by listing it, and the entries are thrown away. m_cwd changes only
    // after success, so a failed change leaves the earlier folder in force.
    if (!ftp.List(target, entries)) {
        error = ftp.LastError();
        return false;
    }
    m_cwd = target;
    return true;
}

bool TFStdFtp::ftpChangeDir(const QString& path)
{
    QString error;
    // After a failure the following transfers still run, relative to the folder that was current
    // before.
    if (!changeDir(path, error))
        AddGelmedi(TranslateText(QStringLiteral("FTP de dizin bulunamadı.....Nedeni: "), 1) + error);
    return true;
}

bool TFStdFtp::ftpMakeDir(const QString& path)
{
    // The result is dropped because the folder may exist already; if it really is missing, the
    // upload that follows reports it.
    ftp.MakeDir(remote(path));
    return true;
}

bool TFStdFtp::DosyaYukle(const QString& S, const QString& T)
{
    TBusy busy(*this);
    const QString s = Slashes(S);
    SetStatus(T + QString::fromUtf8(" internete gönderiliyor."));
    // Writes the red line and returns false, so each failing exit is a single "return
    // failed(...)".
    auto failed = [&](const QString& reason) {
        AddGelmedi(T + TranslateText(QString::fromUtf8(" gönderilemedi.Nedeni: "), 1) + reason);
        return false;
    };
    if (!insideLocalBase(T))
        return failed(TranslateText(kBadName, 1).trimmed());
    // The remote file is only moved aside once the new one can be read.
    QFile local(T);
    if (!local.open(QIODevice::ReadOnly))
        return failed(local.errorString());
    local.close();

    // "FR3/A.FR3" is kept as "FR3/SIL_A.FR3" followed by this stamp, which starts with its own
    // "_".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("_dd_MM_yyyy__HH_mm_ss"));
    const QString folder = FolderOf(s);
    if (!folder.isEmpty())
        ftpMakeDir(folder);

    // The backup stays in the file's own folder, where downloads pass over "SIL_" names.
    const int exists = ftp.FileExists(remote(s));
    // A negative answer means the server could not tell. Going on could overwrite a file that has
    // no backup, so it counts as a failure; 1 means the file is there and must be renamed first.
    if (exists < 0)
        return failed(ftp.LastError());
    if (exists == 1 && !ftp.Rename(remote(s), remote(folder + QStringLiteral("SIL_") + FileNameOf(s) + stamp)))
        return failed(ftp.LastError());

    if (!ftp.Upload(T, remote(s)))
        return failed(ftp.LastError());
    AddGeldi(T + TranslateText(QStringLiteral(" dosyasi yüklendi."), 1));
    return true;
}

// Fetches into a temporary file beside T, then moves the old T aside and renames the new one into
// place. T is not touched until the whole download has succeeded.
bool TFStdFtp::DosyaIndir(const QString& S, const QString& T)
{
    TBusy busy(*this);
    const QString s = Slashes(S);
    const QString name = FileNameOf(T);
    SetStatus(name + QStringLiteral(" ftp sitesinden indiriliyor."));
    const QString reasonText = TranslateText(QString::fromUtf8(" alınamadı..Nedeni: "), 1);
    auto failed = [&](const QString& reason) {
        AddGelmedi(T + reasonText + reason);
        return false;
    };
    if (!insideLocalBase(T))
        return failed(TranslateText(kBadName, 1).trimmed());

    const QString folder = QFileInfo(T).absolutePath();
    QDir().mkpath(folder);
    // "FR3/A.FR3" is received as "FR3/temp_A.FR3". Being in the same folder, it needs only a
    // rename at the end; a leftover from an earlier run is deleted first.
    const QString temp = folder + QStringLiteral("/temp_") + name;
    if (QFileInfo::exists(temp))
        QFile::remove(temp);
    Pause(100);

    if (!ftp.Download(remote(s), temp)) {
        const bool notFound = ftp.LastWasNotFound();
        QFile::remove(temp);
        if (notFound)
            AddGelmedi(T + TranslateText(QString::fromUtf8(" alınamadı..Nedeni: FTP sitesinde bu dosya yok "), 1));
        else
            AddGelmedi(T + reasonText + ftp.LastError());
        // Runs once per failed file, so with the default pause ten missing files in a folder
        // download take at least 30 seconds.
        Pause(3000);
        return false;
    }

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy__HH_mm_ss"));
    const QString backup = T + u'_' + stamp;
    bool movedAside = false;
    if (QFileInfo::exists(T)) {
        if (QFile::rename(T, backup)) {
            movedAside = true;
        } else {
            // Fallback when the old file cannot be renamed: copy it, compare the sizes, and only
            // then delete the original. The message box appears only if the copy succeeded but the
            // original would not go; either way the new download is dropped.
            CopyFileStream(T, backup);
            const bool copied = QFileInfo(backup).isFile() && QFileInfo(backup).size() == QFileInfo(T).size();
            if (!copied || !QFile::remove(T)) {
                const QString msg = QStringLiteral("Eski tasarım silinemedi !");
                if (copied)
                    ShowMsg(msg);
                QFile::remove(temp);
                return failed(TranslateText(msg, 1));
            }
        }
    }
    Pause(100);
    // An object is used instead of the static rename because its errorString gives the reason. T
    // has to be gone by now, since rename does not overwrite.
    QFile fresh(temp);
    if (!fresh.rename(T)) {
        const QString reason = fresh.errorString();
        QFile::remove(temp);
        // A backup made by renaming is renamed back, so the old file is in use again.
        if (movedAside)
            QFile::rename(backup, T);
        return failed(reason);
    }
    Pause(100);
    AddGeldi(T + TranslateText(QStringLiteral(" dosyasi indirildi."), 1));
    return true;
}

// In this and the download twin SFName is the remote name and TFName the local one, whichever way
// the file goes. The parts are joined without a separator, so AktifDir must be empty or end in
// one: "FR3/" + "A.FR3".
bool TFStdFtp::DosyaYukle_ftpSetup(const QString& SFName, const QString& TFName, const QString& AktifDir)
{
    const QString dir = Slashes(AktifDir);
    if (!FtpRelativePathIsSafe(dir + SFName) || !FtpRelativePathIsSafe(dir + TFName)) {
        AddGelmedi(dir + TFName + TranslateText(kBadName, 1));
        return false;
    }
    return DosyaYukle(RemoteBase + dir + SFName, LocalBase + Slashes(dir + TFName));
}

bool TFStdFtp::DosyaIndir_ftpSetup(const QString& SFName, const QString& TFName, const QString& AktifDir)
{
    const QString dir = Slashes(AktifDir);
    if (!FtpRelativePathIsSafe(dir + SFName) || !FtpRelativePathIsSafe(dir + TFName)) {
        AddGelmedi(dir + TFName + TranslateText(kBadName, 1));
        return false;
    }
    return DosyaIndir(RemoteBase + dir + SFName, LocalBase + Slashes(dir + TFName));
}

// False means the folder itself could not be entered, created or listed. Failures inside it only
// raise FailedFiles: five files with two failing give true and 2. A subfolder that fails as a
// whole counts as one.
bool TFStdFtp::DizinIndir(const QString& SDirName, const QString& TDirName)
{
    TBusy busy(*this);
    const QString s = Slashes(SDirName);
    const QString t = Slashes(TDirName);
    auto failed = [&](const QString& reason) {
        AddGelmedi(s + TranslateText(QString::fromUtf8(" alınamadı...Nedeni: "), 1) + reason);
        return false;
    };
    if (!ftp.Connected())
        return failed(QString::fromUtf8("Bağlı Değil"));
    const QString outer = m_cwd;
    QString error;
    if (!changeDir(s, error))
        return failed(error);
    // Back to the folder this step started in, whichever way it ends.
    struct TRestore {
        // A reference to m_cwd, with the old value copied beside it. After "ZenkoraV4/FR3/Alt" it
        // goes back to "ZenkoraV4/FR3"; without that the next entry, passed as a bare name, would
        // be looked for inside "Alt".
        QString& cwd;
        QString value;
        ~TRestore() { cwd = value; }
    } restore{m_cwd, outer};

    SetStatus(s + QStringLiteral(" dizini indiriliyor."));
    // Inside() refuses the folder itself, so a made-up child "/x" is tested; this allows t to be
    // the program folder.
    if (!Inside(t + QStringLiteral("/x"), LocalBase) || !QDir().mkpath(t))
        return failed(t + TranslateText(kBadName, 1));
    QList<TFtpEntry> entries;
    if (!ftp.List(m_cwd, entries))
        return failed(ftp.LastError());

    for (const TFtpEntry& e : entries) {
        // Links are passed over because one pointing to a folder above would make the recursion go
        // round. A refused entry is counted and the rest of the folder goes on.
        if (!FtpListingNameIsSafe(e.name) || e.isLink) {
            AddGelmedi(e.name + TranslateText(kBadName, 1));
            ++FailedFiles;
            continue;
        }
        const QString local = t + u'/' + e.name;
        if (e.isDir) {
            if (!DizinIndir(e.name, local))
                ++FailedFiles;
        } else if (!DosyaIndir(e.name, local)) {
            AddGelmedi(e.name + TranslateText(QStringLiteral(" indirilemedi"), 1));
            ++FailedFiles;
        }
    }
    return true;
}

bool TFStdFtp::FTPdenVersiyonYukle(const QString& Ahost, const QString& Ausername, const QString& aSetupFile,
                                   const QString& aLocalPath, const QString& aFtpPath, const QString& Apassword)
{
    TBusy busy(*this);
    const QString package = aSetupFile + kPackageExt;
    // Checked before connecting, so a bad name costs no login. Empty folders are let through
    // separately because FtpRelativePathIsSafe refuses an empty path; they stand for the base
    // folders.
    if (!FtpListingNameIsSafe(package) || (!aLocalPath.isEmpty() && !FtpRelativePathIsSafe(aLocalPath)) ||
        (!aFtpPath.isEmpty() && !FtpRelativePathIsSafe(aFtpPath))) {
        AddGelmedi(package + TranslateText(kBadName, 1));
        return false;
    }
    if (!ftpConnect(Ahost, Ausername, Apassword))
        return false;
    if (!aFtpPath.isEmpty())
        ftpChangeDir(aFtpPath);

    QString folder = LocalBase + Slashes(aLocalPath);
    // The package name is appended directly, so the separator must be there. With an empty
    // aLocalPath the package is unpacked into the program folder itself.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString local = folder + package;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy__HH_mm_ss"));
    // Once the older package has its stamped name, DosyaIndir finds no file to replace and makes
    // no second backup.
    if (QFileInfo::exists(local))
        QFile::rename(local, local + u'_' + stamp);
    if (!DosyaIndir(package, local)) {
        AddGelmedi(package + TranslateText(QString::fromUtf8(" alınamadı"), 1));
        return false;
    }
    QStringList unpacked;
    QString error;
    if (!FtpUnpackPackage(local, folder, unpacked, error)) {
        AddGelmedi(package + TranslateText(QString::fromUtf8(" açılamadı.Nedeni: "), 1) + error);
        return false;
    }
    for (const QString& file : unpacked)
        AddGeldi(folder + file);
    return true;
}

// --- The operations -------------------------------------------------------------------------

bool FtpDownloadFiles(const QString& fileList, const QString& defaultSubFolder)
{
    if (!AskOperationPassword(kDownloadPasswordOp, QString()))
        throw std::runtime_error("Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı.");
    const QStringList entries = FtpSplitFileList(fileList);
    if (!ConfirmMsg(QStringLiteral("ftp sitesinden dosyalar indirilecek. Emin misiniz?") + u'\n' + fileList))
        return true;

    QPointer<TFStdFtp>& window = DownloadWindow();
    if (!window) {
        window = new TFStdFtp();
        window->EnsureCreated();
    }
    TFStdFtp& w = *window;
    // Nested guards restore the value they found, so the one inside DosyaIndir puts back true and
    // the window stays locked until this outer one ends.
    TFStdFtp::TBusy busy(w);
    w.btnKapat->hide();
    Pause(2000);
    // A reused window still holds the lines and counts of the previous call.
    w.ClearMemos();
    w.SetStatus(QString());
    w.show();

    bool ok = w.ftpConnect();
    if (!ok) {
        w.SetStatus(QString::fromUtf8("FTP ye bağlanılamadı"));
    } else {
        for (const QString& entry : entries) {
            QString sub, name;
            SplitEntry(entry, defaultSubFolder, sub, name);
            if (!FtpRelativePathIsSafe(sub + name)) {
                w.AddGelmedi(entry + TranslateText(kBadName, 1));
                continue;
            }
            // Backups kept on the server are never brought back.
            if (name.contains(QStringLiteral("SIL_")))
                continue;
            // The result is not used: a failed file shows as a red line and the next entry
            // follows. The return value of the whole call tells only whether the login worked.
            w.DosyaIndir_ftpSetup(name, name, sub);
        }
        w.SetStatus(QString::fromUtf8("Aktarım Bitti"));
    }
    w.btnKapat->show();
    return ok;
}

bool FtpUploadFiles(const QString& fileList, const QString& defaultSubFolder)
{
    if (!AskOperationPassword(kUploadPasswordOp, QString()))
        throw std::runtime_error("Tasarım Değiştirme Yetkiniz Sistemde Bulunamadı.");
    const QStringList entries = FtpSplitFileList(fileList);
    if (!ConfirmMsg(QString::fromUtf8("ftp sitesine dosyalar yüklecek. Emin misiniz?") + u'\n' + fileList))
        return true;

    // Must be declared before the busy guard: locals are destroyed in reverse order, and the guard
    // writes to the window when it ends.
    TWindowOwner owner{new TFStdFtp()};
    TFStdFtp& w = *owner.window;
    w.EnsureCreated();
    TFStdFtp::TBusy busy(w);
    w.show();
    if (!w.ftpConnect()) {
        ShowMsg(QString::fromUtf8("ftp sitesine bağlanılamadı."));
        return false;
    }
    int failed = 0;
    for (const QString& entry : entries) {
        QString sub, name;
        SplitEntry(entry, defaultSubFolder, sub, name);
        if (!FtpRelativePathIsSafe(sub + name)) {
            w.AddGelmedi(entry + TranslateText(kBadName, 1));
            ++failed;
            continue;
        }
        // Each entry counts at most once, however many red lines it caused. The total is shown
        // while the window still exists, so those lines can be read beside it.
        if (!w.DosyaYukle_ftpSetup(name, name, sub))
            ++failed;
    }
    // Success is said only when it is true; the red lines name what failed.
    if (failed == 0)
        ShowMsg(QString::fromUtf8("Dosyalar başarı ile yüklendi."));
    else
        ShowMsg(QString::number(failed) + QString::fromUtf8(" dosya yüklenemedi."));
    return true;
}

bool FtpDownloadDirectory(const QString& remoteSubFolder, const QString& localSubFolder)
{
    if (!AskOperationPassword(kDownloadPasswordOp, QString()))
        throw std::runtime_error("Dizin Indirme Yetkiniz Sistemde Bulunamadı.");
    if (!ConfirmMsg(QStringLiteral("ftp sitesinden ") + remoteSubFolder + QStringLiteral(" dizini indirilecek. Emin misiniz?")))
        return true;

    TWindowOwner owner{new TFStdFtp()};
    TFStdFtp& w = *owner.window;
    w.EnsureCreated();
    TFStdFtp::TBusy busy(w);
    w.show();
    bool ok = false;
    if (!w.ftpConnect()) {
        ShowMsg(QString::fromUtf8("ftp sitesine bağlanılamadı."));
    } else {
        // From here on the call returns true; whole tells separately whether the folder itself
        // could be fetched.
        ok = true;
        bool whole = true;
        if ((!remoteSubFolder.isEmpty() && !FtpRelativePathIsSafe(remoteSubFolder)) ||
            (!localSubFolder.isEmpty() && !FtpRelativePathIsSafe(localSubFolder))) {
            w.AddGelmedi(remoteSubFolder + TranslateText(kBadName, 1));
            whole = false;
        } else {
            // Empty arguments give the product's whole remote folder and the program folder.
            // FailedFiles needs no reset because this window was made for the call.
            whole = w.DizinIndir(w.RemoteBase + Slashes(remoteSubFolder), w.LocalBase + Slashes(localSubFolder));
        }
        // The window goes with the call, so what failed is said here.
        if (!whole)
            ShowMsg(remoteSubFolder + QString::fromUtf8(" dizini indirilemedi."));
        else if (w.FailedFiles > 0)
            ShowMsg(QString::number(w.FailedFiles) + QString::fromUtf8(" dosya indirilemedi."));
    }
    w.btnKapat->show();
    return ok;
}
