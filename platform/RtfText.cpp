/*
 * Turns RTF bytes into the formatted content of a QTextDocument and such a document back into RTF.
 * Reading is one pass over the bytes: an opening brace saves the current state and its closing
 * brace restores it, control words change that state or insert a symbol, and text goes in through
 * a cursor with the format the state gives. Paragraph ends are held back until more text arrives.
 * Writing walks blocks and fragments, and its header sets the code page and fallback length that
 * the later escapes rely on.
 */
#include "RtfText.h"

#include "CodePage.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Settings in force at one point of the text. A nested group starts with a copy, so skip set for a
// destination also covers the groups inside it and ends with the brace that closes it.
struct TRtfState {
    bool skip = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;   // 0: the document's own size
    int color = 0;        // index into the colour table; 0 the automatic colour
    int uc = 1;           // characters of a \u word's fallback
    Qt::Alignment align = Qt::AlignLeft;   // the paragraph's (\ql \qc \qr \qj, \pard)
};

// Destinations whose content is not text of the document.
const QSet<QByteArray>& skippedDestinations()
{
    // colortbl is not listed because the reader needs its content. A word listed here counts only
    // right after an opening brace.
    static const QSet<QByteArray> names{"fonttbl",  "stylesheet", "info",       "pict",      "object",
                                        "header",   "footer",     "headerl",    "headerr",   "footerl",
                                        "footerr",  "filetbl",    "listtable",  "listoverridetable",
                                        "rsidtbl",  "generator",  "xmlnstbl",   "themedata", "colorschememapping",
                                        "datastore", "latentstyles", "pgdsctbl", "revtbl",   "fldinst",
                                        "template", "footnote",   "annotation", "bkmkstart", "bkmkend"};
    return names;
}

class TRtfReader {
public:
    TRtfReader(const QByteArray& text, QTextDocument& doc) : m_text(text), m_doc(doc), m_cursor(&doc) {}

