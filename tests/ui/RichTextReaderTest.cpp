/*
 * Feeds byte strings to ReadRichText and ReadPlainText and compares the QTextDocument they fill
 * with the expected paragraphs, character formats and block formats. Tests with many cases come in
 * pairs: a _data slot lists the rows, and the slot of the same name without the suffix runs once
 * for each row on a new document. BlockTexts and FragmentWith reduce a document to what a row can
 * state. The last test instead reuses one document for thousands of cut, mangled and random
 * inputs, and looks only for characters that must not get through.
 */
#include <QColor>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

#include <random>

#include "RichTextReader.h"

using salesman::ui::ReadPlainText;
using salesman::ui::ReadRichText;

namespace {

// One entry for each block, in order. block.text() leaves out the paragraph separator but keeps
// U+2028, so a line break inside a paragraph can be told from a new paragraph. A document without
// text still has one block, so the result is then {""} and not an empty list.
QStringList BlockTexts(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        texts << block.text();
    }
    return texts;
}

// The first fragment whose text holds the marker, or an invalid fragment.
QTextFragment FragmentWith(const QTextDocument& document, const QString& marker) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of characters with one format, so a marker that spans a format
        // change is not found. The rows use one-letter markers for that reason.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(marker)) return it.fragment();
        }
    }
    // A default-constructed fragment is invalid; the caller has to check isValid() before it
    // trusts the format.
    return {};
}

// Takes the character first, while the QByteArray constructor takes the count first.
QByteArray Repeated(char c, int count) {
    return QByteArray(count, c);
}

// A document that uses most of what the reader knows; cut and mangled by the fuzz test.
const QByteArray kSample =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset204 Courier New;}"
    "{\\f1\\froman Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0"
    "\\blue128;}{\\*\\generator Writer 1.0;}{\\info{\\title \\'d1\\'ef\\'f0\\'e0\\'e2\\'ea"
    "\\'e0}}\\viewkind4\\uc1\\pard\\qc\\b\\fs28\\cf2 \\'c7\\'e0\\'e4\\'e0\\'f7\\'e0\\b0"
    "\\fs20\\cf0\\par\\pard\\ql\\li360\\fi-360 {\\i \\u1055?\\u1088?\\u1080?} \\ul x\\ulnone"
    "\\tab y\\line z\\emdash{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt link}}"
    "{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}\\trowd a\\cell b\\cell\\row"
    "\\f1\\'cf\\'f0\\'e8\\~\\{\\}\\\\\\uc2\\u1076??{\\*\\unknown q}\\bin2 {}end\\par}";

}  // namespace

// QtTest finds a row table by name: it calls the slot with the _data suffix before the matching
// test. Renaming one of a pair leaves the test without its columns, and QFETCH then fails.
class RichTextReaderTest : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void characterAndParagraphFormats_data();
    void characterAndParagraphFormats();
    void paragraphIndentsAndSpacing_data();
    void paragraphIndentsAndSpacing();
    void notRichText_data();
    void notRichText();
    void plainText_data();
    void plainText();
    void programHelpFileReads();
    void malformedInputAlwaysEnds();
};

