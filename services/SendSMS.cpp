/*
 * Sends SMS messages over one of four routes: the ttmesaj service, a form post, an XML post filled
 * from a template, or a Mobilus request. FormCreate reads the connection settings that the later
 * calls rely on. For a bulk run BitBtn1Click finds the open phone book, fills the fields of the
 * second page, fetches the credit, names a log and then calls btnSendClick once for each selected
 * entry with a number. Those page fields are the shared state: the send and credit methods read
 * user, password, company and number from them. A transport failure rises as an abort and ends the
 * run, while an error the provider reports in its reply is logged and the run goes on.
 */
#include "SendSMS.h"

#include "AppPaths.h"
#include "ErrorRouter.h"
#include "Helpers.h"
#include "Messages.h"
#include "PersianDate.h"
#include "PromptDialogs.h"
#include "Service1Soap.h"
#include "Session.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SoapErrors.h"
#include "SoapTransport.h"
#include "Translate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The send log's name lives until the program ends.
QString& sendLogName()
{
    // Shared by all instances of the form. It is empty until BitBtn1Click starts the first bulk
    // run; later single sends add to the log of the latest run.
    static QString name;
    return name;
}

const QByteArray kXmlContentType = "text/xml; charset=utf-8";

// The exception's bytes are read as UTF-8, which keeps Turkish letters in the messages intact.
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Finds the phone book by object name, so the send form needs no pointer to it. The book must be a
// top-level window; the result is null when there is none.
ISmsRecipients* OpenSmsRecipients()
{
    if (!qApp)
        return nullptr;
    // The cast goes sideways from the widget to the interface, which works because the book's
    // class derives from both. A window that has the name but not the interface is passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(QLatin1String("FRehber"), Qt::CaseInsensitive) == 0)
            if (auto* recipients = dynamic_cast<ISmsRecipients*>(w))
                return recipients;
    return nullptr;
}

QString SmsSendLogName()
{
    return sendLogName();
}

