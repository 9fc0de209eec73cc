/*
 * Turns what the user typed and chose on a list form into one SELECT statement. The extra
 * condition is split into tokens and parsed by recursive descent into a filter tree, while each
 * filter box becomes a small tree of its own through BoxCondition. BuildStdAdoSelect renders these
 * trees to SQL, joins them with the form's own condition and the tab condition by AND, and then
 * adds the row limit, columns and order. The extra condition has to be parsed beforehand, since
 * the query carries it as a tree and not as text.
 */
#include "StdAdoQuery.h"

#include "StdDevRules.h"

#include <QDate>
#include <QLocale>

namespace {

// --- Extra condition grammar ----------------------------------------------------------

struct Token {
    // End is the default kind, which tokenize uses twice: as the closing token and as the sign
    // that no operator matched.
    enum Kind { Word, Ident, String, Number, Op, End } kind = End;
    QString text;
    int pos = 0;   // 0-based
};

// Takes the 0-based token position and reports it 1-based. Because it never returns, field() and
// literal() may end with a call to it instead of a return value.
[[noreturn]] void fail(const QString& what, int pos)
{
    throw EExtraFilterError(what, pos + 1);
}

// Splits the text into tokens and closes the list with an End token placed at the text's length,
// so the parser can look ahead without a bounds check. KODU >= '10' gives Word at 0, Op at 5,
// String at 8 and End at 12.
QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // This test has to come before the operators: "-" is one of them, so "--" would otherwise
        // be read as two minus signs. Inside quotes or brackets the same characters are plain
        // text, because those are consumed whole further down.
        if (s.mid(i, 2) == QLatin1String("--") || s.mid(i, 2) == QLatin1String("/*"))
            fail(QStringLiteral("açıklama işaretine izin verilmez"), i);
        if (c == QLatin1Char(';'))
            fail(QStringLiteral("\";\" kullanılamaz"), i);
        Token t;
        t.pos = i;
        if (c == QLatin1Char('\'')) {
            QString v;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("kapanmayan tırnak"), i);
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text, so 'A''B' gives A'B; a
                    // single one ends it.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += s[j++];
            }
            t.kind = Token::String;
            t.text = v;
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            QString v;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("kapanmayan köşeli parantez"), i);
                if (s[j] == QLatin1Char(']')) {
                    // The same doubling rule as for quotes: [A]]B] names the field A]B.
                    if (j + 1 < n && s[j + 1] == QLatin1Char(']')) {
                        v += QLatin1Char(']');
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += s[j++];
            }
            t.kind = Token::Ident;
            t.text = v;
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            // The number is kept as typed, without a sign. "12", "12.5", "12." and ".5" are all
            // read here; for ".5" the first digit loop simply takes nothing.
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // Refuses "12ab" and "1e5" as a whole instead of splitting them into a number followed
            // by a word.
            if (j < n && (s[j].isLetter() || s[j] == QLatin1Char('_')))
                fail(QStringLiteral("sayı okunamadı"), i);
            t.kind = Token::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.kind = Token::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            // The two-character operators stand first, since the first match wins: with "<" ahead
            // of "<=", the text "<=" would become "<" and "=".
            static const char* ops[] = {"<=", ">=", "<>", "!=", "<", ">", "=", "(", ")", ",", "-"};
            for (const char* op : ops) {
                const QString o = QString::fromLatin1(op);
                if (s.mid(i, o.size()) == o) {
                    t.kind = Token::Op;
                    t.text = o;
                    break;
                }
            }
            if (t.kind != Token::Op)
                fail(QStringLiteral("\"%1\" kullanılamaz").arg(c), i);
            i += int(t.text.size());
        }
        out << t;
    }
    Token end;
    end.pos = n;
    out << end;
    return out;
}

