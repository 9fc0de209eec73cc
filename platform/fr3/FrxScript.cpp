/*
 * Reads a Pascal-like script into statement trees and runs them against a report. TParser turns
 * the tokens of one TFrxLexer into TFrxStmt and TFrxRoutine values; TFrxScriptReader drives it
 * over the script and the units it uses, and stores routines, classes, globals and main blocks in
 * TFrxScript. TFrxScriptScope walks those trees: RunMain and Call each make one, so locals, "with"
 * objects and the place of a fault last for one entry, while the globals, and the table of objects
 * kept among them, last between entries. Parse comes before RunMain and Call and clears what an
 * earlier Parse left. Exit, break, continue and goto travel as C++ exceptions apart from
 * EFrxError, so a script's except part does not take them for faults.
 */
#include "FrxScript.h"

#include "CodePage.h"
#include "FrxLexer.h"
#include "FrxObjects.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <atomic>

namespace {

// Thrown by the parser for something it recognises but cannot run. It is no EFrxError, so the
// reader catches it on its own and adds the word and the line to the problem it notes. Inside a
// routine it costs that routine, inside a main block that block, and elsewhere the rest of the
// text.
struct TUnsupported {
    QString What;
    int Line;
};

// The three signals carry nothing: where they are caught gives them their meaning. Break and
// continue stop at the nearest loop (LoopBody, or the Repeat case of Step). Exit goes on up to Run
// or RunBlock, which also swallow a break or continue that no loop took.
struct TExitSignal {};
struct TBreakSignal {};
struct TContinueSignal {};
// Travels outwards through the statement lists until one has Label (upper-cased) among its
// Targets. Line is that of the goto itself and is used when no list on the way has the label,
// which JumpFault then reports.
struct TGotoSignal {
    QString Label;
    int Line;
};

// Asked only where a statement starts. The block that holds such a word can still be stepped over,
// because SkipBlock counts it among the words closed by "end".
bool IsUnsupportedWord(const TFrxToken& t)
{
    return t.IsWord("asm");
}

// The classes of the script library a script class may derive from: they add nothing a
// script can see beyond Create, Free and ClassName.
bool IsLibraryBaseClass(const QString& upperName)
{
    // The caller passes the name upper-cased, so the plain comparison is enough. A class derived
    // from one of these keeps an empty Parent: Lineage ends there, and Inherited answers their
    // Create and Destroy by doing nothing.
    for (const char* c : {"TOBJECT", "TPERSISTENT", "TCOMPONENT", "TINTERFACEDOBJECT"})
        if (upperName == QLatin1String(c))
            return true;
    return false;
}

// Constant expressions of const sections and array bounds: literals, operators, the
// script library's functions and the constants declared before.
class TConstScope : public IFrxEvalContext {
public:
    // Keeps a reference to the parser's table, not a copy, so a scope may live no longer than the
    // evaluation it was made for, as in ConstValue.
    explicit TConstScope(const QHash<QString, QVariant>& consts) : m_consts(consts) {}
    bool ResolvePath(const QStringList& parts, QVariant& value) override
    {
        // Constants have names of one part, so a dotted path is never one of them. The table's
        // keys are upper-cased, hence the toUpper before looking.
        if (parts.size() != 1 || !m_consts.contains(parts[0].toUpper()))
            return false;
        value = m_consts.value(parts[0].toUpper());
        return true;
    }
    // No call is answered here: a constant can use the functions the evaluator works out by
    // itself, but not a routine the script declares, as none can run while the text is still being
    // read.
    bool CallFunction(const TFrxExpr&, IFrxEvalContext&, QVariant&) override { return false; }
    const TFrxFormatSettings& FormatSettings() const override { return m_settings; }

private:
    // The settings start at their defaults. Constants are worked out during Parse, when no report
    // context has been given yet, so the report's own settings are not to be had here.
    const QHash<QString, QVariant>& m_consts;
    TFrxFormatSettings m_settings;
};

// A parser by recursive descent that mostly decides by the next token alone. Consts, Types and
// Labels grow as declarations are read, and later text is read in their light, so sections have to
// be read in the order they are written. The reader sets and resets the public fields between
// routines; the parser itself does not know where one ends.
class TParser {
public:
    explicit TParser(TFrxLexer& lex) : m_lex(lex) {}

    // The constants declared so far (upper-cased), for array bounds and later constants.
    QHash<QString, QVariant> Consts;
    // For example, TKalem = record Ad: String; Adet: Integer; end is kept under "TKALEM" as a map
    // with the keys AD and ADET, both empty. Declaring a variable of the type copies that map.
    QHash<QString, QVariant> Types;  // declared types, by the value a variable starts with
    QString Unit;                    // the unit file being read; empty for the layout's script

    // The labels of the routine (or main block) being read: declared, placed before a
    // statement, and jumped to by goto (with the line).
    QSet<QString> Labels, Placed;
    // Filled by Statement while a block is read and compared with Placed once the block is
    // complete, because a goto may lead forward to a label not yet seen.
    QList<QPair<QString, int>> Gotos;

    // The classes the script declares (the script's own table, shared with its units).
    QHash<QString, TFrxClass>* Classes = nullptr;
    // The method being read (upper-cased) and its parameters, for a bare `inherited;`.
    QString Method;
    QStringList MethodParams;
    QString HeaderClass;  // the class of the last method body's header, as written

    // An expression of a statement. A method called on anything but the script's own
    // objects belongs to the report (Memo1.Lines.Add(...)): it is carried out, or told
    // and skipped, where the script reaches it.
    PFrxExpr Expr()
    {
        // FrxParseExpressionAt reads from the lexer's place and leaves it at the first token that
        // does not belong to the expression; the callers then look there for "then", "do", ":="
        // and the like.
        PFrxExpr e = FrxParseExpressionAt(m_lex);
        CheckCalls(*e);
        return e;
    }

    // Goes down through the arguments, so an "inherited" deep inside a call is found too. Method
    // is empty outside a method's body, and refusing the word while reading gives the problem a
    // place in the text instead of a fault at run time.
    void CheckCalls(const TFrxExpr& e) const
    {
        if (e.Kind == TFrxExpr::Call && e.Parts.size() == 2 && e.Parts[0].compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0
            && Method.isEmpty())
            m_lex.Fail(QStringLiteral("'inherited' yalnızca bir sınıfın yönteminde kullanılabilir"));
        for (const PFrxExpr& a : e.Args)
            CheckCalls(*a);
    }

    // Clears the declared labels as well as the placed ones. The reader therefore saves Labels
    // before a routine and puts them back after it, so that the main block still knows its own.
    void StartLabels()
    {
        Labels.clear();
        Placed.clear();
        Gotos.clear();
    }

    // Every goto leads to a label placed before a statement.
    void CheckLabels()
    {
        // Call this only after the whole block has been read: checked any earlier, a goto that
        // leads forward would look as if it led nowhere.
        for (const auto& [label, line] : Gotos)
            if (!Placed.contains(label))
                throw EFrxError(QStringLiteral("'goto %1' (satır %2): etiket hiçbir deyimin önüne konmamış").arg(label).arg(line));
    }

    // label A, B, 10;
    void LabelSection()
    {
        // Labels may be numbers as well as names. Both are kept by their upper-cased text, which
        // is also how goto and LabelHere look them up, so "10" matches "10" by its letters and not
        // by its value.
        m_lex.Take();  // label
        for (;;) {
            const TFrxToken l = m_lex.Take();
            if (l.Type != TFrxToken::Ident && l.Type != TFrxToken::Number)
                m_lex.Fail(QStringLiteral("Etiket adı bekleniyor"));
            Labels.insert(l.Text.toUpper());
            if (!m_lex.Peek().Is(","))
                break;
            m_lex.Take();
        }
        ExpectSymbol(";");
    }

    // A declared label followed by ':' (not ':=') stands here.
    bool LabelHere() const
    {
        // An undeclared name is never a label here, so "x: ..." without a label section falls
        // through to Statement and is refused there.
        const TFrxToken& t = m_lex.Peek();
        if ((t.Type != TFrxToken::Ident && t.Type != TFrxToken::Number) || !Labels.contains(t.Text.toUpper()))
            return false;
        // One token of lookahead cannot tell "Son:" from "Son := 1", so the source text after the
        // token is looked at directly. In "Son : x" the blank is passed over, the ':' is found and
        // the 'x' after it is not '='; nothing is taken from the lexer.
        const QString& src = m_lex.Source();
        qsizetype k = t.Stop;
        while (k < src.size() && src[k].isSpace())
            ++k;
        return k < src.size() && src[k] == QLatin1Char(':') && (k + 1 >= src.size() || src[k + 1] != QLatin1Char('='));
    }

    // Used for a compound statement, a routine's body and a main block alike. The closing "end" is
    // taken, but not the ';' or '.' after it, which is left to the caller.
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
        // The closing words are only peeked at, since the caller has to take them: after a try it
        // still needs to see whether "except" or "finally" ended the list.
        auto closing = [&] {
            for (const char* w : closers)
                if (m_lex.Peek().IsWord(w))
                    return true;
            return false;
        };
        for (;;) {
            // Empty statements simply vanish here, so "a;; b;" gives two statements and a ';'
            // before the closing word is allowed.
            while (m_lex.Peek().Is(";"))
                m_lex.Take();
            if (LabelHere()) {
                const QString label = m_lex.Take().Text.toUpper();
                m_lex.Take();  // ':'
                if (Placed.contains(label))
                    m_lex.Fail(QStringLiteral("'%1' etiketi ikinci kez konmuş").arg(label));
                Placed.insert(label);
                // The label is kept as the place of the statement that follows. In "begin A; B;
                // Son: C; end" Son gets 2. A label right before "end" gets the size of the body,
                // one past the last statement, and a jump to it ends the list.
                block->Targets.insert(label, block->Body.size());
                // Round again without reading a statement, so a second label, a ';' or the closing
                // word may follow the ':'.
                continue;
            }
            if (closing())
                return block;
            // Without this test a text that breaks off would be handed to Statement. Where several
            // words can close the list, the message names the first of them.
            if (m_lex.Peek().Type == TFrxToken::End)
                m_lex.Fail(QStringLiteral("'%1' bekleniyor").arg(QLatin1String(*closers.begin())));
            block->Body << Statement();
            // Two statements need a ';' between them, while the last one before the closing word
            // does not.
            if (!m_lex.Peek().Is(";") && !closing())
                m_lex.Fail(QStringLiteral("';' bekleniyor"));
        }
    }

    // The token is peeked at and taken only when it fits, so on a mismatch the lexer still stands
    // at the token that was not expected.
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

