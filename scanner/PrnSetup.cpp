/*
 * Lets the user edit this computer's output settings and pick the list output type of the run. The
 * constructor builds the fields, FormShow fills them from the stored settings or their defaults,
 * and BtnPostClick writes them back, closes through the base dialog and then hands the values to
 * an open text output window. The settings share the section "Printer" and the keys below, while
 * the output type lives in Program(). The two font buttons change fields of the dialog, and those
 * are stored when the dialog is saved.
 */
#include "PrnSetup.h"

#include "Abort.h"
#include "Cikti.h"
#include "ProgramValues.h"
#include "Settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// FormShow reads and BtnPostClick writes through the same constants. Changing the text of a key
// cuts the dialog off from the value already stored under it, and the field then shows its
// default.
const QString Printer = QStringLiteral("Printer");
const QString KeyEkranFontSize = QStringLiteral("Ekran Çıktı Font Büyüklüğü");
const QString KeyEkranFontName = QStringLiteral("Ekran Çıktı Font Adı");
const QString KeyWinSatS = QStringLiteral("Windows Çıktısında Satır Sayısı");
const QString KeyWinFontSize = QStringLiteral("Windows Çıktısındaki Font Büyüklüğü");
const QString KeyWinFontName = QStringLiteral("Windows Çıktısındaki Font Adı");
const QString KeyDosSatS = QStringLiteral("DOS Çıktı Satır Sayısı");
const QString KeyDosKoyu = QStringLiteral("DOS Çıktı Koyu Yazı Komutu");
const QString KeyDosDar = QStringLiteral("DOS Çıktı Dar Yazı Modu");

// Editable, because setCurrentText on a fixed list ignores a text that is not among the items: a
// stored 13 would not show. The items are suggestions, and BtnPostClick takes whatever text stands
// in the field.
QComboBox* comboOf(QWidget* parent, const QString& name, const QList<int>& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    for (int v : items)
        combo->addItem(QString::number(v));
    return combo;
}

QLineEdit* editOf(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// An emptied field keeps the value stored before, so the next FormShow brings that one back
// instead of an empty text.
void writeWhenSet(const QString& key, const QString& value)
{
    if (!value.isEmpty())
        WritePcSetting(Printer, key, value);
}

} // namespace

TFPrnSetup::TFPrnSetup(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FPrnSetup"));
    setWindowTitle(QStringLiteral("Ekran ve Yazıcı Ayarları"));

    GroupBox1 = new QGroupBox(QStringLiteral("Ekran Ayarlari"), Panel3);
    EkranFontSize = comboOf(GroupBox1, QStringLiteral("EkranFontSize"), {7, 8, 9, 10, 11, 12, 14, 16});
    EkranFontName = editOf(GroupBox1, QStringLiteral("EkranFontName"));
    BtnEkranFont = new QPushButton(QStringLiteral("..."), GroupBox1);
    auto* g1 = new QFormLayout(GroupBox1);
    g1->addRow(QStringLiteral("Font Büyüklüğü"), EkranFontSize);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(EkranFontName);
    row1->addWidget(BtnEkranFont);
    g1->addRow(QStringLiteral("Font Adı"), row1);

    GroupBox2 = new QGroupBox(QStringLiteral("Windows Yazıcı Çıktısı"), Panel3);
    QList<int> winLines;
    // Offers 45, 50 and so on up to 85, nine entries, among them the default 75 that FormShow
    // uses.
    for (int v = 45; v <= 85; v += 5)
        winLines.append(v);
    WinSatS = comboOf(GroupBox2, QStringLiteral("WinSatS"), winLines);
    WinFontSize = editOf(GroupBox2, QStringLiteral("WinFontSize"));
    WinFontName = editOf(GroupBox2, QStringLiteral("WinFontName"));
    BtnWinFont = new QPushButton(QStringLiteral("..."), GroupBox2);
    auto* g2 = new QFormLayout(GroupBox2);
    g2->addRow(QStringLiteral("Satır Sayısı"), WinSatS);
    g2->addRow(QStringLiteral("Font Büyüklüğü"), WinFontSize);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(WinFontName);
    row2->addWidget(BtnWinFont);
    g2->addRow(QStringLiteral("Font Adı"), row2);

    GroupBox3 = new QGroupBox(QStringLiteral("Dos Yazıcı Çıktısı"), Panel3);
    DosSatS = comboOf(GroupBox3, QStringLiteral("DosSatS"), {45, 47, 50, 52, 55, 57, 60});
    DosKoyu = editOf(GroupBox3, QStringLiteral("DosKoyu"));
    DosDar = editOf(GroupBox3, QStringLiteral("DosDar"));
    auto* g3 = new QFormLayout(GroupBox3);
    g3->addRow(QStringLiteral("Satır Sayısı"), DosSatS);
    g3->addRow(QStringLiteral("Koyu Yazı"), DosKoyu);
    g3->addRow(QStringLiteral("Dar Yazı"), DosDar);

    RGCikti = new QGroupBox(QStringLiteral("Standart Çikti Türü"), Panel3);
    RGCikti->setObjectName(QStringLiteral("RGCikti"));
    RGCiktiItems = new QButtonGroup(RGCikti);
    auto* g4 = new QVBoxLayout(RGCikti);
    const QStringList kinds{QStringLiteral("Ekran I"), QStringLiteral("Ekran II"), QStringLiteral("Excel"),
                            QStringLiteral("Dosya")};
    // The position in the list becomes the button's id, and the id is the list output type itself:
    // "Excel" is 2 and "Dosya" is 3, the numbers RpfRoute knows. Reordering the texts or putting
    // one in between would change what a choice does.
    for (int i = 0; i < kinds.size(); ++i) {
        auto* radio = new QRadioButton(kinds.at(i), RGCikti);
        RGCiktiItems->addButton(radio, i);
        g4->addWidget(radio);
    }

    auto* grid = new QGridLayout(Panel3);
    grid->addWidget(GroupBox1, 0, 0);
    grid->addWidget(GroupBox2, 0, 1);
    grid->addWidget(GroupBox3, 1, 0);
    grid->addWidget(RGCikti, 1, 1);

    // The base dialog's save only closes; the settings are written first.
    disconnect(BtnPost, &QPushButton::clicked, this, nullptr);
    // An EAbort from the save ends here, since an exception must not travel out of a slot into
    // Qt's event loop. Settings written before it was raised stay written.
    connect(BtnPost, &QPushButton::clicked, this, [this] {
        try {
            BtnPostClick();
        } catch (const EAbort&) {
        }
    });
    connect(BtnEkranFont, &QPushButton::clicked, this, [this] { BtnEkranFontClick(); });
    connect(BtnWinFont, &QPushButton::clicked, this, [this] { BtnWinFontClick(); });
}

