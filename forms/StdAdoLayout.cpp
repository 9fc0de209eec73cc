/*
 * Turns a form's layout file into a TStdAdoLayoutValues and writes design changes back to it. Load
 * takes the window settings through ReadTnmSetting under a separate layout name, and the rest from
 * the one m_ini that the other methods share. Reading is not passive: Load, Reports and
 * UseFr3Design store defaults for settings they find empty, so the folder is created before
 * anything is written. Column lines are parsed by ParseTnmColumn and built by TnmColumnValue,
 * which must agree on the format.
 */
#include "StdAdoLayout.h"

#include "AppPaths.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kGenel = QStringLiteral("Genel");
const QString kAlanlar = QStringLiteral("Alanlar");
const QString kZorunlu = QStringLiteral("Zorunlu Alanlar");
const QString kBaslik = QStringLiteral("Başlık");
const QString kDetay = QStringLiteral("Detay Alanlar");
const QString kRecDetay = QStringLiteral("Record Form Detay Alanlar");
const QString kRecParams = QStringLiteral("Record Form Detay Parametreleri");
const QString kTab = QStringLiteral("Ilk Formdaki Tab Ayarlari");

// Only "1", with or without surrounding blanks, switches something on; an empty value, "2" or
// "true" counts as off.
bool isOne(const QString& v)
{
    return v.trimmed() == QLatin1String("1");
}

} // namespace

// The split is at the first comma: "Tutar,80" gives caption "Tutar" and width 80, "80" alone gives
// an empty caption and width 80, and "A,B,80" gives caption "A" and width 30, because "B,80" is no
// number.
TTnmColumn ParseTnmColumn(const QString& field, const QString& value)
{
    TTnmColumn c;
    c.field = field;
    const int comma = value.indexOf(QLatin1Char(','));
    const QString widthText = comma < 0 ? value : value.mid(comma + 1);
    if (comma >= 0)
        c.caption = value.left(comma);
    bool ok = false;
    const int w = widthText.trimmed().toInt(&ok);
    c.width = ok ? w : 30;
    return c;
}

QString TnmColumnValue(const QString& caption, int width)
{
    return caption + QLatin1Char(',') + QString::number(width);
}

QString StdAdoLayoutName(const QString& formName, const QString& caption)
{
    if (formName.compare(QLatin1String("FGeneric"), Qt::CaseInsensitive) != 0)
        return formName.left(8);
    // The caption is free text: it may hold a folder separator or dots.
    QString name;
    for (const QChar ch : caption.left(8)) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.category() == QChar::Other_Control ||
            QStringLiteral("*?\"<>|").contains(ch))
            name += QLatin1Char('_');
        else
            name += ch;
    }
    // Replacing the first dot ends the loop, since the name then starts with an underscore. A
    // caption "../x" has already become ".._x" here and leaves as "_._x".
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // The trim only tests for a blank name; a name that is kept retains its blanks.
    return name.trimmed().isEmpty() ? QStringLiteral("FGeneric") : name;
}

QString StdAdoWindowLayoutName(const QString& formName)
{
    return formName.left(8);
}

QString StdAdoLayoutPath(const QString& layoutName)
{
    return AppPaths::Resolve(QStringLiteral("Tnm/") + layoutName + QStringLiteral(".tnm"));
}

// For 3 columns on a grid of 639 the share is (639 - 39) / 3 = 200, so the widths are 200, 200 and
// 639 - 400 - 45 = 194. A count of zero gives an empty list, so callers may index the result only
// up to their own count.
QList<int> ChooserWidths(int count, int gridWidth)
{
    QList<int> out;
    if (count <= 0)
        return out;
    // Above 15 columns the divisor stays at 20: 16 columns on a grid of 639 get 30 each, and the
    // last one takes 639 - 450 - 45 = 144.
    const int d = count > 15 ? 20 : count;
    const int w = (gridWidth - 39) / d;
    int sum = 0;
    for (int i = 0; i + 1 < count; ++i) {
        out << w;
        sum += w;
    }
    out << gridWidth - sum - 45;
    return out;
}

TStdAdoLayout::TStdAdoLayout(const QString& path, const QString& windowLayout)
    : m_path(path), m_windowLayout(windowLayout), m_ini(path)
{
}

bool TStdAdoLayout::Exists() const
{
    return QFileInfo::exists(m_path);
}

void TStdAdoLayout::ensureFolder() const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
}

