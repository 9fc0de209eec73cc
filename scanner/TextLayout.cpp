#include "TextLayout.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QDate>
#include <cmath>

namespace {

const QString kSqlMarker = QStringLiteral(">>>>>>>>>>>>>>>");
const QString kUndefined = QStringLiteral("UNDEFINED");
constexpr QChar kESC = QChar(27);
// Placeholders past this number are not parsed, so their text is printed in the rows as it stands
// in the template.
constexpr int kMaxDetailColumns = 200;
const QChar kE = QChar(0x00E9);      // "é": splits a detail row into two lines
const QChar kEuro = QChar(0x20AC);

// QChar::isDigit also accepts the digits of other scripts; the parsers subtract '0' from the
// character, so just 0 to 9 may pass.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Empty text is not a number here, so callers may convert what passes without testing for
// emptiness first.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// Marks every placeholder shares: "*M", "/M", a further ":" with the character after
// it, and the blanks.
void finishName(QString inner, TLayoutPlaceholder& ph)
{
    // The scale changes once, however often the mark occurs. This must run before the blanks go,
    // or "* M" would become a mark too.
    if (RemoveAll(inner, QStringLiteral("*M")))
        ph.Scale *= 1000000.0;
    if (RemoveAll(inner, QStringLiteral("/M")))
        ph.Scale /= 1000000.0;
    // The colon takes the character after it along: "AB:2C" becomes "ABC". A colon at the end goes
    // alone. A leading centring colon was already cut off by the caller.
    for (qsizetype p = inner.indexOf(u':'); p >= 0; p = inner.indexOf(u':'))
        inner.remove(p, 2);
    inner.remove(u' ');
    ph.Name = inner;
}

// These types print with two decimals when the placeholder names none; other float types print
// with none.
bool isCurrencyLike(TFieldType t)
{
    return t == TFieldType::ftCurrency || t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd;
}

bool isDetailNumeric(TFieldType t)
{
    return IsIntegerType(t) || IsFloatType(t);
}

// The clock hook, when set, replaces the system time for the print date and time; the program date
// comes from elsewhere.
QDateTime now()
{
    const auto& clock = TextLayoutHooks().Now;
    return clock ? clock() : QDateTime::currentDateTime();
}

QString trDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The sign word of accounting columns, on the value as it is printed.
QString baSuffix(double value, int decimals)
{
    // Half a unit of the last printed digit: with 2 decimals it is 0.005, so 0.004 prints as zero
    // and gets "(-)", while 12.50 gets "(B)" and -12.50 "(A)".
    const double half = 0.5 * std::pow(10.0, -decimals);
    if (std::fabs(value) < half)
        return QStringLiteral(" (-)");
    return value > 0 ? QStringLiteral(" (B)") : QStringLiteral(" (A)");
}

// Cuts the folder off with either kind of slash and raises the case, so "REP\fmizan.lst" is
// compared as "FMIZAN.LST". A name without a slash is kept whole.
QString layoutFileName(const QString& name)
{
    QString n = name;
    n.replace(u'\\', u'/');
    return n.mid(n.lastIndexOf(u'/') + 1).toUpper();
}

// On these layouts the totals count just the rows whose KODU has three characters, see
// rowAddsToTotals.
bool isAccountingLayout(const QString& upperName)
{
    static const QStringList names = {
        QStringLiteral("FMIZAN.LST"),  QStringLiteral("FMIZAN0.LST"), QStringLiteral("FMIZAN1.LST"),
        QStringLiteral("FMIZANKUM0.LST"), QStringLiteral("FMIZAN2.LST"), QStringLiteral("FMIZAN3.LST"),
        QStringLiteral("FMIZANX.LST"), QStringLiteral("FMUHFISI.RPF"), QStringLiteral("YEVDEF.RPR")};
    return names.contains(upperName);
}

// The narrower group whose last two totals may be recalculated by trialBalance; YEVDEF.RPR and
// FMUHFISI.RPF are accounting layouts but not in it.
bool isTrialBalanceLayout(const QString& upperName)
{
    return upperName.startsWith(QStringLiteral("FMIZAN")) && upperName.endsWith(QStringLiteral(".LST"))
        && isAccountingLayout(upperName);
}

// The setting holds a character code in decimal. Text that is no number, or a code outside 0 to
// 255, gives the fallback.
QChar codeChar(const QString& setting, int fallback)
{
    bool ok = false;
    const int code = setting.trimmed().toInt(&ok);
    return QChar(char16_t(ok && code >= 0 && code <= 255 ? code : fallback));
}

} // namespace

// One set of hooks for the whole program, created on first use. The reference is to the shared
// object, so a change affects later runs as well.
TTextLayoutHooks& TextLayoutHooks()
{
    static TTextLayoutHooks hooks;
    return hooks;
}

bool IsDetailTemplate(QStringView line)
{
    return line.contains(u'{') && line.contains(u'}');
}

bool IsSqlMarkerLine(QStringView line)
{
    return line.contains(kSqlMarker);
}

