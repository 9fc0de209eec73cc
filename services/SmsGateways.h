#pragma once
// The requests of the SMS gateways that are not SOAP: the form-post gateway, the XML
// gateway with its templates and the Mobilus XML-over-GET gateway. Everything here is
// free of windows: the SMS form (SendSMS.h) decides what is shown and logged.
//
// Values put into XML are escaped and form fields are URL-encoded, so a message with
// "&" or "<" (or a password with them) arrives as typed and cannot change the request.
// Text goes out in UTF-8.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The "CRMSMS" settings the SMS form reads when it is created.
struct TSmsSettings {
    bool urlPost = false;        // "URL Post SMS Aktif" = "1": the form-post gateway
    bool xmlPost = false;        // "XML Post SMS Aktif" = "1": the XML gateway
    QString urlPostAddress;      // form posts (send and credit) and XML sends
    QString creditAddress;       // the XML credit query
    QString sendTemplate;        // "[UNAME]", "[PWD]", "[KONU]", "[MESAJ]", "[TELNO]"
    QString creditTemplate;      // "[UNAME]", "[PWD]"
    QString mobilusAddress;      // the Mobilus gateway
    static TSmsSettings Read();
};
// An empty gateway address ends the action with an error box naming its setting.
void RequireSmsAddress(const QString& address, const QString& key);

// The template with each "[NAME]" of the map replaced by its value, XML-escaped
// (XmlEscape). One
// pass: a value that itself holds "[TELNO]" stays as it is. Unknown names stay.
QString FillSmsTemplate(const QString& xmlTemplate, const QMap<QString, QString>& values);

// "name=value&..." with every value URL-encoded (UTF-8; only A-Z a-z 0-9 - . _ ~ left).
QByteArray SmsFormFields(const QList<QPair<QString, QString>>& fields);

QString MobilusSendBody(const QString& user, const QString& company, const QString& password, const QString& message,
                        const QString& number);
QString MobilusCreditBody(const QString& user, const QString& company, const QString& password);

// The message of a Mobilus reply code "01".."16"; empty for any other reply.
QString MobilusCodeMessage(const QString& reply);

// A Mobilus credit reply: the credit before the first line feed, then each following
// piece that ends in a line feed is an originator (a piece without one is dropped). A
// carriage return before a line feed is not part of the piece.
struct TMobilusCredit {
    QString credit;
    QStringList originators;
};
// Throws std::runtime_error when no originator is left.
TMobilusCredit ParseMobilusCredit(const QString& reply);

// One HTTP exchange of a gateway. Throws soap::SoapTransportError when no reply came
// (bad address, no connection, time-out); any status is returned.
struct TSmsHttpReply {
    int status = 0;
    QString text;   // the body read as UTF-8
};
struct TSmsHttpRequest {
    QByteArray method = "POST";
    QString url;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 30000;
    int readTimeoutMs = 0;   // above 0: ends an exchange that went quiet for this long
    QByteArray* cookieJar = nullptr;
};
TSmsHttpReply SmsHttp(const TSmsHttpRequest& request);

// One line for a log file: line breaks become blanks (a log line cannot hold them).
QString SmsLogLine(const QString& text);
// The message text as it may go into a request body: control characters other than
// tab and the line breaks (which no XML body can carry) become blanks.
QString SmsPlainText(const QString& text);
