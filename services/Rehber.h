#pragma once
// The phone book: contacts in table REHBER, with SMS to the selected entries, e-mail
// to the selected entries or to one, the contact's web page, the import of the
// customer accounts not yet in the book, and labels and envelopes through the record
// report runner.
//
// The form is a standard list form over REHBER: its list shows name, firm, e-mail,
// phones, position and group, the other columns wait in the column chooser.
#include "SendSMS.h"
#include "StdDev.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class TDDSet;

// Choice lists: correspondence address, and the built-in items of the gender and
// group lists (their options files "Cins.txt" and "TelGrup.txt" win when present).
QStringList RehberYazismaItems();
QStringList RehberCinsItems();
QStringList RehberGrupItems();

// The import of the customer accounts: every titled account whose title is not yet
// the name of an entry. An entry without a name does not stop it.
QString RehberImportSql();

// "mailto:" with each address followed by ";", in the order given; empty addresses
// are left out. Each address is percent-encoded.
QUrl RehberMailtoList(const QStringList& emails);
// "mailto:" + address + "?body=" + text, both percent-encoded.
QUrl RehberMailtoEntry(const QString& email, const QString& body);

// The record report runner the labels and envelopes go through (layout name and the
// list dataset). The report layer fills it at start-up.
using TRehberReportRunner = std::function<void(const QString& layoutName, TDDSet* dataSet)>;
TRehberReportRunner& RehberRecordReportRunner();

class TFRehber : public TFStdDev, public ISmsRecipients {
    Q_OBJECT
public:
    explicit TFRehber(QWidget* parent = nullptr);
    ~TFRehber() override;

    QMenuBar* StdMenu = nullptr;         // the phone book's items (also in SMenu, where rights apply)
    QMenu* AdresYazdir = nullptr;        // "&1 Adres Yazdır"
    QAction* ekEtiketBas1 = nullptr;     // "Etiket Bas"
    QAction* KkZarfBas1 = nullptr;       // "Küçük Zarf Bas"
    QAction* BykZarfBas1 = nullptr;      // "Büyük Zarf Bas"
    QAction* F2SMSGnder1 = nullptr;      // "F2 SMS Gönder"
    QAction* MCari = nullptr;            // "F3 Cari Kartları Ekle"
    QAction* F4EMailAt1 = nullptr;       // "F4 EMail At"
    // The record page: "Özet Bilgi", "Adresler" and "Notlar", each editor bound to its
    // field of the current entry (kept while the entry is edited, saved by "Kaydet").
    QTabWidget* PCKayit = nullptr;
    QComboBox* DBYazisma = nullptr;      // YAZISMA
    QComboBox* DBCins = nullptr;         // CINSIYETI
    QComboBox* DBGrup = nullptr;         // GRUBU
    QPushButton* btnWeb = nullptr;       // "Web"
    QPushButton* btnEMail = nullptr;     // "e-mail"
    QPushButton* SpeedButton1 = nullptr; // edits the group list

    void FormShow() override;

    void F2SMSGnder1Click();
    void MCariClick();
    void F4EMailAt1Click();
    void ekEtiketBas1Click();
    void KkZarfBas1Click();
    void BykZarfBas1Click();
    void btnWebClick();
    void btnEMailClick();
    void SpeedButton1Click();

    // The list's selected rows (in list order).
    QList<int> SelectedRows() const;
    // Makes the list row the current entry; the selection stays.
    void FocusRow(int row);

    int SmsSelectedCount() const override;
    QString SmsFocusSelected(int index) override;

    // The editor bound to the field on the record page (the first one when several).
    QWidget* FieldEditor(const QString& field) const;

private:
    void printAddresses(const QString& question, const QString& layout);
    void buildRecordPage();
    QWidget* bind(QWidget* editor, const QString& field);
    void writeField(QWidget* editor, const QString& field, const QString& text);
    void showRecord();
    void loadChoices(QComboBox* combo, const QString& fileName);

    QList<QPair<QWidget*, QString>> m_bound;
    bool m_showing = false;
};
