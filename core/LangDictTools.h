#pragma once
// The dictionary editor's work on table LANGDICT: the repair of the keys, the XML
// exchange, the exchange with the central dictionary and the web translation.
#include "XmlRowset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class TZenkoraDB;

// The columns of LANGDICT the exchange knows (the language columns EN ... FA); other
// columns of a file or table are never copied.
QStringList LangDictKnownColumns();
// The language columns "Sunucudan Çevir" exchanges with the central dictionary
// (not NL and FA).
QStringList LangDictServerColumns();

// "Fix Dictonary": one row per (APPNAME, key, TYPE), the key being FoldTurkish of TR
// (the rule of the look-up), each other column the greatest of the group's values
// (an empty text for a NULL). Runs in one transaction: a failure leaves the table as
// it was and rises. Answers the number of rows left.
int LangDictFix(TZenkoraDB& db);

// "XML Olarak Sakla": the rows with the IDs (every row when the list is empty) as a
// rowset file.
void LangDictSaveXml(TZenkoraDB& db, const QString& fileName, const QVariantList& ids = {});
// "XML den Güncelle": each file row is matched with the table's row of equal TR,
// APPNAME and TYPE (a missing APPNAME matches only a NULL one, "" only ""); its
// non-empty known fields other than ID are written into it, or it is inserted.
// progress(done, total) is called before each row. Answers the number of rows read.
using TLangProgress = std::function<void(int done, int total)>;
int LangDictMergeXml(TZenkoraDB& db, const QString& fileName, const TLangProgress& progress = {});

// "Sunucudan Çevir": for each local row with the ID, the empty texts of
// LangDictServerColumns are filled from the central row of equal TR; a filled local
// text is never overwritten. Answers the number of rows changed.
int LangDictFromServer(TZenkoraDB& local, TZenkoraDB& central, const QVariantList& ids);
// "Seçilli kelimeleri sunucuda güncelle": for each local row with the ID, the central
// row of equal TR gets the local texts where its own are empty; a TR missing centrally
// is inserted with TR and the texts only. Answers the number of central rows changed.
int LangDictToServer(TZenkoraDB& local, TZenkoraDB& central, const QVariantList& ids);

// Web translation of the text from the language source to target ("tr", "en", ...)
// through the service whose address and key are the settings "Language" /
// "Web Ceviri URL" and "Web Ceviri Anahtari". The text is sent percent-encoded as
// UTF-8; the reply's data.translations[0].translatedText is the answer. Any failure
// (no address, no answer in time, an error status, another reply) gives "".
QString WebTranslate(const QString& text, const QString& source, const QString& target);
// The request address of WebTranslate without the key: what the SQL log shows.
QString WebTranslateLogText(const QString& url, const QString& source, const QString& target, const QString& text);
