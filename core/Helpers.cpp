#include "Helpers.h"

#include "Format.h"
#include "MessageWindows.h"
#include "Messages.h"
#include "SqlHelpers.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#ifndef ORDIVEX_VERSION
#define ORDIVEX_VERSION "0.0.0.0"
#endif

// --- Text ---------------------------------------------------------------------------------

QString FloatToSqlStr(double value)
{
    // The general form with 15 significant digits, as the number's default text.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QString ExcelColumnName(int column)
{
    if (column <= 0)
        return QStringLiteral("A");
    if (column >= 703)
        return QStringLiteral("ZZ");
    if (column <= 26)
        return QString(QChar(64 + column));
    const bool whole = column % 26 == 0;
    const QChar first(whole ? 63 + column / 26 : 64 + column / 26);
    const QChar second(whole ? u'Z' : QChar(64 + column % 26));
    return QString(first) + second;
}

QDate ParseDottedDate(const QString& text)
{
    auto part = [&text](int from, int length) {
        const QString piece = text.mid(from, length);
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(piece));
        return n;
    };
    const int day = part(0, 2);
    const int month = part(3, 2);
    const int year = part(6, 4);
    const QDate date(year, month, day);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

// --- System ------------------------------------------------------------------------------

QString SystemLanguageName()
{
    const QLocale system = QLocale::system();
    QString name = QLocale::languageToString(system.language());
    if (system.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (") + QLocale::territoryToString(system.territory()) + QLatin1Char(')');
    return name.left(50);
}

bool IsTurkishLanguageName(const QString& name)
{
    static const char16_t* const words[] = {u"TURKISH", u"TURKEY", u"TÜRKİYE", u"TÜRKÇE",
                                            u"Turkish", u"Turkey", u"Türkiye", u"Türkçe"};
    for (const char16_t* word : words)
        if (name.contains(QString::fromUtf16(word)))
            return true;
    return false;
}

bool IsTurkishSystemLanguage()
{
    return IsTurkishLanguageName(SystemLanguageName());
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString ExeVersionString()
{
    return QStringLiteral(ORDIVEX_VERSION);
}

QString ComputerNameString()
{
    QString name = QSysInfo::machineHostName().trimmed();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.toUpper().left(255);
}

// --- Files and programs --------------------------------------------------------------------

QStringList FileDialogFilters(const QString& vclFilter)
{
    QStringList filters;
    if (vclFilter.trimmed().isEmpty())
        return filters;
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QStringLiteral("*");
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.isEmpty() ? patterns : description) + QStringLiteral(" (") + patterns +
                       QLatin1Char(')');
    }
    return filters;
}


bool CopyFileStream(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowMsg(source + QStringLiteral(" : ") + in.errorString());
        return false;
    }
    // Written beside the target and renamed over it once complete.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        ShowMsg(target + QStringLiteral(" : ") + out.errorString());
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 16);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            ShowMsg(source + QStringLiteral(" : ") + in.errorString());
            return false;
        }
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            ShowMsg(target + QStringLiteral(" : ") + out.errorString());
            return false;
        }
    }
    if (!out.commit()) {
        ShowMsg(target + QStringLiteral(" : ") + out.errorString());
        return false;
    }
    return true;
}

void OpenInNotepad(const QString& fileName)
{
    // An absolute path never starts with "-", so no program takes it for an option.
    const QString file = QFileInfo(fileName).absoluteFilePath();
    QStringList editor = QProcess::splitCommand(qEnvironmentVariable("EDITOR"));
    if (!editor.isEmpty()) {
        const QString program = editor.takeFirst();
        if (QProcess::startDetached(program, editor << file))
            return;
    }
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {file}))
        return;
    ShowMsg(QStringLiteral("Metin düzenleyici başlatılamadı : ") + file);
}

void RunCalculator()
{
    for (const QString& name : {QStringLiteral("gnome-calculator"), QStringLiteral("galculator"), QStringLiteral("kcalc")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    ShowMsg(QStringLiteral("Bu bilgisayarda hesap makinesi bulunamadı (gnome-calculator, galculator, kcalc)."));
}

// --- Views -------------------------------------------------------------------------------

QStringList SelectedRowValues(const QAbstractItemView* view, int column)
{
    QStringList values;
    if (!view || !view->model())
        return values;
    const QAbstractItemModel* model = view->model();
    const int col = qMax(0, column);
    auto textAt = [model, col](int row, const QModelIndex& parent) {
        return model->index(row, col, parent).data(Qt::DisplayRole).toString();
    };
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        QSet<QPersistentModelIndex> seen;
        for (const QItemSelectionRange& range : selection->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const QPersistentModelIndex key(model->index(row, 0, range.parent()));
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                values << textAt(row, range.parent());
            }
        }
        if (values.isEmpty() && selection->currentIndex().isValid()) {
            const QModelIndex current = selection->currentIndex();
            values << textAt(current.row(), current.parent());
        }
    }
    return values;
}

// --- Prompts -----------------------------------------------------------------------------

QString AskInfoText(const QString& caption)
{
    if (const auto& ask = MessageWindows().AskInfoText)
        return ask(caption);
    return QString();
}

bool SaveLinesToFile(const QStringList& lines, const QString& path, bool withBom)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = withBom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
