#pragma once
// TFRaporTas "Rapor Tasarim ": the designer of the file-based SQL reports. Its editor
// holds a whole report file (the SQL on the first line, the text template below). It
// builds a SELECT with the field chooser, runs the SQL line into a grid, makes a text
// template from the grid's columns, translates the template's texts, shows the report
// through the criteria form, saves the file, keeps grid layouts with their SQL as
// "RprX" files and exports or prints the grid.
//
// The designer is a console on the company database, so it opens only for a user who
// passes the report design check (or whose level is above 5), a statement that is not
// a query runs only after the system password, and every run is audited.
#include "FormML.h"
#include "RprFile.h"

#include <QPointer>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QToolBar;
class TDataGrid;
class TDDSet;

class TFRaporTas : public TFormML {
    Q_OBJECT
public:
    explicit TFRaporTas(QWidget* parent = nullptr);
    ~TFRaporTas() override;

    QPlainTextEdit* MM = nullptr;          // the report file; line 0 is the SQL
    QPointer<TDDSet> q;                    // re-created for every run
    TDataGrid* cxStdGrid = nullptr;        // view DBG
    QComboBox* tableCB = nullptr;          // "Tablo :"
    QLineEdit* EBaslik = nullptr;          // report title
    QLabel* RCLABEL = nullptr;             // record count
    QCheckBox* cb1 = nullptr;              // word wrap of MM
    QCheckBox* CBOto = nullptr;            // "Oto.Kolon Genişliği"
    QMenuBar* MainMenu = nullptr;
    QMenu* PPM = nullptr;                  // pop-up menu of MM
    QToolBar* ToolBar = nullptr;
    QAction *ARaporSec = nullptr, *ASQLRun = nullptr, *ASablon = nullptr, *AGoster = nullptr, *ATasarimKaydet = nullptr,
            *ADilDegistir = nullptr, *AYeni = nullptr, *ASQLOlustur = nullptr, *AListeDegisiklik = nullptr,
            *AFontDegistir = nullptr, *AEkranaGoster = nullptr, *ADosModu = nullptr, *AXMLKaydet = nullptr,
            *AKapat = nullptr, *ABirlestir = nullptr, *ABuyukHarf = nullptr, *ATabloYapisi = nullptr,
            *AAlanlariSec = nullptr, *OtoKolonGenis = nullptr, *AYazdir = nullptr, *AZenkoraExcel = nullptr,
            *AExceleGonder = nullptr, *HTMLGonder = nullptr, *AKaydet = nullptr, *AYukle = nullptr,
            *ARefreshColumns = nullptr;

    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

    QStringList Lines() const;
    void SetLines(const QStringList& lines);

    // F2: runs the SQL line (a query into the grid, anything else as a statement).
    void SQLCalistir();
    // F3: appends the text template of the grid's columns.
    void SablonOlustur();
    // F4: saves the editor as the preview report and shows it through the criteria form.
    void RaporuGoster();
    // F1 / F5: the report file into the editor, the editor into a file.
    void RaporSec();
    void TasarimKaydet();
    // F6: translates the template's texts into English through the sentence dictionary.
    void DilDegistir();
    // "SQL Olustur": the field chooser on the table of tableCB, then the chain of steps.
    void SQLOlustur();
    void TabloYapisi();
    void FillTableList();
    void YeniRapor();
    void ListeDegisiklik();
    void XMLKaydet();
    void SeciliSatirlariBirlestir();
    void SeciliSatirlariBuyukHarf();
    // RprX: the grid layout with its SQL under the report title.
    void RprXKaydet();
    void RprXYukle(const QString& path = QString());
    void Yazdir();
    void ExceleGonder(bool html);
    void RefreshColumns();

    // The file the editor was loaded from (F5 proposes it) and the encoding it was read
    // in (F5 writes the editor in it; a new text is written as UTF-8).
    QString LastOpenedFile;
    TRprEncoding LastOpenedEncoding = TRprEncoding::Utf8Bom;

private:
    void buildGridColumns();
};

// True when the user may open the designer: a level above 5, or the report design
// check of the criteria form's design page (ReportDesignPageAllowed).
bool SqlDesignerAllowed();
// Opens the designer modally with the lines in its editor, after SqlDesignerAllowed;
// a refusal raises "Yetkili Değilsiniz. Bu Modulu Kullanamazsınız...". Lines read from a
// report file come with its path and encoding, so that F5 saves them back there as read.
void ShowRaporTas(const QStringList& lines, QWidget* opener = nullptr, const QString& fromFile = QString(),
                  TRprEncoding encoding = TRprEncoding::Utf8Bom);

// One text of the template in English: the dictionary's proposal (the user may change
// it), stored back into the dictionary, fitted to the text's length.
QString TranslateTemplateText(const QString& text);

// The criteria form that shows a report file by name (the report's own window). The
// program installs it at start; without one F4 says it is not there.
using TCriteriaFormRunner = std::function<void(const QString& reportName)>;
void SetCriteriaFormRunner(TCriteriaFormRunner runner);

// Registers the report forms the list forms open by class name (the change-log list and
// the SQL report designer) and joins the criteria form and the designer: the criteria
// form's designer button opens the designer on its report file, the designer's F4 shows
// its preview file in a criteria form.
void InstallSqlReportForms();
