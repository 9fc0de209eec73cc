#pragma once
// The SMS form: one message to one mobile number, or to every selected entry of the
// open phone book. It speaks to one of four gateways, chosen by settings: the ttmesaj
// SOAP service, the form-post gateway, the XML gateway with its templates and, when
// none of these is chosen, the Mobilus gateway. It also asks the gateway for the
// remaining credit and the account's originators, and keeps a send log in "Actions".
//
// Logs: a bulk run names the send log ("SMS<day count x 1000>.Txt") for the rest of
// the program run; sends before the first bulk run log nothing. A gateway's error
// reply is logged as "<number> HATA: ..." and never as a plain number. The XML gateway
// also logs what it sent and got into "Sms_dd.mm.yy.log", with the password masked.
#include "FormML.h"
#include "SmsGateways.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// What the bulk send needs of the phone book: its selected rows and their mobile number.
class ISmsRecipients {
public:
    virtual ~ISmsRecipients() = default;
    virtual int SmsSelectedCount() const = 0;
    // Makes the selected row (0 the first selected) the current one and gives its
    // mobile number.
    virtual QString SmsFocusSelected(int index) = 0;
};
// The open phone book ("FRehber"), when it offers its selection; null otherwise.
ISmsRecipients* OpenSmsRecipients();

// The name of the send log (empty before the first bulk run).
QString SmsSendLogName();
// The password text that stands for the password in the "Sms_" log.
inline constexpr const char* kSmsPasswordMask = "*****";

class TFSendSMS : public TFormML {
    Q_OBJECT
public:
    explicit TFSendSMS(QWidget* parent = nullptr);
    ~TFSendSMS() override;

    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* memMsg = nullptr;
    QPushButton* BtnVazgec = nullptr;          // "&Vazgeç"
    QPushButton* BitBtn1 = nullptr;            // "&Mesajı Gönder": the bulk send
    QPushButton* btnAddName = nullptr;         // "Adı Parametresini Ekle" (hidden, no action)
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPw = nullptr;
    QLineEdit* txtCompany = nullptr;
    QLineEdit* txtCredit = nullptr;
    QComboBox* cmbOriginator = nullptr;        // the originators; its text is the one used
    QPushButton* btnGetCreditOriginator = nullptr;   // "Bilgileri İste"
    QLineEdit* txtGSMNu = nullptr;
    QPushButton* btnSend = nullptr;            // "Gönder"

    void FormCreate() override;
    void FormShow() override;

    // The send to txtGSMNu. A failed check shows its text and returns; a gateway failure
    // shows its error box and ends the action (the silent abort).
    void btnSendClick();
    // Credit and originators of the account.
    void btnGetCreditOriginatorClick();
    // The send to every selected phone-book entry.
    void BitBtn1Click();

    // The Mobilus request: the reply text; for a reply code "" after showing the code's
    // message, and the code in *code. A failed step shows its error box and ends the
    // action.
    QString GetInfo(const QString& xml, QString* code = nullptr);
    // ttmesaj: the provider's reply; id gets the message id (empty for a refusal).
    QString TTMesajSendSMS(const QString& msg, const QString& telNo, QString& id);
    QString TTMesajSMSDurum(const QString& mNo);
    // The form post to "URL Post SMS Adresi"; a failure ends the action with
    // "<address> Sayfa Açılamadı." and the error.
    QString URLPostSMS(const QList<QPair<QString, QString>>& parameters);
    // The XML post. maskedXml is what the "Sms_" log shows of the body.
    TSmsHttpReply XMLPOST(const QString& xml, const QString& address, const QString& maskedXml);

    const TSmsSettings& Settings() const { return m_settings; }

private:
    QString message() const;
    void writeSendLog(const QString& text) const;
    QMap<QString, QString> templateValues(const QString& password) const;

    TSmsSettings m_settings;
    QByteArray m_cookies;   // the form-post client's cookies, kept while the form lives
};