// The inputs are C++ literals: "\\b" is a backslash and a letter in the input, while "\xcf" is one
// raw byte.
void RichTextReaderTest::text_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("one word") << QByteArray("{\\rtf1 Hello}") << QStringList{"Hello"};
    // The first space only ends the control word; the second is text, hence " two".
    QTest::newRow("space after a control word belongs to it")
        << QByteArray("{\\rtf1\\b  two}") << QStringList{" two"};
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par c}")
                                << QStringList{"a", "b", "c"};
    // A \par with nothing after it adds no block. In the next row the second \par has text after
    // it, so the empty paragraph between the two marks stays.
    QTest::newRow("mark at the end opens no line")
        << QByteArray("{\\rtf1 a\\par}") << QStringList{"a"};
    QTest::newRow("empty paragraph kept")
        << QByteArray("{\\rtf1 a\\par\\par b}") << QStringList{"a", "", "b"};
    // CR LF after the backslash counts as one line end, and so does a lone LF. Counting CR and LF
    // apart would give four blocks here.
    QTest::newRow("backslash before a line end is a paragraph")
        << QByteArray("{\\rtf1 a\\\r\nb\\\nc}") << QStringList{"a", "b", "c"};
    // U+2028 is Qt's line separator; the result is one block, not two.
    QTest::newRow("line break stays in the paragraph")
        << QByteArray("{\\rtf1 a\\line b}") << QStringList{QStringLiteral(u"a\u2028b")};
    // Bare line ends vanish without leaving a space, so words split over source lines join.
    QTest::newRow("line ends of the file are ignored")
        << QByteArray("{\\rtf1 a\r\nb\rc\nd}") << QStringList{"abcd"};
    // The control word and a raw tab byte give the same character.
    QTest::newRow("tabs") << QByteArray("{\\rtf1 a\\tab b\tc}") << QStringList{"a\tb\tc"};
    QTest::newRow("escaped braces and backslash")
        << QByteArray("{\\rtf1 \\\\\\{\\}}") << QStringList{"\\{}"};
    QTest::newRow("special characters")
        << QByteArray(
               "{\\rtf1 a\\~b\\_c\\-d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote"
               "\\rdblquote}")
        << QStringList{QStringLiteral(u"a\u00A0b\u2011c\u00ADd\u2014\u2013\u2022‘’“”")};
    // Each escape is one byte in the code page: cf is П in 1251. The last two, a8 and b8, are Ё
    // and ё, which lie outside the main run of Cyrillic letters.
    QTest::newRow("code page 1251 escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'a8\\'b8}")
        << QStringList{QStringLiteral(u"Привет Ёё")};
    // No \ansicpg here: raw bytes are read as 1251 even when the input declares no code page.
    QTest::newRow("8-bit bytes are code page 1251")
        << QByteArray("{\\rtf1 \xcf\xf0\xe8}") << QStringList{QStringLiteral(u"При")};
    QTest::newRow("unicode with its fallback skipped")
        << QByteArray("{\\rtf1 \\u1055?\\u1088?x}") << QStringList{QStringLiteral(u"Прx")};
    QTest::newRow("uc2 skips two")
        << QByteArray("{\\rtf1\\uc2 \\u1055??x}") << QStringList{QStringLiteral(u"Пx")};
    // The space ends the control word and is no fallback; with a skip count of 0 the x is kept.
    QTest::newRow("uc0 skips none")
        << QByteArray("{\\rtf1\\uc0 \\u1055 x}") << QStringList{QStringLiteral(u"Пx")};
    // The escape takes four source characters but counts as one fallback, so the x after it
    // survives.
    QTest::newRow("fallback given as an escape")
        << QByteArray("{\\rtf1 \\u1055\\'cfx}") << QStringList{QStringLiteral(u"Пx")};
    QTest::newRow("negative unicode value")
        << QByteArray("{\\rtf1 \\u-3913?}") << QStringList{QStringLiteral(u"\uF0B7")};
    QTest::newRow("uc ends with its group")
        << QByteArray("{\\rtf1 {\\uc2 \\u1055??}\\u1055?x}") << QStringList{QStringLiteral(u"ППx")};
    // Three characters are due, but the group closes after one. The two still owed are forgotten
    // at the brace, not taken from the x behind it.
    QTest::newRow("brace ends a fallback")
        << QByteArray("{\\rtf1\\uc3 {\\u1055?}x}") << QStringList{QStringLiteral(u"Пx")};
    // Tables, document information, pictures, page headers and unknown groups marked with \* all
    // hold characters that would otherwise show up as text.
    QTest::newRow("destinations not shown")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
               "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
               "{\\*\\generator G;}{\\pict\\pngblip 89504e47}{\\*\\unknown x}"
               "{\\header H}Text}")
        << QStringList{"Text"};
    // The three bytes after the delimiter space are "}}{" and must be skipped as data. Then b
    // still belongs to the picture, the next brace closes it, and c is text. Counting those braces
    // as syntax would end the outer group early.
    QTest::newRow("binary data skipped by its count")
        << QByteArray("{\\rtf1 a{\\pict\\bin3 }}{b}c}") << QStringList{"ac"};
    QTest::newRow("field shows its result")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}")
        << QStringList{"link"};
    // Each \cell becomes a tab, also the last one, and \row ends the paragraph. That gives "a",
    // tab, "b", tab, then c in a new block.
    QTest::newRow("table row as tab-separated line")
        << QByteArray("{\\rtf1 \\trowd\\cellx1000 a\\cell b\\cell\\row c}")
        << QStringList{"a\tb\t", "c"};
    // The brace that closes the first group ends the reading, even when another group follows.
    QTest::newRow("text after the outer group ignored")
        << QByteArray("{\\rtf1 a}b{c}") << QStringList{"a"};
    // The end of the input stands in for the absent braces, and text read so far is kept.
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 {a{b") << QStringList{"ab"};
    QTest::newRow("cut after a backslash") << QByteArray("{\\rtf1 a\\") << QStringList{"a"};
    // One hex digit is not enough for a byte, so the whole escape is dropped.
    QTest::newRow("cut hex escape") << QByteArray("{\\rtf1 a\\'4") << QStringList{"a"};
    // Only the escape mark goes; the characters that are not hex digits stay as text.
    QTest::newRow("hex escape without digits")
        << QByteArray("{\\rtf1 a\\'zz}") << QStringList{"azz"};
    QTest::newRow("cut control word") << QByteArray("{\\rtf1 a\\pa") << QStringList{"a"};
    // These values exceed 32 bits. The character number gives no character, yet its fallback "?"
    // is still skipped, so a and b end up side by side.
    QTest::newRow("huge numbers")
        << QByteArray("{\\rtf1\\fs999999999999 a\\u99999999999?b\\li-99999999999 c}")
        << QStringList{"abc"};
    // The count runs far past the end of the input, so it consumes what is left and reading stops
    // there.
    QTest::newRow("huge binary count")
        << QByteArray("{\\rtf1 a\\bin99999999999 junk}") << QStringList{"a"};
    // All 100000 digits belong to the number; a reader that stopped at some digit limit would show
    // the rest as text before the x.
    QTest::newRow("endless digits")
        << QByteArray("{\\rtf1\\fs" + Repeated('9', 100000) + " x}") << QStringList{"x"};
    // Reading one group per call level could exhaust the stack at 100000 levels. The y also checks
    // the balance: if groups past some limit were not counted, their closing braces would end the
    // outer group and y would be lost.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 " + Repeated('{', 100000) + "x" +
                                                Repeated('}', 100000) + "y}")
                                  << QStringList{"xy"};
    // The decimal numbers are U+2029, U+FDD0 and U+FFFC, which QTextDocument uses for paragraphs,
    // frames and embedded objects. The zero byte is appended by itself because a literal passed as
    // a C string stops there. The literal is split before b because "\x7fb" would be read as one
    // hex escape.
    QTest::newRow("characters the document reserves are dropped")
        << QByteArray("{\\rtf1 a") + QByteArray(1, '\0') +
               QByteArray(
                   "\x01\x7f"
                   "b\\u8233?\\u64976?\\u65532?\\u0?c}")
        << QStringList{"abc"};
    // -10179 and -8704 are 0xD83D and 0xDE00 as 16-bit values, together U+1F600. The fallback "?"
    // between the halves must not part them. The second 0xD83D is followed by y and has no
    // partner, so it is dropped.
    QTest::newRow("surrogate pair kept, lone surrogate dropped")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?x\\u-10179?y}")
        << QStringList{QStringLiteral(u"\U0001F600xy")};
}

