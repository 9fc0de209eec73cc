/*
 * Renders one layout to an HTML or PDF file through a report host that lives only for the call:
 * link the datasets, load the layout, fill its standard objects, prepare the pages, write them.
 */
#include "FRExport.h"

#include "AppPaths.h"
#include "FastReport3.h"
#include "Folders.h"
#include "Fr3Runners.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

QString FRExport(const QString& layout, const QString& file, const QString& kind, TDDSet* tFR, TDDSet* tFR2,
                 TDDSet* tFR3)
{
    struct THost {
        std::unique_ptr<TFFastReport3> host = std::make_unique<TFFastReport3>();
        THost() { FFastReport3 = host.get(); }
        ~THost() { host.reset(); }
    } run;
    TFFastReport3& h = *run.host;
    const QString path = AppPaths::FindFile(Fr3Folder() + layout);
    if (!QFileInfo::exists(path))
        throw EFrxError(QStringLiteral("Rapor dizaynı bulunamadı: ") + path);
    h.SetLink(QStringLiteral("frDB"), tFR);
    h.SetLink(QStringLiteral("frDB2"), tFR2);
    h.SetLink(QStringLiteral("frDB3"), tFR3);
    h.fr.LoadFromFile(path);
    FillFr3StandardObjects(h, false, true);
    const QString target = ExportFolder() + file;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The exports below read the prepared pages. When preparing does not succeed, no file is
    // written and the caller gets an empty path.
    if (!h.PrepareReport())
        return QString();
    if (kind == QLatin1String("HTML"))
        FrxExportHtml(h.fr.PreparedPages(), target, layout);
    else
        FrxExportPdf(h.fr.PreparedPages(), target, layout);
    return target;
}
