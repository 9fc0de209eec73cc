/*
 * Runs small shared dialogs and dresses grids and combo boxes. ChooseFromList turns query rows
 * into a check list, shows it modally and returns the ticked codes framed by commas; the branch
 * chooser only builds the query for it. The connection editor splits a stored string into fields
 * and builds a new string from them. Striping is done by an item delegate, and combo options come
 * from a text file that is written from the combo's own items when it cannot be read.
 * ChooseFromList reads its rows from the shared FSDM query, so FSDM must exist before it is
 * called.
 */
#include "SharedWidgets.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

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
    // The clicked signal is not sent by setChecked(), so setting the box from code leaves the
    // entries as they are.
    connect(CBTumu, &QCheckBox::clicked, this, [this] { CBTumuClick(); });
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 480);
}

// The typed text is upper-cased and may match anywhere in an entry: "ankara" finds "06 ANKARA".
// The scan starts at row 0 each time, so pressing the button again gives the same row, not the
// next match.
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
        // The item adds itself to LC, which owns it from then on and deletes it in clear().
        auto* item = new QListWidgetItem(items[i], LC);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The checked list may be shorter than items: value(i) gives false past its end, so those
        // entries start unticked.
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

// Follows the same row order as Items(), so index i means the same entry in both lists;
// ChooseFromList relies on this.
QList<bool> TFLCSecim::Checked() const
{
    QList<bool> out;
    for (int i = 0; i < LC->count(); ++i)
        out << (LC->item(i)->checkState() == Qt::Checked);
    return out;
}

void TFLCSecim::SetChecked(int index, bool on)
{
    // item() gives null for an index outside the list, so such a call does nothing. CBTumu is not
    // brought into line with the change.
    if (QListWidgetItem* item = LC->item(index))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TFConnStrEdit::TFConnStrEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FConnStrEdit");
    setWindowTitle(TranslateText(QStringLiteral("Veri Bağlantısı")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Engine = new QComboBox(this);
    // The order matters: 0 for the server and 1 for the file are used as bare indexes by the
    // handler below, SetConnectionString and ConnectionString.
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
    // A disabled field keeps its text, so switching the engine and back loses no input.
    auto follow = [this](int index) {
        const bool server = index == 0;
        for (QLineEdit* e : {Server, Port, Database, Login, Password})
            e->setEnabled(server);
        File->setEnabled(!server);
    };
    connect(Engine, &QComboBox::currentIndexChanged, this, follow);
    // Adding the items made index 0 current before the signal was connected, so the first state
    // has to be set by hand.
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
    // SQL Server takes the port after a comma in the data source: "SRV,1433" becomes server "SRV"
    // and port "1433". Without a comma the port field is not touched.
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
    // Starts from an empty string and not from the one given to SetConnectionString, so keywords
    // that have no field here are not carried over.
    TOleDbConnString cs;
    cs.set("Provider", "SQLOLEDB");
    cs.set("User ID", Login->text());
    // An empty password leaves its keyword out altogether.
    if (!Password->text().isEmpty()) {
        cs.set("Password", Password->text());
        cs.set("Persist Security Info", "True");
    } else {
        cs.set("Persist Security Info", "False");
    }
    cs.set("Initial Catalog", Database->text().trimmed());
    QString server = Server->text().trimmed();
    // Reverses the split in SetConnectionString: "SRV" and "1433" give "SRV,1433", and an empty
    // port adds no comma.
    if (!Port->text().trimmed().isEmpty())
        server += ',' + Port->text().trimmed();
    cs.set("Data Source", server);
    return cs.toString();
}

// --- Choosers -----------------------------------------------------------------------------

bool ChooseFromList(const QString& sql, const QString& currentCodes, QString& result)
{
    // Set first, so a cancelled dialog hands back the codes it was given.
    result = currentCodes;
    QStringList items;
    QList<bool> checked;
    ExecSqlTimed(sql);
    TDDSet& q = *FSDM->q;
    // Without an open result set the list stays empty, but the dialog is still shown.
    if (q.Active() && q.FieldCount() > 0) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString text = q.Field(0)->AsString();
            const QString code = text.section(' ', 0, 0);
            items << text;
            // The framing commas keep a code from matching part of another: in ",01,12," the code
            // "12" is found but "1" is not.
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
    // The codes are cut out of the shown texts again, so the result follows list order and a
    // current code that matched no row is dropped. Ticking "01 Merkez" and "05 Ankara" gives
    // ",01,05,".
    for (int i = 0; i < shown.size(); ++i)
        if (ticks.value(i))
            codes << shown[i].section(' ', 0, 0);
    result = codes.isEmpty() ? QString() : "," + codes.join(',') + ",";
    return true;
}

bool ChooseBranches(const QString& currentCodes, QString& result)
{
    // Leaves before result is assigned, so the caller's variable keeps its value.
    if (!FSDM || !FSDM->DB)
        return false;
    // Gives code, blank, name, the shape ChooseFromList needs to find the code. The expression
    // comes from the connection's dialect because SQL Server and SQLite join strings with
    // different operators.
    QString sql = "SELECT " + FSDM->DB->Ops().Concat({"SUBEKODU", "' '", "SUBEADI"}) + " FROM SUBELER";
    QString userCodes;
    if (!FSDM->User.isEmpty()) {
        // USER is a reserved word in SQL Server, hence the brackets. No user, no matching row and
        // a blank SKODU all leave the branch list unrestricted.
        const TQueryResult r = FSDM->DB->OpenQuery("SELECT SKODU FROM [USER] WHERE KODU = ?", {FSDM->User});
        if (!r.isEmpty())
            userCodes = r.value(0, 0).toString().trimmed();
    }
    if (!userCodes.isEmpty())
        sql += " WHERE SUBEKODU IN (" + [&] {
            // SKODU holds comma-separated codes: "01, 02," gives 01 and 02, since blanks are
            // trimmed and empty pieces skipped. Each is quoted because it goes into the SQL text
            // and not into a parameter.
            QStringList q;
            for (const QString& c : userCodes.split(',', Qt::SkipEmptyParts))
                q << SqlQuote(c.trimmed());
            return q.join(',');
        }() + ")";
    sql += " ORDER BY SUBEKODU";
    return ChooseFromList(sql, currentCodes, result);
}

// --- Grids ---------------------------------------------------------------------------------

QColor StripedRowColor(int recNo, const QPalette& palette)
{
    return recNo % 2 == 0 ? QColor(230, 230, 230) : palette.color(QPalette::Base);
}

void TStripedRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call must come first: it sets the background and text colours from the model and
    // would overwrite the stripe if it ran later.
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected)
        return;
    // Model rows count from 0 and record numbers from 1: row 0 is record 1 with the base colour,
    // row 1 is record 2 and grey.
    option->backgroundBrush = StripedRowColor(index.row() + 1, option->palette);
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
}