// Comparing whole lists catches an extra or lost block as well as wrong text.
void RichTextReaderTest::text() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, blocks);
    QTextDocument document;
    QVERIFY(ReadRichText(input, document));
    QCOMPARE(BlockTexts(document), blocks);
}

// A row checks the one fragment that holds its marker. Values are streamed in column order, with
// bold, italic and underline as three bools in a row, so a mix-up among them still compiles and
// runs.
void RichTextReaderTest::characterAndParagraphFormats_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("defaultAlignment");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<double>("pointSize");  // 0: the document's default
    QTest::addColumn<QColor>("color");      // invalid: the default colour
    QTest::addColumn<QString>("family");    // empty: the document's default
    QTest::addColumn<int>("alignment");

    const int left = Qt::AlignLeft;
    const int centre = Qt::AlignHCenter;
    // A default-constructed QColor is invalid, which the test takes to mean that no foreground may
    // be set.
    const QColor none;
    // The semicolon right at the start makes entry 0 the default colour, so \cf1 is red and \cf2
    // blue.
    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // Font 1 has two control words between its number and its name; the family expected is the
    // bare name without the semicolon.
    const QByteArray fonts =
        "{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1\\froman\\fcharset204 Times New Roman;}}";

    // This input appears twice because a row can look at only one fragment: first inside the
    // group, then after it.
    QTest::newRow("bold group, then restored: inside")
        << QByteArray("{\\rtf1 {\\b B}N}") << left << "B" << true << false << false << 0.0 << none
        << "" << left;
    QTest::newRow("bold group, then restored: after")
        << QByteArray("{\\rtf1 {\\b B}N}") << left << "N" << false << false << false << 0.0 << none
        << "" << left;
    QTest::newRow("b0 ends bold") << QByteArray("{\\rtf1\\b B\\b0 N}") << left << "N" << false
                                  << false << false << 0.0 << none << "" << left;
    QTest::newRow("italic") << QByteArray("{\\rtf1 n\\i I}") << left << "I" << false << true
                            << false << 0.0 << none << "" << left;
    QTest::newRow("underline") << QByteArray("{\\rtf1\\ul U\\ulnone N}") << left << "U" << false
                               << false << true << 0.0 << none << "" << left;
    QTest::newRow("ulnone ends underline") << QByteArray("{\\rtf1\\ul U\\ulnone N}") << left << "N"
                                           << false << false << false << 0.0 << none << "" << left;
    QTest::newRow("ul0 ends underline") << QByteArray("{\\rtf1\\ul U\\ul0 N}") << left << "N"
                                        << false << false << false << 0.0 << none << "" << left;
    // Sets every character property the test looks at before \plain, so one that is not reset
    // makes the row fail.
    QTest::newRow("plain resets the characters")
        << QByteArray("{\\rtf1" + colours + fonts + "\\b\\i\\ul\\fs40\\cf1\\f1 X\\plain N}") << left
        << "N" << false << false << false << 0.0 << none << "" << left;
    // \fs counts half points: 40 / 2 = 20 points.
    QTest::newRow("size in half points") << QByteArray("{\\rtf1\\fs40 S}") << left << "S" << false
                                         << false << false << 20.0 << none << "" << left;
    // 17 / 2 = 8.5, so the half must not be lost to integer division.
    QTest::newRow("odd half points") << QByteArray("{\\rtf1\\fs17 S}") << left << "S" << false
                                     << false << false << 8.5 << none << "" << left;
    // The number exceeds 32 bits; the size expected is the limit that the reader's header exports,
    // not a wrapped value.
    QTest::newRow("huge size kept in range")
        << QByteArray("{\\rtf1\\fs999999999999 S}") << left << "S" << false << false << false
        << salesman::ui::kMaxRichTextPointSize << none << "" << left;
    QTest::newRow("negative size is the default")
        << QByteArray("{\\rtf1\\fs-4 S}") << left << "S" << false << false << false << 0.0 << none
        << "" << left;
    QTest::newRow("colour from the table")
        << QByteArray("{\\rtf1" + colours + "\\cf2 C}") << left << "C" << false << false << false
        << 0.0 << QColor(0, 0, 255) << "" << left;
    QTest::newRow("cf0 is the default colour")
        << QByteArray("{\\rtf1" + colours + "\\cf1 R\\cf0 D}") << left << "D" << false << false
        << false << 0.0 << none << "" << left;
    // The table has entries 0 to 2, so index 9 has no colour and must not be used to read past the
    // end.
    QTest::newRow("colour beyond the table is the default")
        << QByteArray("{\\rtf1" + colours + "\\cf9 C}") << left << "C" << false << false << false
        << 0.0 << none << "" << left;
    QTest::newRow("font from the table")
        << QByteArray("{\\rtf1" + fonts + "\\f1 T}") << left << "T" << false << false << false
        << 0.0 << none << "Times New Roman" << left;
    // \deff1 comes before the font table, so the number cannot be turned into a family name until
    // the table has been read.
    QTest::newRow("default font from deff")
        << QByteArray("{\\rtf1\\deff1" + fonts + " T}") << left << "T" << false << false << false
        << 0.0 << none << "Times New Roman" << left;
    // The entries stand directly in the table group, parted by semicolons alone, so a closing
    // brace cannot be what ends an entry.
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Georgia;}\\f1 T}") << left << "T" << false
        << false << false << 0.0 << none << "Georgia" << left;
    QTest::newRow("centred") << QByteArray("{\\rtf1\\qc C}") << left << "C" << false << false
                             << false << 0.0 << none << "" << centre;
    QTest::newRow("right") << QByteArray("{\\rtf1\\qr R}") << left << "R" << false << false << false
                           << 0.0 << none << "" << int(Qt::AlignRight);
    QTest::newRow("justified") << QByteArray("{\\rtf1\\qj J}") << left << "J" << false << false
                               << false << 0.0 << none << "" << int(Qt::AlignJustify);
    // The centring is given before \par; \pard has to clear it for the paragraph that follows.
    QTest::newRow("pard returns to the default")
        << QByteArray("{\\rtf1\\qc C\\par\\pard N}") << left << "N" << false << false << false
        << 0.0 << none << "" << left;
    // No \par follows the last paragraph, so its alignment has to be applied when the input ends.
    // The word comes after the first \par, so it concerns the second paragraph alone.
    QTest::newRow("last paragraph keeps its alignment")
        << QByteArray("{\\rtf1 a\\par\\qr R}") << left << "R" << false << false << false << 0.0
        << none << "" << int(Qt::AlignRight);
    // The caller's alignment is only a default: it applies here, where no alignment word is given,
    // and loses to \ql in the next row.
    QTest::newRow("caller's alignment where none is stated")
        << QByteArray("{\\rtf1 N}") << centre << "N" << false << false << false << 0.0 << none << ""
        << centre;
    QTest::newRow("stated alignment wins over the caller's")
        << QByteArray("{\\rtf1\\ql L}") << centre << "L" << false << false << false << 0.0 << none
        << "" << left;
    // Bold is switched on 300 groups deep and has to be gone at y. If deep groups were counted
    // without their formats being restored, bold would leak out.
    QTest::newRow("formats survive past the nesting limit")
        << QByteArray("{\\rtf1 " + Repeated('{', 300) + "\\b x" + Repeated('}', 300) + "y}") << left
        << "y" << false << false << false << 0.0 << none << "" << left;
}

