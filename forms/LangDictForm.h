#pragma once
// The language dictionary editor: a standard list form over LANGDICT of the setup
// database, opened for a form by Ctrl+Alt+L (in SQL Server mode only) and left open
// beside it. Its menu adds the texts of that form, of the main window or of the data
// module as empty entries, exchanges translations with the central dictionary, saves
// and merges rowset XML files, repairs the keys and asks the web translation service.
#include "StdDev.h"

#include <QPointer>
#include <QVariantList>

class QAction;

class TFLangDict : public TFStdDev {
    Q_OBJECT
public:
    explicit TFLangDict(QWidget* parent = nullptr);

    QPointer<QObject> SourceForm;     // the form the editor was opened for
    QAction* AFormKelime = nullptr;    // "Formdaki Kelimeleri Ekle"
    QAction* AAnaFormKelime = nullptr; // "Ana Formdaki Kelimeleri Ekle"
    QAction* ADMKelime = nullptr;      // "Data Modüldeki Kelimeleri Ekle"
    QAction* ASunucudanCevir = nullptr;    // "Sunucudan Çevir"
    QAction* ASunucudaGuncelle = nullptr;  // "Seçilli kelimeleri sunucuda güncelle"
    QAction* AXmlSakla = nullptr;          // "XML Olarak Sakla"
    QAction* AXmlGuncelle = nullptr;       // "XML den Güncelle"
    QAction* AFixDictionary = nullptr;     // "Fix Dictonary "
    QAction* AWebCevir = nullptr;          // "Seçili Olanları Google'dan Çevir" (hidden)

    // The IDs of the selected rows, in list order.
    QVariantList SelectedIds() const;

    void AddTextsOf(QObject* source);
    void AFormKelimeExecute();
    void AAnaFormKelimeExecute();
    void ADMKelimeExecute();
    void ASunucudanCevirExecute();
    void ASunucudaGuncelleExecute();
    void SaveXml(const QString& fileName);
    void MergeXml(const QString& fileName);
    void AFixDictionaryExecute();
    void AWebCevirExecute();
};

// Opens the editor for the form (a new one each time, freed when closed); nothing
// happens outside SQL Server mode.
void ShowLangDictForm(TFormML& form);
