#include "FrxScript.h"

#include "FrxLexer.h"
#include "FrxObjects.h"

namespace {

struct TUnsupported {
    QString What;
    int Line;
};

struct TExitSignal {};
struct TBreakSignal {};
struct TContinueSignal {};

bool IsUnsupportedWord(const TFrxToken& t)
{
    for (const char* w : {"goto", "asm", "inherited", "label"})
        if (t.IsWord(w))
            return true;
    return false;
}

// Constant expressions of const sections and array bounds: literals, operators, the
// script library's functions and the constants declared before.
class TConstScope : public IFrxEvalContext {
public:
    explicit TConstScope(const QHash<QString, QVariant>& consts) : m_consts(consts) {}
    bool ResolvePath(const QStringList& parts, QVariant& value) override
    {
        if (parts.size() != 1 || !m_consts.contains(parts[0].toUpper()))
            return false;
        value = m_consts.value(parts[0].toUpper());
        return true;
    }
    bool CallFunction(const TFrxExpr&, IFrxEvalContext&, QVariant&) override { return false; }
    const TFrxFormatSettings& FormatSettings() const override { return m_settings; }

private:
    const QHash<QString, QVariant>& m_consts;
    TFrxFormatSettings m_settings;
};

class TParser {
public:
    explicit TParser(TFrxLexer& lex) : m_lex(lex) {}

    // The constants declared so far (upper-cased), for array bounds and later constants.
    QHash<QString, QVariant> Consts;

    PFrxStmt Block()
    {
        const TFrxToken begin = m_lex.Take();
        if (!begin.IsWord("begin"))
            m_lex.Fail(QStringLiteral("'begin' bekleniyor"));
        auto block = List(begin.Line, {"end"});
        Expect("end");
        return block;
    }

    // Statements separated by ';' up to one of the words that close them (not taken).
    std::shared_ptr<TFrxStmt> List(int line, std::initializer_list<const char*> closers)
    {
        auto block = std::make_shared<TFrxStmt>();
        block->Kind = TFrxStmt::Block;
        block->Line = line;
        auto closing = [&] {
            for (const char* w : closers)
                if (m_lex.Peek().IsWord(w))
                    return true;
            return false;
        };
        for (;;) {
            while (m_lex.Peek().Is(";"))
                m_lex.Take();
            if (closing())
                return block;
            if (m_lex.Peek().Type == TFrxToken::End)
                m_lex.Fail(QStringLiteral("'%1' bekleniyor").arg(QLatin1String(*closers.begin())));
            block->Body << Statement();
            if (!m_lex.Peek().Is(";") && !closing())
                m_lex.Fail(QStringLiteral("';' bekleniyor"));
        }
    }

    void ExpectSymbol(const char* symbol)
    {
        if (!m_lex.Peek().Is(symbol))
            m_lex.Fail(QStringLiteral("'%1' bekleniyor").arg(QLatin1String(symbol)));
        m_lex.Take();
    }

    void Expect(const char* word)
    {
        if (!m_lex.Peek().IsWord(word))
            m_lex.Fail(QStringLiteral("'%1' bekleniyor").arg(QLatin1String(word)));
        m_lex.Take();
    }