void DrawStripedGridCell(QAbstractItemView* grid)
{
    // A view does not take ownership of its delegate, so the grid is made the parent that deletes
    // it.
    if (grid)
        grid->setItemDelegate(new TStripedRowDelegate(grid));
}

// --- Combo options -----------------------------------------------------------------------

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
        // The error state is known only once the bytes have been decoded. Non-ASCII letters in a
        // single-byte code page rarely form valid UTF-8, which makes this a workable test.
        if (utf8.hasError()) {
            // Qt does not support this code page in every build, so Latin-1 is the fallback.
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
    // Only blank lines at the end go, including the piece after the last line break; those in the
    // middle stay. "A\r\n\r\nB\r\n" gives "A", "" and "B".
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
    // Added only when missing, so "Birim" and "Birim.txt" lead to the same file.
    if (!name.endsWith(".txt", Qt::CaseInsensitive))
        name += ".txt";
    const QString optPath = AppPaths::FindFile(OptFolder() + name);
    if (!QFileInfo::exists(optPath)) {
        const QString beside = AppPaths::FindFile(AppPaths::AppDir() + name);
        // If the copy fails, the read below normally fails too and the combo's own items are
        // written instead.
        if (QFileInfo::exists(beside))
            QFile::copy(beside, optPath);
    }
    QStringList lines;
    // An existing but empty file counts as read and empties the combo.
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
        // UTF-8 with a line break after each item, which readTextLines turns back into the same
        // list.
        out.write((items.join("\r\n") + (items.isEmpty() ? "" : "\r\n")).toUtf8());
    }
}

// --- Connection editor --------------------------------------------------------------------------

bool EditConnectionString(QString& value)
{
    TFConnStrEdit dialog;
    dialog.SetConnectionString(value);
    if (ExecModalDialog(dialog) != mrOk)
        return false;
    // Assigned only after OK, so a cancelled edit leaves the caller's string as it was.
    value = dialog.ConnectionString();
    return true;
}