// The match is on a part of the name in any case. A detail column with such a name is written as
// text, so it never enters the sums.
bool IsTimeFieldName(const QString& name)
{
    const QString u = name.toUpper();
    return u.contains(QStringLiteral("SAAT")) || u.contains(QStringLiteral("TIME"));
}

QString TimeFieldText(const TField& field)
{
    const QVariant v = field.Value();
    if (IsDateTimeType(field.DataType()) && !v.isNull()) {
        const QDateTime d = v.toDateTime();
        if (d.isValid())
            return d.time().toString(QStringLiteral("HH:mm"));
        // A variant that holds a bare time does not convert to a valid date and time, so it is
        // tried as a time as well.
        const QTime t = v.toTime();
        if (t.isValid())
            return t.toString(QStringLiteral("HH:mm"));
    }
    const QString text = field.AsString();
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return text;
    // Takes two characters before the first colon and two after it: "2024-01-05 14:30:00" has it
    // at 13, which gives "14:30". With "9:30" the start would be -1 and is held at 0.
    return text.mid(qMax<qsizetype>(0, colon - 2), 5);
}

TLayoutPlaceholder ParseHeaderPlaceholder(const QString& span)
{
    TLayoutPlaceholder ph;
    // The width counts the two delimiters, since the value is printed over them too.
    ph.Width = int(span.size());
    QString inner = span.mid(1, span.size() - 2);
    if (!inner.isEmpty()) {
        const QChar c = inner.at(0);
        if (c == u'%') {
            ph.Words = true;
            inner.remove(0, 1);
        } else if (c == u'$' || c == kEuro) {
            ph.Align = TSpanAlign::Right;
            ph.Decimals = 2;
            inner.remove(0, 1);
        } else if (c == u'>') {
            ph.Align = TSpanAlign::Right;
            ph.Decimals = 0;
            inner.remove(0, 1);
        } else if (c == u'~') {
            ph.Align = TSpanAlign::Right;
            // One digit after "~" sets the decimals: "~3TUTAR" means three decimals and the name
            // TUTAR, "~TUTAR" means two.
            if (inner.size() > 1 && isAsciiDigit(inner.at(1))) {
                ph.Decimals = inner.at(1).unicode() - u'0';
                inner.remove(0, 2);
            } else {
                ph.Decimals = 2;
                inner.remove(0, 1);
            }
        } else if (c == u':') {
            ph.Align = TSpanAlign::Centre;
            inner.remove(0, 1);
        }
    }
    finishName(inner, ph);
    return ph;
}

// Unlike in a header, the first character may also mark grouping and totals, and the second may
// turn the span into a row number or a calculation. Decimals stay negative when no mark sets them,
// which lets the field's type decide later.
TLayoutPlaceholder ParseDetailPlaceholder(const QString& span)
{
    TLayoutPlaceholder ph;
    ph.Width = int(span.size());
    const QString inner = span.mid(1, span.size() - 2);   // inner[0] is position 1
    const QChar p1 = inner.isEmpty() ? QChar() : inner.at(0);
    const QChar p2 = inner.size() > 1 ? inner.at(1) : QChar();

    int markLength = 0;
    // Shared by "~" and "|": a digit right after the mark is the number of decimals and belongs to
    // the mark, otherwise two decimals apply.
    auto digitDecimals = [&] {
        if (p2 != QChar() && isAsciiDigit(p2)) {
            ph.Decimals = p2.unicode() - u'0';
            markLength = 2;
        } else {
            ph.Decimals = 2;
            markLength = 1;
        }
    };
    if (p1 == u'^') {
        ph.Group = true;
        markLength = 1;
    } else if (p1 == u'_') {
        ph.SubGroup = true;
        markLength = 1;
    } else if (p1 == u'~') {
        ph.Align = TSpanAlign::Right;
        ph.Totalled = ph.GrandTotalled = true;
        digitDecimals();
    } else if (p1 == u'|') {
        // Formats like "~" but is left out of the totals.
        ph.Align = TSpanAlign::Right;
        digitDecimals();
    } else if (p1 == u'+') {
        ph.Align = TSpanAlign::Right;
        ph.Totalled = ph.GrandTotalled = true;
        markLength = 1;
    } else if (p1 == u'>') {
        ph.Align = TSpanAlign::Right;
        markLength = 1;
    } else if (p1 == u'$') {
        ph.Align = TSpanAlign::Right;
        ph.Decimals = 2;
        ph.Totalled = ph.GrandTotalled = true;
        markLength = 1;
    } else if (p1 == kEuro) {
        ph.Align = TSpanAlign::Right;
        ph.Decimals = 2;
        // GrandTotalled stays unset, so the column shows in group and sub-group footers but is
        // blank in the final totals line.
        ph.Totalled = true;
        markLength = 1;
    } else if (p1 == u':') {
        ph.Align = TSpanAlign::Centre;
        markLength = 1;
    }

    // The code is looked for at the second position whatever the first one holds, so a row number
    // or calculation needs a character before it.
    if (p2 == u'#') {
        ph.Kind = TLayoutPlaceholder::TKind::RowNumber;
    } else if (p2 == u'&') {
        // ">&01-02" subtracts column 2 from column 1 within the row; with a second "&", as in
        // ">&&01-02", the running sums of the two columns are subtracted instead.
        const bool difference = inner.size() > 2 && inner.at(2) == u'&';
        ph.Kind = difference ? TLayoutPlaceholder::TKind::Difference : TLayoutPlaceholder::TKind::Computed;
        const QString expr = inner.mid(difference ? 3 : 2);
        // Column numbers have two digits and count placeholders from 1. Anything else becomes 0,
        // which refers to no column and counts as zero.
        ph.ColA = allDigits(expr.left(2)) ? expr.left(2).toInt() : 0;
        ph.Op = expr.size() > 2 ? expr.at(2) : QChar();
        ph.ColB = allDigits(expr.mid(3, 2)) ? expr.mid(3, 2).toInt() : 0;
        ph.BA = expr.mid(5).contains(QStringLiteral("BA"));
        if (ph.Decimals < 0)
            ph.Decimals = 2;
    }
    finishName(inner.mid(markLength), ph);
    return ph;
}

