#pragma once
// The ".RPR" report file of the file-based SQL reports: line 0 is the report's SQL on
// one line, line 1 the output type when it is a whole number (blanks anywhere), the
// rest the text template the text-layout runner fills. Files come from Windows
// installations: ANSI (Windows-1254) unless a byte-order mark says UTF-8 or UTF-16,
// and a file is written back in the encoding it was read in.
//
// The same text-file reading and writing serves the reports menu file.
#include "TextHelpers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class ERprError : public std::runtime_error {
public:
    explicit ERprError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

enum class TRprEncoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

// A text file as lines and the encoding it came in.
struct TRprText {
    QStringList Lines;
    TRprEncoding Encoding = TRprEncoding::Ansi;
};

// Decodes by the byte-order mark (none: Windows-1254) and splits on CR LF, LF or CR.
TRprText DecodeRprText(const QByteArray& bytes);
// The lines, each ended by CR LF, in the text's encoding with its byte-order mark.
// ERprError, naming the character, when a character has no byte in Windows-1254 for an
// ANSI file: such a file is refused rather than written in another encoding.
QByteArray EncodeRprText(const TRprText& text);
// False when the file cannot be read.
bool ReadRprText(const QString& path, TRprText& text);
// Replaces the file only with the complete new content; ERprError when it cannot be
// encoded or written.
void WriteRprText(const QString& path, const TRprText& text);

// What a report file says, read from its lines.
struct TRprReport {
    QString Sql;                 // line 0
    bool HasOutputType = false;  // line 1 was a whole number
    int OutputType = 0;
    QStringList Template;        // the lines after the SQL (and the output type)
    // The template as one text once a band line was seen (every line counts for a form
    // letter); empty otherwise, so that a template without a band gives no marks.
    QString TemplateText;
    QString Heading;             // the last heading line, as written
    QStringList Fields;          // the field marks of the band lines, left to right
};

// ERprError for fewer than two lines. formLetter: a ".SBL" report.
TRprReport ParseRprLines(const QStringList& lines, bool formLetter);


// Line 1 without its blanks as a whole number.
bool ParseRprOutputType(const QString& line, int& type);
// Whether the line names the report: upper-cased (letters a to z only) it holds one of
// the heading words.
bool IsRprHeadingLine(const QString& line);
// The field a mark "[...]" names: the layout marks (~ > + ^ $), the brackets and the
// blanks removed, ":" and the character after it removed; empty when it holds "#".
QString RprMarkField(const QString& mark);
// The marks of a band line in order.
QStringList RprBandFields(const QString& line);

// A report of form letters (".SBL" in its name): one output per row.
bool IsFormLetterReport(const QString& reportName);
// The report's FastReport layout name: the name up to ".RPR" (any case) with ".FR3".
QString RprLayoutName(const QString& reportName);
// The output choice an output type selects: 0..7, anything above 7 the last one.
int RprOutputItem(int outputType);

// A report name as a file name of the report folders: refused (ERprError) when empty or
// when it holds ";", "/", "\", ".." or a control character.
void CheckRprName(const QString& name);