// Builds two pages: the message, and the connection fields with a single send. The second page is
// more than display, since the bulk run stores its parameters in those fields.
TFSendSMS::TFSendSMS(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FSendSMS"));
    setWindowTitle(QStringLiteral("Mobilus SMS"));
    resize(323, 317);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(sky);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages' tabs are kept out of sight: the form opens on the message page.
    PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 1px; height: 1px; }"));
    outer->addWidget(PageControl1);

    auto* page1 = new QWidget;
    auto* page1Layout = new QVBoxLayout(page1);
    auto* msgGroup = new QGroupBox(QStringLiteral("Mesajınız"), page1);
    auto* msgLayout = new QVBoxLayout(msgGroup);
    memMsg = new QPlainTextEdit(msgGroup);
    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    msgLayout->addWidget(memMsg);
    btnAddName = new QPushButton(QStringLiteral("Adı Parametresini Ekle"), msgGroup);
    btnAddName->setObjectName(QStringLiteral("btnAddName"));
    btnAddName->setVisible(false);
    msgLayout->addWidget(btnAddName);
    page1Layout->addWidget(msgGroup);
    auto* buttons = new QHBoxLayout;
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), page1);
    BtnVazgec->setObjectName(QStringLiteral("BtnVazgec"));
    BitBtn1 = new QPushButton(QStringLiteral("&Mesajı Gönder"), page1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(BtnVazgec);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    page1Layout->addLayout(buttons);
    PageControl1->addTab(page1, QString());

    auto* page2 = new QWidget;
    auto* page2Layout = new QVBoxLayout(page2);
    auto* userGroup = new QGroupBox(QStringLiteral("Kullanıcı Bilgileri"), page2);
    auto* userLayout = new QFormLayout(userGroup);
    txtUser = new QLineEdit(userGroup);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPw = new QLineEdit(userGroup);
    txtPw->setObjectName(QStringLiteral("txtPw"));
    txtPw->setEchoMode(QLineEdit::Password);
    txtCompany = new QLineEdit(userGroup);
    txtCompany->setObjectName(QStringLiteral("txtCompany"));
    userLayout->addRow(QStringLiteral("Kullanıcı"), txtUser);
    userLayout->addRow(QStringLiteral("Şifre"), txtPw);
    userLayout->addRow(QStringLiteral("Şirket"), txtCompany);
    page2Layout->addWidget(userGroup);
    auto* creditGroup = new QGroupBox(QStringLiteral("Kredi - Originator Bilgileri"), page2);
    auto* creditLayout = new QVBoxLayout(creditGroup);
    txtCredit = new QLineEdit(creditGroup);
    txtCredit->setObjectName(QStringLiteral("txtCredit"));
    cmbOriginator = new QComboBox(creditGroup);
    cmbOriginator->setObjectName(QStringLiteral("cmbOriginator"));
    // Editable, so a sender title can be typed when no list of originators has been fetched.
    cmbOriginator->setEditable(true);
    btnGetCreditOriginator = new QPushButton(QStringLiteral("Bilgileri İste"), creditGroup);
    btnGetCreditOriginator->setObjectName(QStringLiteral("btnGetCreditOriginator"));
    creditLayout->addWidget(txtCredit);
    creditLayout->addWidget(cmbOriginator);
    creditLayout->addWidget(btnGetCreditOriginator);
    page2Layout->addWidget(creditGroup);
    auto* singleGroup = new QGroupBox(QStringLiteral("Özel Mesaj"), page2);
    auto* singleLayout = new QFormLayout(singleGroup);
    txtGSMNu = new QLineEdit(singleGroup);
    txtGSMNu->setObjectName(QStringLiteral("txtGSMNu"));
    btnSend = new QPushButton(QStringLiteral("Gönder"), singleGroup);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    singleLayout->addRow(QStringLiteral("GSM Numarası"), txtGSMNu);
    singleLayout->addRow(btnSend);
    page2Layout->addWidget(singleGroup);
    PageControl1->addTab(page2, QString());
    PageControl1->setCurrentIndex(0);

    // Cancel only sets the modal result; the other buttons run handlers that can throw, so they go
    // through RunGuarded.
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtn1Click(); }); });
    connect(btnSend, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSendClick(); }); });
    connect(btnGetCreditOriginator, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnGetCreditOriginatorClick(); }); });
}

TFSendSMS::~TFSendSMS() = default;

void TFSendSMS::FormCreate()
{
    TFormML::FormCreate();
    for (QLineEdit* edit : {txtUser, txtPw, txtCompany, txtGSMNu, txtCredit})
        edit->clear();
    memMsg->clear();
    cmbOriginator->clear();
    cmbOriginator->setEditText(QString());
    // The settings are a snapshot taken here: a changed address or template takes effect only when
    // a form is created again. The credentials and the provider name, in contrast, are read at the
    // time of sending.
    m_settings = TSmsSettings::Read();
}

void TFSendSMS::FormShow()
{
    TFormML::FormShow();
}

// The checks, the log and the routes all take the text from here, so what is tested for being
// empty is what is sent.
QString TFSendSMS::message() const
{
    return SmsPlainText(memMsg->toPlainText());
}

// Does nothing while no log has been named, so a single send before the first bulk run leaves no
// line here.
void TFSendSMS::writeSendLog(const QString& text) const
{
    if (!sendLogName().isEmpty())
        WriteActionLog(sendLogName(), SmsLogLine(text));
}

// The password is a parameter so that the same values can be built twice: once with the real
// password for the request and once with the mask for the log.
QMap<QString, QString> TFSendSMS::templateValues(const QString& password) const
{
    return {{QStringLiteral("UNAME"), txtUser->text()},
            {QStringLiteral("PWD"), password},
            {QStringLiteral("KONU"), txtCompany->text()},
            {QStringLiteral("MESAJ"), message()},
            {QStringLiteral("TELNO"), txtGSMNu->text()}};
}