// --- Run --------------------------------------------------------------------------------

TTextLayoutRun::TTextLayoutRun(QStringList lines, TDDSet* header, TDDSet* detail, const QString& layoutName)
    : Lines(lines), Header(header), Detail(detail), LayoutName(layoutName)
{
}

void TTextLayoutRun::Run()
{
    I = 0;
    while (I < Lines.size()) {
        if (IsSqlMarkerLine(Lines.at(I))) {
            SqlStep();
            continue;   // line I is taken again
        }
        if (IsDetailTemplate(Lines.at(I))) {
            ExpandDetailLine();
        } else {
            ConvertPrinterCodes();
            FillHeaderLine();
        }
        ++I;
    }
}

void TTextLayoutRun::SqlStep()
{
    if (I < 0 || I >= Lines.size() || !IsSqlMarkerLine(Lines.at(I)))
        return;
    Lines.removeAt(I);
    if (I >= Lines.size())
        return;
    QString sql = Lines.takeAt(I);
    if (TextLayoutHooks().CriteriaClause) {
        const QString clause = TextLayoutHooks().CriteriaClause();
        if (!clause.isEmpty())
            sql = InsertAfterEveryWhere(sql, clause);
    }
    // Done after the criteria are inserted, so a BUGUN within the clause is replaced by the date
    // as well.
    sql.replace(QStringLiteral("BUGUN"), SqlProgramDate());
    ExecSqlTimed(sql);
    // A failed query was reported by the runner; the layout goes on with the detail
    // dataset it had.
    if (FSDM && FSDM->q && FSDM->q->Active())
        Detail = FSDM->q;
}

// Template lines are left alone here. The line is written back even when some codes were bad, and
// the message appears once for each bad code counted.
void TTextLayoutRun::ConvertPrinterCodes()
{
    if (I < 0 || I >= Lines.size() || IsDetailTemplate(Lines.at(I)))
        return;
    QString line = Lines.at(I).toString();
    const int bad = ConvertPrinterCodesInLine(line);
    Lines.replace(I, line);
    for (int k = 0; k < bad; ++k)
        ShowMsg(QStringLiteral("Yazıcı Komutları Hatalı; Formatı <027015> Şeklinde Olmalı"));
}

void TTextLayoutRun::FillHeaderLine()
{
    if (I < 0 || I >= Lines.size() || IsDetailTemplate(Lines.at(I)))
        return;
    QString line = Lines.at(I).toString();
    int from = 0;
    int close = 0;
    for (int open = FindSpan(line, from, close); open >= 0; open = FindSpan(line, from, close)) {
        const int width = close - open + 1;
        TLayoutPlaceholder ph = ParseHeaderPlaceholder(line.mid(open, width));
        ph.Start = open;
        bool isNumber = false;
        const QString value = headerValue(ph, isNumber);
        // The value has to fill the span exactly: the columns after it must keep their place, and
        // the search resumes at the old width.
        line.replace(open, width, FitToSpan(value, width, ph.Align, isNumber));
        // Going on behind the value keeps text from the data from being read as another
        // placeholder.
        from = open + width;
    }
    Lines.replace(I, line);
}