void RichTextReaderTest::characterAndParagraphFormats() {
    QFETCH(QByteArray, input);
    QFETCH(int, defaultAlignment);
    QFETCH(QString, marker);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(double, pointSize);
    QFETCH(QColor, color);
    QFETCH(QString, family);
    QFETCH(int, alignment);

    QTextDocument document;
    // The table carries the alignment as an int, so it is converted back to flags for the call.
    QVERIFY(ReadRichText(input, document, Qt::Alignment(defaultAlignment)));
    const QTextFragment fragment = FragmentWith(document, marker);
    // Without this check a lost marker would show up as a wrong format; here the failure prints
    // the text that was read.
    QVERIFY2(fragment.isValid(), qPrintable(document.toPlainText()));
    const QTextCharFormat format = fragment.charFormat();
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    QCOMPARE(format.fontUnderline(), underline);
    // An unset size must be absent, not written out as some value, so that the document's default
    // font still applies. The foreground check below works the same way.
    QCOMPARE(format.hasProperty(QTextFormat::FontPointSize), pointSize > 0);
    if (pointSize > 0) QCOMPARE(format.fontPointSize(), pointSize);
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), color.isValid());
    if (color.isValid()) QCOMPARE(format.foreground().color(), color);
    // When no family was set the list is empty, and value(0) then gives an empty string, which
    // equals the "" in the rows.
    QCOMPARE(format.fontFamilies().toStringList().value(0), family);
    // A fragment does not give its block, so the block is looked up by the fragment's position.
    const QTextBlock block = document.findBlock(fragment.position());
    // The mask removes vertical flags, so only the horizontal alignment is compared.
    QCOMPARE(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask), alignment);
}