// Sends the message to the number in txtGSMNu. A failed check shows its message and returns; a
// failed transport throws. BitBtn1Click calls this for each number, so that difference decides
// whether a bulk run goes on.
void TFSendSMS::btnSendClick()
{
    // Registered before the first request, ahead of any error text that might carry the password.
    RegisterSecret(txtPw->text());
    // The checks look at xmlPost alone and not at the route chosen below. With it set, the
    // company, credit and originator may stay empty; without it they are needed for the other
    // routes too.
    const bool xml = m_settings.xmlPost;
    if (txtUser->text().isEmpty() || txtPw->text().isEmpty() || (!xml && txtCompany->text().isEmpty())) {
        ShowMsg(QStringLiteral("Lütfen kullanıcı bilgilerinizi tam olarak giriniz"));
        return;
    }
    if (!xml && (txtCredit->text().isEmpty() || cmbOriginator->currentText().isEmpty())) {
        ShowMsg(QStringLiteral("Lütfen \"") + btnGetCreditOriginator->text() +
                QStringLiteral("\" butonuna basarak\nKredi ve Originator bilgilerinizi ayarlayınız"));
        return;
    }
    if (message().isEmpty()) {
        ShowMsg(QStringLiteral("Lütfen mesajınızı giriniz"));
        return;
    }
    if (txtGSMNu->text().isEmpty()) {
        ShowMsg(QStringLiteral("Lütfen telefon numarasını giriniz"));
        return;
    }

    // Kept in a local so that the log lines, including the one in the abort handler, name the
    // number this send started with.
    const QString number = txtGSMNu->text();
    QString failure;   // the transport's text when it has one
    try {
        // The order sets the priority: ttmesaj wins over urlPost, urlPost over xmlPost, and
        // Mobilus is what remains. The provider's name must match exactly, including case.
        if (ReadSetting(QStringLiteral("CRMSMS"), QStringLiteral("SMS Firma"), QString()) == QLatin1String("ttmesaj")) {
            QString id;
            QString reply;
            try {
                reply = TTMesajSendSMS(message(), number, id);
            } catch (const EAbort&) {
                // An abort passes on unchanged; the general handler below would otherwise show a
                // second message for it.
                throw;
            } catch (const std::exception& e) {
                // The text is kept before the abort is raised, so the outer handler can log the
                // real reason in place of the general "Gönderilemedi".
                failure = errorText(e);
                AbortWithMessage(failure);
            }
            // A reply that begins with "WP:" is logged as an error with its full text; for other
            // replies the message id is logged. Neither throws, so a bulk run continues.
            if (reply.left(3) == QLatin1String("WP:"))
                writeSendLog(number + QStringLiteral(" HATA: ") + reply);
            else
                writeSendLog(number + QLatin1Char(' ') + id);
        } else if (m_settings.urlPost) {
            // The same address serves two requests: apiNo "1" sends, and
            // btnGetCreditOriginatorClick uses "2" to ask for the credit.
            const QString reply = URLPostSMS({{QStringLiteral("apiNo"), QStringLiteral("1")},
                                              {QStringLiteral("user"), txtUser->text()},
                                              {QStringLiteral("pass"), txtPw->text()},
                                              {QStringLiteral("mesaj"), message()},
                                              {QStringLiteral("numaralar"), number},
                                              {QStringLiteral("baslik"), cmbOriginator->currentText()}});
            writeSendLog(number + QStringLiteral(" Sonuç: ") + reply);
        } else if (xml) {
            RequireSmsAddress(m_settings.urlPostAddress, QStringLiteral("URL Post SMS Adresi"));
            // The template is filled twice. The first text, with the real password, is what is
            // posted; the last argument, with the mask, is what is logged. Swapping them would
            // write the password to the log.
            const TSmsHttpReply reply = XMLPOST(
                FillSmsTemplate(m_settings.sendTemplate, templateValues(txtPw->text())), m_settings.urlPostAddress,
                FillSmsTemplate(m_settings.sendTemplate, templateValues(QString::fromLatin1(kSmsPasswordMask))));
            // An HTTP error status is logged with the reply and does not throw, so a bulk run
            // moves on to the next number. XMLPOST throws only when the transport itself fails.
            if (reply.status >= 400)
                writeSendLog(number + QStringLiteral(" HATA: HTTP ") + QString::number(reply.status) + QLatin1Char(' ') +
                             reply.text);
            else
                writeSendLog(number);
        } else {
            QString reply;
            QString code;
            try {
                reply = GetInfo(MobilusSendBody(txtUser->text(), txtCompany->text(), txtPw->text(), message(), number),
                                &code);
            } catch (...) {
                // GetInfo gives its own message for the failures it detects, so the text is empty
                // here. The call turns whatever was thrown into the abort that the outer handler
                // logs.
                AbortWithMessage(QString());
            }
            // GetInfo sets the code only when the reply is one of the known result codes. The user
            // has already seen its message by then, so only the log line is left to write.
            if (!code.isEmpty())
                writeSendLog(number + QStringLiteral(" HATA: ") + code + QLatin1Char(' ') + MobilusCodeMessage(code));
            else
                writeSendLog(number);
        }
    } catch (const EAbort&) {
        // The send (and a bulk run) ends here; the log says at which number.
        writeSendLog(number + QStringLiteral(" HATA: ") + (failure.isEmpty() ? QStringLiteral("Gönderilemedi") : failure));
        // Passing the abort on leaves the loop of BitBtn1Click, so the remaining numbers are not
        // tried, the log is not opened and the modal result stays unset.
        throw;
    }
}