    void run()
    {
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        TRtfState state;
        QList<TRtfState> stack;
        bool groupStart = false;   // right after "{": a destination word may follow
        int pendingSkip = 0;       // fallback characters of a \u word still to drop
        const int n = m_text.size();
        int i = 0;
        while (i < n) {
            const char c = m_text[i];
            if (c == '{') {
                stack.append(state);
                groupStart = true;
                pendingSkip = 0;
                ++i;
                continue;
            }
            // A surplus closing brace finds the stack empty and leaves the state as it is.
            if (c == '}') {
                // The group that opened the colour table ends it.
                if (m_inColorTable && stack.size() == m_colorTableDepth)
                    m_inColorTable = false;
                if (!stack.isEmpty())
                    state = stack.takeLast();
                groupStart = false;
                pendingSkip = 0;
                ++i;
                continue;
            }
            // Bare line breaks only lay out the RTF source, so they are not text; a paragraph
            // needs \par.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c == '\\') {
                ++i;
                if (i >= n)
                    break;
                const char d = m_text[i];
                if (!isAlpha(d)) {
                    ++i;
                    const bool wasGroupStart = groupStart;
                    groupStart = false;
                    if (d == '*' && wasGroupStart) {
                        state.skip = true;
                        continue;
                    }
                    if (d == '\'') {
                        // \'e7 is the single byte E7, ç in Windows-1254. Bad digits drop the
                        // escape, and near the end i may pass n, which ends the loop.
                        const QByteArray hex = m_text.mid(i, 2);
                        i += 2;
                        bool ok = false;
                        const int byte = hex.toInt(&ok, 16);
                        if (!ok)
                            continue;
                        if (pendingSkip > 0) {
                            --pendingSkip;
                            continue;
                        }
                        const char b = char(byte);
                        emitText(state, DecodeCp1254(QByteArrayView(&b, 1)));
                        continue;
                    }
                    if (pendingSkip > 0) {
                        --pendingSkip;
                        continue;
                    }
                    if (d == '\\' || d == '{' || d == '}')
                        emitText(state, QString(QLatin1Char(d)));
                    else if (d == '~')
                        emitText(state, QString(QChar(0x00A0)));
                    else if (d == '_')
                        emitText(state, QString(QChar(0x2011)));
                    else if (d == '\r' || d == '\n')
                        paragraph(state);
                    continue;
                }
                // A control word with its optional signed number and delimiting blank.
                const int start = i;
                while (i < n && isAlpha(m_text[i]))
                    ++i;
                const QByteArray word = m_text.mid(start, i - start);
                bool hasParam = false;
                int param = 0;
                const int numStart = i;
                if (i < n && (m_text[i] == '-' || isDigit(m_text[i]))) {
                    ++i;
                    while (i < n && isDigit(m_text[i]))
                        ++i;
                    // \fs20 gives the word fs and 20. A minus sign without digits fails to
                    // convert, so it counts as no number and leaves param at 0.
                    param = m_text.mid(numStart, i - numStart).toInt(&hasParam);
                }
                // Exactly one blank belongs to the word; a second one is text.
                if (i < n && m_text[i] == ' ')
                    ++i;
                const bool wasGroupStart = groupStart;
                groupStart = false;
                if (wasGroupStart && skippedDestinations().contains(word)) {
                    state.skip = true;
                    continue;
                }
                if (word == "colortbl") {
                    m_colors.clear();
                    m_inColorTable = true;
                    // The table's own group is already on the stack here, so braces nested inside
                    // the table do not end it.
                    m_colorTableDepth = stack.size();
                    m_red = m_green = m_blue = -1;
                    continue;
                }
                if (pendingSkip > 0 && !state.skip) {
                    // A control word counts as one fallback character.
                    --pendingSkip;
                    continue;
                }
                // Words in skipped groups still come here: emitText and paragraph test skip
                // themselves, and the closing brace drops the changed state.
                controlWord(state, word, hasParam, param, pendingSkip);
                continue;
            }
            groupStart = false;
            if (m_inColorTable) {
                if (c == ';') {
                    // A semicolon ends an entry. In {\colortbl;\red255\green0\blue0;} the first
                    // stores an invalid colour as entry 0 and the second stores red as entry 1,
                    // the one \cf1 picks.
                    m_colors.append(m_red < 0 ? QColor() : QColor(m_red, qMax(0, m_green), qMax(0, m_blue)));
                    m_red = m_green = m_blue = -1;
                }
                ++i;
                continue;
            }
            // Plain characters up to the next special one.
            int j = i;
            while (j < n && m_text[j] != '\\' && m_text[j] != '{' && m_text[j] != '}' && m_text[j] != '\r' &&
                   m_text[j] != '\n')
                ++j;
            QByteArray chunk = m_text.mid(i, j - i);
            i = j;
            while (pendingSkip > 0 && !chunk.isEmpty()) {
                chunk.remove(0, 1);
                --pendingSkip;
            }
            if (!chunk.isEmpty())
                emitText(state, DecodeCp1254(chunk));
        }
    }

