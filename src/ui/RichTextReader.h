#pragma once

#include <QByteArrayView>
#include <QString>
#include <Qt>

class QTextDocument;

// Qt reads no Rich Text Format, so the text viewer brings its own reader. It understands the
// part of the format a help text needs: groups, paragraphs and line breaks, tabs, bold,
// italic, underline, font sizes, fonts and colours from their tables, paragraph alignment,
// code page 1251 escapes and Unicode escapes; destinations it does not show are skipped.
// Tables come out as tab-separated lines. Whatever the bytes, it ends and never fails.
namespace salesman::ui {

// Largest group nesting the reader keeps apart; deeper groups share the state of this level.
inline constexpr int kMaxRichTextDepth = 256;
// Font sizes are kept within this range of points, whatever the file asks for.
inline constexpr double kMinRichTextPointSize = 1.0;
inline constexpr double kMaxRichTextPointSize = 200.0;

// Replaces the document's content with the Rich Text Format bytes and returns true. When the
// bytes do not start with "{\rtf" they are no rich text: returns false and leaves the
// document untouched, so that the caller can show them as plain text. Paragraphs that state
// no alignment of their own get defaultAlignment; characters with no font or size of their
// own keep the document's default font.
bool ReadRichText(QByteArrayView bytes, QTextDocument& document,
                  Qt::Alignment defaultAlignment = Qt::AlignLeft);

// Replaces the document's content with Windows-1251 text, one paragraph per line, each with
// the given alignment. A line ends at CR LF, LF or CR; a break at the very end opens no
// further line.
void ReadPlainText(QByteArrayView bytes, QTextDocument& document, Qt::Alignment alignment);

// The character a Windows-1251 byte stands for.
QChar Windows1251Char(unsigned char byte);

}  // namespace salesman::ui
