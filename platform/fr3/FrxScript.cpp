#include "FrxScript.h"

#include "FrxLexer.h"
#include "FrxObjects.h"

namespace {

struct TUnsupported {
    QString What;
    int Line;
};

struct TExitSignal {};

bool IsUnsupportedWord(const TFrxToken& t)
{
    for (const char* w : {"while", "for", "repeat", "case", "with", "try", "raise", "goto", "asm", "inherited", "until"})
        if (t.IsWord(w))
            return true;
    return false;
}

class TParser {
public:
    explicit TParser(TFrxLexer& lex) : m_lex(lex) {}

    PFrxStmt Block()
    {
        const TFrxToken begin = m_lex.Take();
        if (!begin.IsWord("begin"))
            m_lex.Fail(QStringLiteral("'begin' expected"));
        auto block = std::make_shared<TFrxStmt>();
        block->Kind = TFrxStmt::Block;
        block->Line = begin.Line;
        for (;;) {
            while (m_lex.Peek().Is(";"))
                m_lex.Take();
            if (m_lex.Peek().IsWord("end")) {
                m_lex.Take();
                return block;
            }
            if (m_lex.Peek().Type == TFrxToken::End)
                m_lex.Fail(QStringLiteral("'end' expected"));
            block->Body << Statement();
            if (!m_lex.Peek().Is(";") && !m_lex.Peek().IsWord("end"))
                m_lex.Fail(QStringLiteral("';' expected"));
        }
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
            if (!m_lex.Peek().IsWord("then"))
                m_lex.Fail(QStringLiteral("'then' expected"));
            m_lex.Take();
            s->Then = EmptyOr();
            if (m_lex.Peek().IsWord("else")) {
                m_lex.Take();
                s->Else = EmptyOr();
            }
            return s;
        }
        if (t.IsWord("exit")) {
            m_lex.Take();
            s->Kind = TFrxStmt::Exit;
            return s;
        }
        if (t.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Statement expected"));
        PFrxExpr e = FrxParseExpressionAt(m_lex);
        if (m_lex.Peek().Is(":=")) {
            if (e->Kind != TFrxExpr::Path)
                m_lex.Fail(QStringLiteral("Only variables and object properties can be assigned"));
            m_lex.Take();
            s->Kind = TFrxStmt::Assign;
            s->Target = e;
            s->Value = FrxParseExpressionAt(m_lex);
            return s;
        }
        if (e->Kind != TFrxExpr::Call && e->Kind != TFrxExpr::Path)
            m_lex.Fail(QStringLiteral("Statement expected"));
        s->Kind = TFrxStmt::Call;
        s->Value = e;
        return s;
    }

    // The statement after then/else, which may be empty ("if x then else y").
    PFrxStmt EmptyOr()
    {
        if (m_lex.Peek().Is(";") || m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("end")) {
            auto s = std::make_shared<TFrxStmt>();
            s->Kind = TFrxStmt::Block;
            return s;
        }
        return Statement();
    }

    // var a, b: Integer; s: String;
    QStringList VarSection()
    {
        QStringList names;
        m_lex.Take();  // var
        while (m_lex.Peek().Type == TFrxToken::Ident && !IsSectionWord(m_lex.Peek())) {
            for (;;) {
                const TFrxToken n = m_lex.Take();
                if (n.Type != TFrxToken::Ident)
                    m_lex.Fail(QStringLiteral("Variable name expected"));
                names << n.Text.toUpper();
                if (!m_lex.Peek().Is(","))
                    break;
                m_lex.Take();
            }
            if (!m_lex.Peek().Is(":"))
                m_lex.Fail(QStringLiteral("':' expected"));
            m_lex.Take();
            SkipType();
            if (!m_lex.Peek().Is(";"))
                m_lex.Fail(QStringLiteral("';' expected"));
            m_lex.Take();
        }
        return names;
    }