// Asks for the credit over urlPost, xmlPost or Mobilus, in that order; the ttmesaj setting is not
// looked at. Only the Mobilus reply also fills the list of originators; the other two put their
// whole reply into the credit field.
void TFSendSMS::btnGetCreditOriginatorClick()
{
    RegisterSecret(txtPw->text());
    // All three fields are needed whatever the route, unlike in btnSendClick, where xmlPost does
    // without the company.
    if (txtUser->text().isEmpty() || txtPw->text().isEmpty() || txtCompany->text().isEmpty()) {
        ShowMsg(QStringLiteral("Bağlantı parametreleri eksik.Lütfen bilgilerinizi kontrol ediniz"));
        return;
    }
    if (m_settings.urlPost) {
        txtCredit->setText(URLPostSMS({{QStringLiteral("apiNo"), QStringLiteral("2")},
                                       {QStringLiteral("user"), txtUser->text()},
                                       {QStringLiteral("pass"), txtPw->text()}}));
        return;
    }
    if (m_settings.xmlPost) {
        // Checked before the templates are filled, so a missing address is reported by the name of
        // its setting.
        RequireSmsAddress(m_settings.creditAddress, QStringLiteral("URL Bakiye SMS Adresi"));
        const TSmsHttpReply reply =
            XMLPOST(FillSmsTemplate(m_settings.creditTemplate, templateValues(txtPw->text())), m_settings.creditAddress,
                    FillSmsTemplate(m_settings.creditTemplate, templateValues(QString::fromLatin1(kSmsPasswordMask))));
        txtCredit->setText(reply.text);
        return;
    }
    QString reply;
    try {
        reply = GetInfo(MobilusCreditBody(txtUser->text(), txtCompany->text(), txtPw->text()));
    } catch (...) {
        // Replaces whatever GetInfo threw with one abort. In a bulk run this happens before the
        // log is named and before anything is sent.
        AbortWithMessage(QStringLiteral("Sunucudan bilgi alınamıyor. (393)"));
    }
    // Empty means that GetInfo has already shown the meaning of a result code; the credit and
    // originator fields keep what they had.
    if (reply.isEmpty())
        return;
    TMobilusCredit credit;
    try {
        credit = ParseMobilusCredit(reply);
    } catch (const std::exception&) {
        AbortWithMessage(QStringLiteral("Rapor bilgisi işlenemiyor. (397)"));
    }
    txtCredit->setText(credit.credit);
    // The old originators go first so that two accounts' titles are not mixed. The first new one
    // is then selected, and btnSendClick checks that the combo is not empty.
    cmbOriginator->clear();
    cmbOriginator->addItems(credit.originators);
    cmbOriginator->setCurrentIndex(0);
}

