#pragma once
// Program-wide values that the shared data module holds for the whole run and that
// several parts of the system read. One instance, reached through Program().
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
    bool CacheSettings = true;     // "Sistem"/"Parametreleri Hafızada Tut"

    // Output.
    int ListOutputType = 0;
    QString CurrentPrinterName;
    QString PageHeader1;
    QString PageHeader2;
    QString ReportTitle1;
    QString ReportTitle2;
    QString ReportConditions;
    QString ReportTitle;
    QString CurrentReportFile;
    QString StdRowCount = QStringLiteral("1000");
    QString SelectedRecordValue;
    bool MdiOn = false;
    int ActiveYear = 0;
    int ActiveMonth = 0;
    int ActiveCompanyId = 0;
    int ListColorIndex = 0;
    bool SqlDebugOn = false;       // the SQL log of the shared data module; never switched on here
    int LastRowsAffected = 0;
};

TProgramValues& Program();