// One method per precedence level: orExpr calls andExpr, andExpr calls notExpr, and notExpr
// reaches a predicate or goes back to orExpr for parentheses. The token list is the parser's own,
// but the fields are held by reference, so the caller's list must outlive the parser.
class Parser {
public:
    Parser(const QString& text, const QList<TFilterField>& fields) : m_tokens(tokenize(text)), m_fields(fields) {}

    TFilterNode parse()
    {
        TFilterNode n = orExpr();
        // Tokens left over after a complete expression are an error, so "A = 1 B = 2" fails at B
        // instead of silently dropping the second condition.
        if (peek().kind != Token::End)
            fail(QStringLiteral("beklenmeyen \"%1\"").arg(peek().text), peek().pos);
        return n;
    }

private:
    const Token& peek() const { return m_tokens[m_at]; }
    // This steps over the End token too, after which peek() would read past the list. A caller
    // must therefore refuse End before it peeks again, as field() and literal() do by testing the
    // kind first. The accept methods never match End and so cannot pass it.
    Token next() { return m_tokens[m_at++]; }
    bool isWord(const Token& t, const char* w) const
    {
        // Only bare words count as keywords. A field that is itself called NOT can still be
        // reached as [NOT].
        return t.kind == Token::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptWord(const char* w)
    {
        if (!isWord(peek(), w))
            return false;
        ++m_at;
        return true;
    }
    bool acceptOp(const char* o)
    {
        if (peek().kind != Token::Op || peek().text != QLatin1String(o))
            return false;
        ++m_at;
        return true;
    }
    void expectOp(const char* o)
    {
        if (!acceptOp(o))
            fail(QStringLiteral("\"%1\" bekleniyor").arg(QLatin1String(o)), peek().pos);
    }

    // Being the outermost level, OR binds loosest: A = 1 OR B = 2 AND C = 3 becomes Or(A = 1,
    // And(B = 2, C = 3)). A single part is returned without a group around it.
    TFilterNode orExpr()
    {
        QList<TFilterNode> parts{andExpr()};
        while (acceptWord("OR"))
            parts << andExpr();
        return parts.size() == 1 ? parts.first() : TFilterNode::Group(TFilterGroup::Or, parts);
    }
    TFilterNode andExpr()
    {
        QList<TFilterNode> parts{notExpr()};
        while (acceptWord("AND"))
            parts << notExpr();
        return parts.size() == 1 ? parts.first() : TFilterNode::Group(TFilterGroup::And, parts);
    }
    // NOT takes just the next term, so NOT A = 1 AND B = 2 negates the first comparison alone. It
    // is stored as a NotAnd group with one child, and the recursion allows NOT to be repeated.
    TFilterNode notExpr()
    {
        if (acceptWord("NOT"))
            return TFilterNode::Group(TFilterGroup::NotAnd, {notExpr()});
        if (acceptOp("(")) {
            TFilterNode n = orExpr();
            expectOp(")");
            // A lone condition in parentheses is still one group, kept as written.
            return n.isGroup ? n : TFilterNode::Group(TFilterGroup::And, {n});
        }
        return predicate();
    }

    // Returns the name as the field list spells it, whatever case was typed, so the tree holds
    // known names only.
    QString field()
    {
        const Token t = next();
        if (t.kind != Token::Word && t.kind != Token::Ident)
            fail(QStringLiteral("alan adı bekleniyor"), t.pos);
        // Tested before the name lookup so that a function call is reported as such and not as an
        // unknown field.
        if (t.kind == Token::Word && peek().kind == Token::Op && peek().text == QLatin1String("("))
            fail(QStringLiteral("işlev kullanılamaz: %1").arg(t.text), t.pos);
        for (const TFilterField& f : m_fields)
            if (f.name.compare(t.text, Qt::CaseInsensitive) == 0)
                return f.name;
        fail(QStringLiteral("bilinmeyen alan: %1").arg(t.text), t.pos);
    }

    // Numbers stay text, with the minus put back in front, so no digits are lost through a
    // floating-point conversion. A minus before a string is refused.
    QVariant literal()
    {
        const bool negative = acceptOp("-");
        const Token t = next();
        if (t.kind == Token::Number)
            return negative ? QStringLiteral("-") + t.text : t.text;
        if (t.kind == Token::String && !negative)
            return t.text;
        fail(QStringLiteral("değer bekleniyor"), t.pos);
    }

    TFilterNode predicate()
    {
        const QString f = field();
        const Token& t = peek();
        if (t.kind == Token::Op) {
            static const QList<QPair<QString, TFilterOp>> ops{
                {QStringLiteral("="), TFilterOp::Equal},       {QStringLiteral("<>"), TFilterOp::NotEqual},
                {QStringLiteral("!="), TFilterOp::NotEqual},   {QStringLiteral("<"), TFilterOp::Less},
                {QStringLiteral("<="), TFilterOp::LessEqual},  {QStringLiteral(">"), TFilterOp::Greater},
                {QStringLiteral(">="), TFilterOp::GreaterEqual}};
            for (const auto& [text, op] : ops)
                if (t.text == text) {
                    // The right side has to be a literal, so comparing two columns, as in A = B,
                    // fails at B.
                    ++m_at;
                    return TFilterNode::Cond(f, op, literal());
                }
            fail(QStringLiteral("karşılaştırma bekleniyor"), t.pos);
        }
        if (acceptWord("IS")) {
            const bool negated = acceptWord("NOT");
            if (!acceptWord("NULL"))
                fail(QStringLiteral("NULL bekleniyor"), peek().pos);
            return TFilterNode::Cond(f, negated ? TFilterOp::IsNotNull : TFilterOp::IsNull);
        }
        const bool negated = acceptWord("NOT");
        if (acceptWord("LIKE")) {
            const Token v = next();
            if (v.kind != Token::String)
                fail(QStringLiteral("LIKE için metin bekleniyor"), v.pos);
            return TFilterNode::Cond(f, negated ? TFilterOp::NotLike : TFilterOp::Like, v.text);
        }
        if (acceptWord("IN")) {
            expectOp("(");
            // The first literal is mandatory, so an empty "IN ()" is refused, and so is a
            // sub-select, because SELECT is a word and not a literal.
            QVariantList values{literal()};
            while (acceptOp(","))
                values << literal();
            expectOp(")");
            return TFilterNode::Cond(f, negated ? TFilterOp::NotIn : TFilterOp::In, values);
        }
        if (acceptWord("BETWEEN")) {
            const QVariant a = literal();
            // The AND between the bounds is consumed here and never reaches andExpr: A BETWEEN 1
            // AND 5 AND B = 2 gives two conditions, not three.
            if (!acceptWord("AND"))
                fail(QStringLiteral("AND bekleniyor"), peek().pos);
            const QVariant b = literal();
            return TFilterNode::Cond(f, negated ? TFilterOp::NotBetween : TFilterOp::Between, QVariantList{a, b});
        }
        fail(QStringLiteral("karşılaştırma bekleniyor"), peek().pos);
    }

    QList<Token> m_tokens;
    const QList<TFilterField>& m_fields;
    int m_at = 0;
};

const TFilterField* findField(const QList<TFilterField>& fields, const QString& name)
{
    for (const TFilterField& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace

TFilterNode ParseExtraFilter(const QString& text, const QList<TFilterField>& fields)
{
    // The parser would demand a field name even for blank text, so that case is answered first.
    if (text.trimmed().isEmpty())
        return TFilterNode::Group(TFilterGroup::And, {});
    return Parser(text, fields).parse();
}

// Splits off a leading operator, then chooses the condition by the field's type. ">= 100" on a
// number column gives GreaterEqual with "100".
TFilterNode BoxCondition(const TFilterField& field, const QString& typed)
{
    QString text = typed.trimmed();
    TFilterOp op = TFilterOp::Equal;
    bool hasOp = false;
    static const QList<QPair<QString, TFilterOp>> prefixes{
        {QStringLiteral(">="), TFilterOp::GreaterEqual}, {QStringLiteral("<="), TFilterOp::LessEqual},
        {QStringLiteral("<>"), TFilterOp::NotEqual},     {QStringLiteral("<"), TFilterOp::Less},
        {QStringLiteral("="), TFilterOp::Equal},         {QStringLiteral(">"), TFilterOp::Greater}};
    // The first match wins, so the two-character prefixes come before "<", "=" and ">".
    for (const auto& [prefix, o] : prefixes)
        if (text.startsWith(prefix)) {
            op = o;
            hasOp = true;
            text = text.mid(prefix.size()).trimmed();
            break;
        }
    // Also covers an operator typed without a value yet, which asks for nothing.
    if (text.isEmpty())
        return TFilterNode::Group(TFilterGroup::And, {});

    // A lookup field is compared by the type of the value it shows, not by its own type.
    const TFieldType type = field.lookup ? field.lookupResultType : field.type;
    if (IsDateTimeType(type) && !field.timeOfDay) {
        const QDate d = FilterDateValue(text);
        if (!d.isValid())
            return TFilterNode::Cond(field.name, op, text);   // refused by the renderer
        // A typed date means the whole day, whatever time the column holds.
        const QVariant day(d), nextDay(d.addDays(1));
        auto cond = [&](TFilterOp o, const QVariant& v) { return TFilterNode::Cond(field.name, o, v); };
        // For a day D, "=" becomes from D up to but not including D+1, and "<>" the two ranges
        // outside it. "<=" turns into before D+1, so that times later on D still count, and ">"
        // into from D+1 on. "<" and ">=" are already right with the start of D.
        switch (op) {
        case TFilterOp::Equal:
            return TFilterNode::Group(TFilterGroup::And, {cond(TFilterOp::GreaterEqual, day), cond(TFilterOp::Less, nextDay)});
        case TFilterOp::NotEqual:
            return TFilterNode::Group(TFilterGroup::Or, {cond(TFilterOp::Less, day), cond(TFilterOp::GreaterEqual, nextDay)});
        case TFilterOp::LessEqual: return cond(TFilterOp::Less, nextDay);
        case TFilterOp::Greater: return cond(TFilterOp::GreaterEqual, nextDay);
        default: return cond(op, day);
        }
    }
    // "AB" searches for AB%, and a typed "%AB%" is kept because it already ends with the wildcard.
    // An explicit "=AB" skips this branch and asks for an exact match.
    if (IsStringType(type) && !hasOp)
        return TFilterNode::Cond(field.name, TFilterOp::Like, text.endsWith(QLatin1Char('%')) ? text : text + QLatin1Char('%'));
    return TFilterNode::Cond(field.name, op, text);
}

QString ToggleSortField(const QString& current, const QString& clicked)
{
    // The alias is replaced before the comparison, so a second click on HESAPKODU finds KODU as
    // the current sort and clears it.
    const QString column = clicked.compare(QLatin1String("HESAPKODU"), Qt::CaseInsensitive) == 0 ? QStringLiteral("KODU")
                                                                                                 : clicked;
    return column.compare(current, Qt::CaseInsensitive) == 0 ? QString() : column;
}

TStdAdoSelect BuildStdAdoSelect(const TStdAdoQuery& q, const QList<TFilterField>& fields, SqlDialect dialect)
{
    TFilterOptions options;
    options.dialect = dialect;
    options.completeWildcard = false;
    options.castFloatToInt = false;
    TFilterRenderer plain(fields, options);
    // The second renderer differs from the first in containsFields alone; it serves the name
    // search, while boxes and the extra condition use the plain one.
    options.containsFields = q.nameSearchFields;
    TFilterRenderer names(fields, options);

    TStdAdoSelect out;
    QStringList where;
    // Each part is bracketed because the parts are joined by AND: an OR inside the form's
    // condition would otherwise split the whole WHERE.
    if (!q.eFilter.trimmed().isEmpty())
        where << QLatin1Char('(') + q.eFilter.trimmed() + QLatin1Char(')');
    for (const auto& [name, text] : q.boxes) {
        const TFilterField* f = findField(fields, name);
        // The lookup runs before the text is examined, so an unknown field name throws even when
        // its box is empty.
        if (!f)
            throw EFilterError(QStringLiteral("Filtrede bilinmeyen alan: %1").arg(name));
        TFilterNode node = BoxCondition(*f, text);
        if (node.isEmpty())
            continue;
        // Only a Like condition on the first name field is widened. Typing "=AB" there gives Equal
        // and searches that one column.
        const bool nameSearch = !q.nameSearchFields.isEmpty() &&
                                q.nameSearchFields.first().compare(f->name, Qt::CaseInsensitive) == 0 &&
                                node.op == TFilterOp::Like;
        if (nameSearch) {
            QList<TFilterNode> any;
            for (const QString& other : q.nameSearchFields)
                any << TFilterNode::Cond(other, TFilterOp::Like, node.values);
            node = TFilterNode::Group(TFilterGroup::Or, any);
        }
        QString sql;
        try {
            sql = (nameSearch ? names : plain).Render(node);
        } catch (const EFilterValueError&) {
            continue;   // a value that does not fit its column asks for nothing
        }
        if (sql.isEmpty())
            continue;
        where << (node.isGroup ? QLatin1Char('(') + sql + QLatin1Char(')') : sql);
        // A search should reach rows beyond the standing limit, so a box that yields a condition
        // drops it; ignored boxes leave it in place.
        out.topKept = false;
    }
    if (!q.tabField.isEmpty() && !q.tabCaption.isEmpty()) {
        const TFilterField* f = findField(fields, q.tabField);
        if (!f)
            throw EFilterError(QStringLiteral("Filtrede bilinmeyen alan: %1").arg(q.tabField));
        const QString tab = TabConditionSql(f->name, q.tabCaption, dialect);
        if (!tab.isEmpty()) {
            where << QLatin1Char('(') + tab + QLatin1Char(')');
            out.topKept = false;
        }
    }
    // Unlike a box or the tab, the extra condition keeps the row limit. Rendering it stands
    // outside the try above, so a value error here goes to the caller.
    const QString extra = plain.Render(q.extra);
    if (!extra.isEmpty())
        where << QLatin1Char('(') + extra + QLatin1Char(')');
    out.allFilter = where.join(QStringLiteral(" AND "));

    bool topOk = false;
    const int top = q.top.trimmed().toInt(&topOk);
    QString sql = QStringLiteral("SELECT ");
    if (q.distinct)
        sql += QStringLiteral("DISTINCT ");
    // "100" gives TOP 100; blank text, "abc", "0" and "-5" give no limit. After this step topKept
    // tells whether the SELECT really carries a TOP.
    if (out.topKept && topOk && top > 0)
        sql += QStringLiteral("TOP ") + QString::number(top) + QLatin1Char(' ');
    else
        out.topKept = false;
    QStringList cols;
    for (const QString& c : q.columns)
        cols << FilterIdent(c);
    sql += (cols.isEmpty() ? QStringLiteral("*") : cols.join(QLatin1Char(','))) + QStringLiteral(" FROM ") +
           FilterIdent(q.table);
    if (!out.allFilter.isEmpty())
        sql += QStringLiteral(" WHERE ") + out.allFilter;
    // A column chosen by the user replaces the form's own order completely; the two are not
    // combined.
    if (!q.sortField.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + FilterIdent(q.sortField);
    else if (!q.eOrder.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + q.eOrder.trimmed();
    out.sql = sql;
    return out;
}

QString ListCountText(qint64 count)
{
    QLocale locale(QLocale::Turkish, QLocale::Turkey);
    // These options leave the group separators on, so 1234567 is shown as 1.234.567.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(count);
}