// The fixed names are tried before the header dataset, so a field with the same name is hidden by
// them. isNumber tells the caller how the text is to be fitted.
QString TTextLayoutRun::headerValue(const TLayoutPlaceholder& ph, bool& isNumber) const
{
    isNumber = false;
    const QString& name = ph.Name;
    const QString upper = name.toUpper();
    const TProgramValues& pv = Program();

    if (name == QLatin1String("PYETKILI"))
        return FSDM ? FSDM->UserName : QString();
    if (name == QLatin1String("GTARIH"))
        return trDate(now().date());
    // The program's working date, which can differ from the clock date that GTARIH prints.
    if (name == QLatin1String("BUGUN"))
        return trDate(CurrentProgramDate());
    // "BUGUN+7" prints the program date seven days on. Blanks were removed by the parser, so
    // "BUGUN + 7" works too.
    if (name.startsWith(QLatin1String("BUGUN+")) && allDigits(name.mid(6)))
        return trDate(CurrentProgramDate().addDays(name.mid(6).toLongLong()));
    if (name == QLatin1String("FILITRE"))
        return pv.ReportFilterText;
    if (upper == QLatin1String("UNVAN1"))
        return pv.ReportTitle1;
    if (name == QLatin1String("UNVAN2"))
        return pv.ReportTitle2;
    if (name == QLatin1String("BUSAAT"))
        return now().time().toString(QStringLiteral("HH:mm:ss"));
    if (upper == QLatin1String("ZENKORA")) {
        if (pv.EditionSwitch)
            return QStringLiteral("Zenkora");
        const QString db = pv.CurrentDatabaseName.isEmpty() ? pv.DatabaseName : pv.CurrentDatabaseName;
        // The database name serves as the key and also as the default, so a database without a
        // title of its own prints its name.
        return ReadSetting(QStringLiteral("Rapor Baslik"), db, db);
    }

    TField* field = nullptr;
    if (Header && Header->Active()) {
        QString index = name;
        index.remove(u'.');
        // A dot together with digits means a position instead of a name: "3." takes Field(3), the
        // fourth one, as fields count from 0. A position outside the dataset ends as UNDEFINED.
        if (name.contains(u'.') && allDigits(index)) {
            const int k = index.toInt();
            field = k >= 0 && k < Header->FieldCount() ? Header->Field(k) : nullptr;
        } else {
            field = Header->FindField(name);
        }
    }
    if (!field)
        return kUndefined;

    try {
        // Tested before the type, so the words mark also works for integer fields, with the scale
        // applied.
        if (ph.Words)
            return AmountInWords(field->AsFloat() * ph.Scale);
        if (IsTimeFieldName(field->FieldName()))
            return TimeFieldText(*field);
        const TFieldType type = field->DataType();
        if (IsFloatType(type)) {
            isNumber = true;
            // The placeholder's own decimals win; without them 12.5 keeps two decimals in a
            // currency field but none in a plain float field.
            const int decimals = ph.Decimals >= 0 ? ph.Decimals : (isCurrencyLike(type) ? 2 : 0);
            return FormatTrNumber(field->AsFloat() * ph.Scale, decimals);
        }
        // Integers are printed as the field gives them, so scale and decimals have no effect on
        // them. A null one is not treated as a number.
        isNumber = IsIntegerType(type) && !field->IsNull();
        return field->AsString();
    } catch (const EFieldError&) {
        isNumber = false;
        return kUndefined;
    }
}

// Asks once whether to go on without a field; yes silences later missing fields, no ends the run
// with ETextLayoutAbort. Without the flag the question would return for each row. Names that begin
// with "3" are passed over silently.
void TTextLayoutRun::missingDetailField(const QString& name)
{
    if (m_skipMissingFields || name.startsWith(u'3'))
        return;
    const QString text = name + TranslateText(QStringLiteral(" isimli alan hatali ; Devam Edilsin mi ?"), 1);
    if (!ConfirmMsg(text))
        throw ETextLayoutAbort(text);
    m_skipMissingFields = true;
}

// --- Detail expansion ---------------------------------------------------------------------

namespace {

// A placeholder of the template with its value in the current row and its sums. When numeric is
// set, value is what gets printed and added; otherwise text is printed.
struct TDetailColumn {
    TLayoutPlaceholder ph;
    TField* field = nullptr;
    // Set even when the lookup found nothing, so a missing field is searched for once and not on
    // each row.
    bool resolved = false;
    int decimals = 0;
    // This row.
    bool numeric = false;
    double value = 0;
    QString text;
    // Running sums: all rows, the current group, the current sub-group.
    double sum[3] = {0, 0, 0};
};

// Positions in TDetailColumn::sum, also used as the level of a totals line.
enum { kAll = 0, kGroup = 1, kSub = 2 };

} // namespace

// The working state for one template line; expand sets it up and drives the rest. It edits the
// run's lines and index directly through the reference, so the run has to outlive it.
struct TDetailExpansion {
    TTextLayoutRun& run;
    QString tmpl;
    int length = 0;          // template length
    int splitAt = -1;        // the template's first "é" outside the placeholders
    int ruleLength = 0;      // up to the "é", else the template length
    std::vector<TDetailColumn> cols;
    // Position in cols of the grouping column, -1 when the template has none; subCol works the
    // same way.
    int groupCol = -1;
    int subCol = -1;
    QString groupValue;
    QString subValue;
    int rowsWritten = 0;
    int groupRows = 0;
    int subRows = 0;
    int rowNumber = 0;
    QString upperName;
    QString rowBuffer;
    bool accounting = false;
    bool boldRows = false;
    QChar boldOn;
    QChar boldOff;
    TField* fontField = nullptr;
    TField* koduField = nullptr;

    explicit TDetailExpansion(TTextLayoutRun& r) : run(r) {}

    void insert(QStringView line)
    {
        run.Lines.insert(run.I, line);
        ++run.I;
    }

