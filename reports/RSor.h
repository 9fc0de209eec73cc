#pragma once
// The report output question the FastReport runners ask before a run: on screen,
// print, mail, design or cancel. Its buttons end it with the results below; the FTP
// button fetches the current report's layout again without closing it; the hidden upload
// button sends it to the FTP site.
#include "FormML.h"

class QPushButton;

enum TRSorResult { rsEkran = 11, rsVazgec = 12, rsDizayn = 13, rsYazdir = 14, rsMail = 15 };

class TFRSor : public TFormML {
    Q_OBJECT
public:
    explicit TFRSor(QWidget* parent = nullptr);

    QPushButton* btnEkran = nullptr;
    QPushButton* SBYazdir = nullptr;
    QPushButton* SBMail = nullptr;
    QPushButton* BtnDizayn = nullptr;
    QPushButton* BtnVazgec = nullptr;
    QPushButton* btnftpguncelle = nullptr;
    // Below the visible area: only its accelerator Alt+U reaches it.
    QPushButton* btnUpload = nullptr;

    void FormShow() override;
    // After the system password, downloads "FR3\" + the current report file name.
    void btnftpguncelleClick();
    // Asks the upload access code in an input box; only the installation's code
    // (Sistem/"FTP Upload Sifresi", compared exactly) uploads "FR3\" + the current
    // report file name. Anything else, an empty setting included, does nothing and says
    // nothing.
    void btnUploadClick();
};

// The installation's upload access code; empty when none is set (then no upload).
QString FtpUploadAccessCode();
// Asks the upload access code in an input box captioned "Dorsa" (typed unseen); true only
// when the answer is the installation's code. Says nothing either way.
bool AskUploadAccessCode();