    PFrxStmt Statement()
    {
        const TFrxToken t = m_lex.Peek();
        if (IsUnsupportedWord(t))
            throw TUnsupported{t.Text, t.Line};
        if (t.IsWord("begin"))
            return Block();
        auto s = std::make_shared<TFrxStmt>();
        s->Line = t.Line;
        if (t.IsWord("if")) {
            m_lex.Take();
            s->Kind = TFrxStmt::If;
            s->Value = FrxParseExpressionAt(m_lex);
            Expect("then");
            s->Then = EmptyOr();
            if (m_lex.Peek().IsWord("else")) {
                m_lex.Take();
                s->Else = EmptyOr();
            }
            return s;
        }
        if (t.IsWord("for")) {
            m_lex.Take();
            s->Kind = TFrxStmt::For;
            const TFrxToken counter = m_lex.Peek();
            if (counter.Type != TFrxToken::Ident)
                m_lex.Fail(QStringLiteral("Döngü değişkeni bekleniyor"));
            s->Target = FrxParseExpressionAt(m_lex);
            if (s->Target->Kind != TFrxExpr::Path || !m_lex.Peek().Is(":="))
                m_lex.Fail(QStringLiteral("':=' bekleniyor"));
            m_lex.Take();
            s->Value = FrxParseExpressionAt(m_lex);
            if (m_lex.Peek().IsWord("downto"))
                s->Down = true;
            else if (!m_lex.Peek().IsWord("to"))
                m_lex.Fail(QStringLiteral("'to' bekleniyor"));
            m_lex.Take();
            s->Limit = FrxParseExpressionAt(m_lex);
            Expect("do");
            s->Then = EmptyOr();
            return s;
        }
        if (t.IsWord("while") || t.IsWord("with")) {
            m_lex.Take();
            s->Kind = t.IsWord("while") ? TFrxStmt::While : TFrxStmt::With;
            (s->Kind == TFrxStmt::While ? s->Value : s->Target) = FrxParseExpressionAt(m_lex);
            if (s->Kind == TFrxStmt::With && s->Target->Kind != TFrxExpr::Path)
                m_lex.Fail(QStringLiteral("'with' sonrasında bir nesne bekleniyor"));
            Expect("do");
            s->Then = EmptyOr();
            return s;
        }
        if (t.IsWord("repeat")) {
            m_lex.Take();
            s->Kind = TFrxStmt::Repeat;
            s->Body = List(t.Line, {"until"})->Body;
            Expect("until");
            s->Value = FrxParseExpressionAt(m_lex);
            return s;
        }
        if (t.IsWord("case"))
            return CaseStatement();
        if (t.IsWord("try")) {
            m_lex.Take();
            s->Kind = TFrxStmt::Try;
            s->Body = List(t.Line, {"except", "finally"})->Body;
            if (m_lex.Peek().IsWord("except")) {
                m_lex.Take();
                if (m_lex.Peek().IsWord("on")) {
                    // except on E: Exception do ...: the script knows one kind of fault,
                    // so the first handler takes it, with E.Message its text.
                    m_lex.Take();
                    const TFrxToken first = m_lex.Take();
                    if (first.Type != TFrxToken::Ident)
                        m_lex.Fail(QStringLiteral("Hata sınıfı bekleniyor"));
                    if (m_lex.Peek().Is(":")) {
                        m_lex.Take();
                        if (m_lex.Take().Type != TFrxToken::Ident)
                            m_lex.Fail(QStringLiteral("Hata sınıfı bekleniyor"));
                        auto name = std::make_shared<TFrxExpr>();
                        name->Kind = TFrxExpr::Path;
                        name->Parts << first.Text;
                        name->Text = first.Text;
                        s->Target = name;
                    }
                    Expect("do");
                    s->Else = EmptyOr();
                    while (m_lex.Peek().Is(";"))
                        m_lex.Take();
                    if (m_lex.Peek().IsWord("on") || m_lex.Peek().IsWord("else"))
                        m_lex.Fail(QStringLiteral("Tek bir 'on' bölümü çalıştırılır"));
                } else {
                    s->Else = List(t.Line, {"end"});
                }
            } else {
                m_lex.Take();
                s->Finally = List(t.Line, {"end"});
            }
            Expect("end");
            return s;
        }
        if (t.IsWord("raise")) {
            // raise; (again, in an except part) / raise Exception.Create('...') /
            // raise Exception.CreateFmt('... %s', [x]) / raise <text>
            m_lex.Take();
            s->Kind = TFrxStmt::Raise;
            if (m_lex.Peek().Is(";") || m_lex.Peek().IsWord("end") || m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("until"))
                return s;
            const TFrxToken start = m_lex.Peek();
            PFrxExpr e = FrxParseExpressionAt(m_lex);
            if (e->Kind == TFrxExpr::Call && e->Name.count(QLatin1Char('.')) == 1) {
                const QString ctor = e->Name.section(QLatin1Char('.'), 1).toUpper();
                if (ctor != QLatin1String("CREATE") && ctor != QLatin1String("CREATEFMT"))
                    m_lex.Fail(QStringLiteral("Hata sınıfından sonra Create bekleniyor"));
                // The constructor's arguments are those of Format (CreateFmt) or the message.
                auto call = std::make_shared<TFrxExpr>(*e);
                call->Name = ctor == QLatin1String("CREATE") ? QStringLiteral("VarToStr") : QStringLiteral("Format");
                call->UpperName = call->Name.toUpper();
                call->Text = start.Text;
                e = call;
            }
            s->Value = e;
            return s;
        }
        if (t.IsWord("exit") || t.IsWord("break") || t.IsWord("continue")) {
            m_lex.Take();
            s->Kind = t.IsWord("exit") ? TFrxStmt::Exit : t.IsWord("break") ? TFrxStmt::Break : TFrxStmt::Continue;
            return s;
        }
        if (t.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Deyim bekleniyor"));
        PFrxExpr e = FrxParseExpressionAt(m_lex);
        if (m_lex.Peek().Is(":=")) {
            if (e->Kind != TFrxExpr::Path && e->Kind != TFrxExpr::Index)
                m_lex.Fail(QStringLiteral("Yalnızca değişkenlere ve nesne özelliklerine atama yapılabilir"));
            m_lex.Take();
            s->Kind = TFrxStmt::Assign;
            s->Target = e;
            s->Value = FrxParseExpressionAt(m_lex);
            return s;
        }
        if (e->Kind != TFrxExpr::Call && e->Kind != TFrxExpr::Path)
            m_lex.Fail(QStringLiteral("Deyim bekleniyor"));
        s->Kind = TFrxStmt::Call;
        s->Value = e;
        return s;
    }

    // case <selector> of 1: ...; 2, 3: ...; 4..6: ...; else ... end
    PFrxStmt CaseStatement()
    {
        const TFrxToken t = m_lex.Take();
        auto s = std::make_shared<TFrxStmt>();
        s->Kind = TFrxStmt::Case;
        s->Line = t.Line;
        s->Value = FrxParseExpressionAt(m_lex);
        Expect("of");
        for (;;) {
            while (m_lex.Peek().Is(";"))
                m_lex.Take();
            if (m_lex.Peek().IsWord("end"))
                break;
            if (m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("otherwise")) {
                m_lex.Take();
                s->Else = List(t.Line, {"end"});
                break;
            }
            QList<QPair<PFrxExpr, PFrxExpr>> labels;
            for (;;) {
                PFrxExpr from = FrxParseExpressionAt(m_lex), to;
                if (m_lex.Peek().Is("..") || m_lex.Peek().Is(".")) {
                    if (m_lex.Take().Is(".") && !m_lex.Take().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    to = FrxParseExpressionAt(m_lex);
                }
                labels.append({from, to});
                if (!m_lex.Peek().Is(","))
                    break;
                m_lex.Take();
            }
            ExpectSymbol(":");
            s->Labels << labels;
            s->Branches << EmptyOr();
        }
        Expect("end");
        return s;
    }

    // The statement after then/else, which may be empty ("if x then else y").
    PFrxStmt EmptyOr()
    {
        if (m_lex.Peek().Is(";") || m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("end") || m_lex.Peek().IsWord("until")) {
            auto s = std::make_shared<TFrxStmt>();
            s->Kind = TFrxStmt::Block;
            return s;
        }
        return Statement();
    }

    // var a, b: Integer; s: String; t: array[1..3] of TKalem;  -> the names with the
    // values they start with (arrays and records filled, other types empty).
    QList<QPair<QString, QVariant>> VarSection()
    {
        QList<QPair<QString, QVariant>> vars;
        m_lex.Take();  // var
        while (m_lex.Peek().Type == TFrxToken::Ident && !IsSectionWord(m_lex.Peek())) {
            for (const auto& [n, v] : Declaration(QStringLiteral("Değişken adı bekleniyor")))
                vars.append({n, v});
            ExpectSymbol(";");
        }
        return vars;
    }

    // "a, b: T": the names (upper-cased), each with the value a T starts with.
    QList<QPair<QString, QVariant>> Declaration(const QString& nameExpected)
    {
        QStringList names;
        for (;;) {
            const TFrxToken n = m_lex.Take();
            if (n.Type != TFrxToken::Ident)
                m_lex.Fail(nameExpected);
            names << n.Text.toUpper();
            if (!m_lex.Peek().Is(","))
                break;
            m_lex.Take();
        }
        ExpectSymbol(":");
        const QVariant initial = Type();
        QList<QPair<QString, QVariant>> out;
        for (const QString& n : names)
            out.append({n, initial});
        return out;
    }

    // const A = 5; B: String = 'x';  -> into Consts, and returned with their values.
    QList<QPair<QString, QVariant>> ConstSection()
    {
        QList<QPair<QString, QVariant>> consts;
        m_lex.Take();  // const
        while (m_lex.Peek().Type == TFrxToken::Ident && !IsSectionWord(m_lex.Peek())) {
            const TFrxToken n = m_lex.Take();
            if (m_lex.Peek().Is(":")) {
                m_lex.Take();
                Type();
            }
            if (!m_lex.Peek().Is("="))
                m_lex.Fail(QStringLiteral("'=' bekleniyor"));
            m_lex.Take();
            const QVariant v = ConstValue(FrxParseExpressionAt(m_lex));
            Consts.insert(n.Text.toUpper(), v);
            consts.append({n.Text.toUpper(), v});
            ExpectSymbol(";");
        }
        return consts;
    }

    // type TKalem = record Ad: String; Adet: Integer; end; TListe = array[1..9] of TKalem;
    // TRenk = (Kirmizi, Yesil);
    void TypeSection()
    {
        m_lex.Take();  // type
        while (m_lex.Peek().Type == TFrxToken::Ident && !IsSectionWord(m_lex.Peek())) {
            const TFrxToken n = m_lex.Take();
            if (!m_lex.Peek().Is("="))
                m_lex.Fail(QStringLiteral("'=' bekleniyor"));
            m_lex.Take();
            m_types.insert(n.Text.toUpper(), Type());
            ExpectSymbol(";");
        }
    }

    // A type; the value a variable of it starts with.
    QVariant Type()
    {
        const TFrxToken t = m_lex.Take();
        if (t.IsWord("array")) {
            TFrxArray a;
            QList<QPair<qint64, qint64>> bounds;  // array[1..3, 0..1] is an array of arrays
            if (m_lex.Peek().Is("[")) {
                m_lex.Take();
                for (;;) {
                    const qint64 low = qint64(FrxToDouble(ConstValue(FrxParseExpressionAt(m_lex))));
                    if (!m_lex.Peek().Is("..") && !m_lex.Peek().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    if (m_lex.Take().Is(".") && !m_lex.Take().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    const qint64 high = qint64(FrxToDouble(ConstValue(FrxParseExpressionAt(m_lex))));
                    if (high < low || high - low >= 1'000'000)
                        m_lex.Fail(QStringLiteral("%1..%2 dizi sınırlarına izin verilmiyor").arg(low).arg(high));
                    bounds.append({low, high});
                    if (!m_lex.Peek().Is(","))
                        break;
                    m_lex.Take();
                }
                ExpectSymbol("]");
            }
            Expect("of");
            QVariant element = Type();
            if (bounds.isEmpty())
                return QVariant::fromValue(a);  // a dynamic array: SetLength sizes it
            for (qsizetype i = bounds.size(); i-- > 0;) {
                TFrxArray level;
                level.Low = bounds[i].first;
                for (qint64 k = bounds[i].first; k <= bounds[i].second; ++k)
                    level.Items << element;
                element = QVariant::fromValue(level);
            }
            return element;
        }
        if (t.IsWord("record")) {
            QVariantMap record;
            while (!m_lex.Peek().IsWord("end")) {
                if (m_lex.Peek().Is(";")) {
                    m_lex.Take();
                    continue;
                }
                for (const auto& [f, v] : Declaration(QStringLiteral("Alan adı bekleniyor")))
                    record.insert(f, v);
            }
            Expect("end");
            return record;
        }
        if (t.Is("(")) {  // an enumeration: its names are constants 0, 1, ...
            for (qint64 k = 0;; ++k) {
                const TFrxToken e = m_lex.Take();
                if (e.Type != TFrxToken::Ident)
                    m_lex.Fail(QStringLiteral("Ad bekleniyor"));
                Consts.insert(e.Text.toUpper(), k);
                if (!m_lex.Peek().Is(","))
                    break;
                m_lex.Take();
            }
            ExpectSymbol(")");
            return qint64(0);
        }
        if (t.IsWord("set") || t.IsWord("class") || t.IsWord("object") || t.IsWord("procedure") || t.IsWord("function")
            || t.Is("^"))
            throw TUnsupported{t.Text, t.Line};
        if (t.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Tür bekleniyor"));
        QString name = t.Text;
        while (m_lex.Peek().Is(".")) {
            m_lex.Take();
            name = m_lex.Take().Text;
        }
        return m_types.value(name.toUpper());
    }

    QVariant ConstValue(const PFrxExpr& e)
    {
        TConstScope scope(Consts);
        return FrxEvaluate(*e, scope);
    }

    static bool IsSectionWord(const TFrxToken& t)
    {
        for (const char* w : {"var", "begin", "procedure", "function", "const", "type", "uses", "label"})
            if (t.IsWord(w))
                return true;
        return false;
    }

    // procedure Name(A: T; var B: T2); / function Name(...): T;
    TFrxRoutine Header()
    {
        TFrxRoutine r;
        r.IsFunction = m_lex.Take().IsWord("function");
        const TFrxToken name = m_lex.Take();
        if (name.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Yordam adı bekleniyor"));
        r.Name = name.Text;
        if (m_lex.Peek().Is("(")) {
            m_lex.Take();
            while (!m_lex.Peek().Is(")")) {
                if (m_lex.Peek().IsWord("var") || m_lex.Peek().IsWord("const") || m_lex.Peek().IsWord("out"))
                    m_lex.Take();
                for (;;) {
                    const TFrxToken p = m_lex.Take();
                    if (p.Type != TFrxToken::Ident)
                        m_lex.Fail(QStringLiteral("Parametre adı bekleniyor"));
                    r.Params << p.Text.toUpper();
                    if (!m_lex.Peek().Is(","))
                        break;
                    m_lex.Take();
                }
                if (m_lex.Peek().Is(":")) {
                    m_lex.Take();
                    Type();
                }
                if (m_lex.Peek().Is(";"))
                    m_lex.Take();
                else if (!m_lex.Peek().Is(")"))
                    m_lex.Fail(QStringLiteral("')' bekleniyor"));
            }
            m_lex.Take();
        }
        if (r.IsFunction) {
            if (!m_lex.Peek().Is(":"))
                m_lex.Fail(QStringLiteral("Sonuç türü bekleniyor"));
            m_lex.Take();
            Type();
        }
        if (!m_lex.Peek().Is(";"))
            m_lex.Fail(QStringLiteral("';' bekleniyor"));
        m_lex.Take();
        return r;
    }

    // From a 'begin', past its matching 'end' (case, try and asm also close with 'end').
    void SkipBlock()
    {
        int depth = 0;
        for (;;) {
            const TFrxToken t = m_lex.Take();
            if (t.Type == TFrxToken::End)
                return;
            if (t.IsWord("begin") || t.IsWord("case") || t.IsWord("try") || t.IsWord("asm") || t.IsWord("record"))
                ++depth;
            else if (t.IsWord("end") && --depth <= 0)
                return;
        }
    }

private:
    TFrxLexer& m_lex;
    QHash<QString, QVariant> m_types;  // declared types, by the value a variable starts with
};

} // namespace

// The names a running script sees: its routine's parameters and locals, the script's
// globals, then the report.
class TFrxScriptScope : public IFrxEvalContext {
public:
    TFrxScriptScope(TFrxScript& script, IFrxEvalContext& base) : m_script(script), m_base(base) {}

    bool ResolvePath(const QStringList& parts, QVariant& value) override
    {
        if (parts.size() == 1) {
            const QString u = parts[0].toUpper();
            if (m_locals && m_locals->contains(u)) {
                value = m_locals->value(u);
                return true;
            }
            if (m_script.m_globals.contains(u)) {
                value = m_script.m_globals.value(u);
                return true;
            }
        } else if (const QVariant* root = Variable(parts[0]); root && root->typeId() == QMetaType::QVariantMap) {
            // A record's field: R.Ad
            QVariant v = *root;
            for (qsizetype i = 1; i < parts.size(); ++i)
                if (!FrxField(v, parts[i], v))
                    return false;
            value = v;
            return true;
        }
        // Inside "with X do", a name is first one of X's.
        for (qsizetype i = m_with.size(); i-- > 0;)
            if (m_base.ResolvePath(m_with[i] + parts, value))
                return true;
        return m_base.ResolvePath(parts, value);
    }

    bool CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value) override
    {
        if (const TFrxRoutine* r = m_script.Routine(call.Name)) {
            QVariantList args;
            for (const PFrxExpr& a : call.Args)
                args << FrxEvaluate(*a, evaluator);
            Run(*r, args, &value);
            return true;
        }
        return m_base.CallFunction(call, evaluator, value);
    }

    bool Undefined(const QString& name, QVariant& value) override { return m_base.Undefined(name, value); }

    bool Assign(const QStringList& path, const QVariant& value) override
    {
        if (path.size() > 1)
            if (QVariant* root = Variable(path[0]); root && root->typeId() == QMetaType::QVariantMap) {
                QList<QVariant> selectors;
                for (qsizetype i = 1; i < path.size(); ++i)
                    selectors << path[i];
                SetInside(*root, selectors, 0, value);
                return true;
            }
        if (path.size() == 1) {
            const QString u = path[0].toUpper();
            if (m_locals && m_locals->contains(u)) {
                (*m_locals)[u] = value;
                return true;
            }
            if (m_script.m_globals.contains(u)) {
                m_script.m_globals[u] = value;
                return true;
            }
        }
        if (!m_with.isEmpty()) {
            QVariant current;
            for (qsizetype i = m_with.size(); i-- > 0;)
                if (m_base.ResolvePath(m_with[i] + path, current) && m_base.Assign(m_with[i] + path, value))
                    return true;
            // A property the object does not hold yet ("Font.Color" left at its default)
            // is the innermost object's, unless the name means something on its own.
            if (!m_base.ResolvePath(path, current) && m_base.Assign(m_with.last() + path, value))
                return true;
        }
        if (m_base.Assign(path, value))
            return true;
        if (path.size() == 1) {
            m_script.m_globals[path[0].toUpper()] = value;
            return true;
        }
        return false;
    }

    const TFrxFormatSettings& FormatSettings() const override { return m_base.FormatSettings(); }
    void Note(const QString& message) override { m_base.Note(message); }

    void Run(const TFrxRoutine& r, const QVariantList& args, QVariant* result)
    {
        if (!r.Runnable)
            return;
        QHash<QString, QVariant> frame;
        for (int i = 0; i < r.Params.size(); ++i)
            frame[r.Params[i]] = args.value(i);
        for (const QString& l : r.Locals)
            frame[l] = r.Initial.value(l);
        const QString self = r.Name.toUpper();
        if (r.IsFunction) {
            frame[QStringLiteral("RESULT")] = QVariant();
            frame[self] = QVariant();  // "Name := value" sets the result as "Result := value" does
        }
        QHash<QString, QVariant>* saved = m_locals;
        m_locals = &frame;
        try {
            Exec(*r.Body);
        } catch (const TExitSignal&) {
        } catch (const TBreakSignal&) {
        } catch (const TContinueSignal&) {
        } catch (...) {
            m_locals = saved;
            throw;
        }
        m_locals = saved;
        if (result)
            *result = frame.value(QStringLiteral("RESULT")).isValid() ? frame.value(QStringLiteral("RESULT")) : frame.value(self);
    }

    void Exec(const TFrxStmt& s)
    {
        switch (s.Kind) {
        case TFrxStmt::Block:
            for (const PFrxStmt& b : s.Body)
                Exec(*b);
            break;
        case TFrxStmt::Assign: {
            const QVariant v = FrxEvaluate(*s.Value, *this);
            if (s.Target->Kind == TFrxExpr::Index) {
                AssignElement(s, *s.Target, v);
                break;
            }
            if (!Assign(s.Target->Parts, v))
                throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(s.Target->Text));
            break;
        }
        case TFrxStmt::If:
            if (FrxToBool(FrxEvaluate(*s.Value, *this))) {
                if (s.Then)
                    Exec(*s.Then);
            } else if (s.Else) {
                Exec(*s.Else);
            }
            break;
        case TFrxStmt::Call:
            if (!VarParamCall(s))
                FrxEvaluate(*s.Value, *this);
            break;
        case TFrxStmt::Raise:
            if (s.Value)
                throw EFrxError(FrxEvaluate(*s.Value, *this).toString());
            if (m_handling.isEmpty())
                throw EFrxError(QStringLiteral("Betik satırı %1: yeniden yükseltilecek bir hata yokken 'raise'").arg(s.Line));
            throw EFrxError(m_handling.last());
        case TFrxStmt::Exit:
            throw TExitSignal{};
        case TFrxStmt::Break:
            throw TBreakSignal{};
        case TFrxStmt::Continue:
            throw TContinueSignal{};
        case TFrxStmt::For: {
            qint64 i = FrxToDouble(FrxEvaluate(*s.Value, *this));
            const qint64 limit = FrxToDouble(FrxEvaluate(*s.Limit, *this));
            for (; s.Down ? i >= limit : i <= limit; i += s.Down ? -1 : 1) {
                Set(s, s.Target->Parts, i);
                if (!LoopBody(s.Then))
                    break;
            }
            break;
        }
        case TFrxStmt::While:
            for (qint64 n = 0; FrxToBool(FrxEvaluate(*s.Value, *this)); ++n) {
                Guard(s, n);
                if (!LoopBody(s.Then))
                    break;
            }
            break;
        case TFrxStmt::Repeat:
            for (qint64 n = 0;; ++n) {
                Guard(s, n);
                bool go = true;
                try {
                    for (const PFrxStmt& b : s.Body)
                        Exec(*b);
                } catch (const TBreakSignal&) {
                    go = false;
                } catch (const TContinueSignal&) {
                }
                if (!go || FrxToBool(FrxEvaluate(*s.Value, *this)))
                    break;
            }
            break;
        case TFrxStmt::Case: {
            const QVariant v = FrxEvaluate(*s.Value, *this);
            for (qsizetype b = 0; b < s.Branches.size(); ++b)
                for (const auto& [from, to] : s.Labels[b]) {
                    const QVariant lo = FrxEvaluate(*from, *this);
                    const bool hit = to ? Compare(lo, v) <= 0 && Compare(v, FrxEvaluate(*to, *this)) <= 0 : Compare(lo, v) == 0;
                    if (hit) {
                        Exec(*s.Branches[b]);
                        return;
                    }
                }
            if (s.Else)
                Exec(*s.Else);
            break;
        }
        case TFrxStmt::With:
            m_with.append(s.Target->Parts);
            try {
                if (s.Then)
                    Exec(*s.Then);
            } catch (...) {
                m_with.removeLast();
                throw;
            }
            m_with.removeLast();
            break;
        case TFrxStmt::Try:
            try {
                for (const PFrxStmt& b : s.Body)
                    Exec(*b);
            } catch (const EFrxError& e) {
                if (!s.Else)
                    throw;
                // except: the fault is handled; "raise" there raises it again
                m_handling.append(e.Message());
                // "on E: Exception do": E is a record holding the fault's text, for the handler.
                QVariant* slot = nullptr;
                QVariant saved;
                bool existed = false;
                if (s.Target) {
                    const QString name = s.Target->Parts[0].toUpper();
                    QHash<QString, QVariant>& names = m_locals ? *m_locals : m_script.m_globals;
                    existed = names.contains(name);
                    slot = &names[name];
                    saved = *slot;
                    *slot = QVariantMap{{QStringLiteral("MESSAGE"), e.Message()}, {QStringLiteral("CLASSNAME"), QStringLiteral("Exception")}};
                }
                auto done = [&] {
                    m_handling.removeLast();
                    if (s.Target) {
                        QHash<QString, QVariant>& names = m_locals ? *m_locals : m_script.m_globals;
                        if (existed)
                            names[s.Target->Parts[0].toUpper()] = saved;
                        else
                            names.remove(s.Target->Parts[0].toUpper());
                    }
                };
                try {
                    Exec(*s.Else);
                } catch (...) {
                    done();
                    throw;
                }
                done();
            } catch (...) {
                if (s.Finally)
                    Exec(*s.Finally);
                throw;
            }
            if (s.Finally)
                Exec(*s.Finally);
            break;
        }
    }

private:
    // The script variable of that name (a local first), or null.
    QVariant* Variable(const QString& name)
    {
        const QString u = name.toUpper();
        if (m_locals && m_locals->contains(u))
            return &(*m_locals)[u];
        if (m_script.m_globals.contains(u))
            return &m_script.m_globals[u];
        return nullptr;
    }

    // Stores `value` into what the selectors (field names as texts, indices as numbers)
    // reach inside `target`: records and arrays are values, changed in place.
    static void SetInside(QVariant& target, const QList<QVariant>& selectors, qsizetype at, const QVariant& value)
    {
        if (at == selectors.size()) {
            target = value;
            return;
        }
        const QVariant& sel = selectors[at];
        if (sel.typeId() == QMetaType::QString) {
            QVariantMap record = target.toMap();
            const QString field = sel.toString().toUpper();
            if (target.typeId() != QMetaType::QVariantMap || !record.contains(field))
                throw EFrxError(QStringLiteral("Atanacak %1 alanı yok").arg(sel.toString()));
            SetInside(record[field], selectors, at + 1, value);
            target = record;
            return;
        }
        const qint64 i = sel.toLongLong();
        if (target.userType() == qMetaTypeId<TFrxArray>()) {
            TFrxArray a = target.value<TFrxArray>();
            if (i < a.Low || i - a.Low >= a.Items.size())
                throw EFrxError(QStringLiteral("Dizi sırası %1 sınırların dışında (%2..%3)").arg(i).arg(a.Low).arg(a.Low + a.Items.size() - 1));
            SetInside(a.Items[qsizetype(i - a.Low)], selectors, at + 1, value);
            target = QVariant::fromValue(a);
            return;
        }
        QString text = target.toString();
        if (at + 1 != selectors.size() || i < 1 || i > text.size())
            throw EFrxError(QStringLiteral("Karakter sırası %1 sınırların dışında (1..%2)").arg(i).arg(text.size()));
        text.replace(qsizetype(i - 1), 1, value.toString().left(1));
        target = text;
    }

    // A[i] := v, A[i, j] := v, R.Liste[i].Ad := v: the variable changed where the path leads.
    void AssignElement(const TFrxStmt& s, const TFrxExpr& target, const QVariant& value)
    {
        const TFrxExpr& base = *target.Args[0];
        QVariant* root = Variable(base.Parts[0]);
        if (!root)
            throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
        QList<QVariant> selectors;
        for (qsizetype i = 1; i < base.Parts.size(); ++i)
            selectors << base.Parts[i];
        for (qsizetype i = 1; i < target.Args.size(); ++i)
            selectors << QVariant(qint64(FrxToDouble(FrxEvaluate(*target.Args[i], *this))));
        for (const QString& f : target.Parts)
            selectors << f;
        SetInside(*root, selectors, 0, value);
    }

    void Set(const TFrxStmt& s, const QStringList& path, const QVariant& v)
    {
        if (!Assign(path, v))
            throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(path.join(QLatin1Char('.'))));
    }

    // A loop's body; false when it broke out of the loop.
    bool LoopBody(const PFrxStmt& body)
    {
        if (!body)
            return true;
        try {
            Exec(*body);
        } catch (const TBreakSignal&) {
            return false;
        } catch (const TContinueSignal&) {
        }
        return true;
    }

    // A loop whose condition never turns would hang the report: stopped with its line.
    static void Guard(const TFrxStmt& s, qint64 n)
    {
        if (n >= 10'000'000)
            throw EFrxError(QStringLiteral("Betik satırı %1: döngü bitmiyor").arg(s.Line));
    }

    static int Compare(const QVariant& a, const QVariant& b)
    {
        if (FrxIsNumber(a) && FrxIsNumber(b)) {
            const double x = FrxToDouble(a), y = FrxToDouble(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return a.toString().compare(b.toString());
    }

    // The routines of the script library that change a variable they are given: Inc, Dec,
    // Delete and Insert. False when the call is something else.
    bool VarParamCall(const TFrxStmt& s)
    {
        const TFrxExpr& c = *s.Value;
        if (c.Kind != TFrxExpr::Call || m_script.Routine(c.Name))
            return false;
        const QString& u = c.UpperName;
        const int target = u == QLatin1String("INSERT") ? 1 : 0;
        if ((u != QLatin1String("INC") && u != QLatin1String("DEC") && u != QLatin1String("DELETE") && u != QLatin1String("INSERT")
             && u != QLatin1String("SETLENGTH"))
            || c.Args.size() <= target || c.Args[target]->Kind != TFrxExpr::Path)
            return false;
        const QStringList& path = c.Args[target]->Parts;
        const QVariant current = FrxEvaluate(*c.Args[target], *this);
        auto arg = [&](int i) { return FrxEvaluate(*c.Args[i], *this); };
        if (u == QLatin1String("INC") || u == QLatin1String("DEC")) {
            const QVariant step = c.Args.size() > 1 ? arg(1) : QVariant(1);
            const double d = (u == QLatin1String("INC") ? 1 : -1) * FrxToDouble(step);
            Set(s, path, current.typeId() == QMetaType::Double ? QVariant(FrxToDouble(current) + d) : QVariant(qint64(FrxToDouble(current) + d)));
        } else if (u == QLatin1String("SETLENGTH")) {
            // A dynamic array (new elements like the first one's kind, else empty) or a text.
            const qint64 n = c.Args.size() > 1 ? qint64(FrxToDouble(arg(1))) : -1;
            if (n < 0 || n > 1'000'000)
                throw EFrxError(QStringLiteral("Betik satırı %1: SetLength 0 ile 1000000 arasında bir uzunluk ister").arg(s.Line));
            if (current.userType() == qMetaTypeId<TFrxArray>()) {
                TFrxArray a = current.value<TFrxArray>();
                a.Items.resize(qsizetype(n));
                Set(s, path, QVariant::fromValue(a));
            } else {
                Set(s, path, current.toString().leftJustified(qsizetype(n), QLatin1Char(' '), true));
            }
        } else if (u == QLatin1String("DELETE")) {
            if (c.Args.size() < 3)
                throw EFrxError(QStringLiteral("Betik satırı %1: Delete bir metin, bir konum ve bir sayı ister").arg(s.Line));
            QString text = current.toString();
            const qint64 from = qint64(FrxToDouble(arg(1))) - 1, count = qint64(FrxToDouble(arg(2)));
            if (from >= 0 && from < text.size() && count > 0)
                text.remove(from, count);
            Set(s, path, text);
        } else {
            if (c.Args.size() < 3)
                throw EFrxError(QStringLiteral("Betik satırı %1: Insert bir metin, bir hedef ve bir konum ister").arg(s.Line));
            QString text = current.toString();
            const qint64 at = qBound<qint64>(0, qint64(FrxToDouble(arg(2))) - 1, text.size());
            text.insert(at, arg(0).toString());
            Set(s, path, text);
        }
        return true;
    }

    TFrxScript& m_script;
    IFrxEvalContext& m_base;
    QHash<QString, QVariant>* m_locals = nullptr;
    QList<QStringList> m_with;     // the objects of the enclosing "with" statements
    QStringList m_handling;        // the faults the enclosing except parts handle
};

const TFrxRoutine* TFrxScript::Routine(const QString& name) const
{
    const auto it = m_routines.constFind(name.toUpper());
    return it == m_routines.constEnd() ? nullptr : &*it;
}

void TFrxScript::Parse(const QString& text)
{
    m_routines.clear();
    m_main.reset();
    m_problems.clear();
    m_globals.clear();
    TFrxLexer lex(text);
    TParser p(lex);
    auto problem = [&](const QString& where, const QString& why) {
        m_problems << QStringLiteral("Betik: %1 çalıştırılmadı: %2").arg(where, why);
    };
    try {
        if (lex.Peek().IsWord("program")) {
            lex.Take();
            lex.Take();
            if (lex.Peek().Is(";"))
                lex.Take();
        }
        while (lex.Peek().Type != TFrxToken::End) {
            const TFrxToken t = lex.Peek();
            if (t.IsWord("var") || t.IsWord("const") || t.IsWord("type")) {
                if (t.IsWord("var"))
                    for (const auto& [n, v] : p.VarSection())
                        m_globals[n] = v;
                else if (t.IsWord("const"))
                    p.ConstSection();
                else
                    p.TypeSection();
                // Constants, and the names of enumerations, are the script's names too.
                for (auto it = p.Consts.cbegin(); it != p.Consts.cend(); ++it)
                    if (!m_globals.contains(it.key()))
                        m_globals.insert(it.key(), it.value());
            } else if (t.IsWord("procedure") || t.IsWord("function")) {
                TFrxRoutine r = p.Header();
                const QString where = QStringLiteral("%1 %2").arg(r.IsFunction ? QStringLiteral("function") : QStringLiteral("procedure"), r.Name);
                // Remember where the body starts, to skip it whole when it cannot be run.
                const TFrxToken bodyStart = lex.Peek();
                const QHash<QString, QVariant> outerConsts = p.Consts;
                try {
                    for (;;) {
                        QList<QPair<QString, QVariant>> locals;
                        if (lex.Peek().IsWord("var"))
                            locals = p.VarSection();
                        else if (lex.Peek().IsWord("const"))
                            locals = p.ConstSection();
                        else if (lex.Peek().IsWord("type"))
                            p.TypeSection();
                        else
                            break;
                        for (const auto& [n, v] : locals) {
                            r.Locals << n;
                            r.Initial.insert(n, v);
                        }
                    }
                    // The routine's own constants and enumeration names are its locals.
                    for (auto it = p.Consts.cbegin(); it != p.Consts.cend(); ++it)
                        if (!outerConsts.contains(it.key()) && !r.Initial.contains(it.key())) {
                            r.Locals << it.key();
                            r.Initial.insert(it.key(), it.value());
                        }
                    r.Body = p.Block();
                } catch (const TUnsupported& u) {
                    r.Runnable = false;
                    problem(where, QStringLiteral("'%1' (satır %2) desteklenmiyor").arg(u.What).arg(u.Line));
                } catch (const EFrxError& e) {
                    r.Runnable = false;
                    problem(where, e.Message());
                }
                p.Consts = outerConsts;  // a routine's own constants are its own
                if (!r.Runnable) {
                    lex.Seek(bodyStart.Start, bodyStart.Line);
                    while (lex.Peek().Type != TFrxToken::End && !lex.Peek().IsWord("begin"))
                        lex.Take();
                    p.SkipBlock();
                }
                if (lex.Peek().Is(";"))
                    lex.Take();
                m_routines.insert(r.Name.toUpper(), r);
            } else if (t.IsWord("begin")) {
                try {
                    m_main = p.Block();
                } catch (const TUnsupported& u) {
                    problem(QStringLiteral("ana blok"), QStringLiteral("'%1' (satır %2) desteklenmiyor").arg(u.What).arg(u.Line));
                } catch (const EFrxError& e) {
                    problem(QStringLiteral("ana blok"), e.Message());
                }
                break;  // "end." closes the script
            } else {
                problem(QStringLiteral("%1. satırdan sonrası").arg(t.Line),
                        QStringLiteral("'%1' desteklenmiyor").arg(t.Text));
                break;
            }
        }
    } catch (const TUnsupported& u) {
        problem(QStringLiteral("%1. satırdan sonrası").arg(u.Line), QStringLiteral("'%1' desteklenmiyor").arg(u.What));
    } catch (const EFrxError& e) {
        problem(QStringLiteral("betiğin geri kalanı"), e.Message());
    }
}

void TFrxScript::RunMain(IFrxEvalContext& context)
{
    if (!m_main)
        return;
    TFrxScriptScope scope(*this, context);
    try {
        scope.Exec(*m_main);
    } catch (const TExitSignal&) {
    } catch (const TBreakSignal&) {
    } catch (const TContinueSignal&) {
    }
}

bool TFrxScript::Call(const QString& name, const QVariantList& args, IFrxEvalContext& context, QVariant* result)
{
    const TFrxRoutine* r = Routine(name);
    if (!r || !r->Runnable)
        return false;
    TFrxScriptScope scope(*this, context);
    scope.Run(*r, args, result);
    return true;
}
