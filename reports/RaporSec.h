#pragma once
// The report chooser over the layout files of one list form's report folder: shows,
// prints or mails the chosen layout for each selected row of the list, and designs,
// creates, copies, renames, deletes, uploads or fetches such files.
//
// One instance is shared; the list form prepares it (PrepareRaporSec) before each print
// and shows it modally.
#include "FormML.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QListWidget;
class QPushButton;
class TDataGrid;
class TDDSet;
class TFFastReport3;

class TFRaporSec : public TFSimple {
    Q_OBJECT
public:
    explicit TFRaporSec(QWidget* parent = nullptr);
    ~TFRaporSec() override;

    QListWidget* RFLB = nullptr;
    QComboBox* CBPrinter = nullptr;
    QWidget* TasPanel = nullptr;
    QPushButton* BtnYeni = nullptr;
    QPushButton* BtnTasarla = nullptr;
    QPushButton* BtnKopyala = nullptr;
    QPushButton* BtnSil = nullptr;
    QPushButton* BtnAdDegistir = nullptr;
    QPushButton* BtnGuncelle = nullptr;
    QPushButton* BtnUpload = nullptr;
    QPushButton* BtnEkran = nullptr;
    QPushButton* BtnYazici = nullptr;
    QPushButton* BtnMail = nullptr;
    QPushButton* BtnSabitle = nullptr;

    // What the caller sets: the report host (the caller's), the list's grid and the
    // record page's detail grid (each may be none).
    QPointer<TFFastReport3> Host;
    QPointer<TDataGrid> DBG;
    QPointer<TDataGrid> RDBD;
    // The report folder relative to the program folder; set when shown.
    QString setup_altdizin;

    // Points the file list at the folder (made when missing), first file selected.
    void SetFolder(const QString& folder);
    QString Folder() const { return m_folder; }
    // The selected file's full path; empty when none.
    QString SelectedFile() const;

    // Loads the selected file into the host and fills its header objects; false when no
    // file is selected.
    virtual bool RaporuYukle();

    void EkranClick();
    void YaziciClick();
    void MailClick();
    void TasarlaClick();
    void YeniRaporClick();
    void KopyalaClick();
    void AdDegistirClick();
    void SilClick();
    void GuncelleClick();
    void UploadClick();
    void SabitleClick();

    void FormShow() override;

private:
    enum class TOutput { Printer, Mail };
    void perRow(TOutput kind);
    void produce(TOutput kind);
    void refresh(const QString& select);
    void printerForSelected(bool onShow);
    QString printerItem() const;

    QString m_folder;
    bool m_perFile = false;
};

// The shared chooser (created on first use).
TFRaporSec& RaporSecInstance();
// The caller's set-up: the folder RPRTSR/<form name>[/<sub folder>], the printers, a
// fresh host with "frDB" the list, "frDB2" the record, "frDB3" the detail dataset,
// "frDB4" the form's balance query and "frDB6" the branch table when it is open; the
// list's grid and the record page's detail grid.
TFRaporSec& PrepareRaporSec(const QString& formName, const QString& subFolder, TDDSet* list, TDDSet* record,
                            TDDSet* detail, TDDSet* balance, TDDSet* branches, TDataGrid* listGrid,
                            TDataGrid* detailGrid);
