/*
 * Runs the modal list that picks one report layout and turns the answer into a row index.
 * ChooseRpfReport builds the form on the stack, fills the list, sets the file and waits in
 * ExecModalDialog; the buttons and a double click in the list end in a modal result, which is then
 * mapped to the current row. The hidden label LDosya carries the file name, and HasFile reads it
 * to decide whether "+" may work.
 */
#include "RPFSec.h"

#include "Helpers.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "PromptDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFRPFSec::TFRPFSec(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FRPFSec"));
    setWindowTitle(QStringLiteral("Formu Seçiniz"));
    resize(420, 360);
    auto* root = new QVBoxLayout(this);
    LB = new QListWidget(this);
    LB->setObjectName(QStringLiteral("LB"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    LB->setFont(font);
    root->addWidget(LB, 1);
    // The label starts with its own name as text; HasFile counts that text as no file.
    LDosya = new QLabel(QStringLiteral("LDosya"), this);
    LDosya->setObjectName(QStringLiteral("LDosya"));
    LDosya->hide();
    auto* buttons = new QHBoxLayout;
    BtnEkle = new QPushButton(QStringLiteral("+"), this);
    BtnEkle->setObjectName(QStringLiteral("BtnEkle"));
    BtnEkle->setToolTip(QStringLiteral("Yeni Rapor Ekle"));
    // Nothing to open until a caller names the layout file.
    BtnEkle->setEnabled(false);
    buttons->addWidget(BtnEkle);
    buttons->addStretch(1);
    BtnPost = new QPushButton(QStringLiteral("Seçili Olanı &Hazırla"), this);
    BtnPost->setObjectName(QStringLiteral("BtnPost"));
    BtnPost->setDefault(true);
    buttons->addWidget(BtnPost);
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), this);
    BtnVazgec->setObjectName(QStringLiteral("BtnVazgec"));
    buttons->addWidget(BtnVazgec);
    root->addLayout(buttons);
    SetCancelButton(BtnVazgec);
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnVazgecClick(); }); });
    connect(BtnEkle, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnEkleClick(); }); });
    connect(LB, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
}

void TFRPFSec::FormShow()
{
    TFormML::FormShow();
    BtnEkle->setEnabled(HasFile());
    LB->setFocus();
}

void TFRPFSec::BtnPostClick()
{
    SetModalResult(mrHazirla);
}

void TFRPFSec::BtnVazgecClick()
{
    SetModalResult(mrVazgec);
}

void TFRPFSec::BtnEkleClick()
{
    // Tested before the password, so nobody is asked for it when there is nothing to open.
    if (!HasFile())
        return;
    if (AskSystemPassword())
        OpenInNotepad(LDosya->text());
}

bool TFRPFSec::HasFile() const
{
    // "" and "LDosya" give false, "liste.rpf" gives true.
    return !LDosya->text().isEmpty() && LDosya->text() != QLatin1String("LDosya");
}

void TFRPFSec::SetFile(const QString& file)
{
    LDosya->setText(file);
    BtnEkle->setEnabled(HasFile());
}

int ChooseRpfReport(const QStringList& names, const QString& file, QWidget* parent)
{
    TFRPFSec f(parent);
    f.EnsureCreated();
    f.LB->addItems(names);
    if (!names.isEmpty())
        f.LB->setCurrentRow(0);
    f.SetFile(file);
    // Any result other than 11 counts as cancelled. With no names the list has no current row, so
    // even 11 then yields -1.
    if (ExecModalDialog(f) != TFRPFSec::mrHazirla)
        return -1;
    return f.LB->currentRow();
}
