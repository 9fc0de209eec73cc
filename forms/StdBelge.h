#pragma once
// The documents of a record: ordinary files in a folder of the record's own. The
// documents form lists the folder, adds a file by copying it in, deletes files, opens
// them with the desktop's program and opens the scanning dialog, which saves a scanned
// page as a JPEG file into the same folder. Every addition and deletion that happened
// writes one LOG row; one that failed writes none and says why.
#include "FormML.h"
#include "SaneSource.h"

#include <QImage>
#include <QPointer>
#include <functional>

class QAbstractItemView;
class QButtonGroup;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTreeView;
class TFStdBelgeTara;

// Hands a document to the desktop's program for its type (xdg-open), by its absolute
// path as one argument, never through a shell. Tests replace it. True when started.
std::function<bool(const QString& path)>& DocumentLauncher();

// The document folder of a record under root: root + the record key made safe to be one
// path component, with a trailing "/". A key such as "../x" or "a/b" cannot leave root.
QString RecordDocumentFolder(const QString& root, const QString& recordKey);
// True when name can be a file name inside the document folder as it stands (no
// separators, "..", control characters): user-typed names must pass it.
bool IsSafeDocumentName(const QString& name);

// The QR code of the text (UTF-8, medium error correction) with its quiet zone of four
// modules, each module scale pixels wide; a null image when the text cannot be encoded.
QImage QrCodeImage(const QString& text, int scale = 3);

class TFStdBelge : public TFSimple {
    Q_OBJECT
public:
    explicit TFStdBelge(QWidget* parent = nullptr);
    ~TFStdBelge() override;

    // Set by the opener before showing.
    QString HedefDizin;         // the record's folder, with a trailing separator
    QString HdfFilterFileExt;   // optional file mask of the view and default extension
    QString TableName;          // written into the LOG rows
    QString RecordID;

    QFileSystemModel* Model = nullptr;
    QStackedWidget* SLV = nullptr;      // the list (icons or list) and the detail view
    QListView* SLVList = nullptr;
    QTreeView* SLVDetail = nullptr;
    QButtonGroup* rgtip = nullptr;      // 0 "Resim", 1 "Liste", 2 "Detay"
    QPushButton* BBEkle = nullptr;
    QPushButton* BBSil = nullptr;
    QPushButton* BBTara = nullptr;
    QLabel* QrCode = nullptr;           // the folder path as a QR code
    QPointer<TFStdBelgeTara> Tara;      // the scanning dialog while it is open

    void FormShow() override;
    // "&Ekle": chooses a file and copies it in.
    void BtnPostClick();
    // "&Sil": asks for each selected file in view order and deletes it.
    void BBSilClick();
    // "&Tara": the scanning dialog, created once and reused while it is open.
    void BBTaraClick();
    void BtnVazgecClick();
    void rgtipClick(int index);
    // Opens the document with the desktop's program.
    void OpenDocument(const QString& path);

    // Copies the file into the folder (an existing file of that name is replaced);
    // the LOG row "EKLE" follows a complete copy only. True when copied.
    bool AddDocument(const QString& source);
    // Asks once per file and deletes; the LOG row "SIL" follows a deletion that happened.
    // The number of files deleted.
    int DeleteDocuments(const QStringList& paths);
    // The selected files of the view, in view order, as full paths.
    QStringList SelectedFiles() const;
    // Writes the LOG row of a document operation.
    void LogDocument(const QString& operation, const QString& path) const;

private:
    QAbstractItemView* currentView() const;
};

// The reduced settings of a scanning source: mode, source and resolution, as the
// device offers them.
class TFScanAyar : public TFormML {
    Q_OBJECT
public:
    explicit TFScanAyar(const TScanChoices& choices, const TScanSettings& settings, QWidget* parent = nullptr);

    QComboBox* CBMode = nullptr;
    QComboBox* CBSource = nullptr;
    QComboBox* CBResolution = nullptr;   // editable when the device takes a range
    QPushButton* BtnTamam = nullptr;
    QPushButton* BtnIptal = nullptr;

    TScanSettings Settings() const;

private:
    TScanSettings m_base;
};

class TFStdBelgeTara : public TFormML {
    Q_OBJECT
public:
    explicit TFStdBelgeTara(TFStdBelge* documents, QWidget* parent = nullptr);

    QComboBox* CB_TARAYICISec = nullptr;
    QPushButton* Label7 = nullptr;       // "Tarayıcı": lists the sources again
    QPushButton* btntara = nullptr;
    QPushButton* BtnAyar = nullptr;
    QLabel* Hedef = nullptr;             // the scanned page
    QLineEdit* EFormAdi = nullptr;
    QPushButton* btnkaydet = nullptr;
    QPushButton* btnKapat = nullptr;
    QImage Image;                        // the scanned page, its white border cut away
    TScanSettings Chosen;                // what "Ayar" chose last

    void FormShow() override;
    void Label7Click() { RefreshScanners(); }
    void RefreshScanners();
    void BtnAyarClick();
    void btntaraClick();
    void btnkaydetClick();
    void btnKapatClick();

private:
    QPointer<TFStdBelge> m_documents;
    QString selectedDevice() const;
    // The settings dialog over the device's choices; false when cancelled.
    bool askSettings(TScanSettings& settings);
};