// Runs a bulk send. The order matters: the fields are filled before the credit request that reads
// them, the credit comes before the sends that check it, and the log is named before the first
// line is written.
void TFSendSMS::BitBtn1Click()
{
    // Without an open phone book there are no recipients, and the method returns without a
    // message.
    ISmsRecipients* book = OpenSmsRecipients();
    if (!book)
        return;
    if (message().isEmpty()) {
        ShowMsg(QStringLiteral("Lütfen mesajınızı giriniz"));
        return;
    }
    if (!ConfirmMsg(QStringLiteral("Mesaj Seçili Tüm Kişilere Gönderilecektir")))
        return;
    const QString section = QStringLiteral("SMS");
    txtUser->setText(ReadSetting(section, QStringLiteral("SMS Kullanıcı Kodu"), QStringLiteral("ZENKORA")));
    txtCompany->setText(ReadSetting(section, QStringLiteral("SMS Şirket"), QStringLiteral("ZENKORA")));
    // The stored password is kept scrambled; a person types it masked.
    QString password = UnscramblePassword(ReadSetting(section, QStringLiteral("SMS Şifre"), QString()));
    // A password is asked for only when none is stored. The answer goes into the form's field and
    // not into the settings, so the next run asks again; cancelling ends the run before any
    // request.
    if (password.isEmpty()) {
        QInputDialog box(this);
        box.setObjectName(QStringLiteral("SmsPasswordBox"));
        box.setWindowTitle(TranslateText(QStringLiteral("Şifre")));
        box.setLabelText(TranslateText(QStringLiteral("Şifre")));
        box.setTextEchoMode(QLineEdit::Password);
        if (ExecModalDialog(box) != QDialog::Accepted)
            return;
        password = box.textValue();
    }
    txtPw->setText(password);

    btnGetCreditOriginatorClick();

    // A serial of 45000.5 becomes 45000500 and the log "SMS45000500.Txt". Only three decimals
    // survive, so two runs that start within a thousandth of a serial unit share one name.
    const qint64 stamp = qint64(std::trunc(DateTimeToSerial(QDateTime::currentDateTime()) * 1000));
    sendLogName() = QStringLiteral("SMS") + QString::number(stamp) + QStringLiteral(".Txt");
    // The message heads the log, so the lines after it need only the number and the result.
    writeSendLog(message());

    // With three selected entries the indexes run 2, 1, 0, so the phone book ends on the first
    // selected entry. Each call moves the book's current row.
    for (int i = book->SmsSelectedCount() - 1; i >= 0; --i) {
        const QString number = book->SmsFocusSelected(i);
        // An entry without a mobile number is skipped and gets no log line.
        if (number.isEmpty())
            continue;
        // btnSendClick takes no parameter; it reads the number from this field.
        txtGSMNu->setText(number);
        btnSendClick();
    }
    // Reached only when no send has aborted; the user then sees the result for each number before
    // the form closes.
    OpenInNotepad(AppPaths::FindFile(AppPaths::Resolve(QStringLiteral("Actions")) + QLatin1Char('/') + sendLogName()));
    SetModalResult(mrOk);
}

// Sends the XML to the Mobilus address and returns the reply text. An empty result goes with a
// result code whose message has been shown; the caller gets the code itself through the pointer,
// which may be null and is left untouched otherwise.
QString TFSendSMS::GetInfo(const QString& xml, QString* code)
{
    RequireSmsAddress(m_settings.mobilusAddress, QStringLiteral("Mobilus SMS Adresi"));
    const QUrl address(m_settings.mobilusAddress);
    const QString scheme = address.scheme().toLower();
    // Requires a host and http or https, so an address typed without a scheme, such as
    // "example.com/sms", stops here before any request.
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        ShowErrorAbort(QStringLiteral("HTTP isteği yapılamadı. (283)"));
    TSmsHttpRequest request;
    // The XML travels as the body of a GET request, so the method and the body belong together
    // here.
    request.method = "GET";
    request.url = m_settings.mobilusAddress;
    request.body = xml.toUtf8();
    request.headers = {{"Content-Type", kXmlContentType}};
    TSmsHttpReply reply;
    try {
        reply = SmsHttp(request);
    } catch (const soap::SoapError&) {
        ShowErrorAbort(QStringLiteral("Sorgu bilgisi gönderilemedi. (285)"));
    }
    if (reply.status >= 400)
        ShowErrorAbort(QStringLiteral("Dönüş bilgisi alınamadı. (287)"));
    // The whole reply is looked up as a result code. A text without a message for it is taken as
    // real content, such as the credit report.
    const QString codeMessage = MobilusCodeMessage(reply.text);
    if (!codeMessage.isEmpty()) {
        if (code)
            *code = reply.text;
        ShowMsg(codeMessage);
        return QString();
    }
    return reply.text;
}