// Twips are 1/1440 inch, 15 to a pixel at 96 dots per inch.
void RichTextReaderTest::paragraphIndentsAndSpacing_data() {
    // The four numbers are the left margin, first-line indent, top margin and bottom margin, in
    // pixels.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<double>>("leftFirstTopBottom");

    QTest::newRow("none") << QByteArray("{\\rtf1 P}") << QList<double>{0, 0, 0, 0};
    // 300 / 15 = 20 and -150 / 15 = -10; the first-line indent is relative to the left margin, so
    // the first line starts at 10.
    QTest::newRow("hanging indent")
        << QByteArray("{\\rtf1\\li300\\fi-150 P}") << QList<double>{20, -10, 0, 0};
    // 120 / 15 = 8 above and 60 / 15 = 4 below.
    QTest::newRow("space before and after")
        << QByteArray("{\\rtf1\\sb120\\sa60 P}") << QList<double>{0, 0, 8, 4};
    QTest::newRow("pard clears them")
        << QByteArray("{\\rtf1\\li300\\fi-150\\sb120\\sa60\\pard P}") << QList<double>{0, 0, 0, 0};
    // A negative left indent becomes 0. The other two stop at 20000 twips either way, about 1333.3
    // pixels, instead of wrapping around.
    QTest::newRow("out of range kept in range")
        << QByteArray("{\\rtf1\\li-15\\fi-99999999999\\sb99999999999 P}")
        << QList<double>{0, -20000 / 15.0, 20000 / 15.0, 0};
}

