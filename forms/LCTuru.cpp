/*
 * Two small dialogs. The first offers six output kinds as radio buttons whose ids are the very
 * numbers kept in Program().ListOutputType: FormShow checks the button with the stored id and
 * RaporlaClick stores the checked id back. The second shows one message in a label on the panel it
 * inherits and copies that text to OrgMsg when shown.
 */
#include "LCTuru.h"

#include "Messages.h"
#include "ProgramValues.h"
#include "WindowTitle.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFLCTuru::TFLCTuru(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FLCTuru"));
    setWindowTitle(QStringLiteral("Çıktı Türünü Seçiniz"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Çıktı Şekli"), this);
    box->setObjectName(QStringLiteral("RGCiktiTuru"));
    auto* boxLayout = new QVBoxLayout(box);
    RGCiktiTuru = new QButtonGroup(this);
    int id = 0;
    for (const QString& caption : {QStringLiteral("&1-Ekran I"), QStringLiteral("&2-Ekran II"),
                                   QStringLiteral("&3-Excel Çıktısı"), QStringLiteral("&4-Dosyaya Ekle"),
                                   QStringLiteral("&5-Tasarımı Göster"), QStringLiteral("&6-FastReport 3")}) {
        auto* radio = new QRadioButton(caption, box);
        // Ids count from 0 while the captions count from 1, so "&3-Excel Çıktısı" has id 2.
        // Reordering the captions changes what a stored number means.
        RGCiktiTuru->addButton(radio, id++);
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Raporla = new QPushButton(QStringLiteral("&Raporla"), this);
    Raporla->setObjectName(QStringLiteral("Raporla"));
    Vazgec = new QPushButton(QStringLiteral("&Kapat"), this);
    Vazgec->setObjectName(QStringLiteral("Vazgec"));
    buttons->addWidget(Raporla);
    buttons->addWidget(Vazgec);
    layout->addLayout(buttons);
    connect(Raporla, &QPushButton::clicked, this, [this] { RunGuarded([this] { RaporlaClick(); }); });
    connect(Vazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { VazgecClick(); }); });
    SetCancelButton(Vazgec);
    // The chooser's buttons alone leave it narrower than its title.
    FitWindowTitle(this);
}

void TFLCTuru::FormShow()
{
    TFormML::FormShow();
    // button() gives null for an id outside 0..5; then the selection stays as it was.
    if (QAbstractButton* b = RGCiktiTuru->button(Program().ListOutputType))
        b->setChecked(true);
}

void TFLCTuru::RaporlaClick()
{
    // checkedId() is -1 when nothing is checked; the stored type is then kept, and the dialog
    // still ends with OK.
    if (RGCiktiTuru->checkedId() >= 0)
        Program().ListOutputType = RGCiktiTuru->checkedId();
    SetModalResult(mrOk);
    // The result is recorded either way; done() runs only for a visible dialog, so the method can
    // also be called without showing it.
    if (isVisible())
        done(mrOk);
}

void TFLCTuru::VazgecClick()
{
    SetModalResult(mrCancel);
    if (isVisible())
        done(mrCancel);
}

TFMesajForm::TFMesajForm(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FMesajForm"));
    setWindowTitle(QStringLiteral("Zenkora Mesaj"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Panel3);
    Label1 = new QLabel(Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Only the font family changes; the label keeps its point size.
    Label1->setFont(QFont(QStringLiteral("Arial"), Label1->font().pointSize()));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    BtnPost->setText(QStringLiteral("&Tamam"));
}

void TFMesajForm::FormShow()
{
    TFSimple::FormShow();
    // Copied at show time, so a text put on the label later does not reach OrgMsg before the next
    // show.
    OrgMsg = Label1->text();
}