private:
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void controlWord(TRtfState& state, const QByteArray& w, bool hasParam, int param, int& pendingSkip)
    {
        if (m_inColorTable) {
            if (w == "red")
                m_red = param;
            else if (w == "green")
                m_green = param;
            else if (w == "blue")
                m_blue = param;
            return;
        }
        const bool on = !hasParam || param != 0;
        if (w == "par" || w == "sect")
            paragraph(state);
        else if (w == "line")
            emitText(state, QString(QChar::LineSeparator));
        else if (w == "tab")
            emitText(state, QStringLiteral("\t"));
        else if (w == "b")
            state.bold = on;
        else if (w == "i")
            state.italic = on;
        else if (w == "ul")
            state.underline = on;
        else if (w == "ulnone")
            state.underline = false;
        else if (w == "fs")
            state.halfPoints = hasParam ? param : 0;
        else if (w == "cf")
            state.color = param;
        else if (w == "pard" || w == "ql")
            state.align = Qt::AlignLeft;
        else if (w == "qc")
            state.align = Qt::AlignHCenter;
        else if (w == "qr")
            state.align = Qt::AlignRight;
        else if (w == "qj")
            state.align = Qt::AlignJustify;
        else if (w == "plain") {
            state.bold = state.italic = state.underline = false;
            state.halfPoints = 0;
            state.color = 0;
        } else if (w == "uc")
            state.uc = qMax(0, param);
        else if (w == "u" && hasParam) {
            // RTF writes the number as a signed 16-bit value: -3913 becomes -3913 + 65536 = 61623,
            // which is U+F0B7.
            emitText(state, QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            pendingSkip = state.uc;
        } else if (w == "emdash")
            emitText(state, QString(QChar(0x2014)));
        else if (w == "endash")
            emitText(state, QString(QChar(0x2013)));
        else if (w == "bullet")
            emitText(state, QString(QChar(0x2022)));
        else if (w == "lquote")
            emitText(state, QString(QChar(0x2018)));
        else if (w == "rquote")
            emitText(state, QString(QChar(0x2019)));
        else if (w == "ldblquote")
            emitText(state, QString(QChar(0x201C)));
        else if (w == "rdblquote")
            emitText(state, QString(QChar(0x201D)));
    }

    // A size of 21 half-points gives 10.5 points. A colour index outside the table, or one naming
    // an invalid entry, leaves the foreground unset.
    QTextCharFormat format(const TRtfState& state) const
    {
        QTextCharFormat f;
        f.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(state.italic);
        f.setFontUnderline(state.underline);
        if (state.halfPoints > 0)
            f.setFontPointSize(state.halfPoints / 2.0);
        if (state.color > 0 && state.color < m_colors.size() && m_colors[state.color].isValid())
            f.setForeground(m_colors[state.color]);
        return f;
    }

    // Text enters the document only here. A held-back paragraph end is carried out first, so that
    // the alignment set next falls on the new block and not on the one before it.
    void emitText(const TRtfState& state, const QString& text)
    {
        if (state.skip || text.isEmpty())
            return;
        if (m_pendingPar) {
            m_cursor.insertBlock();
            m_pendingPar = false;
        }
        if (m_cursor.blockFormat().alignment() != state.align) {
            QTextBlockFormat bf;
            bf.setAlignment(state.align);
            m_cursor.mergeBlockFormat(bf);
        }
        m_cursor.insertText(text, format(state));
    }

    // Only notes the end, so a closing \par leaves no empty block behind. With two \par between a
    // and b, the first sets the flag, the second inserts a block and keeps the flag, and b inserts
    // another: one empty paragraph lies between them.
    void paragraph(const TRtfState& state)
    {
        if (state.skip)
            return;
        if (m_pendingPar)
            m_cursor.insertBlock();
        m_pendingPar = true;
    }

    const QByteArray& m_text;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    QList<QColor> m_colors;
    bool m_inColorTable = false;
    int m_colorTableDepth = 0;
    int m_red = -1, m_green = -1, m_blue = -1;
    bool m_pendingPar = false;
};

// Control characters other than the tab are dropped. The blank after \tab and \line ends the word,
// so that letters after it are not read as part of it.
void appendEscaped(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            QByteArray b;
            if (EncodeCp1254(QString(ch), b) && b.size() == 1) {
                out += "\\'" + QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            } else {
                // A character outside the code page: its number, "?" for older readers.
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
    }
}

} // namespace

void ReadRtf(const QByteArray& rtf, QTextDocument& document)
{
    // White space before the opening brace does not count against the test; an empty text takes
    // the plain branch.
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        document.setPlainText(DecodeCp1254(rtf));
        return;
    }
    TRtfReader(rtf, document).run();
}

QByteArray WriteRtf(const QTextDocument& document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 Arial;}}\r\n"
                     "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const bool bold = f.fontWeight() >= QFont::Bold;
            const bool italic = f.fontItalic();
            const bool underline = f.fontUnderline();
            if (bold || italic || underline) {
                // The braces limit the words to this fragment, so nothing has to switch them off
                // again.
                out += '{';
                if (bold)
                    out += "\\b";
                if (italic)
                    out += "\\i";
                if (underline)
                    out += "\\ul";
                out += ' ';
            }
            appendEscaped(out, fragment.text());
            if (bold || italic || underline)
                out += '}';
        }
        if (block.next().isValid())
            out += "\\par\r\n";
    }
    out += "\\par\r\n}\r\n";
    return out;
}