void RichTextReaderTest::paragraphIndentsAndSpacing() {
    QFETCH(QByteArray, input);
    QFETCH(QList<double>, leftFirstTopBottom);
    QTextDocument document;
    QVERIFY(ReadRichText(input, document));
    // Only the first block is read; each row has a single paragraph.
    const QTextBlockFormat format = document.begin().blockFormat();
    // The extra parentheses keep the commas of the list from splitting it into several macro
    // arguments.
    QCOMPARE((QList<double>{format.leftMargin(), format.textIndent(), format.topMargin(),
                            format.bottomMargin()}),
             leftFirstTopBottom);
}

// The signature has to start at the very first byte and in lower case. Text that merely contains
// it, or has a space or byte order mark before it, is not rich text.
void RichTextReaderTest::notRichText_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain words") << QByteArray("Hello {\\rtf1 x}");
    QTest::newRow("space before the signature") << QByteArray(" {\\rtf1 x}");
    QTest::newRow("signature cut short") << QByteArray("{\\rt");
    QTest::newRow("signature in capitals") << QByteArray("{\\RTF1 x}");
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBF{\\rtf1 x}");
}

void RichTextReaderTest::notRichText() {
    QFETCH(QByteArray, input);
    QTextDocument document;
    // Existing content shows that a refusal leaves the document as it was, so a caller can still
    // fill it another way.
    document.setPlainText(QStringLiteral("kept"));
    QVERIFY(!ReadRichText(input, document));
    QCOMPARE(document.toPlainText(), QStringLiteral("kept"));
}

