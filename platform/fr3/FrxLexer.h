#pragma once
// Tokens of the layouts' expression and script language, shared by the expression
// parser and the script parser.
#include "FrxExpression.h"

#include <QString>
#include <QVariant>

struct TFrxToken {
    enum TType { End, Ident, Number, String, Symbol };
    TType Type = End;
    QString Text;     // identifier as written, symbol, or the string's value
    QVariant Value;   // number or string value
    qsizetype Start = 0, Stop = 0;  // source range
    int Line = 1;

    bool Is(const char* symbol) const { return Type == Symbol && Text == QLatin1String(symbol); }
    bool IsWord(const char* word) const
    {
        return Type == Ident && Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};

class TFrxLexer {
public:
    explicit TFrxLexer(const QString& text, qsizetype start = 0, int line = 1);
    const TFrxToken& Peek() const { return m_tok; }
    TFrxToken Take();
    // Continues reading at a source position (after a <...> reference, or to re-scan).
    void Seek(qsizetype pos, int line);
    const QString& Source() const { return m_text; }
    [[noreturn]] void Fail(const QString& what) const;

private:
    void Scan();
    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    TFrxToken m_tok;
};

// Expression grammar over a lexer, used by the script parser for the expressions in
// statements.
PFrxExpr FrxParseExpressionAt(TFrxLexer& lex);