    // A row or totals line: split at the template's "é" when it is there. Each line
    // kept is written once, straight into the run's lines: a long list holds hundreds
    // of thousands.
    void insertSplit(QStringView line, bool bold)
    {
        // The character is checked again because a footer's count text covers the first 12 places
        // and may have overwritten the "é"; such a line is then written unsplit.
        const bool split = splitAt >= 0 && splitAt < line.size() && line.at(splitAt) == kE;
        auto put = [&](QStringView part, bool on, bool off) {
            // Each bold code takes two characters, ESC and the mode character. The room asked for
            // must match exactly what is copied below.
            QChar* out = run.Lines.insertRoom(run.I, part.size() + (on ? 2 : 0) + (off ? 2 : 0));
            ++run.I;
            if (on) {
                *out++ = kESC;
                *out++ = boldOn;
            }
            out = std::copy(part.begin(), part.end(), out);
            if (off) {
                *out++ = kESC;
                *out++ = boldOff;
            }
        };
        if (!split) {
            put(line, bold, bold);
            return;
        }
        // Bold is switched on before the first part and off after the second, so it spans both
        // lines. The "é" is dropped: split at 40, a line of 80 gives parts of 40 and 39
        // characters.
        put(line.left(splitAt), bold, false);
        put(line.mid(splitAt + 1), false, bold);
    }

    // The sign word is part of the text that must fit the span, and is chosen with the same
    // decimals as the number, so a value shown as zero gets "(-)".
    QString numberText(const TDetailColumn& c, double v) const
    {
        QString s = FormatTrNumber(v, c.decimals);
        if (c.ph.BA)
            s += baSuffix(v, c.decimals);
        return s;
    }

    // Starts from the template, so its fixed text shows in the totals as well. Columns without a
    // total are blanked at their full width, which keeps the start positions of the others right.
    QString totalsLine(int level) const
    {
        QString line = tmpl;
        for (const TDetailColumn& c : cols) {
            const bool show = level == kAll ? c.ph.GrandTotalled : c.ph.Totalled;
            if (!show) {
                line.replace(c.ph.Start, c.ph.Width, QString(c.ph.Width, u' '));
                continue;
            }
            // Group sums get a tiny nudge so that a half rounds up and a zero shows no minus.
            const double v = c.sum[level] + (level == kAll ? 0.0 : 0.00000000001);
            line.replace(c.ph.Start, c.ph.Width, FitToSpan(numberText(c, v), c.ph.Width, c.ph.Align, true));
        }
        return line;
    }

    void writeCountedTotals(int level, const QString& head)
    {
        QString line = totalsLine(level);
        // The head takes the place of the first 12 characters: 8 of label and a count padded to 4.
        // Counts up to 9999 therefore leave the columns in line.
        line = head + line.mid(12);
        insertSplit(line, false);
    }

    void clearSums(int level)
    {
        for (TDetailColumn& c : cols)
            c.sum[level] = 0;
    }

    // Closes the running sub-group and opens the next one. A changed group asks for no heading,
    // since the group's heading must come first, and the end of the data asks for none either.
    // Sums and count are cleared in any case, even when nothing was printed.
    void subFooter(bool withoutTotals, bool withoutHeader, bool exhausted, const QString& newValue)
    {
        // With no rows since the last footer there is nothing to total, so a second call in a row
        // prints no second footer.
        if (subRows > 0 && !withoutTotals) {
            insert(QStringLiteral("  ") + QString(qMax(0, length - 3), u'.'));
            writeCountedTotals(kSub, QStringLiteral("   Adet:") + QString::asprintf("%4d", subRows));
            insert(QString());
        }
        if (!exhausted && !withoutHeader) {
            QString head = QStringLiteral("   Alt Grup : ") + newValue;
            // Dots fill the heading to one less than the template: with length 80 and the value
            // "A1", the 16 characters get 63 dots.
            if (head.size() < length - 1)
                head += QString(length - 1 - head.size(), u'.');
            insert(head);
        }
        clearSums(kSub);
        subRows = 0;
    }

    // Writes the totals of the group that ends, if it had rows, and then the heading of the next
    // one unless the data is exhausted. A sub-group has to be closed before this call.
    void groupFooter(bool exhausted, const QString& newValue)
    {
        if (groupRows > 0) {
            insert(QStringLiteral(" ") + QString(qMax(0, ruleLength - 3), u'_') + QStringLiteral("_"));
            writeCountedTotals(kGroup, QStringLiteral(" Adet : ") + QString::asprintf("%4d", groupRows));
            insert(QString());
        }
        if (!exhausted) {
            if (upperName == QLatin1String("YEVDEF.RPR")) {
                QString head = newValue;
                // Measured before the bold codes are added, as those take no place on paper and
                // would make the dotted line too long.
                const int dots = int(head.size());
                if (boldRows)
                    head = QString(kESC) + boldOn + head + QString(kESC) + boldOff;
                insert(head);
                insert(QString(dots, u'.'));
            } else {
                const QString head = QStringLiteral(" Grup : ") + newValue.left(qMax(0, length - 12));
                insert(head);
                insert(QString(head.size(), u'.'));
            }
        }
        clearSums(kGroup);
        groupRows = 0;
    }