void RichTextReaderTest::plainText_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QStringList>("lines");

    const int left = Qt::AlignLeft;
    const int centre = Qt::AlignHCenter;
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << left << QStringList{"a", "b"};
    QTest::newRow("LF only, centred")
        << QByteArray("a\nb\nc") << centre << QStringList{"a", "b", "c"};
    QTest::newRow("CR only") << QByteArray("a\rb") << left << QStringList{"a", "b"};
    // Only CR followed by LF is one break. In the other order each ends a line, which leaves an
    // empty one between a and b.
    QTest::newRow("LF CR is two breaks")
        << QByteArray("a\n\rb") << left << QStringList{"a", "", "b"};
    QTest::newRow("break at the end opens no line")
        << QByteArray("a\r\nb\r\n") << centre << QStringList{"a", "b"};
    // Only the very last break opens no line: after b the first break ends b and the second ends
    // an empty line, so one empty entry remains.
    QTest::newRow("blank lines kept")
        << QByteArray("a\n\n\nb\n\n") << left << QStringList{"a", "", "", "b", ""};
    // One empty line and not none, since a QTextDocument has at least one block.
    QTest::newRow("empty file") << QByteArray() << left << QStringList{""};
    QTest::newRow("code page 1251")
        << QByteArray("\xc7\xe0\xe4\xe0\xf7\xe0 \xb9 1\r\n\xa8\xeb\xea\xe0") << left
        << QStringList{QStringLiteral(u"Задача № 1"), QStringLiteral(u"Ёлка")};
    // The literal is split because "\x0cc" would be read as one hex escape, and the zero byte is
    // appended by itself because it would end a C string.
    QTest::newRow("tabs kept, other controls dropped") << QByteArray(
                                                              "a\tb\x01\x0c"
                                                              "c") +
                                                              QByteArray(1, '\0') + QByteArray("d")
                                                       << left << QStringList{"a\tbcd"};
}

void RichTextReaderTest::plainText() {
    QFETCH(QByteArray, input);
    QFETCH(int, alignment);
    QFETCH(QStringList, lines);
    QTextDocument document;
    // Two old lines with default formats show that the text is replaced, not added to.
    document.setPlainText(QStringLiteral("old\ntext"));
    ReadPlainText(input, document, Qt::Alignment(alignment));
    QCOMPARE(BlockTexts(document), lines);
    // Each block is checked because an alignment set on just one of them would leave the other
    // lines at the default.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(int(block.blockFormat().alignment()), alignment);
    }
}

// The program's own help text must come out as formatted text, not as its source.
void RichTextReaderTest::programHelpFileReads() {
    // The macro gives an empty string when the path is not found, so that is reported apart from a
    // failure to open the file.
    const QString path = QFINDTESTDATA("../../resources/help");
    QVERIFY2(!path.isEmpty(), "resources/help not found");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    QVERIFY(ReadRichText(file.readAll(), document));
    const QString text = document.toPlainText();
    // A backslash or brace in the result means that source came through as text. This holds only
    // while the help text itself shows neither character.
    QVERIFY2(!text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('{')),
             qPrintable(text.left(200)));
    // These phrases come from the help file, so rewording it there can require a change here. The
    // Cyrillic one also checks the decoding.
    for (const QString& phrase : {QStringLiteral("F5"), QStringLiteral(".dzk"),
                                  QStringLiteral("Опции"), QStringLiteral("Ctrl+S")}) {
        QVERIFY2(text.contains(phrase), qPrintable(phrase));
    }
    // Catches paragraphs that run together into a few blocks.
    QVERIFY(document.blockCount() > 10);
    // The first fragment of the first block: the help file has to open with its bold heading.
    const QTextFragment heading = document.begin().begin().fragment();
    QCOMPARE(heading.charFormat().fontWeight(), int(QFont::Bold));
}

