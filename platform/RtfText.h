#pragma once
// Rich text of the help windows and of the report layouts' rich text objects. The
// manuals, user notes and layouts were written on Windows by a rich edit control, and
// this platform's text widgets read no RTF; these two routines read the subset such
// texts use and write plain paragraphs back.
//
// Read: groups, paragraphs (\par, \line) and their alignment (\ql, \qc, \qr, \qj),
// tabs, bold, italic, underline, font size
// (\fs), colours (\colortbl, \cf), characters as \'hh in Windows-1254 and as \uN (with
// its \uc fallback skipped), the usual symbol words; tables of fonts and styles,
// pictures, document information and "\*" destinations are skipped.
#include <QByteArray>

class QTextDocument;

// Replaces the document's content with the RTF text. A text that does not start with
// "{\rtf" is taken as plain Windows-1254 text.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
// The document as RTF: one \par per paragraph, bold, italic and underline kept,
// characters outside ASCII as \'hh (Windows-1254) or \uN.
QByteArray WriteRtf(const QTextDocument& document);