    void parseTemplate()
    {
        int from = 0;
        int close = 0;
        for (int open = FindSpan(tmpl, from, close); open >= 0 && int(cols.size()) < kMaxDetailColumns;
             open = FindSpan(tmpl, from, close)) {
            TDetailColumn c;
            c.ph = ParseDetailPlaceholder(tmpl.mid(open, close - open + 1));
            c.ph.Start = open;
            // The first column marked for grouping is the one used; later ones print as ordinary
            // columns.
            if (c.ph.Group && groupCol < 0)
                groupCol = int(cols.size());
            if (c.ph.SubGroup && subCol < 0)
                subCol = int(cols.size());
            // Row numbers and calculations have no field whose type could decide, so their
            // decimals are fixed here; field columns wait for resolve.
            if (c.ph.Kind != TLayoutPlaceholder::TKind::Field)
                c.decimals = qMax(0, c.ph.Decimals);
            cols.push_back(c);
            from = close + 1;
        }
        // The split point is the first "é" that the layout itself holds outside a span.
        for (qsizetype p = tmpl.indexOf(kE); p >= 0; p = tmpl.indexOf(kE, p + 1)) {
            bool inside = false;
            for (const TDetailColumn& c : cols)
                inside = inside || (p >= c.ph.Start && p < c.ph.Start + c.ph.Width);
            if (!inside) {
                splitAt = int(p);
                break;
            }
        }
        ruleLength = splitAt >= 0 ? splitAt : length;
    }

    // Follows the header's rule for positions, counted from 0, whereas the column numbers in
    // calculations count from 1.
    TField* findField(const QString& name) const
    {
        QString index = name;
        index.remove(u'.');
        if (name.contains(u'.') && allDigits(index)) {
            const int k = index.toInt();
            return k >= 0 && k < run.Detail->FieldCount() ? run.Detail->Field(k) : nullptr;
        }
        return run.Detail->FindField(name);
    }

    void resolve(TDetailColumn& c)
    {
        c.resolved = true;
        c.field = findField(c.ph.Name);
        if (c.ph.Decimals >= 0)
            c.decimals = c.ph.Decimals;
        else
            c.decimals = c.field && isCurrencyLike(c.field->DataType()) ? 2 : 0;
    }

    void fieldValue(TDetailColumn& c)
    {
        // Cleared first so that a missing or failing field prints blank instead of the value of
        // the row before.
        c.numeric = false;
        c.value = 0;
        c.text.clear();
        if (!c.resolved)
            resolve(c);
        if (!c.field) {
            run.missingDetailField(c.ph.Name);
            return;
        }
        try {
            // Group headers write the text outside any span: it is made printable here.
            if (IsTimeFieldName(c.field->FieldName())) {
                c.text = PrintableText(TimeFieldText(*c.field));
            } else if (isDetailNumeric(c.field->DataType())) {
                // The scale is applied before the value is stored, so the sums are in the scaled
                // unit too: 2500000 with "/M" prints and adds 2.5.
                c.value = c.field->AsFloat() * c.ph.Scale;
                c.numeric = true;
            } else {
                c.text = PrintableText(c.field->AsString());
            }
        } catch (const EFieldError&) {
            c.numeric = false;
            c.value = 0;
            c.text.clear();
            run.missingDetailField(c.ph.Name);
        }
    }

    // A text column or a number outside the template counts as zero instead of stopping the
    // report.
    double columnValue(int k) const
    {
        return k >= 1 && k <= int(cols.size()) && cols[k - 1].numeric ? cols[k - 1].value : 0.0;
    }

    void computedValue(TDetailColumn& c) const
    {
        const double a = columnValue(c.ph.ColA);
        const double b = columnValue(c.ph.ColB);
        double v = 0;
        switch (c.ph.Op.unicode()) {
        case u'+': v = a + b; break;
        case u'-': v = a - b; break;
        case u'*': v = a * b; break;
        // Division by zero gives 0, so a ratio column prints a zero for such a row.
        case u'/': v = b == 0 ? 0 : a / b; break;
        default: v = 0;
        }
        c.value = v;
        c.numeric = true;
    }

    // In accounting layouts a row with KODU "100" is added, while "100.01" is printed but not
    // added. When the dataset has no KODU field, no row is added.
    bool rowAddsToTotals() const
    {
        if (!accounting)
            return true;
        return koduField && koduField->AsString().size() == 3;
    }

    // The row written over a buffer kept for the whole run: only the spans change from
    // one row to the next, and insertSplit copies out what is kept.
    const QString& rowLine()
    {
        // Built on the first row from the template's characters, as storage of its own that can be
        // overwritten in place.
        if (rowBuffer.size() != tmpl.size())
            rowBuffer = QString(tmpl.constData(), tmpl.size());
        for (const TDetailColumn& c : cols) {
            const QString number = c.numeric ? numberText(c, c.value) : QString();
            const QString& text = c.numeric ? number : c.text;
            // WriteSpan writes through a bare pointer, so the span must lie wholly inside the
            // buffer.
            if (c.ph.Start >= 0 && c.ph.Width > 0 && c.ph.Start + c.ph.Width <= rowBuffer.size())
                WriteSpan(rowBuffer.data() + c.ph.Start, text, c.ph.Width, c.ph.Align, c.numeric);
            else
                rowBuffer.replace(c.ph.Start, c.ph.Width, FitToSpan(text, c.ph.Width, c.ph.Align, c.numeric));
        }
        return rowBuffer;
    }

