#include "SharedRoutines.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "Format.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "ZenkoraDB.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <cfenv>
#include <cmath>

// --- Dialogs ---------------------------------------------------------------------------------

TFLCSecim::TFLCSecim(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FLCSecim");
    setWindowTitle("Liste");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Listeden Seçip Aktar Tuşuna Basınız", this);
    auto* groupLayout = new QVBoxLayout(group);
    LC = new QListWidget(group);
    LC->setObjectName("CLB");
    groupLayout->addWidget(LC);
    layout->addWidget(group, 1);

    auto* search = new QGroupBox("Arama", this);
    auto* searchLayout = new QHBoxLayout(search);
    beArama = new QLineEdit(search);
    beArama->setObjectName("beArama");
    BtnTemizle = new QPushButton("Temizle", search);
    BtnAra = new QPushButton("      Ara      ", search);
    searchLayout->addWidget(beArama, 1);
    searchLayout->addWidget(BtnTemizle);
    searchLayout->addWidget(BtnAra);
    layout->addWidget(search);
    connect(BtnTemizle, &QPushButton::clicked, beArama, &QLineEdit::clear);
    connect(BtnAra, &QPushButton::clicked, this, [this] { Search(); });

    auto* bottom = new QHBoxLayout;
    CBTumu = new QCheckBox("&Tümünü Seç", this);
    CBTumu->setObjectName("CBTumu");
    bottom->addWidget(CBTumu);
    bottom->addStretch(1);
    BtnOk = new QPushButton("Seçili Olanları &Aktar", this);
    BtnOk->setObjectName("SB1");
    BtnCancel = new QPushButton("&Kapat", this);
    BtnCancel->setObjectName("BtnPost");
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCancel);
    layout->addLayout(bottom);
    connect(CBTumu, &QCheckBox::clicked, this, [this] { CBTumuClick(); });
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 480);
}

int TFLCSecim::Search()
{
    const QString text = beArama->text().toUpper();
    // An empty search text is found nowhere.
    for (int i = 0; !text.isEmpty() && i < LC->count(); ++i) {
        if (LC->item(i)->text().contains(text, Qt::CaseSensitive)) {
            LC->clearSelection();
            LC->setCurrentRow(i);
            LC->item(i)->setSelected(true);
            return i;
        }
    }
    LC->clearSelection();
    LC->setCurrentRow(-1);
    return -1;
}