    void SkipType()
    {
        const TFrxToken t = m_lex.Take();
        if (t.IsWord("array") || t.IsWord("record") || t.IsWord("set") || t.IsWord("class"))
            throw TUnsupported{t.Text, t.Line};
        if (t.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Type expected"));
        while (m_lex.Peek().Is(".")) {
            m_lex.Take();
            m_lex.Take();
        }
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
            m_lex.Fail(QStringLiteral("Routine name expected"));
        r.Name = name.Text;
        if (m_lex.Peek().Is("(")) {
            m_lex.Take();
            while (!m_lex.Peek().Is(")")) {
                if (m_lex.Peek().IsWord("var") || m_lex.Peek().IsWord("const") || m_lex.Peek().IsWord("out"))
                    m_lex.Take();
                for (;;) {
                    const TFrxToken p = m_lex.Take();
                    if (p.Type != TFrxToken::Ident)
                        m_lex.Fail(QStringLiteral("Parameter name expected"));
                    r.Params << p.Text.toUpper();
                    if (!m_lex.Peek().Is(","))
                        break;
                    m_lex.Take();
                }
                if (m_lex.Peek().Is(":")) {
                    m_lex.Take();
                    SkipType();
                }
                if (m_lex.Peek().Is(";"))
                    m_lex.Take();
                else if (!m_lex.Peek().Is(")"))
                    m_lex.Fail(QStringLiteral("')' expected"));
            }
            m_lex.Take();
        }
        if (r.IsFunction) {
            if (!m_lex.Peek().Is(":"))
                m_lex.Fail(QStringLiteral("Result type expected"));
            m_lex.Take();
            SkipType();
        }
        if (!m_lex.Peek().Is(";"))
            m_lex.Fail(QStringLiteral("';' expected"));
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
        }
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
            frame[l] = QVariant();
        if (r.IsFunction)
            frame[QStringLiteral("RESULT")] = QVariant();
        QHash<QString, QVariant>* saved = m_locals;
        m_locals = &frame;
        try {
            Exec(*r.Body);
        } catch (const TExitSignal&) {
        } catch (...) {
            m_locals = saved;
            throw;
        }
        m_locals = saved;
        if (result)
            *result = frame.value(QStringLiteral("RESULT"));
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
            if (!Assign(s.Target->Parts, v))
                throw EFrxError(QStringLiteral("Script line %1: cannot assign to %2").arg(s.Line).arg(s.Target->Text));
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
            FrxEvaluate(*s.Value, *this);
            break;
        case TFrxStmt::Exit:
            throw TExitSignal{};
        }
    }

private:
    TFrxScript& m_script;
    IFrxEvalContext& m_base;
    QHash<QString, QVariant>* m_locals = nullptr;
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
        m_problems << QStringLiteral("Script: %1 is not run: %2").arg(where, why);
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
            if (t.IsWord("var")) {
                for (const QString& n : p.VarSection())
                    m_globals[n] = QVariant();
            } else if (t.IsWord("procedure") || t.IsWord("function")) {
                TFrxRoutine r = p.Header();
                const QString where = QStringLiteral("%1 %2").arg(r.IsFunction ? QStringLiteral("function") : QStringLiteral("procedure"), r.Name);
                // Remember where the body starts, to skip it whole when it cannot be run.
                const TFrxToken bodyStart = lex.Peek();
                try {
                    while (lex.Peek().IsWord("var"))
                        r.Locals << p.VarSection();
                    r.Body = p.Block();
                } catch (const TUnsupported& u) {
                    r.Runnable = false;
                    problem(where, QStringLiteral("'%1' (line %2) is not supported").arg(u.What).arg(u.Line));
                } catch (const EFrxError& e) {
                    r.Runnable = false;
                    problem(where, e.Message());
                }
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
                    problem(QStringLiteral("the main block"), QStringLiteral("'%1' (line %2) is not supported").arg(u.What).arg(u.Line));
                } catch (const EFrxError& e) {
                    problem(QStringLiteral("the main block"), e.Message());
                }
                break;  // "end." closes the script
            } else {
                problem(QStringLiteral("the script from line %1").arg(t.Line),
                        QStringLiteral("'%1' is not supported").arg(t.Text));
                break;
            }
        }
    } catch (const TUnsupported& u) {
        problem(QStringLiteral("the script from line %1").arg(u.Line), QStringLiteral("'%1' is not supported").arg(u.What));
    } catch (const EFrxError& e) {
        problem(QStringLiteral("the rest of the script"), e.Message());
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
