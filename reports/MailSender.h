#pragma once
// Report files by e-mail over SMTP (libcurl): SendMail builds one message (UTF-8, a
// text or HTML part, at most one attachment) and sends it with the mail settings of
// the installation, reporting each step in the wait form; without a recipient it asks
// for the addressing in the mail form.
//
// One SMTP client serves the whole program and keeps its connection between mails: a
// series reconnects at mail numbers 1, n + 1, 2n + 1 ... where n is
// "MailServer"/"Mail Server Max Mail Sayısı".
//
// Safety of what goes out: CR and LF are removed from every header value and address,
// the subject and names are encoded for mail headers (RFC 2047), the server's
// certificate is verified, TLS 1.2 is the least version, and the password travels only
// in libcurl's own option: it is never put into a log or an error text.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// How the connection is secured.
enum class TSmtpTls {
    Opportunistic,   // smtp://, STARTTLS when the server offers it, plain otherwise
    Required,        // smtp://, STARTTLS or no mail (credentials never sent in clear)
    Implicit,        // smtps://, TLS from the first byte
};

// The TLS settings as read from the settings store (texts as stored).
struct TSmtpTlsSettings {
    QString SslAktif;    // "Mail Server SSL Aktif"
    QString TlsKullan;   // "TLS Kullan"
    QString ModeNumber;  // "SSL Turu (...)": 0 none, 1 implicit, 2 require, 3 explicit, -1 by port
    int Port = 587;
};

// The security of the connection: without the TLS layer and negotiation switched on,
// or with mode 0, STARTTLS is tried; mode 1 is implicit TLS; 2 and 3 require STARTTLS;
// a mode below 0 (or unreadable) goes by the port: 465 implicit, 587 explicit, any
// other port "require".
TSmtpTls SmtpTlsFor(const TSmtpTlsSettings& settings);

// Whether mail number MailNo starts a new connection when the connection is renewed
// every n mails (n as stored; a text that is no number means 25). With n of 1 or less
// every mail connects anew.
bool SmtpRenewsConnection(int MailNo, const QString& maxMailText);

// One message.
struct TMailMessage {
    QStringList To;            // addresses, "name <address>" or bare
    QStringList Cc;
    QString Subject;
    QString Body;
    bool IsHtml = false;
    QString AttachmentFile;    // empty: none
};

// The list of addresses of a To or CC text: separated by "," or ";" (not inside a
// quoted name), each item kept as written ("name <address>" or a bare address), blanks
// trimmed, CR/LF removed.
QStringList SplitMailAddresses(const QString& text);
// The address of one item ("a@b" of "Ad <a@b>").
QString MailAddressOf(const QString& item);
// A header value with CR and LF removed.
QString CleanHeaderValue(const QString& value);
// A header text as one or more RFC 2047 encoded words ("=?UTF-8?B?...?=") when it holds
// anything but printable ASCII; words are folded onto continuation lines.
QByteArray EncodeHeaderText(const QString& text);

// The whole message as it goes over the wire (CR LF line ends): multipart/mixed with a
// text/plain (or text/html) part and the attachment when the file exists; an HTML mail
// without attachment is a single text/html message.
QByteArray ComposeMailMessage(const TMailMessage& message, const QString& fromAddress, const QString& fromName,
                              const QDateTime& date, const QString& messageId);

// The SMTP client with its connection.
class TSmtpClient {
public:
    TSmtpClient();
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient&) = delete;
    TSmtpClient& operator=(const TSmtpClient&) = delete;

    // Configures the client from the settings and connects (greeting, STARTTLS, log-in).
    // Without a host it shows "Mail Ayarlarınızı Yapınız" (an error box that ends the
    // operation when RaiseErrors) and returns false without connecting. A failure of the
    // connection rises as std::runtime_error with a text that never holds the password.
    bool ConnectSmtp(bool RaiseErrors);
    // Closes the connection (QUIT).
    void Disconnect();
    bool Connected() const;
    // Sends over the open connection (reconnecting when the server dropped it). Failures
    // rise as std::runtime_error.
    void Send(const TMailMessage& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's SMTP client.
TSmtpClient& SmtpClient();

// Sends one mail (see above). Errors show "Mail Gönderilemedi. Nedeni:" and the
// reason: as an error box that ends the caller's operation when RaiseErrors, else as
// an information box after which the routine ends. The wait form is closed however it
// ends.
void SendMail(const QString& ToAddresses, const QString& Subject, const QString& Body, int IsHtml,
              const QString& AttachmentFile, int MailNo, bool RaiseErrors, const QStringList& BodyLines = {});

// Shows the mail form; on "&Gönder" takes recipients, CC, subject and body from it (an
// empty "Kime" ends the operation with "Gönderilecek Kişi Bilgisi Mevcut Değil!").
// Cancelling leaves the message as it was. True when the form was sent.
bool AskMailAddressing(TMailMessage& message);

// The certificate authorities the client trusts instead of the system's (a PEM file);
// an empty text restores the system's. Tests use it for their own server certificate.
void SetSmtpCaFile(const QString& path);

class QDialog;
// A report preview's mail button over the program's SMTP server where the settings
// name one ("MailServer"/"Mail Server Host"; the mail form asks for the addressing),
// else as the preview mailed before (the desktop's mail program). Other dialogs are
// left as they are.
void UseProgramMail(QDialog* preview);