TFPrnSetup::~TFPrnSetup() = default;

void TFPrnSetup::FormShow()
{
    TFSimple::FormShow();
    EkranFontSize->setCurrentText(ReadPcSetting(Printer, KeyEkranFontSize, QStringLiteral("9")));
    EkranFontName->setText(ReadPcSetting(Printer, KeyEkranFontName, QStringLiteral("Courier New")));
    WinSatS->setCurrentText(ReadPcSetting(Printer, KeyWinSatS, QStringLiteral("75")));
    WinFontSize->setText(ReadPcSetting(Printer, KeyWinFontSize, QStringLiteral("8")));
    WinFontName->setText(ReadPcSetting(Printer, KeyWinFontName, QStringLiteral("Courier New")));
    DosSatS->setCurrentText(ReadPcSetting(Printer, KeyDosSatS, QStringLiteral("55")));
    DosKoyu->setText(ReadPcSetting(Printer, KeyDosKoyu, QStringLiteral("027014")));
    DosDar->setText(ReadPcSetting(Printer, KeyDosDar, QStringLiteral("027015")));
    // A type without a radio button, such as 9 for the printer, gives a null button here, so
    // nothing is checked for it.
    if (QAbstractButton* b = RGCiktiItems->button(Program().ListOutputType))
        b->setChecked(true);
}

void TFPrnSetup::BtnPostClick()
{
    writeWhenSet(KeyEkranFontSize, EkranFontSize->currentText());
    writeWhenSet(KeyEkranFontName, EkranFontName->text());
    writeWhenSet(KeyWinSatS, WinSatS->currentText());
    writeWhenSet(KeyWinFontSize, WinFontSize->text());
    writeWhenSet(KeyWinFontName, WinFontName->text());
    writeWhenSet(KeyDosSatS, DosSatS->currentText());
    // These two are written even when empty, unlike the fields above: clearing one is a choice of
    // its own and must replace the stored command.
    WritePcSetting(Printer, KeyDosKoyu, DosKoyu->text());
    WritePcSetting(Printer, KeyDosDar, DosDar->text());
    // With no radio button checked the id is -1 and the program's type stays as it was, so a type
    // the dialog cannot show is not lost by saving.
    if (RGCiktiItems->checkedId() >= 0)
        Program().ListOutputType = RGCiktiItems->checkedId();
    ClearSettingCache();
    TFSimple::BtnPostClick();

    // An open text output window follows the new values at once.
    if (TFCikti* window = FCikti) {
        QFont font = window->M->font();
        bool ok = false;
        // Text that is no number, or a size of 0 or less, leaves the window's point size alone:
        // setPointSize needs a value above 0. The check guards the window, not the stored setting,
        // which has been written by now.
        const int size = EkranFontSize->currentText().trimmed().toInt(&ok);
        if (ok && size > 0)
            font.setPointSize(size);
        if (!EkranFontName->text().isEmpty())
            font.setFamily(EkranFontName->text());
        window->M->setFont(font);
        window->M->document()->setDefaultFont(font);
        window->ESS->setText(WinSatS->currentText());
        window->EFB->setText(WinFontSize->text());
    }
}

void TFPrnSetup::BtnEkranFontClick()
{
    // The font question belongs to the text output window, so without one the button does nothing.
    if (!FCikti)
        return;
    QFont font = FCikti->M->font();
    if (FCikti->AskFont(font)) {
        EkranFontSize->setCurrentText(QString::number(font.pointSize()));
        EkranFontName->setText(font.family());
    }
}

void TFPrnSetup::BtnWinFontClick()
{
    if (!FCikti)
        return;
    // The question starts from the font of the text window, not from the two fields beside the
    // button. The local font is a copy, and an accepted answer goes into the fields for the driver
    // printer.
    QFont font = FCikti->M->font();
    if (FCikti->AskFont(font)) {
        WinFontSize->setText(QString::number(font.pointSize()));
        WinFontName->setText(font.family());
    }
}
