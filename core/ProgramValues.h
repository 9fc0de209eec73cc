#pragma once
// Program-wide values that the shared data module holds for the whole run and that
// several parts of the system read. One instance, reached through Program().
#include <QDate>
#include <QString>

struct TProgramValues {
    // Set by the program block.
    QString ProgName = QStringLiteral("ZEZA");   // program name of the settings store
    int ModuleCode = 8;
    QString AccessSection = QStringLiteral("Hotel");   // INI section naming the embedded database file
    QString AppTitle;

    // Connection values (read from the connection INI at start-up).
    bool SqlServerMode = true;     // the INI's server switch: "1" the server, else the embedded file
    QString ServerName;
    QString LoginName;
    QString Password;              // never logged or shown
    QString PasswordPart;
    QString DatabaseName;
    QString ChosenDatabaseName;    // set by the database-selection dialogs
    QString ExplicitConnectionString;
    QString CurrentDatabaseName;
    QString InstanceMarker = QStringLiteral("DORSASQL");
    bool ProgramDateFromTable = true;

    // Session.
    int UserLevel = 0;
    QString LangCode = QStringLiteral("tr");
    bool TranslateOn = false;      // on exactly when the language code is not "tr"
    bool SolarCalendar = false;
    bool RightsOn = false;
    QString RightsFormColumn = QStringLiteral(" FORM ");   // the USERD column holding form captions
    QString RightsFormCaption;     // the form whose rights the rights-definition list shows
    bool CacheSettings = true;     // "Sistem"/"Parametreleri Hafızada Tut"

    // Output.
    int ListOutputType = 0;
    QString CurrentPrinterName;
    QString PageHeader1;
    QString PageHeader2;
    QString ReportTitle1;
    QString ReportTitle2;
    QString ReportConditions;
    QString ReportFilterText;      // the report filter form's text; nothing in this program sets it
    bool EditionSwitch = false;    // the product word of report headings is "Zenkora"
    QString ReportTitle;
    QString CurrentReportFile;
    // The printer the record report runner prints on without a dialog; nothing in this
    // program sets it, so the print dialog decides.
    QString RecordReportPrinter;
    // The department and week-start texts the shift screens hand to the shift list layouts.
    QString ShiftDepartmentText;
    QString ShiftWeekStartText;
    // Report folder names under the application folder (a language suffix is added while
    // translating).
    QString RprFolderName = QStringLiteral("RPR");
    QString Fr3FolderName = QStringLiteral("FR3");
    QString FrfFolderName = QStringLiteral("FRF");
    QString StdRowCount = QStringLiteral("1000");
    QString SelectedRecordValue;
    bool MdiOn = false;
    int ActiveYear = 0;
    int ActiveMonth = 0;
    int ActiveCompanyId = 0;
    // The accounting period of the active firm; stored designs ask for them.
    QDate AccountingPeriodStart;
    QDate AccountingPeriodEnd;
    int ListColorIndex = 0;
    bool SqlDebugOn = false;       // the SQL log of the shared data module; never switched on here
    int LastRowsAffected = 0;

    // E-invoice working mode, read once at start-up: 0 none, 1 integrator, 2 portal,
    // 3 direct connection.
    int EFaturaCalismaYontemi = 0;
};

TProgramValues& Program();
