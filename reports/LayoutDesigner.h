#pragma once
// Where the program opens a ".fr3" layout for design: the layout designer window beside
// the caller (never modal, the caller goes on at once), saving to the same file or to
// the stored design it came from. Questions go through the program's message routine.
// Without a widget application (a command-line run) the file opens in the text editor.
#include "FrxReport.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

#include <functional>

class TFrxDesigner;

// Opens the designer on the file; a missing file is written from `starting` first.
// The result says where the layout is, for the caller's message or log.
// `prepare` binds the program's data for the designer's preview (false: sample rows).
TFrxDesignResult OpenLayoutDesigner(const QString& path, const QByteArray& starting,
                                    const QMap<QString, QStringList>& fields = {},
                                    std::function<bool(TFrxReport&)> prepare = {});
// Opens the designer on a stored design; `save` writes it back (and throws to refuse).
// `prepare` as above. Null without a widget application.
TFrxDesigner* OpenStoredLayoutDesigner(const QString& title, const QByteArray& layout,
                                       std::function<void(const QByteArray&)> save,
                                       const QMap<QString, QStringList>& fields = {},
                                       std::function<bool(TFrxReport&)> prepare = {});
