/*
 * Opens a report layout for editing, either from a file or from bytes held by the caller. Both
 * ways build their options through one helper and need a widget application. The file way falls
 * back to a text editor and reports the outcome in its result, while the stored way returns the
 * designer itself, or null.
 */
#include "LayoutDesigner.h"

#include "FrxDesigner.h"
#include "Messages.h"

#include <QApplication>
#include <QFileInfo>

namespace {

bool HaveWidgets()
{
    // The cast also gives null when no application object exists yet, so that case counts as
    // having no widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TFrxDesignerOptions Options(const QMap<QString, QStringList>& fields)
{
    TFrxDesignerOptions o;
    o.Fields = fields;
    o.Ask = [](const QString& question) { return ConfirmMsg(question) ? 1 : 0; };
    return o;
}

} // namespace

TFrxDesignResult OpenLayoutDesigner(const QString& path, const QByteArray& starting, const QMap<QString, QStringList>& fields,
                                    std::function<bool(TFrxReport&)> prepare)
{
    TFrxDesignResult r;
    r.Path = QFileInfo(path).absoluteFilePath();
    // Checked before the designer opens, since opening writes a missing file and the test would
    // then always find one.
    r.Created = !QFileInfo::exists(r.Path);
    if (!HaveWidgets()) {
        r.Message = TFrxDesigner::OpenInTextEditor(path, starting);
        return r;
    }
    try {
        TFrxDesignerOptions o = Options(fields);
        o.PrepareReport = std::move(prepare);
        TFrxDesigner::OpenFile(r.Path, starting, std::move(o));
    } catch (const EFrxError& e) {
        // A file the designer cannot read goes to the text editor, where it can be mended.
        r.Created = false;
        // Only EFrxError leads here; other exceptions pass to the caller. EditorStarted is left
        // unset on this path.
        r.Message = QStringLiteral("Tasarımcı bu dosyayı okuyamadı (%1). %2").arg(e.Message(), TFrxDesigner::OpenInTextEditor(path));
        return r;
    }
    r.Editor = QStringLiteral("Rapor Tasarımcısı");
    r.EditorStarted = true;
    r.Message = r.Created ? QStringLiteral("Yeni rapor tasarımı %1 tasarımcıda açıldı.").arg(r.Path)
                          : QStringLiteral("Rapor tasarımı %1 tasarımcıda açıldı.").arg(r.Path);
    return r;
}

TFrxDesigner* OpenStoredLayoutDesigner(const QString& title, const QByteArray& layout,
                                       std::function<void(const QByteArray&)> save, const QMap<QString, QStringList>& fields,
                                       std::function<bool(TFrxReport&)> prepare)
{
    if (!HaveWidgets())
        return nullptr;
    TFrxDesignerOptions o = Options(fields);
    o.Title = title;
    o.Save = std::move(save);
    o.PrepareReport = std::move(prepare);
    return TFrxDesigner::Open(layout, std::move(o));
}