void TFLCSecim::CBTumuClick()
{
    for (int i = 0; i < LC->count(); ++i)
        LC->item(i)->setCheckState(CBTumu->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void TFLCSecim::SetItems(const QStringList& items, const QList<bool>& checked)
{
    LC->clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(items[i], LC);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TFLCSecim::Items() const
{
    QStringList out;
    for (int i = 0; i < LC->count(); ++i)
        out << LC->item(i)->text();
    return out;
}

QList<bool> TFLCSecim::Checked() const
{
    QList<bool> out;
    for (int i = 0; i < LC->count(); ++i)
        out << (LC->item(i)->checkState() == Qt::Checked);
    return out;
}

void TFLCSecim::SetChecked(int index, bool on)
{
    if (QListWidgetItem* item = LC->item(index))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TFConnStrEdit::TFConnStrEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FConnStrEdit");
    setWindowTitle(TranslateText("Veri Baglantisi"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Engine = new QComboBox(this);
    Engine->addItems({"SQL Server", "SQLite"});
    Server = new QLineEdit(this);
    Port = new QLineEdit(this);
    Port->setValidator(nullptr);
    Database = new QLineEdit(this);
    Login = new QLineEdit(this);
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    File = new QLineEdit(this);
    form->addRow("Veri Tabanı Türü", Engine);
    form->addRow("Sunucu", Server);
    form->addRow("Port", Port);
    form->addRow("Veri Tabanı", Database);
    form->addRow("Kullanıcı", Login);
    form->addRow("Şifre", Password);
    form->addRow("Dosya", File);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton("Tamam", QDialogButtonBox::AcceptRole);
    BtnCancel = buttons->addButton("İptal", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto follow = [this](int index) {
        const bool server = index == 0;
        for (QLineEdit* e : {Server, Port, Database, Login, Password})
            e->setEnabled(server);
        File->setEnabled(!server);
    };
    connect(Engine, &QComboBox::currentIndexChanged, this, follow);
    follow(0);
}

void TFConnStrEdit::SetConnectionString(const QString& text)
{
    const TOleDbConnString cs = TOleDbConnString::Parse(text);
    if (cs.provider().compare("SQLite", Qt::CaseInsensitive) == 0) {
        Engine->setCurrentIndex(1);
        File->setText(cs.dataSource());
        return;
    }
    Engine->setCurrentIndex(0);
    QString server = cs.dataSource();
    const int comma = server.lastIndexOf(',');
    if (comma > 0) {
        Port->setText(server.mid(comma + 1).trimmed());
        server = server.left(comma);
    }
    Server->setText(server);
    Database->setText(cs.initialCatalog());
    Login->setText(cs.userId());
    Password->setText(cs.password());
}

QString TFConnStrEdit::ConnectionString() const
{
    if (Engine->currentIndex() == 1)
        return SqliteConnectionString(File->text().trimmed());
    TOleDbConnString cs;
    cs.set("Provider", "SQLOLEDB");
    cs.set("User ID", Login->text());
    if (!Password->text().isEmpty()) {
        cs.set("Password", Password->text());
        cs.set("Persist Security Info", "True");
    } else {
        cs.set("Persist Security Info", "False");
    }
    cs.set("Initial Catalog", Database->text().trimmed());
    QString server = Server->text().trimmed();
    if (!Port->text().trimmed().isEmpty())
        server += ',' + Port->text().trimmed();
    cs.set("Data Source", server);
    return cs.toString();
}

// --- Audit row ----------------------------------------------------------------------------

void WriteAuditLog(const QString& table, const QString& recNo, const QString& operation, const QString& change)
{
    QString sql;
    try {
        const QString user = (FSDM ? FSDM->User : QString()).left(15) + "(" + ComputerName().left(15) + ")";
        QString text = change;
        text.remove('\'');
        text.remove('"');
        const QDateTime now = QDateTime::currentDateTime();
        sql = "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES (" + SqlDate(now.date()) +
              "," + SqlQuote(now.time().toString("HH:mm:ss")) + "," + SqlQuote(table) + "," + SqlQuote(user) + "," +
              SqlQuote(operation.left(25)) + "," + SqlQuote(recNo) + "," + SqlQuote(text.left(100)) + ")";
        if (!FSDM || !FSDM->DB)
            throw std::runtime_error("The shared data module is not created");
        FSDM->DB->ExecSql(sql);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const EDatabaseError*>(&e);
        ShowMsg((d ? d->message() : QString::fromUtf8(e.what())) + " (" + sql + ")");
    }
}

// --- SQL conditions ---------------------------------------------------------------------------

QString BranchFilterSql(const QString& branchCodes)
{
    QString list = branchCodes;
    if (list.startsWith(','))
        list.remove(0, 1);
    if (list.endsWith(','))
        list.chop(1);
    if (list.trimmed().isEmpty())
        return " 1=1 ";
    QStringList quoted;
    for (const QString& code : list.split(','))
        quoted << SqlQuote(code);
    return " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN (" + quoted.join(',') + ")) ) ";
}

QString CommaListFilterSql(const QString& column, const QString& codes)
{
    if (codes.isEmpty())
        return QString();
    QStringList parts;
    for (const QString& code : codes.split(',')) {
        // A LIKE wildcard inside a code matches only itself.
        static const QString special = QStringLiteral("%_[\\");
        bool escaped = false;
        QString pattern;
        for (const QChar ch : code) {
            if (special.contains(ch)) {
                pattern += '\\';
                escaped = true;
            }
            pattern += ch;
        }
        parts << "(" + column + " LIKE " + SqlQuote("%," + pattern + ",%") + (escaped ? " ESCAPE '\\'" : "") + ")";
    }
    return "(" + parts.join(" OR ") + " OR " + " ISNULL(" + column + ",'')=''" + ")";
}

// --- Choosers -----------------------------------------------------------------------------

bool ChooseFromList(const QString& sql, const QString& currentCodes, QString& result)
{
    result = currentCodes;
    QStringList items;
    QList<bool> checked;
    ExecSqlTimed(sql);
    TDDSet& q = *FSDM->q;
    if (q.Active() && q.FieldCount() > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString text = q.Field(0)->AsString();
            const QString code = text.section(' ', 0, 0);
            items << text;
            checked << currentCodes.contains("," + code + ",");
        }
    }
    TFLCSecim dialog;
    dialog.SetItems(items, checked);
    if (ExecModalDialog(dialog) != mrOk)
        return false;
    const QStringList shown = dialog.Items();
    const QList<bool> ticks = dialog.Checked();
    QStringList codes;
    for (int i = 0; i < shown.size(); ++i)
        if (ticks.value(i))
            codes << shown[i].section(' ', 0, 0);
    result = codes.isEmpty() ? QString() : "," + codes.join(',') + ",";
    return true;
}

bool ChooseBranches(const QString& currentCodes, QString& result)
{
    if (!FSDM || !FSDM->DB)
        return false;
    QString sql = "SELECT " + FSDM->DB->Ops().Concat({"SUBEKODU", "' '", "SUBEADI"}) + " FROM SUBELER";
    QString userCodes;
    if (!FSDM->User.isEmpty()) {
        const TQueryResult r = FSDM->DB->OpenQuery("SELECT SKODU FROM [USER] WHERE KODU = ?", {FSDM->User});
        if (!r.isEmpty())
            userCodes = r.value(0, 0).toString().trimmed();
    }
    if (!userCodes.isEmpty())
        sql += " WHERE SUBEKODU IN (" + [&] {
            QStringList q;
            for (const QString& c : userCodes.split(',', Qt::SkipEmptyParts))
                q << SqlQuote(c.trimmed());
            return q.join(',');
        }() + ")";
    sql += " ORDER BY SUBEKODU";
    return ChooseFromList(sql, currentCodes, result);
}

// --- Numbers and dates ---------------------------------------------------------------------

namespace {

const char* const kOnes[] = {"", " bir", " iki", " üç", " dört", " beş", " altı", " yedi", " sekiz", " dokuz"};
const char* const kTens[] = {"", " on", " yirmi", " otuz", " kırk", " elli", " altmış", " yetmiş", " seksen", " doksan"};

QString threeDigits(int n)
{
    const int h = n / 100, t = (n / 10) % 10, o = n % 10;
    QString s;
    if (h >= 2)
        s += QString::fromUtf8(kOnes[h]) + QStringLiteral("yüz");
    else if (h == 1)
        s += QStringLiteral("yüz");
    s += QString::fromUtf8(kTens[t]);
    s += QString::fromUtf8(kOnes[o]);
    return s;
}

} // namespace

QString NumberToWords(qint64 value)
{
    if (value <= 0)
        return QString();
    // The last fifteen digits: trillions, billions, millions, thousands, units.
    const qint64 v = value % 1000000000000000LL;
    const int units = int(v % 1000);
    const int thousands = int((v / 1000) % 1000);
    const int millions = int((v / 1000000) % 1000);
    const int billions = int((v / 1000000000LL) % 1000);
    const int trillions = int((v / 1000000000000LL) % 1000);
    QString s = threeDigits(units);
    if (thousands == 1)
        s = QStringLiteral("Bin") + s;
    else if (thousands > 1)
        s = threeDigits(thousands) + QStringLiteral(" bin") + s;
    if (millions > 0)
        s = threeDigits(millions) + QStringLiteral(" milyon") + s;
    if (billions > 0)
        s = threeDigits(billions) + QStringLiteral(" milyar") + s;
    if (trillions > 0)
        s = threeDigits(trillions) + QStringLiteral(" trilyon") + s;
    return s;
}

QString AmountInWords(double amount)
{
    qint64 whole = qint64(std::trunc(amount));
    // The kuruş from the decimal text of the fraction, so that 0.29 is 29 and not 28.99...
    qint64 kurus = std::llround(RoundDecimals((amount - double(whole)) * 100.0, 6));
    if (kurus >= 100) {
        whole += kurus / 100;
        kurus %= 100;
    }
    QString text = NumberToWords(whole) + " TL";
    if (kurus > 0)
        text += "-" + NumberToWords(kurus) + " KR";
    text = text.trimmed();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

double RoundDecimals(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);   // a half goes to the even neighbour
    const double r = std::nearbyint(value * scale);
    std::fesetround(mode);
    return r / scale;
}

QDate FirstDayOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate FirstDayOfYear(const QDate& d)
{
    return QDate(d.year(), 1, 1);
}

QDate LastDayOfYear(const QDate& d)
{
    return QDate(d.year(), 12, 31);
}

QDate LastDayOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// --- Grids ---------------------------------------------------------------------------------

QColor StripedRowColor(int recNo, const QPalette& palette)
{
    return recNo % 2 == 0 ? QColor(230, 230, 230) : palette.color(QPalette::Base);
}

void TStripedRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected)
        return;
    option->backgroundBrush = StripedRowColor(index.row() + 1, option->palette);
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
}

void DrawStripedGridCell(QAbstractItemView* grid)
{
    if (grid)
        grid->setItemDelegate(new TStripedRowDelegate(grid));
}

// --- Files --------------------------------------------------------------------------------

bool EnsureLanguageReportFile(const QString& fileName, const QString& folder)
{
    const QString lang = Program().LangCode.trimmed().toLower();
    if (lang.isEmpty() || lang == "tr")
        return true;
    const QString langFolder = AppPaths::Resolve(folder + "_" + lang);
    const QString target = AppPaths::FindFile(langFolder + "/" + fileName);
    if (QFileInfo::exists(target))
        return true;
    QString source;
    const QString english = AppPaths::FindFile(AppPaths::Resolve(folder + "_en") + "/" + fileName);
    if (lang != "en" && QFileInfo::exists(english))
        source = english;
    else
        source = AppPaths::FindFile(AppPaths::Resolve(folder) + "/" + fileName);
    if (!QFileInfo::exists(source))
        return false;
    QDir().mkpath(langFolder);
    return QFile::copy(source, langFolder + "/" + QFileInfo(fileName).fileName());
}

void WriteActionLog(const QString& fileName, const QString& text)
{
    try {
        QString name = fileName;
        name.replace('/', '.');
        name.replace('\\', '.');
        const QString folder = AppPaths::Resolve("Actions");
        QDir().mkpath(folder);
        TIniFile ini(AppPaths::FindFile(folder + "/" + name));
        // Lines written in the same second differ by the number in brackets; a number
        // already used that second is drawn again, so that no line replaces another.
        const QString stamp = QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss");
        auto keyOf = [&stamp](int n) { return stamp + " (" + QString::number(n) + ")"; };
        QString key = keyOf(QRandomGenerator::global()->bounded(10, 99));
        for (int tries = 0; ini.ValueExists("Liste", key) && tries < 200; ++tries)
            key = keyOf(QRandomGenerator::global()->bounded(10, 99));
        for (int n = 99; ini.ValueExists("Liste", key); ++n)
            key = keyOf(n);
        ini.WriteString("Liste", key, text);
    } catch (...) {
        // The action log is a convenience: a failure must never stop the action.
    }
}

namespace {

// A text file of the installation: UTF-8 (with or without BOM) or UTF-16 with BOM,
// otherwise Windows-1254.
bool readTextLines(const QString& path, QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QString text;
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        text = d(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) {
            QStringDecoder cp("windows-1254");
            text = cp.isValid() ? QString(cp(bytes)) : QString::fromLatin1(bytes);
        }
    }
    lines.clear();
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

} // namespace

void LoadComboOptions(QComboBox* combo, const QString& fileName)
{
    if (!combo)
        return;
    QString name = fileName.isEmpty() ? combo->objectName() : fileName;
    if (!name.endsWith(".txt", Qt::CaseInsensitive))
        name += ".txt";
    const QString optPath = AppPaths::FindFile(OptFolder() + name);
    if (!QFileInfo::exists(optPath)) {
        const QString beside = AppPaths::FindFile(AppPaths::AppDir() + name);
        if (QFileInfo::exists(beside))
            QFile::copy(beside, optPath);
    }
    QStringList lines;
    if (readTextLines(optPath, lines)) {
        combo->clear();
        combo->addItems(lines);
        return;
    }
    // No list yet: the control's own items become the file, for the installer to edit.
    QFile out(optPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        out.write((items.join("\r\n") + (items.isEmpty() ? "" : "\r\n")).toUtf8());
    }
}

// --- Small dialogs and host ---------------------------------------------------------------------

bool EditConnectionString(QString& value)
{
    TFConnStrEdit dialog;
    dialog.SetConnectionString(value);
    if (ExecModalDialog(dialog) != mrOk)
        return false;
    value = dialog.ConnectionString();
    return true;
}

bool HostNameAndAddress(QString& name, QString& address, QString& error)
{
    error.clear();
    if (!HostNameAndAddress(name, address)) {
        error = "WSAENetDown";
        return false;
    }
    return true;
}

bool BalanceText(TDDSet* dataSet, const QString& debitField, const QString& creditField, QString& result)
{
    result.clear();
    if (!dataSet || (FSDM && FSDM->DeletingItems))
        return false;
    const bool wasOpen = dataSet->Active();
    if (!wasOpen)
        dataSet->Open();
    double sum = 0;
    const qint64 mark = dataSet->Bookmark();
    dataSet->DisableControls();
    try {
        TField* debit = dataSet->FieldByName(debitField);
        TField* credit = creditField.isEmpty() ? nullptr : dataSet->FieldByName(creditField);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            sum += debit->AsFloat() - (credit ? credit->AsFloat() : 0.0);
    } catch (...) {
        if (dataSet->BookmarkValid(mark))
            dataSet->GotoBookmark(mark);
        dataSet->EnableControls();
        if (!wasOpen)
            dataSet->Close();
        throw;
    }
    if (dataSet->BookmarkValid(mark))
        dataSet->GotoBookmark(mark);
    dataSet->EnableControls();
    if (!wasOpen)
        dataSet->Close();
    result = "Bakiye : " + Format("%.2n", {sum});
    return true;
}

bool HasProperty(const QObject* object, const QString& propertyName)
{
    return object && object->metaObject()->indexOfProperty(propertyName.toLatin1().constData()) >= 0;
}