// A key that is present but empty is treated like a missing one, so clearing a value in the file
// brings its default back at the next read.
QString TStdAdoLayout::readOrWrite(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString v = m_ini.ReadString(section, key);
    if (!v.isEmpty())
        return v;
    ensureFolder();
    m_ini.WriteString(section, key, defaultValue);
    return defaultValue;
}

QList<TTnmColumn> TStdAdoLayout::columns(const QString& section) const
{
    QList<TTnmColumn> out;
    // A key without a value is parsed as "Alan", which has no comma and is no number, so the
    // column gets an empty caption and width 30.
    for (const auto& [key, value] : m_ini.ReadSectionValues(section))
        out << ParseTnmColumn(key, value.isEmpty() ? QStringLiteral("Alan") : value);
    return out;
}

TStdAdoLayoutValues TStdAdoLayout::Load(const TStdAdoLayoutDefaults& d)
{
    TStdAdoLayoutValues v;
    ensureFolder();
    QString s;
    v.maximized = ReadTnmSetting(m_windowLayout, QStringLiteral("Gorunum"),
                                 QStringLiteral("Ilk Form Buyuklugu (1:Normal,2:Max)"), QStringLiteral("1"), s)
                      .trimmed() == QLatin1String("2");
    bool ok = false;
    const int rows = ReadTnmSetting(m_windowLayout, QStringLiteral("Max"), QStringLiteral("Açılırken Max Kayıt"),
                                    QString::number(d.standardRows), s)
                         .trimmed()
                         .toInt(&ok);
    // Only text that is no number falls back to the standard count; a zero in the file is passed
    // on as it is.
    v.maxRows = ok ? rows : d.standardRows;

    v.dateFilter = isOne(readOrWrite(kGenel, QStringLiteral("Tarih Filitresi Aktif"), QStringLiteral("0")));
    // While the filter is off these keys are neither read nor created, and dateField stays empty.
    if (v.dateFilter) {
        v.dateField = readOrWrite(kGenel, QStringLiteral("Tablodaki Tarih Alaninin Adi"), QStringLiteral("TARIH")).trimmed();
        v.dateFieldHasTime = isOne(readOrWrite(kGenel, QStringLiteral("Tablodaki Tarih Filtresi Alanı Saat Bilgisi İçeriyor"),
                                               QStringLiteral("0")));
    }
    // Both switches are written every time, with the value read.
    v.listReadOnly = isOne(m_ini.ReadString(kGenel, QStringLiteral("Listeden Bilgi Girilemesin"), QStringLiteral("0")));
    m_ini.WriteString(kGenel, QStringLiteral("Listeden Bilgi Girilemesin"), v.listReadOnly ? "1" : "0");
    if (d.hasDetailGrid) {
        v.detailReadOnly =
            isOne(m_ini.ReadString(kGenel, QStringLiteral("Detay Listeden Bilgi Girilemesin"), QStringLiteral("0")));
        m_ini.WriteString(kGenel, QStringLiteral("Detay Listeden Bilgi Girilemesin"), v.detailReadOnly ? "1" : "0");
    }

    v.columns = columns(kAlanlar);
    v.required = m_ini.ReadSection(kZorunlu);

    v.listTitle = readOrWrite(kBaslik, QStringLiteral("Liste Başlığı"), d.caption);
    v.recordTitle = readOrWrite(kBaslik, QStringLiteral("Kart Başlığı"), d.caption);
    v.detailTitle = readOrWrite(kBaslik, QStringLiteral("Detay Başlığı"), d.caption);

    // Defaults are written only when the section has no keys at all, then read back, so they pass
    // through the same parsing as columns edited by hand.
    auto sectionOrDefault = [&](const QString& section, const QList<TTnmColumn>& defaults) {
        if (m_ini.ReadSection(section).isEmpty())
            for (const TTnmColumn& c : defaults)
                m_ini.WriteString(section, c.field, TnmColumnValue(c.caption, c.width));
        return columns(section);
    };
    // The detail sections belong to forms with those grids; other forms leave them alone.
    if (d.hasDetailGrid)
        v.detailColumns = sectionOrDefault(kDetay, d.detailColumns);
    if (d.hasRecordDetailGrid) {
        v.recordDetailColumns = sectionOrDefault(kRecDetay, d.recordDetailColumns);
        // On an empty column list value(0) yields a default column, so the fallback name is empty
        // instead of an index out of range. The same holds for value(1) below.
        v.editButtonColumn = m_ini.ReadString(kRecParams, QStringLiteral("Edit Buton Kolonu"),
                                              v.recordDetailColumns.value(0).field)
                                 .trimmed()
                                 .toUpper();
        v.autoOpenColumn = m_ini.ReadString(kRecParams, QStringLiteral("Otomatik Acilacak Kolon"),
                                            v.recordDetailColumns.value(1).field)
                               .trimmed()
                               .toUpper();
        m_ini.WriteString(kRecParams, QStringLiteral("Edit Buton Kolonu"), v.editButtonColumn);
        m_ini.WriteString(kRecParams, QStringLiteral("Otomatik Acilacak Kolon"), v.autoOpenColumn);
    }

    v.tabField = m_ini.ReadString(kTab, QStringLiteral("Tab de kullanilacak Alan")).trimmed();
    m_ini.WriteString(kTab, QStringLiteral("Tab de kullanilacak Alan"), v.tabField);
    v.tabWidth = m_ini.ReadInteger(kTab, QStringLiteral("Tab Genisligi"), 0);
    m_ini.WriteString(kTab, QStringLiteral("Tab Genisligi"), QString::number(v.tabWidth));
    v.tabSql = m_ini.ReadString(kTab, QStringLiteral("SQL")).trimmed();
    // Gaps in the numbering are allowed, and the two lists stay parallel: with keys 1 and 3
    // filled, fixedTabs has two captions and fixedTabNumbers holds 1 and 3.
    if (v.tabSql.isEmpty())
        for (int i = 1; i <= 100; ++i) {
            const QString t = m_ini.ReadString(kTab, QString::number(i));
            if (!t.isEmpty()) {
                v.fixedTabs << t;
                v.fixedTabNumbers << i;
            }
        }
    return v;
}