    // Handles the current dataset row from reading to writing. The three row counters rise at the
    // end, so during the footers they still describe the rows before this one.
    void row()
    {
        // Values of the row: fields and numbering first, then computed columns, which
        // may refer to any column.
        for (TDetailColumn& c : cols) {
            switch (c.ph.Kind) {
            case TLayoutPlaceholder::TKind::Field:
                fieldValue(c);
                break;
            case TLayoutPlaceholder::TKind::RowNumber:
                // The counter is raised further down, after the footers, so the first row shows 1.
                c.value = rowNumber + 1;
                c.numeric = true;
                break;
            default:
                break;
            }
        }
        for (TDetailColumn& c : cols)
            if (c.ph.Kind == TLayoutPlaceholder::TKind::Computed)
                computedValue(c);

        // Groups are told apart by the formatted text, so numbers that print alike belong to the
        // same group.
        auto keyText = [&](int col) {
            const TDetailColumn& c = cols[col];
            return c.numeric ? FormatTrNumber(c.value, c.decimals) : c.text;
        };
        if (groupCol >= 0) {
            const QString g = keyText(groupCol);
            if (g != groupValue) {
                // The inner group ends before the outer one, so its footer stands above the
                // group's footer.
                if (subCol >= 0 && rowsWritten > 0)
                    subFooter(false, true, false, QString());
                groupFooter(false, g);
                groupValue = g;
                // Forgetting the sub-group makes its heading appear again when the new group
                // begins with the same sub-group value.
                subValue.clear();
            }
        }
        if (subCol >= 0) {
            const QString s = keyText(subCol);
            if (s != subValue) {
                subFooter(rowsWritten == 0, false, false, s);
                subValue = s;
            }
        }
        ++rowNumber;

        // Sums, counted after the footers so that a new group's first row never lands
        // in the previous group's totals.
        if (rowAddsToTotals()) {
            for (TDetailColumn& c : cols) {
                // Adding up row numbers would mean nothing, and difference columns get their sums
                // from the two columns they refer to just below.
                if (!c.numeric || c.ph.Kind == TLayoutPlaceholder::TKind::RowNumber
                    || c.ph.Kind == TLayoutPlaceholder::TKind::Difference)
                    continue;
                for (double& s : c.sum)
                    s += c.value;
            }
        }
        for (TDetailColumn& c : cols) {
            if (c.ph.Kind != TLayoutPlaceholder::TKind::Difference)
                continue;
            const bool okA = c.ph.ColA >= 1 && c.ph.ColA <= int(cols.size());
            const bool okB = c.ph.ColB >= 1 && c.ph.ColB <= int(cols.size());
            for (int level = 0; level < 3; ++level)
                c.sum[level] = (okA ? cols[c.ph.ColA - 1].sum[level] : 0.0) - (okB ? cols[c.ph.ColB - 1].sum[level] : 0.0);
            // The row shows the running balance over the whole list: 100 against 30 prints 70, and
            // a next row of 0 against 20 prints 50. Group footers use the difference within their
            // group.
            c.value = c.sum[kAll];
            c.numeric = true;
        }

        bool bold = false;
        if (boldRows && fontField) {
            try {
                bold = fontField->AsInteger() == 1;
            } catch (const EFieldError&) {
                bold = false;
            }
        }
        insertSplit(rowLine(), bold);
        ++rowsWritten;
        ++groupRows;
        ++subRows;
    }

    // Trial balances: the two balance columns (the last two totalled ones) are the
    // differences of the debit and credit columns before them, never below zero.
    void trialBalance()
    {
        if (!isTrialBalanceLayout(upperName))
            return;
        if (ReadSetting(QStringLiteral("Genel Tanimlar"), QStringLiteral("Mizanda Bakiye Sutunlarini Fark Alarak Hesapla"),
                        QStringLiteral("0"))
            != QLatin1String("1"))
            return;
        std::vector<TDetailColumn*> totalled;
        for (TDetailColumn& c : cols)
            if (c.ph.Totalled)
                totalled.push_back(&c);
        if (totalled.size() < 4)
            return;
        const size_t n = totalled.size();
        // Counted from the right, the last four totalled columns are debit, credit and the two
        // balances: 500 and 300 give balances of 200 and 0.
        const double debit = totalled[n - 4]->sum[kAll];
        const double credit = totalled[n - 3]->sum[kAll];
        totalled[n - 2]->sum[kAll] = qMax(0.0, debit - credit);
        totalled[n - 1]->sum[kAll] = qMax(0.0, credit - debit);
    }