// Returns the raw reply and puts the message id found in it into id. The caller needs both: the
// reply shows the "WP:" errors, and the id goes into the log. The company field is passed along
// with the message.
QString TFSendSMS::TTMesajSendSMS(const QString& msg, const QString& telNo, QString& id)
{
    const QString reply = GetService1Soap()->sendSingleSMS(txtUser->text(), txtPw->text(), telNo, msg,
                                                           txtCompany->text(), QStringLiteral("0"), QStringLiteral("0"));
    id = TtMesajMessageId(reply);
    return reply;
}

QString TFSendSMS::TTMesajSMSDurum(const QString& mNo)
{
    return TtMesajDeliveryState(txtUser->text(), txtPw->text(), mNo);
}

// Posts the pairs as form fields and returns the reply text. An HTTP error status aborts here,
// whereas XMLPOST leaves the status to its caller.
QString TFSendSMS::URLPostSMS(const QList<QPair<QString, QString>>& parameters)
{
    const QString address = m_settings.urlPostAddress;
    RequireSmsAddress(address, QStringLiteral("URL Post SMS Adresi"));
    TSmsHttpRequest request;
    request.url = address;
    request.body = SmsFormFields(parameters);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                       {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    // A stalled reply is given up after 5 seconds and the whole exchange after 60, which bounds
    // how long one number can hold up a bulk run.
    request.readTimeoutMs = 5000;
    request.totalTimeoutMs = 60000;
    // The jar belongs to the form, so the same one serves the credit request and each send made
    // from it.
    request.cookieJar = &m_cookies;
    QString error;
    TSmsHttpReply reply;
    try {
        reply = SmsHttp(request);
        // An HTTP error and a transport failure are both collected in the same text, so a single
        // abort below words them alike.
        if (reply.status >= 400)
            error = QStringLiteral("HTTP ") + QString::number(reply.status) + QLatin1Char(' ') + reply.text;
    } catch (const soap::SoapError& e) {
        error = errorText(e);
    }
    if (!error.isEmpty())
        AbortWithMessage(QLatin1Char('<') + soap::SoapDisplayUrl(address) + QStringLiteral("> Sayfa Açılamadı.") + error);
    return reply.text;
}

// Posts the XML and returns the status with the text, logging both directions in one file per day,
// named by day, month and two-digit year. This log is separate from the bulk run's own.
TSmsHttpReply TFSendSMS::XMLPOST(const QString& xml, const QString& address, const QString& maskedXml)
{
    const QString logName = QStringLiteral("Sms_") + QDate::currentDate().toString(QStringLiteral("dd.MM.yy")) +
                            QStringLiteral(".log");
    // Written before the request, so an attempt that fails still leaves its line, and with the
    // masked copy, so the password is not in it.
    WriteActionLog(logName, SmsLogLine(QStringLiteral("Gönderilen :") + maskedXml));
    TSmsHttpRequest request;
    request.url = address;
    request.body = xml.toUtf8();
    request.headers = {{"Content-Type", kXmlContentType}};
    TSmsHttpReply reply;
    try {
        reply = SmsHttp(request);
    } catch (const soap::SoapError& e) {
        // The failure is logged before the abort, because nothing after the abort runs.
        WriteActionLog(logName, SmsLogLine(QStringLiteral("Sms Sonuç:") + errorText(e)));
        AbortWithMessage(errorText(e));
    }
    // The reply is logged whatever its status; judging a status of 400 or more is left to the
    // caller.
    WriteActionLog(logName, SmsLogLine(QStringLiteral("Sms Sonuç:") + reply.text));
    return reply;
}
