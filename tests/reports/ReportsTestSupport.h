#pragma once
// A fresh company database with the settings table, an application folder of its own
// and no editor or FTP traffic unless a test asks for it.
#include "../fr3/FrxTestSupport.h"

#include "AppPaths.h"
#include "FSDM.h"
#include "Folders.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "TestFSDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

class TReportsEnv {
public:
    TReportsEnv()
    {
        ClearSettingCache();
        m_oldVisual = qgetenv("VISUAL");
        // The "designer" opens layouts in the editor: here a program that does nothing.
        qputenv("VISUAL", "true");
        env = std::make_unique<TTestFSDM>();
        if (!FindTableDef("CONFIG"))
            throw std::runtime_error("no CONFIG definition");
        MaintainTable(*FindTableDef("CONFIG"), FSDM->DB);
        WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
    }
    ~TReportsEnv()
    {
        env.reset();
        ClearSettingCache();
        qputenv("VISUAL", m_oldVisual);
    }

    QString app(const QString& relative) const { return AppPaths::AppDir() + relative; }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(app(relative)).absolutePath());
        QFile f(app(relative));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + relative.toStdString());
    }
    QByteArray readFile(const QString& relative) const
    {
        QFile f(app(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<TTestFSDM> env;

private:
    QByteArray m_oldVisual;
};