    void expand()
    {
        TLayoutLines& lines = run.Lines;
        tmpl = lines.at(run.I).toString();
        const qsizetype close = tmpl.indexOf(u'}');
        int minRows = 0;
        const QString after = tmpl.mid(close + 1, 2);
        // Two digits right after the first "}" give the least number of rows: "}15" pads a shorter
        // list. Whatever follows the brace is then cut off and not printed.
        if (after.size() == 2 && allDigits(after))
            minRows = after.toInt();
        tmpl.truncate(close + 1);
        length = int(tmpl.size());

        TProgramValues& pv = Program();
        // Taken before the conditions are inserted, so these are the layout's own two lines above
        // the template, with their header values already filled.
        pv.PageHeader1 = run.I >= 2 ? lines.at(run.I - 2).toString() : QString();
        pv.PageHeader2 = run.I >= 1 ? lines.at(run.I - 1).toString() : QString();

        upperName = layoutFileName(run.LayoutName);
        const bool listLayout = upperName.contains(QLatin1String(".RPR")) || upperName.contains(QLatin1String(".LST"));
        const QString conditions = PrintableText(pv.ReportConditions).trimmed();
        if (listLayout && !conditions.isEmpty()) {
            const int at = qMax(0, run.I - 2);
            lines.insert(at, (QStringLiteral(" ") + conditions).left(qMax(0, length - 1)));
            lines.insert(at + 1, QStringView());
            run.I += 2;
        }

        // Blanked before the dataset is checked, so without an open dataset the report shows an
        // empty line and not the raw template.
        lines.replace(run.I, u" ");
        // Blanks instead of removal keep the length and the column positions. It has to happen
        // before parseTemplate, as the rows are copied from this text.
        tmpl.replace(u'{', u' ');
        tmpl.replace(u'}', u' ');

        if (!run.Detail || !run.Detail->Active())
            return;

        parseTemplate();
        accounting = isAccountingLayout(upperName);
        boldRows = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("FONT Alanina Göre Koyu Yaz"), QStringLiteral("0"))
            == QLatin1String("1");
        if (boldRows) {
            boldOn = codeChar(ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("Dos Çıktısında Koyu Yazı Modu"),
                                            QStringLiteral("71")),
                              71);
            boldOff = codeChar(ReadPcSetting(QStringLiteral("Printer"),
                                             QStringLiteral("Dos Çıktısında Koyu Yazı Modu İptali"), QStringLiteral("72")),
                               72);
        }

        TDDSet* detail = run.Detail;
        // Runs on any way out of the walk, also when a missing field ends the report: screen
        // updates are enabled again and the dataset returns to its first row. Errors from First
        // are swallowed because an exception leaving a destructor would end the program.
        struct TWalkGuard {
            TDDSet* ds;
            ~TWalkGuard()
            {
                ds->EnableControls();
                try {
                    ds->First();
                } catch (...) {
                }
            }
        };
        detail->DisableControls();
        TWalkGuard guard{detail};

        fontField = boldRows ? detail->FindField(QStringLiteral("Font")) : nullptr;
        koduField = accounting ? detail->FindField(QStringLiteral("KODU")) : nullptr;

        // The walk reads every row anyway: the lines it adds get their room at once
        // (a row's characters with the bold codes around it) rather than being moved
        // each time the buffer fills.
        const qsizetype perRow = splitAt >= 0 ? 2 : 1;
        // A negative count is taken as zero. The number serves just to reserve room; the walk
        // itself goes by Eof.
        const qsizetype rows = qMax<qsizetype>(0, detail->RecordCount());
        lines.reserve(perRow * rows + 16, (length + 4) * rows);
        detail->First();
        while (!detail->Eof()) {
            row();
            detail->Next();
        }

        // The last groups have no following row to close them, so it is done here, inner before
        // outer and without a new heading.
        if (subCol >= 0 && rowsWritten > 0)
            subFooter(false, false, true, QString());
        if (groupCol >= 0)
            groupFooter(true, QString());

        trialBalance();
        insert(QStringLiteral(" ") + QString(qMax(0, ruleLength - 2), u'=') + QStringLiteral("="));
        insertSplit(totalsLine(kAll), false);

        // Dataset rows count here, not printed lines: 12 rows with a minimum of 15 get three empty
        // lines after the totals.
        for (int k = rowsWritten; k < minRows; ++k)
            insert(QString());

        if (!upperName.contains(QLatin1String(".RPF"))
            && ReadSetting(QStringLiteral("Rapor Ciktisi"), QStringLiteral("Listelenen Kismi Yazsin"), QStringLiteral("1"))
                == QLatin1String("1")) {
            insert(QStringLiteral(" "));
            insert(QStringLiteral(" _______________"));
            insert(TranslateText(QStringLiteral(" Listelenen")) + QString::asprintf("%5d", rowsWritten));
        }
    }
};

void TTextLayoutRun::ExpandDetailLine()
{
    if (I < 0 || I >= Lines.size() || !IsDetailTemplate(Lines.at(I)))
        return;
    TDetailExpansion expansion(*this);
    // Cleared first so that an expansion ended by an exception leaves 0 and not the count of an
    // earlier template line.
    m_rowsWritten = 0;
    expansion.expand();
    m_rowsWritten = expansion.rowsWritten;
}
