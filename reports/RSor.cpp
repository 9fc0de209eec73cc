/*
 * Builds a fixed-size dialog whose output buttons end it with a modal result, while its two FTP
 * buttons run their own handlers and leave it open. Both handlers work on the file named in
 * Program().CurrentReportFile, so that name has to be set before the dialog is shown. Each asks
 * for a secret first and does nothing when the answer is not accepted. The upload code is read and
 * checked in free functions, so other forms can use them without this dialog.
 */
#include "RSor.h"

#include "Abort.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Rights.h"
#include "Settings.h"
#include "Translate.h"
#include "StdFtp.h"
#include "PasswordDialogs.h"

#include <QFont>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

TFRSor::TFRSor(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FRSor"));
    setWindowTitle(QStringLiteral("Rapor Çıktısı"));
    setFont(QFont(QStringLiteral("Arial")));
    setFixedSize(412, 221);
    auto* box = new QGroupBox(this);
    box->setGeometry(0, 0, 412, 221);

    // A nonzero result is handed to SetModalResult on click; 0 makes no such connection, so the
    // two FTP buttons can attach their own handlers below.
    auto button = [this, box](const char* name, const QString& caption, int result, const QRect& r) {
        auto* b = new QPushButton(caption, box);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        if (result)
            connect(b, &QPushButton::clicked, this, [this, result] { SetModalResult(result); });
        return b;
    };
    btnEkran = button("btnEkran", QStringLiteral("&Ekranda Göster"), rsEkran, QRect(16, 40, 380, 90));
    btnEkran->setDefault(true);
    QFont big = btnEkran->font();
    big.setPointSize(big.pointSize() + 4);
    btnEkran->setFont(big);
    SBYazdir = button("SBYazdir", QStringLiteral("&Yazdır"), rsYazdir, QRect(16, 150, 90, 50));
    SBMail = button("SBMail", QStringLiteral("E-&Mail"), rsMail, QRect(112, 150, 90, 50));
    BtnDizayn = button("BtnDizayn", QStringLiteral("&Dizayn"), rsDizayn, QRect(208, 150, 90, 50));
    BtnVazgec = button("BtnVazgec", QStringLiteral("&Vazgeç"), rsVazgec, QRect(304, 150, 90, 50));
    btnftpguncelle = button("btnftpguncelle", QString(), 0, QRect(372, 10, 26, 24));
    btnftpguncelle->setToolTip(QStringLiteral("FTP den Güncelle"));
    connect(btnftpguncelle, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnftpguncelleClick(); }); });
    // Its top at 235 lies under the dialog's fixed height of 221, which keeps it out of sight;
    // hiding it would also switch off its accelerator.
    btnUpload = button("btnUpload", QStringLiteral("&Upload"), 0, QRect(16, 235, 90, 25));
    btnUpload->setToolTip(QStringLiteral("FTP den Güncelle"));
    connect(btnUpload, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnUploadClick(); }); });
}

QString FtpUploadAccessCode()
{
    return ReadSetting(QStringLiteral("Sistem"), QStringLiteral("FTP Upload Sifresi"), QString());
}

void TFRSor::FormShow()
{
    TFormML::FormShow();
    // Read at each show, so the tooltip names the report current at that moment.
    BtnDizayn->setToolTip(Program().CurrentReportFile);
    btnEkran->setFocus();
}

void TFRSor::btnftpguncelleClick()
{
    if (AskSystemPassword())
        FtpDownloadFiles(QStringLiteral("FR3\\") + Program().CurrentReportFile, QString());
}

bool AskUploadAccessCode()
{
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Dorsa"));
    box.setLabelText(TranslateText(QStringLiteral("ftp upload şifresi")));
    box.setTextEchoMode(QLineEdit::Password);
    box.setTextValue(QString());
    if (ExecModalDialog(box) != QDialog::Accepted)
        return false;
    const QString code = FtpUploadAccessCode();
    // An installation without a code uploads nothing: an empty answer is no code.
    return !code.isEmpty() && SecretEquals(box.textValue(), code);
}

void TFRSor::btnUploadClick()
{
    if (AskUploadAccessCode())
        FtpUploadFiles(QStringLiteral("FR3\\") + Program().CurrentReportFile, QString());
}