// Nothing is erased first, so keys already in either section remain beside the ones written.
void TStdAdoLayout::WriteFirst(const QList<TTnmColumn>& cols, const QList<QPair<QString, QString>>& required)
{
    ensureFolder();
    for (const TTnmColumn& c : cols)
        m_ini.WriteString(kAlanlar, c.field, TnmColumnValue(c.caption, c.width));
    for (const auto& [field, title] : required)
        m_ini.WriteString(kZorunlu, field, title);
}

void TStdAdoLayout::SaveDesign(Page page, const QList<TTnmColumn>& cols)
{
    const QString section = page == Page::List ? kAlanlar : page == Page::Detail ? kDetay : kRecDetay;
    const int limit = page == Page::List ? 10 : 20;
    ensureFolder();
    // Erasing first makes dropped columns disappear and lets the new lines follow the order of
    // cols. If no column passes the limit the section stays empty, and for the two detail sections
    // the next Load fills it with the defaults again.
    m_ini.EraseSection(section);
    for (const TTnmColumn& c : cols)
        if (c.width > limit)
            m_ini.WriteString(section, c.field, TnmColumnValue(c.caption, c.width));
}

void TStdAdoLayout::SaveChooser(const QList<QPair<QString, QString>>& chosen, int gridWidth)
{
    ensureFolder();
    QStringList names;
    for (const auto& c : chosen)
        names << c.first;
    // A key that differs from a chosen field only in letter case is kept. With nothing chosen
    // every key is deleted, and the loop below writes nothing.
    for (const QString& key : m_ini.ReadSection(kAlanlar))
        if (!names.contains(key, Qt::CaseInsensitive))
            m_ini.DeleteKey(kAlanlar, key);
    // Widths follow the order of choice, so the remainder goes to the last chosen field even if
    // its kept key stands earlier in the file.
    const QList<int> widths = ChooserWidths(int(chosen.size()), gridWidth);
    for (int i = 0; i < chosen.size(); ++i)
        m_ini.WriteString(kAlanlar, chosen[i].first, TnmColumnValue(chosen[i].second, widths[i]));
}

QList<TTnmColumn> TStdAdoLayout::Columns() const
{
    return columns(kAlanlar);
}

// The section is read again after the default entry is written, so the first call already returns
// that entry. The form name is used whole here, not cut to 8 characters.
QList<QPair<QString, QString>> TStdAdoLayout::Reports(const QString& formName)
{
    const QString section = QStringLiteral("Raporlar");
    if (m_ini.ReadSection(section).isEmpty()) {
        ensureFolder();
        m_ini.WriteString(section, formName + QStringLiteral(" Formu"), formName);
    }
    return m_ini.ReadSectionValues(section);
}

// True for a new file, because the stored default is "1"; turning it off takes another value such
// as "0", not an empty one.
bool TStdAdoLayout::UseFr3Design()
{
    return isOne(readOrWrite(QStringLiteral("Yazdır"), QStringLiteral("FRF Dizaynı Kullan"), QStringLiteral("1")));
}