// Truncated, mangled and random inputs: reading always ends, and nothing the document
// reserves for itself or no control other than the tab ever reaches it.
void RichTextReaderTest::malformedInputAlwaysEnds() {
    QTextDocument document;
    // Empty when the document came out sound; else what is wrong and the input that did it.
    auto problem = [&document](const QByteArray& input) -> QString {
        // The result is ignored because some inputs are too short to be accepted. The document
        // then keeps the previous input's content, which has already passed this check.
        ReadRichText(input, document);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (const QChar c : block.text()) {
                // U+FDD0 and U+FDD1 mark frame borders inside QTextDocument. U+2028 is not listed
                // because \line puts it there by right.
                if ((c.unicode() < 0x20 && c != u'\t') || c == QChar(0xFDD0) ||
                    c == QChar(0xFDD1) || c == QChar::ParagraphSeparator) {
                    // The character is given as four hex digits and the input as hex, so a failing
                    // input with unprintable bytes can be rebuilt from the log.
                    return QStringLiteral("U+%1 from %2")
                        .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(input.toHex()));
                }
            }
        }
        return {};
    };
    auto check = [&problem](const QByteArray& input) {
        const QString found = problem(input);
        // A failing QVERIFY2 returns only from this lambda, so the loops ask currentTestFailed()
        // after each call to stop at the first bad input.
        QVERIFY2(found.isEmpty(), qPrintable(found));
    };

    // Covers every prefix from empty to the whole sample, so the input is cut once inside each
    // word, escape and group.
    for (qsizetype length = 0; length <= kSample.size(); ++length) {
        check(kSample.left(length));
        if (QTest::currentTestFailed()) return;
    }
    // Shows that the whole sample is accepted and decoded; if it were refused, the loops around it
    // would test next to nothing.
    QVERIFY(ReadRichText(kSample, document));
    QVERIFY(document.toPlainText().contains(QStringLiteral(u"Задача")));

    // The seed is fixed and the standard defines the engine's sequence, so a failure comes back on
    // the next run.
    std::mt19937 random(20261215);
    // Gives 0 to bound - 1, so the bound must be above zero. A standard distribution may give
    // other numbers with another library; the plain remainder does not.
    auto pick = [&random](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    // Mangled copies of the sample: bytes replaced, dropped and repeated.
    for (int round = 0; round < 400; ++round) {
        QByteArray input = kSample;
        for (int edit = 0; edit < 8; ++edit) {
            // Leaves the first five bytes, "{\\rtf", alone so that mangled input still starts like
            // rich text. The range stays above zero because eight edits remove at most 160 bytes,
            // far fewer than the sample has.
            const int at = 5 + pick(int(input.size()) - 5);
            switch (pick(3)) {
                case 0:
                    input[at] = static_cast<char>(pick(256));
                    break;
                case 1:
                    input.remove(at, 1 + pick(20));
                    break;
                default:
                    // mid() returns a copy, so the bytes are duplicated in place even though the
                    // array grows during the insert.
                    input.insert(at, input.mid(at, 1 + pick(20)));
                    break;
            }
        }
        check(input);
        if (QTest::currentTestFailed()) return;
    }
    // Random strings over the format's own syntax, with binary junk mixed in.
    static const char kAlphabet[] = "{}\\\\\\\\'*;- 0123456789abcdfiulpqrtbnx\xcf\xff\r\n\t";
    for (int round = 0; round < 2000; ++round) {
        // Starting with the signature gets the random part past the first check.
        QByteArray input("{\\rtf1");
        const int length = pick(200);
        for (int i = 0; i < length; ++i) {
            // One byte in eight is arbitrary, the rest come from the alphabet. Its four
            // backslashes make control words more frequent, and the -1 leaves out the literal's
            // closing zero.
            input.append(pick(8) == 0 ? static_cast<char>(pick(256))
                                      : kAlphabet[pick(int(sizeof kAlphabet) - 1)]);
        }
        check(input);
        if (QTest::currentTestFailed()) return;
    }
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(RichTextReaderTest)
#include "RichTextReaderTest.moc"