    // Decides by the first word. What starts with none of the known words is read as an expression
    // and becomes an assignment when ":=" follows it, otherwise a call. The ';' after the
    // statement is left to List.
    PFrxStmt Statement()
    {
        const TFrxToken t = m_lex.Peek();
        if (IsUnsupportedWord(t))
            throw TUnsupported{t.Text, t.Line};
        if (t.IsWord("begin"))
            return Block();
        auto s = std::make_shared<TFrxStmt>();
        s->Line = t.Line;
        // Remembered on the statement because the parser and its Unit are gone by the time a fault
        // happens; Exec copies it next to the line for the message.
        s->Unit = Unit;
        if (t.IsWord("inherited")) {
            // A bare "inherited;" calls the base class's method of the same name with the
            // arguments this one was given; "inherited Name(...)" is an expression.
            m_lex.Take();
            if (m_lex.Peek().Type == TFrxToken::Ident && !m_lex.Peek().IsWord("end") && !m_lex.Peek().IsWord("else")) {
                // "inherited Ekle(5)" is read from the start as an expression, so the lexer goes
                // back to the word itself. The code then runs on to the general part below, where
                // Expr sees "inherited" first.
                m_lex.Seek(t.Start, t.Line);
            } else {
                if (Method.isEmpty())
                    m_lex.Fail(QStringLiteral("'inherited' yalnızca bir sınıfın yönteminde kullanılabilir"));
                auto call = std::make_shared<TFrxExpr>();
                call->Kind = TFrxExpr::Call;
                // The same two parts that CallFunction looks for, so the bare form and the
                // written-out form run by one path.
                call->Parts = {t.Text, Method};
                call->Name = QStringLiteral("inherited %1").arg(Method);
                call->UpperName = call->Name.toUpper();
                call->Text = t.Text;
                // The arguments are paths to the parameters, worked out when the statement runs.
                // If the method has changed a parameter before its "inherited;", the base method
                // gets the changed value.
                for (const QString& param : MethodParams) {
                    auto arg = std::make_shared<TFrxExpr>();
                    arg->Kind = TFrxExpr::Path;
                    arg->Parts << param;
                    arg->Text = param;
                    call->Args << arg;
                }
                s->Kind = TFrxStmt::Call;
                s->Value = call;
                return s;
            }
        }
        if (t.IsWord("goto")) {
            m_lex.Take();
            const TFrxToken l = m_lex.Take();
            if (l.Type != TFrxToken::Ident && l.Type != TFrxToken::Number)
                m_lex.Fail(QStringLiteral("Etiket adı bekleniyor"));
            s->Kind = TFrxStmt::Goto;
            s->Label = l.Text.toUpper();
            // The declaration must come before the goto, so it can be checked at once; whether the
            // label is also placed is left to CheckLabels.
            if (!Labels.contains(s->Label))
                throw EFrxError(QStringLiteral("'%1' etiketi 'label' ile bildirilmemiş (satır %2)").arg(l.Text).arg(l.Line));
            Gotos.append({s->Label, l.Line});
            return s;
        }
        if (t.IsWord("if")) {
            m_lex.Take();
            s->Kind = TFrxStmt::If;
            s->Value = Expr();
            Expect("then");
            // In "if a then if b then x else y" the inner statement is read whole first and takes
            // the "else", so an else belongs to the nearest if.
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
            // The counter is read as an expression and only then tested for being a path, since
            // Step writes it through Assign by its parts. Expr stops before ":=", which is what
            // tells the start value from the counter.
            s->Target = Expr();
            if (s->Target->Kind != TFrxExpr::Path || !m_lex.Peek().Is(":="))
                m_lex.Fail(QStringLiteral("':=' bekleniyor"));
            m_lex.Take();
            s->Value = Expr();
            if (m_lex.Peek().IsWord("downto"))
                s->Down = true;
            else if (!m_lex.Peek().IsWord("to"))
                m_lex.Fail(QStringLiteral("'to' bekleniyor"));
            m_lex.Take();
            s->Limit = Expr();
            Expect("do");
            s->Then = EmptyOr();
            return s;
        }
        if (t.IsWord("while") || t.IsWord("with")) {
            m_lex.Take();
            // A while keeps its condition in Value, a with its object in Target. The object has to
            // be a path, because at run time its parts are put in front of the names used inside.
            s->Kind = t.IsWord("while") ? TFrxStmt::While : TFrxStmt::With;
            (s->Kind == TFrxStmt::While ? s->Value : s->Target) = Expr();
            if (s->Kind == TFrxStmt::With && s->Target->Kind != TFrxExpr::Path)
                m_lex.Fail(QStringLiteral("'with' sonrasında bir nesne bekleniyor"));
            Expect("do");
            s->Then = EmptyOr();
            return s;
        }
        if (t.IsWord("repeat")) {
            m_lex.Take();
            s->Kind = TFrxStmt::Repeat;
            // The body is one Block statement inside Body, so labels within the loop have their
            // own Targets and a goto between them stays inside the turn.
            s->Body = {List(t.Line, {"until"})};
            Expect("until");
            s->Value = Expr();
            return s;
        }
        if (t.IsWord("case"))
            return CaseStatement();
        if (t.IsWord("try")) {
            m_lex.Take();
            s->Kind = TFrxStmt::Try;
            // Exactly one of Else (the except part) and Finally is set, and Step tells the two
            // forms apart by that. An except part without statements still gives a block, not
            // null, so such a try takes the fault and goes on.
            s->Body = {List(t.Line, {"except", "finally"})};
            if (m_lex.Peek().IsWord("except")) {
                m_lex.Take();
                if (m_lex.Peek().IsWord("on")) {
                    // except on E: Exception do ...: the script knows one kind of fault,
                    // so the first handler takes it, with E.Message its text.
                    m_lex.Take();
                    // The first name is either the variable or, with no ':' after it, the class.
                    // The class is not kept. Target stays null when no variable is named, and then
                    // the handler runs without one.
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
                    // A second handler could never be chosen, so it is refused while reading
                    // instead of being passed over in silence.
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
            // Value stays null for a bare raise; Step then raises the fault of the innermost
            // except part that is running.
            if (m_lex.Peek().Is(";") || m_lex.Peek().IsWord("end") || m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("until"))
                return s;
            const TFrxToken start = m_lex.Peek();
            PFrxExpr e = FrxParseExpressionAt(m_lex);
            if (e->Kind == TFrxExpr::Call && e->Parts.size() == 2) {
                const QString ctor = e->Parts[1].toUpper();
                if (ctor != QLatin1String("CREATE") && ctor != QLatin1String("CREATEFMT"))
                    m_lex.Fail(QStringLiteral("Hata sınıfından sonra Create bekleniyor"));
                // The constructor's arguments are those of Format (CreateFmt) or the message.
                auto call = std::make_shared<TFrxExpr>();
                // "raise Exception.Create('x')" becomes VarToStr('x') and CreateFmt('%s', [y])
                // becomes Format('%s', [y]), so working out Value gives the text of the fault and
                // no exception object is needed. Name and UpperName are both set, as calls are
                // matched by the latter.
                call->Kind = TFrxExpr::Call;
                call->Name = ctor == QLatin1String("CREATE") ? QStringLiteral("VarToStr") : QStringLiteral("Format");
                call->UpperName = call->Name.toUpper();
                call->Args = e->Args;
                call->Text = start.Text;
                e = call;
            }
            CheckCalls(*e);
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
        PFrxExpr e = Expr();
        if (m_lex.Peek().Is(":=")) {
            // Three shapes can be assigned to: a path (A, Nesne.Alan), an element (A[i]) and what
            // a pointer leads to (P^). Step has a branch for each, so a further shape needs one
            // there too.
            if (e->Kind != TFrxExpr::Path && e->Kind != TFrxExpr::Index && !(e->Kind == TFrxExpr::Unary && e->Op == QLatin1String("^")))
                m_lex.Fail(QStringLiteral("Yalnızca değişkenlere ve nesne özelliklerine atama yapılabilir"));
            m_lex.Take();
            s->Kind = TFrxStmt::Assign;
            s->Target = e;
            s->Value = Expr();
            return s;
        }
        if (e->Kind != TFrxExpr::Call && e->Kind != TFrxExpr::Path)
            m_lex.Fail(QStringLiteral("Deyim bekleniyor"));
        s->Kind = TFrxStmt::Call;
        s->Value = e;
        // Both readings are kept: Value as a path and Target as a call. Only at run time is it
        // known whether the path resolves, and Step makes the call when it does not. A name of one
        // part gets no Target.
        if (e->Kind == TFrxExpr::Path && e->Parts.size() > 1) {
            // Memo1.Lines.Clear: a method called without arguments, where the path is no value.
            auto call = std::make_shared<TFrxExpr>();
            call->Kind = TFrxExpr::Call;
            call->Parts = e->Parts;
            call->Name = e->Parts.join(QLatin1Char('.'));
            call->UpperName = call->Name.toUpper();
            call->Text = e->Text;
            s->Target = call;
        }
        return s;
    }

    // case <selector> of 1: ...; 2, 3: ...; 4..6: ...; else ... end
    PFrxStmt CaseStatement()
    {
        // Labels and Branches grow together: Labels[b] holds the values and ranges that lead to
        // Branches[b], and Step goes through both by one index.
        const TFrxToken t = m_lex.Take();
        auto s = std::make_shared<TFrxStmt>();
        s->Kind = TFrxStmt::Case;
        s->Line = t.Line;
        s->Value = Expr();
        Expect("of");
        for (;;) {
            while (m_lex.Peek().Is(";"))
                m_lex.Take();
            if (m_lex.Peek().IsWord("end"))
                break;
            if (m_lex.Peek().IsWord("else") || m_lex.Peek().IsWord("otherwise")) {
                m_lex.Take();
                // The else part runs up to "end" and may hold several statements without begin,
                // unlike a branch, which is a single statement.
                s->Else = List(t.Line, {"end"});
                break;
            }
            QList<QPair<PFrxExpr, PFrxExpr>> labels;
            for (;;) {
                PFrxExpr from = Expr(), to;
                // The lexer may give the range sign as one token or as two dots, and both are
                // taken. A single value leaves `to` null, which is how Step tells 3 from 3..5.
                if (m_lex.Peek().Is("..") || m_lex.Peek().Is(".")) {
                    if (m_lex.Take().Is(".") && !m_lex.Take().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    to = Expr();
                }
                labels.append({from, to});
                if (!m_lex.Peek().Is(","))
                    break;
                m_lex.Take();
            }
            ExpectSymbol(":");
            s->Labels << labels;
            // The labels are added just before the branch is read, so the two lists have the same
            // length once the case is complete.
            s->Branches << EmptyOr();
        }
        Expect("end");
        return s;
    }

    // The statement after then/else, which may be empty ("if x then else y").
    PFrxStmt EmptyOr()
    {
        // The token that shows the statement to be empty stays in the lexer for the caller. An
        // empty block is returned and not null, so "else ;" still counts as an else that does
        // nothing.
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
        // The words that open the next section are identifiers to the lexer, so they are tested
        // for. Otherwise the "begin" after "var a: Integer;" would be read as one more variable.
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
        // The names are gathered first because the type, and with it the starting value, comes
        // only after the last of them.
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
        // Each name gets the same value, but arrays and records are plain values: with "a, b:
        // TKalem", a later change to a field of a leaves b as it was.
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
                // The type is read to get past it and its value dropped; the constant keeps the
                // kind its expression gives.
                Type();
            }
            if (!m_lex.Peek().Is("="))
                m_lex.Fail(QStringLiteral("'=' bekleniyor"));
            m_lex.Take();
            const QVariant v = ConstValue(Expr());
            // Entered before the next constant is read, so that one may use it: "A = 5; B = A *
            // 2;" gives B the value 10. The returned list serves routines, where the same pairs
            // become locals.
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
            // A class goes by its own way because it needs its name while it is read and lands in
            // Classes, while other types come down to one starting value.
            if (m_lex.Peek().IsWord("class"))
                ClassDeclaration(n);
            else
                Types.insert(n.Text.toUpper(), Type());
            ExpectSymbol(";");
        }
    }

    // TSayac = class(TObject) private FToplam: Extended; public constructor Create;
    //   procedure Ekle(x: Extended); virtual; property Toplam: Extended read FToplam; end;
    void ClassDeclaration(const TFrxToken& name)
    {
        const TFrxToken word = m_lex.Take();  // class
        if (m_lex.Peek().IsWord("of"))
            throw TUnsupported{QStringLiteral("class of"), word.Line};
        const QString key = name.Text.toUpper();
        // Entered before the members are read and also for a class only declared ahead. Objects
        // are held by reference, so the starting value is the same empty one whatever the class
        // holds.
        Types.insert(key, QVariant());  // a variable of a class starts as nil
        if (m_lex.Peek().Is(";"))
            return;  // declared ahead, in full further on
        if (Classes->contains(key))
            m_lex.Fail(QStringLiteral("%1 sınıfı ikinci kez bildirilmiş").arg(name.Text));
        TFrxClass c;
        c.Name = name.Text;
        if (m_lex.Peek().Is("(")) {
            m_lex.Take();
            const TFrxToken base = m_lex.Take();
            if (base.Type != TFrxToken::Ident)
                m_lex.Fail(QStringLiteral("Üst sınıf adı bekleniyor"));
            const QString b = base.Text.toUpper();
            // A base class of the script must have been declared in full earlier, in this text or
            // in a unit already read, since only then is it in Classes. One that is only declared
            // ahead is not found here.
            if (Classes->contains(b))
                c.Parent = b;
            else if (!IsLibraryBaseClass(b))
                throw TUnsupported{QStringLiteral("class(%1)").arg(base.Text), base.Line};
            while (m_lex.Peek().Is(",")) {  // the interfaces it implements: nothing to run
                m_lex.Take();
                m_lex.Take();
            }
            ExpectSymbol(")");
        }
        for (;;) {
            const TFrxToken t = m_lex.Peek();
            if (t.IsWord("end"))
                break;
            if (t.Type == TFrxToken::End)
                m_lex.Fail(QStringLiteral("'end' bekleniyor"));
            // The visibility words are passed over: a script can reach the private members of its
            // classes as well as the public ones.
            if (t.Is(";") || t.IsWord("private") || t.IsWord("protected") || t.IsWord("public") || t.IsWord("published")
                || t.IsWord("strict") || t.IsWord("var")) {
                m_lex.Take();
                continue;
            }
            if (t.IsWord("class")) {  // class methods and class variables
                m_lex.Take();
                throw TUnsupported{QStringLiteral("class %1").arg(m_lex.Peek().Text), t.Line};
            }
            if (t.IsWord("procedure") || t.IsWord("function") || t.IsWord("constructor") || t.IsWord("destructor")) {
                // Only the header stands here, so the method's Body stays null until the reader
                // meets the body further on and stores it in the class. CallMethod refuses a
                // method whose body never came.
                TFrxRoutine r = Header();
                r.Class = key;  // its body (none for an abstract one) is read where it is written
                Directives();
                c.Methods.insert(r.Name.toUpper(), r);
                continue;
            }
            if (t.IsWord("property")) {
                Property(c);
                continue;
            }
            for (const auto& [f, v] : Declaration(QStringLiteral("Alan adı bekleniyor")))
                c.Fields.insert(f, v);
        }
        Expect("end");
        // The class is built in a local and entered only when its "end" has been read, so a fault
        // halfway leaves no half-read class in the table.
        Classes->insert(key, c);
    }

    // virtual; override; overload; ... after a method's header: nothing to run.
    void Directives()
    {
        // "virtual" and "override" can be dropped because methods are looked for from the object's
        // own class upwards at run time: the nearest one to it is the one that runs, however it
        // was declared.
        for (;;) {
            const TFrxToken& t = m_lex.Peek();
            bool directive = false;
            for (const char* w : {"virtual", "override", "abstract", "overload", "reintroduce", "dynamic", "static", "final", "inline",
                                  "stdcall", "register"})
                directive = directive || t.IsWord(w);
            if (!directive)
                return;
            m_lex.Take();
            if (m_lex.Peek().Is(";"))
                m_lex.Take();
        }
    }

    // property Toplam: Extended read FToplam write SetToplam;
    // property Kalem[i: Integer]: String read GetKalem write SetKalem; default;
    void Property(TFrxClass& c)
    {
        m_lex.Take();  // property
        const TFrxToken n = m_lex.Take();
        if (n.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Özellik adı bekleniyor"));
        TFrxProperty prop;
        if (m_lex.Peek().Is("[")) {
            prop.Indexed = true;
            int params = 0;
            // The index's name and type are only read past, since the reading and writing methods
            // declare their own parameters. ReadIndexed and WriteIndexed hand over a single index,
            // so a list of several typed ones is refused.
            while (!m_lex.Peek().Is("]")) {
                const TFrxToken t = m_lex.Take();
                if (t.Type == TFrxToken::End)
                    m_lex.Fail(QStringLiteral("']' bekleniyor"));
                if (t.Is(":"))
                    ++params;
            }
            m_lex.Take();
            if (params != 1)
                throw TUnsupported{QStringLiteral("property %1[...]").arg(n.Text), n.Line};
        }
        if (m_lex.Peek().Is(":")) {
            m_lex.Take();
            Type();
        }
        for (;;) {
            const TFrxToken t = m_lex.Peek();
            if (t.IsWord("read") || t.IsWord("write")) {
                // The name may be that of a field or of a method; it is not looked up here, as the
                // member may belong to a base class. FieldOrMethod and InstanceSet decide when the
                // property is used.
                m_lex.Take();
                const TFrxToken target = m_lex.Take();
                if (target.Type != TFrxToken::Ident)
                    m_lex.Fail(QStringLiteral("Alan ya da yöntem adı bekleniyor"));
                (t.IsWord("read") ? prop.Read : prop.Write) = target.Text.toUpper();
            } else if (t.IsWord("default") || t.IsWord("stored")) {
                // These expressions steer only how a form is saved, so they are read and dropped.
                m_lex.Take();
                Expr();
            } else if (t.IsWord("nodefault")) {
                m_lex.Take();
            } else {
                break;
            }
        }
        ExpectSymbol(";");
        // "default" after the ';' has another meaning than before it: it makes this the property
        // used for Nesne[i]. It is looked for only on an indexed property.
        if (prop.Indexed && m_lex.Peek().IsWord("default")) {
            m_lex.Take();
            c.DefaultProperty = n.Text.toUpper();
        }
        // A property written without read and write, as when a derived class only repeats the
        // name, is not kept; FindProperty then goes on to the one of the base class.
        if (!prop.Read.isEmpty() || !prop.Write.isEmpty())
            c.Properties.insert(n.Text.toUpper(), prop);
    }

    // A type; the value a variable of it starts with.
    QVariant Type()
    {
        // No types are kept as such: a type is nothing but the value its variables start with.
        // Reading one may also add names to Consts, as an enumeration does.
        const TFrxToken t = m_lex.Take();
        if (t.IsWord("array")) {
            TFrxArray a;
            QList<QPair<qint64, qint64>> bounds;  // array[1..3, 0..1] is an array of arrays
            if (m_lex.Peek().Is("[")) {
                m_lex.Take();
                for (;;) {
                    const qint64 low = qint64(FrxToDouble(ConstValue(Expr())));
                    if (!m_lex.Peek().Is("..") && !m_lex.Peek().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    if (m_lex.Take().Is(".") && !m_lex.Take().Is("."))
                        m_lex.Fail(QStringLiteral("'..' bekleniyor"));
                    const qint64 high = qint64(FrxToDouble(ConstValue(Expr())));
                    // The limit is for each dimension: 0..999999 has a difference of 999999 and
                    // passes, 0..1000000 does not. An upper bound below the lower one is refused
                    // too, so every dimension has at least one element.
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
            // The element's type is read even for a dynamic array, to get past it, but such an
            // array starts with no elements and does not remember their type.
            QVariant element = Type();
            if (bounds.isEmpty())
                return QVariant::fromValue(a);  // a dynamic array: SetLength sizes it
            // Built from the last dimension outwards. For array[1..3, 0..1] the first round makes
            // an array with Low 0 and two elements, the second one with Low 1 holding three copies
            // of it, so A[2, 1] goes first by 2 and then by 1.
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
            // A record is a map with its field names upper-cased. A text that ends inside it does
            // not loop for ever: Declaration finds no name and fails.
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
            // For (Kirmizi, Yesil, Mavi) the constants become 0, 1 and 2. A variable of the type
            // starts at 0, the first name.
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
        if (t.IsWord("set")) {  // set of TRenk / set of (A, B) / set of 1..9: starts empty
            // What the set is made of is read past and not kept. The empty list it starts with is
            // what makes Include and Exclude treat the variable as a list of members and not as a
            // mask.
            Expect("of");
            if (m_lex.Peek().Is("("))
                Type();
            else
                Subrange(Expr());
            return QVariantList();
        }
        if (t.Is("^")) {  // a pointer starts as nil
            Type();
            return QVariant();
        }
        if (t.Type == TFrxToken::Number || t.Type == TFrxToken::String) {  // 1..9, 'a'..'z'
            // A variable of a subrange starts at its lower bound, so 1..9 starts at 1. The bounds
            // are not kept, and later assignments are not held to them.
            Subrange(nullptr);
            return t.Value;
        }
        if (t.IsWord("class") || t.IsWord("object") || t.IsWord("procedure") || t.IsWord("function"))
            throw TUnsupported{t.Text, t.Line};
        if (t.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Tür bekleniyor"));
        QString name = t.Text;
        // For a type with a unit's name in front, such as SysUtils.TDate, the last part alone
        // counts.
        while (m_lex.Peek().Is(".")) {
            m_lex.Take();
            name = m_lex.Take().Text;
        }
        // A name not in Types gives an empty value. That covers Integer, String and the other
        // built-in types as well as a type nobody declared, so an unknown type is no error here.
        return Types.value(name.toUpper());
    }

    // The "..high" of a subrange type, when there is one.
    void Subrange(const PFrxExpr&)
    {
        // The parameter is unnamed because its work is done in the call: in Subrange(Expr()) the
        // lower bound has been read by the time the body starts, and only the rest of the range is
        // left.
        if (!m_lex.Peek().Is("."))
            return;
        m_lex.Take();
        if (!m_lex.Take().Is("."))
            m_lex.Fail(QStringLiteral("'..' bekleniyor"));
        Expr();
    }

    QVariant ConstValue(const PFrxExpr& e)
    {
        // Uses the constants as they stand at this moment, so a constant or an array bound can
        // refer to what was declared before it but not to what comes after.
        TConstScope scope(Consts);
        return FrxEvaluate(*e, scope);
    }

    static bool IsSectionWord(const TFrxToken& t)
    {
        // These words end a var, const or type section. A further kind of section has to be named
        // here, or its first word would be read as the next declaration.
        for (const char* w : {"var", "begin", "procedure", "function", "constructor", "destructor", "const", "type", "uses", "label"})
            if (t.IsWord(w))
                return true;
        return false;
    }

    // procedure Name(A: T; var B: T2); / function Name(...): T; / constructor
    // TSinif.Create(...); (a method's body: Class holds the class, Name the method)
    TFrxRoutine Header()
    {
        // Serves a header inside a class declaration and one before a body. Only the latter can
        // have "TSinif." in front, which sets r.Class upper-cased and HeaderClass as written, for
        // messages.
        TFrxRoutine r;
        const TFrxToken kind = m_lex.Take();
        r.IsFunction = kind.IsWord("function");
        r.IsConstructor = kind.IsWord("constructor");
        r.IsDestructor = kind.IsWord("destructor");
        TFrxToken name = m_lex.Take();
        if (name.Type != TFrxToken::Ident)
            m_lex.Fail(QStringLiteral("Yordam adı bekleniyor"));
        if (m_lex.Peek().Is(".")) {
            m_lex.Take();
            r.Class = name.Text.toUpper();
            HeaderClass = name.Text;
            name = m_lex.Take();
            if (name.Type != TFrxToken::Ident)
                m_lex.Fail(QStringLiteral("Yöntem adı bekleniyor"));
        }
        r.Name = name.Text;
        if (m_lex.Peek().Is("(")) {
            m_lex.Take();
            while (!m_lex.Peek().Is(")")) {
                // The marker is read past and not kept in TFrxRoutine; Run fills its frame from
                // the list of argument values.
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
            // The type is read past. A function's result starts out empty, whatever type it has.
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
        // The lexer must stand at the "begin". For "begin if x then begin a end; b end" the depth
        // goes 1, 2, 1, 0 and the last "end" returns. A text that ends too early returns as well,
        // so a block without its end does not loop.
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

// The objects a script made (TStringList.Create / TList.Create, or the constructor of a
// class it declares), by number. They are kept among the script's globals (under a name
// no script can write), so that the final pass of a two-pass report starts from them as
// they were, like the variables, and a band laid out again starts from them as they were
// before it.
struct TFrxScriptObject {
    // This one field tells the two kinds of object apart: IsList of the scope tests it for
    // emptiness, and so decides whether a member is looked up in Member or in the script's
    // classes.
    QString Class;             // a script class (upper-cased); empty for the library's lists
    QHash<QString, QVariant> Fields;  // a script class's fields (upper-cased)
    // Chooses which of the two stores below is in use: Items for a TList, Strings for a
    // TStringList.
    bool IsList = false;       // TList (values) rather than TStringList (texts)
    QStringList Strings;
    QVariantList Items;
    // Setting it to true sorts the texts at once, and Add then looks for the place of a new text
    // instead of putting it last.
    bool Sorted = false;
};
struct TFrxScriptObjects {
    // Numbers only go up and are not given out again after Free, so an old reference finds nothing
    // in the table instead of a newer object. They start at 1.
    qint64 Next = 1;
    QHash<qint64, TFrxScriptObject> Objects;
};
// Lets the table be kept in a QVariant among the globals. It has to stand after the complete type
// and outside the unnamed namespace.
Q_DECLARE_METATYPE(TFrxScriptObjects)

namespace {

const QString kObjectsKey = QStringLiteral("\x01OBJECTS");
// Compared with a depth kept in the script and not in the scope, so calls that enter the script
// again through a new scope count towards the same limit.
constexpr int kMaxDepth = 400;  // routines running inside one another
// Counted up before use, so the first frame is 1 and 0 stays free to mean the globals in a
// pointer. The counter is shared by all scripts of the program, and being atomic it gives no
// number twice when scripts run on several threads.
std::atomic<qint64> g_frames{0};  // routine frames, numbered for the pointers into them

// TFrxRef serves two purposes: a reference to an object by its number, or a pointer to a variable
// by its frame and name. The kind has to be tested as well as the type.
bool IsObjectRef(const QVariant& v)
{
    return v.userType() == qMetaTypeId<TFrxRef>() && v.value<TFrxRef>().Kind == TFrxRef::Object;
}

// Texts compared as the script library does: without regard to case, Turkish letters
// in their places.
int CompareText(const QString& a, const QString& b)
{
    // The collator is made once, at the first comparison, since making one for each pair of texts
    // in a sort would be slow.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Turkish)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

bool SameText(const QString& a, const QString& b)
{
    // Used where only equality counts, as in IndexOf and the names of "name=value" lines. By
    // Turkish rules the capital of i is İ and that of ı is I, so "iz" matches "İZ" and not "IZ".
    const QLocale tr(QLocale::Turkish);
    return tr.toUpper(a) == tr.toUpper(b);
}

// "a,b c,"d e"": items apart by commas or blanks, "..." quoting (with "" for a quote).
QStringList SplitCommaText(const QString& text)
{
    // The text a,b c,"d e" gives a, b, c and d e. Two commas in a row give an empty item between
    // them, so a,,b has three items, while a comma at the very end adds none.
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (text[i] == QLatin1Char('"')) {
                    // Inside quotes "" stands for one quote and the item goes on; a single quote
                    // ends it. A text that ends before the closing quote keeps what was gathered
                    // so far.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        } else {
            while (i < n && text[i] != QLatin1Char(',') && !text[i].isSpace())
                item += text[i++];
        }
        out << item;
        while (i < n && text[i].isSpace())
            ++i;
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
    return out;
}

// The reverse of SplitCommaText: the items a, d e and x"y become a,"d e","x""y". An empty item is
// written as "" so that it is not lost when read back. The loop variable is a copy because quoting
// changes it.
QString CommaText(const QStringList& items)
{
    QStringList out;
    for (QString item : items) {
        if (item.isEmpty() || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"')) || item.contains(QLatin1Char(' ')))
            item = QLatin1Char('"') + item.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        out << item;
    }
    return out.join(QLatin1Char(','));
}

} // namespace

// The names a running script sees: its routine's parameters and locals, the script's
// globals, then the report.
class TFrxScriptScope : public IFrxEvalContext {
public:
    // Both are held by reference. Assignments go straight into the script's globals, and what the
    // script has no name for is passed to the report's context; both must outlive the scope.
    TFrxScriptScope(TFrxScript& script, IFrxEvalContext& base) : m_script(script), m_base(base) {}

    // Runs a statement as the script's entry (the main block or a routine an event
    // calls): a fault that leaves it names the script's line where it happened.
    template <typename F>
    void Entry(F run)
    {
        // A fault whose message already begins with "Betik" names its place and is passed on
        // unchanged, so the line is not put in front twice. With no line noted the fault did not
        // come from a statement, and there is nothing to add.
        try {
            run();
        } catch (const TGotoSignal& g) {
            throw EFrxError(JumpFault(g));
        } catch (const EFrxError& e) {
            if (!m_faultLine || e.Message().startsWith(QLatin1String("Betik")))
                throw;
            throw EFrxError(QStringLiteral("%1: %2").arg(Where(m_faultUnit, m_faultLine), e.Message()));
        }
    }

    QString JumpFault(const TGotoSignal& g) const
    {
        // Takes the line from the signal, so the message points at the goto and not at a statement
        // around it.
        return QStringLiteral("%1: 'goto %2' etiketine buradan atlanamaz (bir deyimin içine atlanamaz)").arg(Where(m_faultUnit, g.Line), g.Label);
    }

    static QString Where(const QString& unit, int line)
    {
        return unit.isEmpty() ? QStringLiteral("Betik satırı %1").arg(line) : QStringLiteral("Betik birimi %1, satır %2").arg(unit).arg(line);
    }

    bool ResolvePath(const QStringList& parts, QVariant& value) override
    {
        // The order settles which name wins: the script's own first, then the "with" objects from
        // the innermost outwards, then the report. A local called Left therefore hides the Left of
        // the object in "with Memo1 do".
        if (ResolveOwn(parts, value))
            return true;
        // When M holds the text "Memo1", ResolveOwn gives up on M.Left because a text has no
        // members; here the path becomes Memo1.Left and goes to the report. The report's answer is
        // final, and the "with" objects are not tried for it.
        if (QStringList path; ThroughReportObject(parts, path))
            return m_base.ResolvePath(path, value);
        // Inside "with X do", a name is first one of X's.
        for (qsizetype i = m_with.size(); i-- > 0;) {
            // The walk starts at part 0, as the first part is already a member of the object:
            // inside "with Sayac do", Toplam is read as Sayac.Toplam.
            if (QVariant target; WithObject(i, parts[0], target)) {
                value = target;
                if (Walk(value, parts, 0))
                    return true;
            }
            if (m_base.ResolvePath(m_with[i] + parts, value))
                return true;
        }
        return m_base.ResolvePath(parts, value);
    }

    bool CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value) override
    {
        // Worked out by the branch that takes the call and not beforehand. An argument may itself
        // run script code, and a call passed on to the report gets its arguments evaluated there,
        // so doing it here as well would run them twice.
        auto arguments = [&] {
            QVariantList args;
            for (const PFrxExpr& a : call.Args)
                args << FrxEvaluate(*a, evaluator);
            return args;
        };
        if (call.Parts.size() == 2 && call.Parts[0].compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0) {
            value = Inherited(call.Parts[1], arguments());
            return true;
        }
        if (call.Parts.size() >= 2) {
            // A method of an object the script made: List.Add('x'), Sayac.Ekle(5),
            // Self.Kalemler.Add('x'); or a constructor: TSayac.Create(10).
            const QStringList owner = call.Parts.mid(0, call.Parts.size() - 1);
            // A variable with the same name as a class comes first, and the path then means that
            // variable's member. Only otherwise is the name in front of the dot taken as the class
            // to construct.
            if (owner.size() == 1 && !IsOwnName(owner[0]) && ClassNamed(owner[0])) {
                value = Construct(owner[0], call.Parts.last(), arguments());
                return true;
            }
            QVariant target;
            if (ResolveOwn(owner, target)) {
                if (IsObjectRef(target)) {
                    value = ObjectMember(target, call.Parts.last(), arguments(), true);
                    return true;
                }
                if (!target.isValid()) {
                    // Free of an empty variable is allowed and does nothing; other methods of nil
                    // raise a fault that names the variable.
                    if (IsFree(call.Parts.last()))
                        return true;
                    throw EFrxError(NilFault(owner.join(QLatin1Char('.')), call.Parts.last()));
                }
            }
            // A call with empty brackets may be no more than a value read that way, so a path that
            // resolves answers it.
            if (call.Args.isEmpty() && ResolvePath(call.Parts, value))
                return true;
        } else {
            // In a method, a method of Self is called by its name alone; inside "with
            // Nesne do", one of that object's.
            const QString u = call.UpperName;
            // Exists is asked first because a method may have freed its own object, and ClassOf
            // would then throw before the other meanings of the name are tried.
            if (m_self.isValid() && Exists(m_self) && FindMethod(ClassOf(m_self), u)) {
                value = InstanceMember(m_self, call.Name, arguments(), true);
                return true;
            }
            for (qsizetype i = m_with.size(); i-- > 0;)
                if (QVariant target; WithObject(i, u, target) && FindMethod(ClassOf(target), u)) {
                    value = InstanceMember(target, call.Name, arguments(), true);
                    return true;
                }
            // A type cast to a script class (TSayac(L[0])) leaves the object as it is.
            if (ClassNamed(u) && call.Args.size() == 1) {
                // References carry no class of their own, so there is nothing to convert. The
                // object is not checked against the class named in the cast.
                value = FrxEvaluate(*call.Args[0], evaluator);
                return true;
            }
        }
        // The script's own routines are tried before the report's functions, so a routine with the
        // same name as one of those is the one that runs.
        if (const TFrxRoutine* r = m_script.Routine(call.Name)) {
            Run(*r, arguments(), &value);
            return true;
        }
        if (m_base.CallFunction(call, evaluator, value))
            return true;
        // A cast to one of the report library's classes (TfrxMemoView(Sender)) leaves the
        // object it is given as it is.
        if (call.Parts.isEmpty() && call.Args.size() == 1 && call.UpperName.startsWith(QLatin1String("TFRX"))) {
            // Tried only after the report has turned the call down. The value is usually the name
            // of a report object held as text, which is how the code around it finds the object.
            value = FrxEvaluate(*call.Args[0], evaluator);
            return true;
        }
        TFrxExpr through = call;
        if (ThroughReportObject(call.Parts, through.Parts)) {
            through.Name = through.Parts.join(QLatin1Char('.'));
            through.UpperName = through.Name.toUpper();
            if (m_base.CallFunction(through, evaluator, value))
                return true;
        } else if (call.Parts.size() < 2 || IsOwnName(call.Parts[0])) {
            // False tells the evaluator that nobody here knows the function. It is kept for plain
            // names and for the script's own variables; an unknown member of any other object ends
            // in the warning below.
            return false;
        }
        // Inside "with Memo1 do", Lines.Add('x') is the object's.
        for (qsizetype i = m_with.size(); i-- > 0;) {
            // A copy of the call with the object's path in front: inside "with Memo1 do",
            // Lines.Add becomes Memo1.Lines.Add. Parts, Name and UpperName must agree, since all
            // three describe the function called.
            TFrxExpr inner = call;
            inner.Parts = m_with[i] + call.Parts;
            inner.Name = inner.Parts.join(QLatin1Char('.'));
            inner.UpperName = inner.Name.toUpper();
            if (m_base.CallFunction(inner, evaluator, value))
                return true;
        }
        // A member of something the report does not carry out (a library object, an
        // object's method the engine lacks): told once, skipped, and the script goes on.
        const QString object = through.Parts.mid(0, through.Parts.size() - 1).join(QLatin1Char('.'));
        m_base.Warn(QStringLiteral("%1: %2 nesnesinin %3 üyesi burada yapılamıyor; çağrı atlandı (%4).")
                        .arg(m_at ? Where(m_at->Unit, m_at->Line) : QStringLiteral("Betik"), object, call.Parts.last(), call.Text));
        // The call counts as done with an empty value, which lets the statements after it run.
        value = QVariant();
        return true;
    }

    bool Undefined(const QString& name, QVariant& value) override { return m_base.Undefined(name, value); }

    bool Assign(const QStringList& path, const QVariant& value) override
    {
        if (QStringList through; ThroughReportObject(path, through))
            return m_base.Assign(through, value);
        if (path.size() > 1 && AssignOwn(path, value))
            return true;
        if (path.size() == 1) {
            const QString u = path[0].toUpper();
            // The same order as Slot: local, member of Self, global. A name declared in more than
            // one of these is thus written where it would be read from.
            if (m_locals && m_locals->contains(u)) {
                (*m_locals)[u] = value;
                return true;
            }
            // Methods are left out of the test: a method's name cannot be assigned to, so the
            // search goes on to the globals.
            if (m_self.isValid() && SelfHas(u, false)) {
                InstanceSet(m_self, path[0], value);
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
                if (QVariant target; WithObject(i, path[0], target)) {
                    // The object is reached through a reference, so changing the local copy
                    // `target` changes the object in the table and nothing has to be written back.
                    QVariant spare;
                    AssignFrom(&target, spare, path, 0, value);
                    return true;
                }
            // The path is first read to learn whether this object has the property at all;
            // otherwise an outer object's property could end up on the inner one.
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
            // Reached when the report does not take a name of one part: a variable the script
            // never declared then comes into being as a global. Longer paths return false and
            // become a fault at the caller.
            m_script.m_globals[path[0].toUpper()] = value;
            return true;
        }
        return false;
    }

    const TFrxFormatSettings& FormatSettings() const override { return m_base.FormatSettings(); }
    void Note(const QString& message) override { m_base.Note(message); }
    void Warn(const QString& message) override { m_base.Warn(message); }
    bool ReportObject(const QString& name) override { return m_base.ReportObject(name); }

    // A path through a name of the script that holds one of the report's objects (an
    // event's Sender, `M := Memo1`): the same path from the object's own name.
    bool ThroughReportObject(const QStringList& parts, QStringList& path)
    {
        // Report objects are held by scripts as the text of their name, so the test is a text that
        // the report knows as an object. At least two parts are needed: M alone is the variable,
        // and "M := Memo2" must change M and not Memo1.
        QVariant temp;
        const QVariant* slot = parts.size() > 1 ? Slot(parts[0], temp) : nullptr;
        if (!slot || slot->typeId() != QMetaType::QString || !m_base.ReportObject(slot->toString()))
            return false;
        path = QStringList{slot->toString()} + parts.mid(1);
        return true;
    }

    bool ObjectMember(const QVariant& object, const QString& name, QVariant& value) override
    {
        // The evaluator comes here for a member of a value it has worked out, such as L[0].Ad.
        // False for anything but an object leaves the value to the evaluator.
        if (!IsObjectRef(object))
            return false;
        value = ObjectMember(object, name, {}, false);
        return true;
    }

    bool AddressOf(const TFrxExpr& target, QVariant& pointer) override
    {
        // A pointer holds a frame number and a name, not a memory address: the hash may move its
        // values when it grows, and a number whose frame is gone can be noticed. Only plain locals
        // and globals can be pointed to.
        if (target.Kind != TFrxExpr::Path || target.Parts.size() != 1)
            return false;
        const QString u = target.Parts[0].toUpper();
        if (m_locals && m_locals->contains(u))
            pointer = QVariant::fromValue(TFrxRef{TFrxRef::Variable, m_frameId, u});
        else if (m_script.m_globals.contains(u))
            pointer = QVariant::fromValue(TFrxRef{TFrxRef::Variable, 0, u});
        else
            return false;
        return true;
    }

    bool Dereference(const QVariant& pointer, QVariant& value) override
    {
        // The kind is tested too, because a reference to an object is of the same type and has no
        // variable behind it.
        if (pointer.userType() != qMetaTypeId<TFrxRef>() || pointer.value<TFrxRef>().Kind != TFrxRef::Variable)
            return false;
        value = *Pointee(pointer.value<TFrxRef>());
        return true;
    }

    // List[i], List.Strings[i], Nesne.Kalem[i] (an indexed property), Nesne[i] (its
    // default one), Nesne.Liste[i] (a list in a field).
    bool IndexedProperty(const QStringList& path, const QVariantList& indices, QVariant& value) override
    {
        if (indices.size() != 1)
            return false;
        QVariant owner;
        // First reading: the last part is a property and the parts before it lead to the object,
        // as in Liste.Strings[i] or Nesne.Kalem[i].
        if (path.size() >= 2 && ResolveOwn(path.mid(0, path.size() - 1), owner) && IsObjectRef(owner)) {
            if (IsList(owner)) {
                value = Indexed(owner, path.last(), indices[0]);
                return true;
            }
            if (const TFrxProperty* p = FindProperty(ClassOf(owner), path.last().toUpper()); p && p->Indexed) {
                value = ReadIndexed(owner, *p, path.last(), indices[0]);
                return true;
            }
        }
        QVariant whole;
        // Second reading: the whole path is the object, as in Liste[i]. If it is a name of the
        // script but holds no object, false leaves it to the evaluator, which indexes arrays and
        // texts; other names go to the "with" objects and the report.
        if (!ResolveOwn(path, whole) || !IsObjectRef(whole)) {
            if (IsOwnName(path[0]))
                return false;
            for (qsizetype i = m_with.size(); i-- > 0;)
                if (m_base.IndexedProperty(m_with[i] + path, indices, value))
                    return true;
            return m_base.IndexedProperty(path, indices, value);
        }
        if (IsList(whole)) {
            value = Indexed(whole, QString(), indices[0]);
            return true;
        }
        value = ReadIndexed(whole, DefaultProperty(whole), QStringLiteral("[]"), indices[0]);
        return true;
    }

    // Runs a routine; a method runs with `self` its object and `owner` the class that
    // holds the method (where `inherited` goes on from).
    void Run(const TFrxRoutine& r, const QVariantList& args, QVariant* result, const QVariant& object = QVariant(),
             const QString& owner = QString())
    {
        // A routine the reader could not make runnable does nothing and leaves `result` alone; the
        // reason was noted when the text was read.
        if (!r.Runnable)
            return;
        // A routine that calls itself without end (a property whose getter reads the
        // property) would run the program out of stack: stopped with its line instead.
        if (m_script.m_depth >= kMaxDepth)
            throw EFrxError(QStringLiteral("%1 çağrıları %2 kattan derin: bir yordam kendini durmadan çağırıyor").arg(r.Name).arg(kMaxDepth));
        // Arguments that are not given come in as empty values and surplus ones are dropped.
        // Locals get a fresh copy of their starting value at each call, so a record or array
        // changed in one call starts anew in the next.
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
        const qint64 savedId = m_frameId;
        const QVariant savedSelf = m_self;
        const QString savedOwner = m_owner;
        // The frame lives on the C++ stack, and m_locals and m_frames only point to it. Both have
        // to be put right on each way out, or a later lookup would read a frame that is gone.
        m_locals = &frame;
        m_frameId = ++g_frames;
        m_frames.insert(m_frameId, &frame);
        m_self = object;
        m_owner = owner;
        ++m_script.m_depth;
        auto leave = [&] {
            --m_script.m_depth;
            // Removed while m_frameId is still this routine's number, so this line must stay
            // before the one that restores it. From here on a pointer to one of its locals is
            // reported as leading nowhere.
            m_frames.remove(m_frameId);
            m_locals = saved;
            m_frameId = savedId;
            m_self = savedSelf;
            m_owner = savedOwner;
        };
        try {
            Exec(*r.Body);
        } catch (const TExitSignal&) {
        } catch (const TBreakSignal&) {
        } catch (const TContinueSignal&) {
        } catch (const TGotoSignal& g) {
            // A routine's labels are its own: this one stands inside a statement.
            leave();
            // leave() is called before the throw, because an exception thrown in one handler is
            // not caught by the handlers beside it and the catch-all below would not run.
            throw EFrxError(JumpFault(g));
        } catch (...) {
            leave();
            throw;
        }
        leave();
        // Result wins if it was given a value, else the function's own name counts. After "Kdv :=
        // 5" with Result untouched the call gives 5; with neither set the value is empty.
        if (result)
            *result = frame.value(QStringLiteral("RESULT")).isValid() ? frame.value(QStringLiteral("RESULT")) : frame.value(self);
    }

    // Runs a statement; a fault remembers the innermost statement it came from.
    void Exec(const TFrxStmt& s)
    {
        // The destructor puts m_at back when the statement ends, by whatever way, so a warning
        // given afterwards names the enclosing statement and not one that has finished.
        struct TAt {
            TFrxScriptScope& Scope;
            const TFrxStmt* Saved;
            ~TAt() { Scope.m_at = Saved; }
        } at{*this, m_at};
        m_at = &s;
        try {
            Step(s);
        } catch (const EFrxError&) {
            // The exception passes the innermost Exec first. Noting the line only while none is
            // noted keeps that place as the fault goes out through the enclosing statements. A
            // zero line means none, so whoever handles a fault has to set it back to 0.
            if (!m_faultLine) {
                m_faultLine = s.Line;
                m_faultUnit = s.Unit;
            }
            throw;
        } catch (const TGotoSignal&) {
            if (!m_faultLine) {
                m_faultLine = s.Line;
                m_faultUnit = s.Unit;
            }
            throw;
        }
    }

    void Step(const TFrxStmt& s)
    {
        switch (s.Kind) {
        case TFrxStmt::Block:
            // Without labels no jump can end here, so the statements run in a plain loop without a
            // try around each.
            if (s.Targets.isEmpty()) {
                for (const PFrxStmt& b : s.Body)
                    Exec(*b);
                break;
            }
            // A goto to a label of this list goes on from the statement it stands before.
            for (qsizetype i = 0, jumps = 0; i < s.Body.size();) {
                // A label that is not in this list goes on outwards, so a goto can leave inner
                // statements but never enter one. Guard counts the jumps taken here, which ends a
                // loop built from goto.
                try {
                    Exec(*s.Body[i]);
                    ++i;
                } catch (const TGotoSignal& g) {
                    const auto target = s.Targets.constFind(g.Label);
                    if (target == s.Targets.constEnd())
                        throw;
                    Guard(s, ++jumps);
                    // Exec noted the goto's own line while the signal passed through it. It is
                    // cleared here, or the next real fault would be reported at the goto.
                    m_faultLine = 0;
                    i = *target;
                }
            }
            break;
        case TFrxStmt::Goto:
            throw TGotoSignal{s.Label, s.Line};
        case TFrxStmt::Assign: {
            const QVariant v = FrxEvaluate(*s.Value, *this);
            // Args[0] gives the pointer, and Parts holds the fields written after the '^'. For
            // P^.Ad := v the one selector is Ad, and SetInside changes that field inside the
            // variable; with no parts the whole variable is replaced.
            if (s.Target->Kind == TFrxExpr::Unary) {  // P^ := v, P^.Field := v
                const QVariant pointer = FrxEvaluate(*s.Target->Args[0], *this);
                if (pointer.userType() != qMetaTypeId<TFrxRef>() || pointer.value<TFrxRef>().Kind != TFrxRef::Variable)
                    throw EFrxError(QStringLiteral("%1 bir değişkeni göstermiyor").arg(s.Target->Args[0]->Text));
                QList<QVariant> selectors;
                for (const QString& f : s.Target->Parts)
                    selectors << f;
                SetInside(*Pointee(pointer.value<TFrxRef>()), selectors, 0, v);
                break;
            }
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
        // Resolving a path such as Sayac.Artir already runs the method, so the call in Target is
        // made only when the path led to no value; doing both would run the method twice. Calls
        // that change their argument, such as Inc, go through VarParamCall first.
        case TFrxStmt::Call:
            if (QVariant v; s.Target && !ResolvePath(s.Value->Parts, v))
                FrxEvaluate(*s.Target, *this);
            else if (!s.Target && !VarParamCall(s))
                FrxEvaluate(*s.Value, *this);
            break;
        case TFrxStmt::Raise:
            if (s.Value)
                throw EFrxError(FrxEvaluate(*s.Value, *this).toString());
            if (m_handling.isEmpty())
                throw EFrxError(QStringLiteral("Betik satırı %1: yeniden yükseltilecek bir hata yokken 'raise'").arg(s.Line));
            // The same text is raised again. m_handling belongs to the except parts now running,
            // so the last entry is the innermost one's fault.
            throw EFrxError(m_handling.last());
        case TFrxStmt::Exit:
            throw TExitSignal{};
        case TFrxStmt::Break:
            throw TBreakSignal{};
        case TFrxStmt::Continue:
            throw TContinueSignal{};
        case TFrxStmt::For: {
            // Start and limit are worked out once. The count is kept here and only copied to the
            // script's variable, so changing that variable in the body does not alter the number
            // of turns. After "for i := 1 to 3" i stays 3, and with a limit below the start i is
            // not touched.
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
                // A continue ends the turn but still reaches the condition after "until"; a break
                // skips it.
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
                    // Ranges include both ends, so 5 falls in 4..6. Labels are worked out in the
                    // order written and only until one fits, and the upper end only when the lower
                    // one fits. The first branch that fits is the one that runs.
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
        // ThroughReportObject wants at least two parts, so an empty one is added and taken off
        // again: M holding "Memo1" goes in as M and "" and comes back as Memo1 and "", which
        // leaves Memo1. Other targets are kept as written.
        case TFrxStmt::With:
            // with M do ..., M holding one of the report's objects: that object's names.
            if (QStringList object; ThroughReportObject(s.Target->Parts + QStringList{QString()}, object))
                m_with.append(object.mid(0, object.size() - 1));
            else
                m_with.append(s.Target->Parts);
            try {
                if (s.Then)
                    Exec(*s.Then);
            } catch (...) {
                // Taken off on this way out too. Breaks, exits and gotos pass through here as
                // exceptions, and an object left behind would go on catching names.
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
                // The fault has been dealt with, so its place is forgotten; a later one can then
                // note its own line.
                m_faultLine = 0;
                // except: the fault is handled; "raise" there raises it again
                m_handling.append(e.Message());
                // "on E: Exception do": E is a record holding the fault's text, for the handler.
                QVariant* slot = nullptr;
                QVariant saved;
                bool existed = false;
                if (s.Target) {
                    const QString name = s.Target->Parts[0].toUpper();
                    QHash<QString, QVariant>& names = m_locals ? *m_locals : m_script.m_globals;
                    // Asked before the name is entered below, since the entry would make the
                    // answer true. It decides whether the handler's variable is put back to its
                    // old value or removed.
                    existed = names.contains(name);
                    slot = &names[name];
                    saved = *slot;
                    *slot = QVariantMap{{QStringLiteral("MESSAGE"), e.Message()}, {QStringLiteral("CLASSNAME"), QStringLiteral("Exception")}};
                }
                // Looks the name up again instead of using `slot`: the handler may have added
                // names to the same hash, which can move its values.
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
                    // The fault's entry and its variable go away also when the handler raises,
                    // returns or jumps; otherwise a later bare raise could find a fault that is no
                    // longer being handled.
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
    // ---- names the script owns ----

    bool IsOwnName(const QString& name)
    {
        // Unlike the test in Assign this counts the methods of Self too, because it asks whether
        // the name means anything to the script, not whether it can be written.
        const QString u = name.toUpper();
        return (m_locals && m_locals->contains(u)) || (m_self.isValid() && (u == QLatin1String("SELF") || SelfHas(u, true)))
               || m_script.m_globals.contains(u);
    }

    // Where a script name's value is kept: a local, a field of Self, a global. Self, and
    // a property or method of Self, are values put in `temp`. Null when the script has
    // no such name.
    QVariant* Slot(const QString& name, QVariant& temp)
    {
        // The pointer leads into a hash and holds only until names are added to that hash. Work
        // out values and indices before calling this, not between the call and the use of its
        // result.
        const QString u = name.toUpper();
        if (m_locals && m_locals->contains(u))
            return &(*m_locals)[u];
        if (m_self.isValid()) {
            if (u == QLatin1String("SELF")) {
                temp = m_self;
                return &temp;
            }
            if (SelfHas(u, true))
                return MemberSlot(m_self, u, temp);
        }
        if (m_script.m_globals.contains(u))
            return &m_script.m_globals[u];
        return nullptr;
    }

    // The value of a path of the script's own names: variables, the members of the
    // objects it made, the fields of its records; TStringList.Create and the
    // constructors of its classes. False when the path is not the script's.
    bool ResolveOwn(const QStringList& parts, QVariant& value)
    {
        // Here reading a path creates something: each time TStringList.Create is resolved there is
        // a new object. A variable that has the class's name comes first, as in CallFunction.
        if (parts.size() == 2 && !IsOwnName(parts[0])) {
            const QString cls = parts[0].toUpper();
            if ((cls == QLatin1String("TSTRINGLIST") || cls == QLatin1String("TLIST")) && parts[1].compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0) {
                value = NewObject(cls == QLatin1String("TLIST"));
                return true;
            }
            if (ClassNamed(cls)) {
                value = Construct(cls, parts[1], {});
                return true;
            }
        }
        QVariant temp;
        const QVariant* root = Slot(parts[0], temp);
        if (!root)
            return false;
        // Copied out before the walk, since reading a member may run a method of the script that
        // moves the variables. The walk starts at part 1 because the root has used up part 0.
        value = *root;
        return Walk(value, parts, 1);
    }

    // Reads parts[from..] from `value` in turn: members of objects, fields of records.
    // False where a record has no such field; a nil on the way is a fault.
    bool Walk(QVariant& value, const QStringList& parts, qsizetype from)
    {
        // Each round replaces `value` by the member it names. For Nesne.Kalem.Ad the object in
        // Nesne gives Kalem, and that gives Ad. A value that has no members, such as a text, ends
        // the walk with false, which lets the caller try the report.
        for (qsizetype i = from; i < parts.size(); ++i) {
            if (IsObjectRef(value)) {
                value = ObjectMember(value, parts[i], {}, false);
            } else if (value.typeId() == QMetaType::QVariantMap) {
                if (!FrxField(value, parts[i], value))
                    return false;
            } else if (!value.isValid() && i > 0) {
                if (IsFree(parts[i]) && i == parts.size() - 1)
                    return true;  // Free of nil does nothing, as in the script library
                throw EFrxError(NilFault(parts.mid(0, i).join(QLatin1Char('.')), parts[i]));
            } else {
                return false;
            }
        }
        return true;
    }

    static bool IsFree(const QString& member) { return member.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0; }

    static QString NilFault(const QString& object, const QString& member)
    {
        return QStringLiteral("%1 nil (nesne yaratılmamış ya da bırakılmış); %2 kullanılamaz").arg(object, member);
    }

    bool AssignOwn(const QStringList& path, const QVariant& value)
    {
        QVariant temp;
        // False when the name is not the script's or leads to something without members. Assign
        // then goes on to the "with" objects and the report.
        QVariant* slot = Slot(path[0], temp);
        return slot && AssignFrom(slot, temp, path, 1, value);
    }

    // Stores `value` where path[from..] leads from `slot`: a member of an object (its
    // property's write method runs), a field of a record. False where the path is not
    // the script's.
    bool AssignFrom(QVariant* slot, QVariant& temp, const QStringList& path, qsizetype from, const QVariant& value)
    {
        for (qsizetype i = from; i < path.size(); ++i) {
            if (IsObjectRef(*slot)) {
                // A copy, because `slot` may point to `temp`, which MemberSlot overwrites, or into
                // a hash that a property's method changes while it runs.
                const QVariant ref = *slot;
                if (i == path.size() - 1) {
                    if (IsList(ref))
                        SetMember(ref, path[i], value);
                    else
                        InstanceSet(ref, path[i], value);
                    return true;
                }
                slot = MemberSlot(ref, path[i], temp);
            } else if (slot->typeId() == QMetaType::QVariantMap) {
                // `temp` holds a record that a method gave back, so a change to it would be lost
                // without a word; it is refused instead. A record kept in a variable or a field
                // has its own slot and passes.
                if (slot == &temp)
                    throw EFrxError(QStringLiteral("%1: bir özelliğin verdiği kaydın alanına atama yapılamaz").arg(path.join(QLatin1Char('.'))));
                QList<QVariant> selectors;
                for (qsizetype k = i; k < path.size(); ++k)
                    selectors << path[k];
                SetInside(*slot, selectors, 0, value);
                return true;
            } else if (!slot->isValid() && i > 0) {
                throw EFrxError(NilFault(path.mid(0, i).join(QLatin1Char('.')), path[i]));
            } else {
                return false;
            }
        }
        return false;
    }

    // ---- the objects of the script's classes ----

    const TFrxClass* ClassNamed(const QString& name) const
    {
        // The pointer leads into the script's class table, which stays as it is while the script
        // runs.
        const auto it = m_script.m_classes.constFind(name.toUpper());
        return it == m_script.m_classes.constEnd() ? nullptr : &*it;
    }

    // The class and its bases, the class first.
    QList<const TFrxClass*> Lineage(const QString& cls) const
    {
        QList<const TFrxClass*> chain;
        // The limit of 64 makes the walk end whatever the Parent entries say. A base that is not
        // found ends it as well.
        for (const TFrxClass* c = ClassNamed(cls); c && chain.size() < 64; c = c->Parent.isEmpty() ? nullptr : ClassNamed(c->Parent))
            chain << c;
        return chain;
    }

    // A method of the class or its nearest base that has it; `owner` the class holding it.
    const TFrxRoutine* FindMethod(const QString& cls, const QString& upperName, QString* owner = nullptr) const
    {
        // The nearest class wins, which is what makes an overriding method run. `owner` is needed
        // afterwards, because "inherited" goes on from the class that holds the method and not
        // from the object's class.
        for (const TFrxClass* c : Lineage(cls))
            if (const auto it = c->Methods.constFind(upperName); it != c->Methods.constEnd()) {
                if (owner)
                    *owner = c->Name.toUpper();
                return &*it;
            }
        return nullptr;
    }

    const TFrxProperty* FindProperty(const QString& cls, const QString& upperName) const
    {
        for (const TFrxClass* c : Lineage(cls))
            if (const auto it = c->Properties.constFind(upperName); it != c->Properties.constEnd())
                return &*it;
        return nullptr;
    }

    bool IsList(const QVariant& ref) { return ObjectOf(ref).Class.isEmpty(); }
    QString ClassOf(const QVariant& ref) { return ObjectOf(ref).Class; }
    // Only looks. IsList and ClassOf go through ObjectOf, which throws for a freed object, so this
    // is asked first wherever a freed object must not be a fault.
    bool Exists(const QVariant& ref) { return Objects().Objects.contains(ref.value<TFrxRef>().Id); }

    // Whether an object of a script class has the member: a field, a property, and with
    // `methods` a method.
    bool HasMember(const QVariant& ref, const QString& upperName, bool methods)
    {
        // An indexed property does not count, as it gives no value without its index.
        const TFrxScriptObject& o = ObjectOf(ref);
        if (o.Class.isEmpty())
            return false;
        if (o.Fields.contains(upperName))
            return true;
        const TFrxProperty* p = FindProperty(o.Class, upperName);
        if (p && !p->Indexed)
            return true;
        return methods && FindMethod(o.Class, upperName);
    }

    // In a method: whether a name is a member of Self (Self freed in its own method has none).
    bool SelfHas(const QString& upperName, bool methods) { return Exists(m_self) && HasMember(m_self, upperName, methods); }

    // The object a "with" names, when the script made it and it has the member.
    bool WithObject(qsizetype i, const QString& member, QVariant& target)
    {
        // The path is followed anew for each name looked up, so after an assignment to the
        // variable of the "with" its new object is used. Exists stands before HasMember, which
        // would throw for a freed object.
        return ResolveOwn(m_with[i], target) && IsObjectRef(target) && Exists(target) && HasMember(target, member.toUpper(), true);
    }

    QVariant ObjectMember(const QVariant& ref, const QString& name, const QVariantList& args, bool called)
    {
        return IsList(ref) ? Member(ref, name, args) : InstanceMember(ref, name, args, called);
    }

    QString ClassTitle(const QString& cls) const
    {
        const TFrxClass* c = ClassNamed(cls);
        return c ? c->Name : cls;
    }

    // A member of an object of a script class: Free, ClassName, a property, a field, a method.
    QVariant InstanceMember(const QVariant& ref, const QString& name, const QVariantList& args, bool called)
    {
        const QString upperName = name.toUpper();
        // Tested before the class's own members: a destructor called by name also goes through
        // Release, so its body runs once and the object leaves the table.
        if (upperName == QLatin1String("FREE") || upperName == QLatin1String("DESTROY")) {
            Release(ref);
            return {};
        }
        const QString cls = ClassOf(ref);
        if (upperName == QLatin1String("CLASSNAME"))
            return ClassTitle(cls);
        if (const TFrxProperty* p = FindProperty(cls, upperName); p && !p->Indexed) {
            if (p->Read.isEmpty())
                throw EFrxError(QStringLiteral("%1.%2 özelliği yalnızca yazılabilir").arg(ClassTitle(cls), name));
            // Read names a field or a method, and FieldOrMethod sorts that out. No arguments are
            // passed on, since a property without an index takes none.
            return FieldOrMethod(ref, p->Read, {}, false);
        }
        return FieldOrMethod(ref, name, args, called);
    }

    QVariant FieldOrMethod(const QVariant& ref, const QString& name, const QVariantList& args, bool called)
    {
        const QString upperName = name.toUpper();
        const TFrxScriptObject& o = ObjectOf(ref);
        if (const auto f = o.Fields.constFind(upperName); f != o.Fields.constEnd()) {
            // Empty brackets after a field are let through, but a field given arguments is taken
            // for a mistake.
            if (called && !args.isEmpty())
                throw EFrxError(QStringLiteral("%1.%2 bir alan; çağrılamaz").arg(ClassTitle(o.Class), name));
            return *f;
        }
        // Copied because `o` leads into the object table, which the method may change when it
        // creates or frees objects.
        const QString cls = o.Class;
        QString owner;
        if (const TFrxRoutine* r = FindMethod(cls, upperName, &owner)) {
            QVariant result;
            CallMethod(ref, *r, owner, args, &result);
            return result;
        }
        throw EFrxError(QStringLiteral("%1 sınıfının %2 adlı bir üyesi yok").arg(ClassTitle(cls), name));
    }

    void InstanceSet(const QVariant& ref, const QString& name, const QVariant& value)
    {
        const QString upperName = name.toUpper();
        const QString cls = ClassOf(ref);
        QString target = upperName;
        if (const TFrxProperty* p = FindProperty(cls, upperName); p && !p->Indexed) {
            if (p->Write.isEmpty())
                throw EFrxError(QStringLiteral("%1.%2 özelliği salt okunur").arg(ClassTitle(cls), name));
            // For "property Toplam write SetToplam", Toplam := 5 runs SETTOPLAM with 5. If Write
            // names a field, that field is set below. A field comes before a method of the same
            // name.
            target = p->Write;
            QString owner;
            if (const TFrxRoutine* r = FindMethod(cls, target, &owner); r && !ObjectOf(ref).Fields.contains(target)) {
                CallMethod(ref, *r, owner, {value}, nullptr);
                return;
            }
        }
        // Fetched only now, after the branch that may run a method, so that the reference is
        // fresh.
        TFrxScriptObject& o = ObjectOf(ref);
        const auto f = o.Fields.find(target);
        if (f == o.Fields.end())
            throw EFrxError(QStringLiteral("%1 sınıfının %2 adlı bir alanı ya da özelliği yok").arg(ClassTitle(cls), name));
        *f = value;
    }

    // Where a member of an object is kept, for a change inside it (Nesne.Kayit.Ad := x,
    // Nesne.Dizi[2] := x): a field, or a property read from a field; anything else is
    // read into `temp`.
    QVariant* MemberSlot(const QVariant& ref, const QString& name, QVariant& temp)
    {
        // A property whose Read is a field leads to the field itself, so changes inside it stay.
        // One read by a method is not found among the fields and gives its value in `temp`, which
        // AssignFrom recognises by that address.
        if (!IsList(ref)) {
            QString field = name.toUpper();
            if (const TFrxProperty* p = FindProperty(ClassOf(ref), field); p && !p->Indexed)
                field = p->Read;
            TFrxScriptObject& o = ObjectOf(ref);
            if (const auto f = o.Fields.find(field); f != o.Fields.end())
                return &*f;
        }
        temp = ObjectMember(ref, name, {}, false);
        return &temp;
    }

    const TFrxProperty& DefaultProperty(const QVariant& ref)
    {
        // The nearest class that marks a default property gives its name, but the property is
        // looked up from the object's own class, so a derived class that declares it again has its
        // version used.
        const QString cls = ClassOf(ref);
        for (const TFrxClass* c : Lineage(cls))
            if (!c->DefaultProperty.isEmpty())
                return *FindProperty(cls, c->DefaultProperty);
        throw EFrxError(QStringLiteral("%1 sınıfının sıralı varsayılan (default) özelliği yok").arg(ClassTitle(cls)));
    }

    QVariant ReadIndexed(const QVariant& ref, const TFrxProperty& p, const QString& name, const QVariant& index)
    {
        QString owner;
        // An indexed property is read through a method; a field cannot take the index.
        // Nesne.Kalem[3] runs GetKalem with 3.
        const TFrxRoutine* r = FindMethod(ClassOf(ref), p.Read, &owner);
        if (!r)
            throw EFrxError(QStringLiteral("%1 özelliği okunamıyor: okuyan yöntem yok").arg(name));
        QVariant result;
        CallMethod(ref, *r, owner, {index}, &result);
        return result;
    }

    void WriteIndexed(const QVariant& ref, const TFrxProperty& p, const QString& name, const QVariant& index, const QVariant& value)
    {
        QString owner;
        const TFrxRoutine* r = FindMethod(ClassOf(ref), p.Write, &owner);
        if (!r)
            throw EFrxError(QStringLiteral("%1 özelliğine yazılamıyor: yazan yöntem yok").arg(name));
        // The index comes first and the value second, in the order the writing method declares
        // them.
        CallMethod(ref, *r, owner, {index, value}, nullptr);
    }

    void CallMethod(const QVariant& ref, const TFrxRoutine& r, const QString& owner, const QVariantList& args, QVariant* result)
    {
        // Applies to an abstract method or one whose body never followed. A method that was found
        // not runnable passes this test and is left to Run, which returns at once.
        if (r.Runnable && !r.Body)
            throw EFrxError(QStringLiteral("%1.%2 yönteminin gövdesi yazılmamış").arg(ClassTitle(owner), r.Name));
        Run(r, args, result, ref, owner);
    }

    // TSinif.Create(...): a new object with its fields as their types start, then the
    // constructor's body (none for the library's Create). A fault in the constructor
    // leaves no object behind.
    QVariant Construct(const QString& cls, const QString& constructor, const QVariantList& args)
    {
        const QList<const TFrxClass*> chain = Lineage(cls);
        TFrxScriptObjects& table = Objects();
        // The object is entered in the table before its constructor runs, because the body needs a
        // Self it can find there.
        const qint64 id = table.Next++;
        TFrxScriptObject& o = table.Objects[id];
        o.Class = cls.toUpper();
        // From the furthest base down to the class itself, so where a derived class declares a
        // field again its starting value replaces the base's.
        for (qsizetype i = chain.size(); i-- > 0;)
            for (auto f = chain[i]->Fields.cbegin(); f != chain[i]->Fields.cend(); ++f)
                o.Fields.insert(f.key(), f.value());
        const QVariant ref = QVariant::fromValue(TFrxRef{TFrxRef::Object, id, QString()});
        const QString name = constructor.toUpper();
        QString owner;
        const TFrxRoutine* r = FindMethod(o.Class, name, &owner);
        if (!r && name != QLatin1String("CREATE"))
            throw EFrxError(QStringLiteral("%1 sınıfının %2 adlı bir constructor'ı yok").arg(ClassTitle(cls), constructor));
        if (r && !r->IsConstructor)
            throw EFrxError(QStringLiteral("%1.%2 bir constructor değil; bir nesne üzerinden çağrılır").arg(ClassTitle(cls), constructor));
        if (r) {
            try {
                // The constructor gets no place for a result: the value of the expression is the
                // reference made above, whatever the body does.
                CallMethod(ref, *r, owner, args, nullptr);
            } catch (...) {
                // The table is asked for again, since the constructor may have created objects and
                // changed it.
                Objects().Objects.remove(id);
                throw;
            }
        }
        return ref;
    }

    // Free: the destructor's body runs, then the object is gone; its references
    // lead nowhere from then on.
    void Release(const QVariant& ref)
    {
        const QString cls = ClassOf(ref);
        QString owner;
        // The destructor runs while the object is still in the table, so it can read its fields
        // and free what they hold. One that a base class declares is found too.
        if (const TFrxRoutine* r = FindMethod(cls, QStringLiteral("DESTROY"), &owner))
            CallMethod(ref, *r, owner, {}, nullptr);
        Objects().Objects.remove(ref.value<TFrxRef>().Id);
    }

    // inherited Name(...): the method of the base class of the class whose method runs;
    // the library base class's Create and Destroy do nothing.
    QVariant Inherited(const QString& name, const QVariantList& args)
    {
        // Starts from the class that holds the running method, not from the class of the object.
        // With A, B derived from A and C from B, a method of B run for a C must go on to A;
        // starting from C it would find B's method again and never end.
        const TFrxClass* c = ClassNamed(m_owner);
        if (!m_self.isValid() || !c)
            throw EFrxError(QStringLiteral("'inherited' yalnızca bir sınıfın yönteminde kullanılabilir"));
        const QString u = name.toUpper();
        QString owner;
        if (const TFrxRoutine* r = c->Parent.isEmpty() ? nullptr : FindMethod(c->Parent, u, &owner)) {
            QVariant result;
            CallMethod(m_self, *r, owner, args, &result);
            return result;
        }
        // The library's base classes have these, so calling them is no fault even when no class of
        // the script declares them.
        for (const char* own : {"CREATE", "DESTROY", "AFTERCONSTRUCTION", "BEFOREDESTRUCTION"})
            if (u == QLatin1String(own))
                return {};
        throw EFrxError(QStringLiteral("%1 sınıfının üst sınıfında %2 yöntemi yok").arg(c->Name, name));
    }

    // Stores `value` into what the selectors (field names as texts, indices as numbers)
    // reach inside `target`: records and arrays are values, changed in place.
    static void SetInside(QVariant& target, const QList<QVariant>& selectors, qsizetype at, const QVariant& value)
    {
        // Works inwards one selector at a time. For R.Liste[2].Ad := 'x' the selectors are Liste,
        // 2 and Ad: each level is copied out, changed inside and stored back, which is needed
        // because a QVariant hands out copies of its maps and arrays.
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
            // Indices count from Low: in array[3..5] the index 4 is Items[1]. Outside the bounds
            // is a fault, and the array never grows by assignment.
            if (i < a.Low || i - a.Low >= a.Items.size())
                throw EFrxError(QStringLiteral("Dizi sırası %1 sınırların dışında (%2..%3)").arg(i).arg(a.Low).arg(a.Low + a.Items.size() - 1));
            SetInside(a.Items[qsizetype(i - a.Low)], selectors, at + 1, value);
            target = QVariant::fromValue(a);
            return;
        }
        QString text = target.toString();
        // Characters count from 1 and must be the last selector. With 'abc', [2] := 'x' gives
        // 'axc'; only the first character of the value is used, and an empty value takes the
        // character out.
        if (at + 1 != selectors.size() || i < 1 || i > text.size())
            throw EFrxError(QStringLiteral("Karakter sırası %1 sınırların dışında (1..%2)").arg(i).arg(text.size()));
        text.replace(qsizetype(i - 1), 1, value.toString().left(1));
        target = text;
    }

    // A[i] := v, A[i, j] := v, R.Liste[i].Ad := v, Nesne.Dizi[i] := v: the variable
    // changed where the path leads. List[i] := v, List.Values['k'] := v, Nesne.Kalem[i]
    // := v (an indexed property), Nesne[i] := v (its default one).
    void AssignElement(const TFrxStmt& s, const TFrxExpr& target, const QVariant& value)
    {
        // Args[0] is what stands before the bracket, the other Args are the indices, and Parts are
        // the members after the bracket. Different ways follow, depending on whether the path
        // meets an object, a list, the report or a plain value.
        const TFrxExpr& base = *target.Args[0];
        if (!target.Parts.isEmpty() || base.Kind != TFrxExpr::Path) {
            // Liste[i].Adet := v, TKalem(Liste[i]).Adet := v: a member of the object the
            // element (or the cast) gives.
            TFrxExpr element = target;
            // With the parts taken off, the expression gives the element itself. If that is a
            // reference, changing the object through it is enough; a record would be a copy, so
            // for a plain path that case goes on to SetInside below.
            element.Parts.clear();
            QVariant object = FrxEvaluate(element, *this), spare;
            if (IsObjectRef(object)) {
                if (!AssignFrom(&object, spare, target.Parts, 0, value))
                    throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
                return;
            }
            // TfrxMemoView(Sender).Font.Style := [fsBold]: the report's object it names.
            if (object.typeId() == QMetaType::QString && !target.Parts.isEmpty() && m_base.ReportObject(object.toString())) {
                if (!m_base.Assign(QStringList{object.toString()} + target.Parts, value))
                    throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
                return;
            }
            if (base.Kind != TFrxExpr::Path)
                throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
        }
        // The indices first: working them out may run script code, which may move
        // where the variables are kept.
        QVariantList indices;
        for (qsizetype i = 1; i < target.Args.size(); ++i)
            indices << FrxEvaluate(*target.Args[i], *this);
        // Lists and indexed properties take one index and nothing after it. Arrays and records are
        // not bound by this.
        const bool single = indices.size() == 1 && target.Parts.isEmpty();
        QVariant temp;
        QVariant* slot = Slot(base.Parts[0], temp);
        if (!slot) {
            // An indexed property of the report's object: Memo1.Lines[0] := 'x'.
            if (target.Parts.isEmpty()) {
                for (qsizetype i = m_with.size(); i-- > 0;)
                    if (m_base.AssignIndexed(m_with[i] + base.Parts, indices, value))
                        return;
                if (m_base.AssignIndexed(base.Parts, indices, value))
                    return;
            }
            throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
        }
        qsizetype i = 1;
        // Goes down through the script's objects and leaves i at the first part not yet used. It
        // stops at a list, a record, an array or the end of the path, and the branches below
        // depend on where that was.
        for (; i < base.Parts.size() && IsObjectRef(*slot) && !IsList(*slot); ++i) {
            const QVariant ref = *slot;
            const TFrxProperty* p = FindProperty(ClassOf(ref), base.Parts[i].toUpper());
            if (p && p->Indexed && i == base.Parts.size() - 1 && single) {
                WriteIndexed(ref, *p, base.Parts[i], indices[0], value);
                return;
            }
            slot = MemberSlot(ref, base.Parts[i], temp);
        }
        if (IsObjectRef(*slot)) {
            const QVariant ref = *slot;
            // One part may be left over, the list's property as in Liste.Values['k']; with none
            // left, Liste[i] itself is meant.
            if (IsList(ref) && base.Parts.size() - i <= 1 && single) {
                SetIndexed(ref, i < base.Parts.size() ? base.Parts[i] : QString(), indices[0], value);
                return;
            }
            if (!IsList(ref) && i == base.Parts.size() && single) {
                WriteIndexed(ref, DefaultProperty(ref), QStringLiteral("[]"), indices[0], value);
                return;
            }
            throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(target.Text));
        }
        if (!slot->isValid() && i < base.Parts.size())
            throw EFrxError(NilFault(base.Parts.mid(0, i).join(QLatin1Char('.')), base.Parts[i]));
        // Puts the way together in the order written. For R.Liste[2].Ad with R a record these are
        // Liste, then 2, then Ad, all followed from R's slot.
        QList<QVariant> selectors;
        for (qsizetype k = i; k < base.Parts.size(); ++k)
            selectors << base.Parts[k];
        for (const QVariant& index : indices)
            selectors << QVariant(qint64(FrxToDouble(index)));
        for (const QString& f : target.Parts)
            selectors << f;
        SetInside(*slot, selectors, 0, value);
    }

    void Set(const TFrxStmt& s, const QStringList& path, const QVariant& v)
    {
        if (!Assign(path, v))
            throw EFrxError(QStringLiteral("Betik satırı %1: %2 değişkenine atama yapılamıyor").arg(s.Line).arg(path.join(QLatin1Char('.'))));
    }

    // A loop's body; false when it broke out of the loop.
    bool LoopBody(const PFrxStmt& body)
    {
        // Continue counts as a finished turn and gives true. Exit, goto and faults are not caught
        // and leave the loop altogether.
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
        // Counts the turns of one run of one loop, or the jumps within one list, not the
        // statements of the script as a whole.
        if (n >= 10'000'000)
            throw EFrxError(QStringLiteral("Betik satırı %1: döngü bitmiyor").arg(s.Line));
    }

    static int Compare(const QVariant& a, const QVariant& b)
    {
        // Two numbers compare by value, so 10 comes after 9. As soon as one side is no number the
        // texts are compared, where case counts and '10' comes before '9'.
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
        // A routine of the script with such a name takes precedence: the false sends the call on
        // to CallFunction, which finds it.
        if (c.Kind != TFrxExpr::Call || m_script.Routine(c.Name))
            return false;
        const QString& u = c.UpperName;
        // Insert(text, target, position) changes its second argument; the others change their
        // first. An argument that is no path cannot be written back, and the call is then left to
        // the evaluator.
        const int target = u == QLatin1String("INSERT") ? 1 : 0;
        if ((u != QLatin1String("INC") && u != QLatin1String("DEC") && u != QLatin1String("DELETE") && u != QLatin1String("INSERT")
             && u != QLatin1String("SETLENGTH") && u != QLatin1String("INCLUDE") && u != QLatin1String("EXCLUDE")
             && u != QLatin1String("FREEANDNIL"))
            || c.Args.size() <= target || c.Args[target]->Kind != TFrxExpr::Path)
            return false;
        const QStringList& path = c.Args[target]->Parts;
        const QVariant current = FrxEvaluate(*c.Args[target], *this);
        auto arg = [&](int i) { return FrxEvaluate(*c.Args[i], *this); };
        if (u == QLatin1String("FREEANDNIL")) {
            // Freed first and emptied afterwards. A variable that is already nil skips the Free
            // and is simply set to empty again.
            if (IsObjectRef(current))
                ObjectMember(current, QStringLiteral("Free"), {}, true);
            Set(s, path, QVariant());
        } else if (u == QLatin1String("INCLUDE") || u == QLatin1String("EXCLUDE")) {
            // A set of members, or a mask of the layouts' flags (Font.Style).
            if (c.Args.size() < 2)
                throw EFrxError(QStringLiteral("%1 bir küme ve bir öğe ister").arg(c.Name));
            const QVariant member = arg(1);
            const bool include = u == QLatin1String("INCLUDE");
            if (current.typeId() == QMetaType::QVariantList || !current.isValid()) {
                // Each equal member is dropped before the new one is added, so a set never holds
                // it twice: Include of 2 in [1, 2, 3] gives [1, 3, 2]. Exclude stops after the
                // dropping.
                QVariantList set = current.toList();
                QVariantList rest;
                for (const QVariant& m : set)
                    if (FrxToBool(FrxBinary(QStringLiteral("<>"), m, member)))
                        rest << m;
                if (include)
                    rest << member;
                Set(s, path, rest);
            } else {
                // Works on bits: a mask of 5 with 2 included gives 7, and with 1 excluded gives 4.
                const qint64 mask = qint64(FrxToDouble(current)), bit = qint64(FrxToDouble(member));
                Set(s, path, include ? (mask | bit) : (mask & ~bit));
            }
        } else if (u == QLatin1String("INC") || u == QLatin1String("DEC")) {
            const QVariant step = c.Args.size() > 1 ? arg(1) : QVariant(1);
            // A Double stays one: 1.5 becomes 2.5. Anything else becomes a whole number, so Inc(i,
            // 3) with i at 4 gives 7 and does not turn the counter into a fraction.
            const double d = (u == QLatin1String("INC") ? 1 : -1) * FrxToDouble(step);
            Set(s, path, current.typeId() == QMetaType::Double ? QVariant(FrxToDouble(current) + d) : QVariant(qint64(FrxToDouble(current) + d)));
        } else if (u == QLatin1String("SETLENGTH")) {
            // A dynamic array (new elements like the first one's kind, else empty) or a text.
            const qint64 n = c.Args.size() > 1 ? qint64(FrxToDouble(arg(1))) : -1;
            if (n < 0 || n > 1'000'000)
                throw EFrxError(QStringLiteral("Betik satırı %1: SetLength 0 ile 1000000 arasında bir uzunluk ister").arg(s.Line));
            if (current.userType() == qMetaTypeId<TFrxArray>()) {
                // The first n elements stay and surplus ones are dropped; elements added at the
                // end are empty values.
                TFrxArray a = current.value<TFrxArray>();
                a.Items.resize(qsizetype(n));
                Set(s, path, QVariant::fromValue(a));
            } else {
                // Fills up with blanks or cuts off: 'ab' set to 4 becomes 'ab' with two blanks
                // after it, 'abcde' set to 3 becomes 'abc'.
                Set(s, path, current.toString().leftJustified(qsizetype(n), QLatin1Char(' '), true));
            }
        } else if (u == QLatin1String("DELETE")) {
            if (c.Args.size() < 3)
                throw EFrxError(QStringLiteral("Betik satırı %1: Delete bir metin, bir konum ve bir sayı ister").arg(s.Line));
            QString text = current.toString();
            // Positions count from 1 in the script and from 0 here: Delete(s, 2, 3) on 'abcdef'
            // gives 'aef'. A start outside the text or a count of zero or less leaves it
            // unchanged.
            const qint64 from = qint64(FrxToDouble(arg(1))) - 1, count = qint64(FrxToDouble(arg(2)));
            if (from >= 0 && from < text.size() && count > 0)
                text.remove(from, count);
            Set(s, path, text);
        } else {
            if (c.Args.size() < 3)
                throw EFrxError(QStringLiteral("Betik satırı %1: Insert bir metin, bir hedef ve bir konum ister").arg(s.Line));
            QString text = current.toString();
            // The position is drawn into the text and is no fault: into 'abc', position 2 gives
            // 'aXbc', 0 puts the X in front and 99 puts it at the end.
            const qint64 at = qBound<qint64>(0, qint64(FrxToDouble(arg(2))) - 1, text.size());
            text.insert(at, arg(0).toString());
            Set(s, path, text);
        }
        return true;
    }

    // The variable a pointer leads to; a fault when its routine has returned.
    QVariant* Pointee(const TFrxRef& ref)
    {
        // Frame 0 is the globals. A routine that has returned took its frame out of m_frames, so
        // the lookup gives null and a fault follows instead of a read from a dead frame.
        QHash<QString, QVariant>* frame = ref.Id == 0 ? &m_script.m_globals : m_frames.value(ref.Id);
        if (!frame || !frame->contains(ref.Name))
            throw EFrxError(QStringLiteral("İşaretçinin gösterdiği %1 değişkeni artık yok").arg(ref.Name));
        return &(*frame)[ref.Name];
    }

    TFrxScriptObjects& Objects()
    {
        // Made at the first use. data() detaches, so a copy of the globals taken earlier keeps its
        // own table when this one changes. Take the reference again after running script code, as
        // Construct does.
        QVariant& table = m_script.m_globals[kObjectsKey];
        if (!table.isValid())
            table = QVariant::fromValue(TFrxScriptObjects{});
        return *static_cast<TFrxScriptObjects*>(table.data());
    }

    QVariant NewObject(bool isList)
    {
        TFrxScriptObjects& table = Objects();
        const qint64 id = table.Next++;
        // Indexing the hash creates the entry. Class stays empty, which marks the object as one of
        // the library's lists.
        table.Objects[id].IsList = isList;
        return QVariant::fromValue(TFrxRef{TFrxRef::Object, id, QString()});
    }

    TFrxScriptObject& ObjectOf(const QVariant& ref)
    {
        // Throws for a freed object, so its callers need no test of their own. The reference leads
        // into the table and should not be kept across script code.
        TFrxScriptObjects& table = Objects();
        const auto it = table.Objects.find(ref.value<TFrxRef>().Id);
        if (it == table.Objects.end())
            throw EFrxError(QStringLiteral("Nesne serbest bırakılmış (Free) ya da hiç yaratılmamış"));
        return *it;
    }

    static qsizetype Position(const QVariant& index, qsizetype count)
    {
        // List indices count from 0: with three items 0, 1 and 2 are allowed. An empty list allows
        // none, and so First and Last of an empty list are faults too.
        const qint64 i = qint64(FrxToDouble(index));
        if (i < 0 || i >= count)
            throw EFrxError(QStringLiteral("Liste sırası %1 sınırların dışında (0..%2)").arg(i).arg(count - 1));
        return qsizetype(i);
    }

    static qsizetype IndexOfName(const TFrxScriptObject& o, const QString& name)
    {
        // A line without '=' has no name and is passed over. Only the part before the first '='
        // counts, and the first line that fits is the one used.
        for (qsizetype i = 0; i < o.Strings.size(); ++i)
            if (SameText(o.Strings[i].section(QLatin1Char('='), 0, 0), name) && o.Strings[i].contains(QLatin1Char('=')))
                return i;
        return -1;
    }

    // A member of a TStringList or TList without an index: its methods (args given) and
    // properties.
    QVariant Member(const QVariant& ref, const QString& name, const QVariantList& args)
    {
        TFrxScriptObject& o = ObjectOf(ref);
        const QString m = name.toUpper();
        // Surplus arguments are not looked at; only too few are a fault.
        auto need = [&](int n) {
            if (args.size() < n)
                throw EFrxError(QStringLiteral("%1 %2 değer ister").arg(name).arg(n));
        };
        if (m == QLatin1String("FREE") || m == QLatin1String("DESTROY")) {
            Objects().Objects.remove(ref.value<TFrxRef>().Id);
            return {};
        }
        // Taken once for both kinds of list and used for the bounds below. Whatever changes the
        // list returns right away, so the number is never used after it has gone stale.
        const qsizetype count = o.IsList ? o.Items.size() : o.Strings.size();
        if (m == QLatin1String("COUNT"))
            return qint64(count);
        if (m == QLatin1String("CLEAR")) {
            o.Strings.clear();
            o.Items.clear();
            return {};
        }
        if (m == QLatin1String("DELETE")) {
            need(1);
            const qsizetype i = Position(args[0], count);
            o.IsList ? o.Items.removeAt(i) : o.Strings.removeAt(i);
            return {};
        }
        if (m == QLatin1String("EXCHANGE")) {
            need(2);
            const qsizetype i = Position(args[0], count), j = Position(args[1], count);
            o.IsList ? o.Items.swapItemsAt(i, j) : o.Strings.swapItemsAt(i, j);
            return {};
        }
        if (o.IsList) {
            if (m == QLatin1String("ADD")) {
                need(1);
                o.Items << args[0];
                return qint64(o.Items.size() - 1);
            }
            if (m == QLatin1String("INSERT")) {
                need(2);
                // An index equal to the count is allowed here, and only here, and puts the item at
                // the end; Position would refuse it.
                o.Items.insert(qint64(FrxToDouble(args[0])) == count ? count : Position(args[0], count), args[1]);
                return {};
            }
            // Both search from the front with the script's own "=", and both give the place found
            // or -1. Remove then takes out only that first match.
            if (m == QLatin1String("INDEXOF") || m == QLatin1String("REMOVE")) {
                need(1);
                qsizetype at = -1;
                for (qsizetype i = 0; i < o.Items.size() && at < 0; ++i)
                    if (FrxToBool(FrxBinary(QStringLiteral("="), o.Items[i], args[0])))
                        at = i;
                if (m == QLatin1String("REMOVE") && at >= 0)
                    o.Items.removeAt(at);
                return qint64(at);
            }
            if (m == QLatin1String("FIRST") || m == QLatin1String("LAST"))
                return o.Items.value(Position(m == QLatin1String("FIRST") ? 0 : count - 1, count));
            throw EFrxError(QStringLiteral("TList'in %1 üyesi yok").arg(name));
        }
        if (m == QLatin1String("ADD") || m == QLatin1String("APPEND")) {
            need(1);
            const QString item = Str(args[0]);
            qsizetype at = o.Strings.size();
            // The new text goes behind those that are equal to it or come before it: adding b to
            // a, c gives 1. This relies on the list being in order already, which setting Sorted
            // sees to.
            if (o.Sorted) {
                at = 0;
                while (at < o.Strings.size() && CompareText(o.Strings[at], item) <= 0)
                    ++at;
            }
            o.Strings.insert(at, item);
            return m == QLatin1String("ADD") ? QVariant(qint64(at)) : QVariant();
        }
        if (m == QLatin1String("INSERT")) {
            need(2);
            o.Strings.insert(qint64(FrxToDouble(args[0])) == count ? count : Position(args[0], count), Str(args[1]));
            return {};
        }
        if (m == QLatin1String("INDEXOF")) {
            need(1);
            for (qsizetype i = 0; i < o.Strings.size(); ++i)
                if (SameText(o.Strings[i], Str(args[0])))
                    return qint64(i);
            return qint64(-1);
        }
        if (m == QLatin1String("INDEXOFNAME")) {
            need(1);
            return qint64(IndexOfName(o, Str(args[0])));
        }
        if (m == QLatin1String("SORT")) {
            // Texts that compare as equal, such as those differing only in case, keep the order
            // they had.
            std::stable_sort(o.Strings.begin(), o.Strings.end(), [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
            return {};
        }
        if (m == QLatin1String("SORTED"))
            return o.Sorted;
        // Every line ends with a line break, the last one too, so a and b give a, break, b, break.
        // SetMember drops the empty piece this leaves at the end, and the list comes back the
        // same.
        if (m == QLatin1String("TEXT"))
            return o.Strings.isEmpty() ? QString() : o.Strings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (m == QLatin1String("COMMATEXT"))
            return CommaText(o.Strings);
        throw EFrxError(QStringLiteral("TStringList'in %1 üyesi yok").arg(name));
    }

    void SetMember(const QVariant& ref, const QString& name, const QVariant& value)
    {
        TFrxScriptObject& o = ObjectOf(ref);
        const QString m = name.toUpper();
        if (!o.IsList && m == QLatin1String("TEXT")) {
            QString text = Str(value);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            o.Strings = text.split(QLatin1Char('\n'));
            // Splitting a text that ends with a break leaves an empty piece after it, and an empty
            // text gives one empty piece; both are taken off. An empty line in the middle stays.
            if (text.endsWith(QLatin1Char('\n')) || text.isEmpty())
                o.Strings.removeLast();
        } else if (!o.IsList && m == QLatin1String("COMMATEXT")) {
            o.Strings = SplitCommaText(Str(value));
        } else if (!o.IsList && m == QLatin1String("SORTED")) {
            o.Sorted = FrxToBool(value);
            // Sorting now is what Add relies on later, since it looks for the new text's place in
            // a list taken to be in order.
            if (o.Sorted)
                Member(ref, QStringLiteral("Sort"), {});
        } else {
            throw EFrxError(QStringLiteral("%1 özelliğine atama yapılamıyor").arg(name));
        }
    }

    // List[i], List.Strings[i], List.Items[i], List.Names[i], List.Values['k'].
    QVariant Indexed(const QVariant& ref, const QString& property, const QVariant& index)
    {
        TFrxScriptObject& o = ObjectOf(ref);
        const QString p = property.toUpper();
        if (o.IsList && (p.isEmpty() || p == QLatin1String("ITEMS")))
            return o.Items[Position(index, o.Items.size())];
        if (!o.IsList && (p.isEmpty() || p == QLatin1String("STRINGS")))
            return o.Strings[Position(index, o.Strings.size())];
        if (!o.IsList && p == QLatin1String("NAMES"))
            return o.Strings[Position(index, o.Strings.size())].section(QLatin1Char('='), 0, 0);
        if (!o.IsList && p == QLatin1String("VALUES")) {
            // A name that is not there gives an empty text, not a fault. The value is all that
            // follows the first '=', so k=a=b gives a=b.
            const qsizetype i = IndexOfName(o, Str(index));
            return i < 0 ? QString() : o.Strings[i].section(QLatin1Char('='), 1);
        }
        throw EFrxError(QStringLiteral("Listenin %1 özelliği yok").arg(property));
    }

    void SetIndexed(const QVariant& ref, const QString& property, const QVariant& index, const QVariant& value)
    {
        TFrxScriptObject& o = ObjectOf(ref);
        const QString p = property.toUpper();
        if (o.IsList && (p.isEmpty() || p == QLatin1String("ITEMS"))) {
            o.Items[Position(index, o.Items.size())] = value;
        } else if (!o.IsList && (p.isEmpty() || p == QLatin1String("STRINGS"))) {
            o.Strings[Position(index, o.Strings.size())] = Str(value);
        } else if (!o.IsList && p == QLatin1String("VALUES")) {
            // An empty value takes the name out, as in the script library.
            const QString name = Str(index), v = Str(value);
            // An existing name is replaced where it stands, written as given this time; a new one
            // is added at the end.
            const qsizetype i = IndexOfName(o, name);
            if (v.isEmpty()) {
                if (i >= 0)
                    o.Strings.removeAt(i);
            } else if (i >= 0) {
                o.Strings[i] = name + QLatin1Char('=') + v;
            } else {
                o.Strings << name + QLatin1Char('=') + v;
            }
        } else {
            throw EFrxError(QStringLiteral("Listenin %1 özelliğine atama yapılamıyor").arg(property));
        }
    }

    // Uses the report's settings, so a number or date put into a text list looks as it does
    // elsewhere in the report.
    QString Str(const QVariant& v) const { return FrxValueToText(v, m_base.FormatSettings()); }

    TFrxScript& m_script;
    IFrxEvalContext& m_base;
    // Null while a main block runs: names are then looked up in the globals only. In a routine it
    // points to the frame inside Run.
    QHash<QString, QVariant>* m_locals = nullptr;
    qint64 m_frameId = 0;                                   // the running routine's frame (0: none)
    QHash<qint64, QHash<QString, QVariant>*> m_frames;      // the frames of the routines running
    const TFrxStmt* m_at = nullptr;                         // the statement running
    // Zero means that no fault is on its way. Exec sets it, and a handled fault or a goto that
    // found its label clears it.
    int m_faultLine = 0;                                    // where the fault being thrown came from
    QString m_faultUnit;
    QVariant m_self;               // in a method: its object
    QString m_owner;               // in a method: the class that holds it (upper-cased)
    QList<QStringList> m_with;     // the objects of the enclosing "with" statements
    QStringList m_handling;        // the faults the enclosing except parts handle
};

const TFrxRoutine* TFrxScript::Routine(const QString& name) const
{
    // Null when there is no such routine. Methods are not here but in their classes. The pointer
    // holds until the next Parse.
    const auto it = m_routines.constFind(name.toUpper());
    return it == m_routines.constEnd() ? nullptr : &*it;
}

// Reads a script's text, or a unit's, into the script: its routines, globals and main
// block; `uses` reads the units it names first.
struct TFrxScriptReader {
    TFrxScript& Script;
    QSet<QString> Loaded;  // the units read (canonical paths), each once

    // Notes the problem and goes on; nothing is thrown. What could be read stays usable, and the
    // list tells what will not run.
    void Problem(const QString& unit, const QString& where, const QString& why)
    {
        Script.m_problems << QStringLiteral("Betik: %1 çalıştırılmadı: %2").arg(unit.isEmpty() ? where : unit + QStringLiteral(": ") + where, why);
    }

    // uses 'Ortak.pas', 'Alt/Hesap.pas';  The library's own units (uses SysUtils) are
    // always there and need nothing.
    void Uses(TFrxLexer& lex, TParser& p, int depth)
    {
        lex.Take();  // uses
        for (;;) {
            const TFrxToken name = lex.Take();
            // A name in quotes is a file to read, while a bare name is taken to be a unit of the
            // library. A file that cannot be found is noted as a problem, and the other units of
            // the list are still read.
            if (name.Type == TFrxToken::String) {
                QString error;
                const QString path = UnitPath(name.Text, error);
                if (!error.isEmpty()) {
                    Problem(p.Unit, QStringLiteral("uses '%1' (satır %2)").arg(name.Text).arg(name.Line), error);
                } else if (!Loaded.contains(path)) {
                    // Entered before the file is read, so two units that use each other do not
                    // read one another without end.
                    Loaded.insert(path);
                    ReadUnit(path, name.Text, p, depth + 1);
                }
            } else if (name.Type != TFrxToken::Ident) {
                lex.Fail(QStringLiteral("Birim adı bekleniyor"));
            }
            if (!lex.Peek().Is(","))
                break;
            lex.Take();
        }
        if (!lex.Peek().Is(";"))
            lex.Fail(QStringLiteral("';' bekleniyor"));
        lex.Take();
    }

    // A unit's file: one beside the layout (FrxFileInFolder).
    QString UnitPath(const QString& name, QString& error) const
    {
        return FrxFileInFolder(Script.m_unitFolder, name, QStringLiteral("birim"), QStringLiteral("birimin"), error);
    }

    void ReadUnit(const QString& path, const QString& name, TParser& parent, int depth)
    {
        // The script itself is at 0 and each "uses" adds one. This bounds a chain of different
        // units; a circle is already stopped by Loaded.
        if (depth > 16) {
            Problem(parent.Unit, QStringLiteral("uses '%1'").arg(name), QStringLiteral("birimler 16 kattan derin"));
            return;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) {
            Problem(parent.Unit, QStringLiteral("uses '%1'").arg(name), QStringLiteral("birim dosyası okunamadı ya da 1 MB'tan büyük"));
            return;
        }
        // Units written on Windows are often in its Turkish code page rather than UTF-8.
        const QByteArray bytes = f.readAll();
        // UTF-8 is tried first because text in a code page with Turkish letters is seldom valid
        // UTF-8, while the code page would accept nearly anything. hasError has an answer only
        // after the text has been made.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = DecodeCp1254(bytes);
        TFrxLexer lex(text);
        TParser p(lex);
        p.Unit = name;
        // Classes is one table for all; the constants and types are copies, handed back after the
        // unit is read. The unit thus sees what was declared before its "uses".
        p.Classes = parent.Classes;
        p.Consts = parent.Consts;
        p.Types = parent.Types;
        Read(lex, p, depth);
        parent.Consts = p.Consts;  // what a unit declares, the script using it sees
        parent.Types = p.Types;
    }

    void Read(TFrxLexer& lex, TParser& p, int depth)
    {
        // Reads sections until the main block or the end of the text. The faults thrown while
        // reading become problems here, so neither the unit that uses this text nor Parse is
        // stopped by them, and what was read before stays.
        QHash<QString, QVariant>& globals = Script.m_globals;
        try {
            if (lex.Peek().IsWord("program") || lex.Peek().IsWord("unit")) {
                lex.Take();
                lex.Take();
                if (lex.Peek().Is(";"))
                    lex.Take();
            }
            p.StartLabels();
            while (lex.Peek().Type != TFrxToken::End) {
                const TFrxToken t = lex.Peek();
                if (t.IsWord("uses")) {
                    Uses(lex, p, depth);
                } else if (t.IsWord("label")) {
                    p.LabelSection();
                } else if (t.IsWord("var") || t.IsWord("const") || t.IsWord("type")) {
                    // Variables become globals with their starting values. Constants go into the
                    // same table, as that is where a running script looks names up, but only under
                    // names still free: a variable of that name is not overwritten.
                    if (t.IsWord("var"))
                        for (const auto& [n, v] : p.VarSection())
                            globals[n] = v;
                    else if (t.IsWord("const"))
                        p.ConstSection();
                    else
                        p.TypeSection();
                    // Constants, and the names of enumerations, are the script's names too.
                    for (auto it = p.Consts.cbegin(); it != p.Consts.cend(); ++it)
                        if (!globals.contains(it.key()))
                            globals.insert(it.key(), it.value());
                } else if (t.IsWord("procedure") || t.IsWord("function") || t.IsWord("constructor") || t.IsWord("destructor")) {
                    Routine(lex, p);
                } else if (t.IsWord("begin")) {
                    // Caught here and not by the outer try, so the problem is noted against the
                    // main block. The routines read before it stay callable from the report's
                    // events.
                    try {
                        // Labels is left alone: the label section of the main block stands before
                        // its "begin" and has been read by now.
                        p.Placed.clear();
                        p.Gotos.clear();
                        PFrxStmt main = p.Block();
                        p.CheckLabels();
                        (p.Unit.isEmpty() ? Script.m_main : Script.m_unitMains.emplace_back()) = main;
                    } catch (const TUnsupported& u) {
                        Problem(p.Unit, QStringLiteral("ana blok"), QStringLiteral("'%1' (satır %2) desteklenmiyor").arg(u.What).arg(u.Line));
                    } catch (const EFrxError& e) {
                        Problem(p.Unit, QStringLiteral("ana blok"), e.Message());
                    }
                    break;  // "end." closes the script
                } else {
                    Problem(p.Unit, QStringLiteral("%1. satırdan sonrası").arg(t.Line), QStringLiteral("'%1' desteklenmiyor").arg(t.Text));
                    break;
                }
            }
        } catch (const TUnsupported& u) {
            Problem(p.Unit, QStringLiteral("%1. satırdan sonrası").arg(u.Line), QStringLiteral("'%1' desteklenmiyor").arg(u.What));
        } catch (const EFrxError& e) {
            Problem(p.Unit, QStringLiteral("betiğin geri kalanı"), e.Message());
        }
    }

    void Routine(TFrxLexer& lex, TParser& p)
    {
        const TFrxToken kind = lex.Peek();
        // Stands outside the try below: without a readable header it is not known what to skip, so
        // such a fault ends the reading of the whole text.
        TFrxRoutine r = p.Header();
        // Looking up an undeclared class creates an empty entry, recognised by its empty Name. It
        // is taken out again at the end of this method.
        TFrxClass* cls = r.Class.isEmpty() ? nullptr : &(*p.Classes)[r.Class];
        const QString where = QStringLiteral("%1 %2").arg(kind.Text.toLower(), cls ? QStringLiteral("%1.%2").arg(p.HeaderClass, r.Name) : r.Name);
        // Remember where the body starts, to skip it whole when it cannot be run.
        const TFrxToken bodyStart = lex.Peek();
        const QHash<QString, QVariant> outerConsts = p.Consts;
        const QSet<QString> outerLabels = p.Labels;
        p.StartLabels();  // a routine's labels are its own
        bool declared = true;
        try {
            if (cls) {
                // A method's body: the class declares it.
                const auto decl = cls->Methods.constFind(r.Name.toUpper());
                if (cls->Name.isEmpty() || decl == cls->Methods.constEnd()) {
                    declared = false;
                    throw EFrxError(cls->Name.isEmpty() ? QStringLiteral("%1 sınıfı bildirilmemiş").arg(p.HeaderClass)
                                                        : QStringLiteral("%1 sınıfında %2 yöntemi bildirilmemiş").arg(cls->Name, r.Name));
                }
                if (r.Params.isEmpty())
                    r.Params = decl->Params;  // the parameters may be left out where the body is written
                // The class's declaration decides what kind of method it is; the word in front of
                // the body does not.
                r.IsFunction = decl->IsFunction;
                r.IsConstructor = decl->IsConstructor;
                r.IsDestructor = decl->IsDestructor;
                // Set for as long as the body is read: it allows "inherited" there and gives the
                // bare form its name and arguments. Both are cleared below, so the next routine
                // does not take them over.
                p.Method = r.Name.toUpper();
                p.MethodParams = r.Params;
            }
            // The sections may come in any order and more than once. The first word that opens
            // none of them should be "begin", which Block then insists on.
            for (;;) {
                QList<QPair<QString, QVariant>> locals;
                if (lex.Peek().IsWord("var"))
                    locals = p.VarSection();
                else if (lex.Peek().IsWord("const"))
                    locals = p.ConstSection();
                else if (lex.Peek().IsWord("type"))
                    p.TypeSection();
                else if (lex.Peek().IsWord("label"))
                    p.LabelSection();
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
                    // Names that enumerations add do not come back from the sections as locals do,
                    // so they are found by comparing with the constants known before. Those
                    // already in Initial are left out, as a constant section has listed them.
                    r.Locals << it.key();
                    r.Initial.insert(it.key(), it.value());
                }
            r.Body = p.Block();
            p.CheckLabels();
        } catch (const TUnsupported& u) {
            // The routine is stored all the same, marked as not runnable. TFrxScript::Call gives
            // false for it, and a call from within the script does nothing.
            r.Runnable = false;
            Problem(p.Unit, where, QStringLiteral("'%1' (satır %2) desteklenmiyor").arg(u.What).arg(u.Line));
        } catch (const EFrxError& e) {
            r.Runnable = false;
            Problem(p.Unit, where, e.Message());
        }
        p.Consts = outerConsts;  // a routine's own constants are its own
        p.Method.clear();
        p.MethodParams.clear();
        p.StartLabels();
        // Must follow StartLabels, which empties Labels: this gives the text around the routine
        // its own labels back.
        p.Labels = outerLabels;
        if (!r.Runnable) {
            // The parser may have stopped anywhere in the body, so reading goes back to where the
            // body starts, on to its "begin" and over the whole block. The routines after it can
            // then be read as usual.
            lex.Seek(bodyStart.Start, bodyStart.Line);
            while (lex.Peek().Type != TFrxToken::End && !lex.Peek().IsWord("begin"))
                lex.Take();
            p.SkipBlock();
        }
        if (lex.Peek().Is(";"))
            lex.Take();
        // (the class is looked up again: a class declared in the body may have moved it)
        if (!cls)
            Script.m_routines.insert(r.Name.toUpper(), r);
        else if (declared)
            (*p.Classes)[r.Class].Methods[r.Name.toUpper()] = r;
        else if ((*p.Classes)[r.Class].Name.isEmpty())
            p.Classes->remove(r.Class);
    }
};

// Gives the full path of a file below `folder`, or an empty text with the reason in `error`.
// `what` and `whose` are the word for the file in two forms, put into the messages.
QString FrxFileInFolder(const QString& folder, const QString& name, const QString& what, const QString& whose, QString& error)
{
    if (folder.isEmpty()) {
        error = QStringLiteral("düzen bir dosyadan açılmadı; %1 aranacağı klasör yok").arg(whose);
        return {};
    }
    // A path that starts at a root, names a drive or begins with a backslash does not depend on
    // the layout's folder and is refused before anything is looked up on disk.
    if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('\\'))) {
        error = QStringLiteral("%1 düzenin klasörüne göre bir yolla verilmeli").arg(what);
        return {};
    }
    // The canonical form has links and ".." resolved and is empty for what does not exist, so the
    // comparison below is between real places. Backslashes are turned into slashes first, so a
    // unit named 'Alt\Hesap.pas' is found on any platform.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = QFileInfo(QDir(root).filePath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')))).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) {
        error = QStringLiteral("%1 dosyası bulunamadı").arg(what);
        return {};
    }
    // The slash after the root matters: without it /rapor2/x.pas would count as lying inside
    // /rapor.
    if (!path.startsWith(root + QLatin1Char('/'))) {
        error = QStringLiteral("%1 düzenin klasörünün dışında; okunmadı").arg(what);
        return {};
    }
    return path;
}

void TFrxScript::Parse(const QString& text)
{
    // All that the last text left is dropped, the values of its globals and its objects included,
    // so a script read again starts afresh.
    m_routines.clear();
    m_classes.clear();
    m_main.reset();
    m_unitMains.clear();
    m_problems.clear();
    m_globals.clear();
    TFrxLexer lex(text);
    TParser p(lex);
    p.Classes = &m_classes;
    // The set of units read belongs to this one reading, so a second Parse reads the unit files
    // again.
    TFrxScriptReader reader{*this, {}};
    reader.Read(lex, p, 0);
}

namespace {

// A main block; exit (and a stray break or continue) ends it.
void RunBlock(TFrxScriptScope& scope, const TFrxStmt& block)
{
    // Each block is run on its own, so an exit in a unit's main block ends only that block and the
    // next one still runs. Faults are not caught and do stop the rest.
    try {
        scope.Exec(block);
    } catch (const TExitSignal&) {
    } catch (const TBreakSignal&) {
    } catch (const TContinueSignal&) {
    }
}

} // namespace

void TFrxScript::RunMain(IFrxEvalContext& context)
{
    if (!m_main && m_unitMains.isEmpty())
        return;
    // One scope serves all the blocks, the units' first and in the order their blocks were read,
    // so the script's own block finds the globals as the units have set them.
    TFrxScriptScope scope(*this, context);
    scope.Entry([&] {
        for (const PFrxStmt& main : m_unitMains)
            RunBlock(scope, *main);
        if (m_main)
            RunBlock(scope, *m_main);
    });
}

bool TFrxScript::Call(const QString& name, const QVariantList& args, IFrxEvalContext& context, QVariant* result)
{
    const TFrxRoutine* r = Routine(name);
    // False tells the caller that nothing was run, either because there is no such routine or
    // because it could not be read. After a run the answer is true, even when the routine gave no
    // value.
    if (!r || !r->Runnable)
        return false;
    // A scope of its own for each call: no locals, "with" objects or handled faults are carried
    // over from another, while the globals are shared through the script. A pointer to a local of
    // another scope leads nowhere here.
    TFrxScriptScope scope(*this, context);
    scope.Entry([&] { scope.Run(*r, args, result); });
    return true;
}
