// The program block: opens the company database that "Database.Ini" beside the
// executable names and shows the main window on it.
#include "AppPaths.h"
#include "ConnString.h"
#include "IniFile.h"
#include "ZenkoraDB.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    // Without a display (a server, CI) the window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName("Ordivex");

    TIniFile ini(AppPaths::Resolve("Database.Ini"));
    ini.SetCreateMode(QFile::ReadOwner | QFile::WriteOwner);
    const bool server = ini.ReadString("Database", "SQL Server 2000", "1") == "1";
    QString status;
    TZenkoraDB db(nullptr, "DB");
    if (server) {
        status = "SQL Server bağlantısı henüz yapılandırılmadı.";
    } else {
        const QString file = AppPaths::Resolve(ini.ReadString("Hotel", "Veri Tabanı Dosyası", "DB\\ZENKORA.db"));
        db.SetConnectionString(SqliteConnectionString(file));
        try {
            db.Open();
            const TQueryResult r = db.OpenQuery("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
            status = QString("Veri tabanı açıldı: %1 (%2 tablo)").arg(file).arg(r.value(0, 0).toInt());
        } catch (const EDatabaseError& e) {
            status = "Veri tabanı açılamadı: " + e.message();
        }
    }
    std::fprintf(stdout, "%s\n", status.toUtf8().constData());
    std::fflush(stdout);

    QMainWindow w;
    w.setWindowTitle("Ordivex");
    w.setCentralWidget(new QLabel(status, &w));
    w.resize(640, 400);
    w.show();
    return app.exec();
}
