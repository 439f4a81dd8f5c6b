/*
 * Turns raw bytes into the content of a QTextDocument, either as Rich Text Format or as plain
 * Windows-1251 lines. For rich text a single pass over the bytes keeps a stack of group states: an
 * opening brace copies the top state, control words change it and a closing brace drops it.
 * Characters gather in a pending run, which is written with the state in force before a formatting
 * word or a brace can change that state. Paragraph settings are applied when a paragraph ends, and
 * the next block is held back until something needs it. Both readers do their work inside Rebuild,
 * which clears the document first, so a parser must be created there and used for one run.
 */
#include "RichTextReader.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Windows1251.h"

namespace salesman::ui {

namespace {

// Its first byte is the opening brace that gives the parser its outermost group; State() relies on
// that group being there.
constexpr std::string_view kRichTextSignature = "{\\rtf";

// Indents and spacing are stated in twips; the view works in pixels at 96 dots per inch.
constexpr double kTwipsPerPixel = 15.0;
// Bounds indents and paragraph spacing to about 1333 pixels (20000 / 15), so that an absurd number
// in the file cannot push the text far out of view.
constexpr int kMaxIndentTwips = 20000;
// A \uc larger than this would only swallow text.
constexpr int kMaxUnicodeSkip = 255;

// Plain ASCII tests, independent of the locale; unlike std::isalpha they are also defined for
// bytes above 0x7F, which are negative where char is signed.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything but a hexadecimal digit, which ReadHexEscape takes as the end of the
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Characters that must not reach the document: controls other than the tab, and the code
// points QTextDocument uses for its own structure (block and frame marks, objects).
bool IsShowable(char16_t c) {
    if (c < 0x20) {
        return c == u'\t';
    }
    // U+2028 passes, because \line is carried as that character. U+2029 is refused: inserted as
    // text it would start a block that the parser's own paragraph bookkeeping knows nothing of.
    return c != 0x7F && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1 && c != 0xFFFC;
}

// Removes what IsShowable refuses and surrogates that do not form a pair.
QString Showable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Both halves are consumed together, so the low one is not met again as a lone surrogate
        // and dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (!c.isSurrogate() && IsShowable(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

// Where the characters of a group go: into the document, nowhere, into a font name, or into the
// colour table, where only the ';' between entries counts.
enum class Destination { Text, Skip, FontTable, ColorTable };

// Everything a group sets and its closing brace takes back.
struct GroupState {
    // Part of the group state so that inner groups inherit it: in {\fonttbl{\f0 Arial;}} the inner
    // group still collects a font name, and the closing brace of the table returns to text.
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int halfPoints = 0;  // 0: the document's default size
    int font = -1;       // -1: the font named by \deff
    int color = 0;       // 0: the default colour
    int background = 0;  // 0: none
    int unicodeSkip = 1;
    std::optional<Qt::Alignment> alignment;  // none: the caller's default
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

    void ResetCharacter() {
        bold = italic = underline = strikeOut = false;
        halfPoints = 0;
        font = -1;
        color = background = 0;
    }
    // Used for \pard. Dropping the alignment brings back the caller's default, which need not be
    // left.
    void ResetParagraph() {
        alignment.reset();
        leftIndent = rightIndent = firstIndent = spaceBefore = spaceAfter = 0;
    }
};

enum class Word {
    Paragraph,
    LineBreak,
    Tab,
    Symbol,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    StrikeOut,
    Plain,
    FontSize,
    Font,
    DefaultFont,
    Color,
    Background,
    ParagraphDefault,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    UnicodeSkip,
    Unicode,
    Binary,
    FontTable,
    ColorTable,
    Red,
    Green,
    Blue,
    SkipDestination,
};

// Words that add to the pending run instead of changing state. A new word that yields a character
// belongs here, or the text would be flushed before it and a surrogate pair could be split.
bool IsCharacterWord(Word word) {
    return word == Word::Unicode || word == Word::Symbol || word == Word::Tab ||
           word == Word::LineBreak;
}

// The symbol matters only for Word::Symbol and stays 0 for the rest.
struct WordMeaning {
    Word word;
    char16_t symbol = 0;
};

// Built on first use and shared by all parsers. The keys are views of string literals, which live
// as long as the program; a name from a temporary string must not be added. Names are matched with
// their case, as in mmathPr.
const std::unordered_map<std::string_view, WordMeaning>& Words() {
    static const std::unordered_map<std::string_view, WordMeaning> words = [] {
        std::unordered_map<std::string_view, WordMeaning> w = {
            {"par", {Word::Paragraph}},
            {"sect", {Word::Paragraph}},
            {"page", {Word::Paragraph}},
            {"row", {Word::Paragraph}},
            {"nestrow", {Word::Paragraph}},
            {"line", {Word::LineBreak}},
            {"tab", {Word::Tab}},
            {"cell", {Word::Tab}},
            {"nestcell", {Word::Tab}},
            {"emdash", {Word::Symbol, 0x2014}},
            {"endash", {Word::Symbol, 0x2013}},
            {"emspace", {Word::Symbol, 0x2003}},
            {"enspace", {Word::Symbol, 0x2002}},
            {"qmspace", {Word::Symbol, 0x2005}},
            {"bullet", {Word::Symbol, 0x2022}},
            {"lquote", {Word::Symbol, 0x2018}},
            {"rquote", {Word::Symbol, 0x2019}},
            {"ldblquote", {Word::Symbol, 0x201C}},
            {"rdblquote", {Word::Symbol, 0x201D}},
            {"b", {Word::Bold}},
            {"i", {Word::Italic}},
            {"ul", {Word::Underline}},
            {"uld", {Word::Underline}},
            {"uldb", {Word::Underline}},
            {"ulw", {Word::Underline}},
            {"ulth", {Word::Underline}},
            {"uldash", {Word::Underline}},
            {"ulwave", {Word::Underline}},
            {"ulnone", {Word::UnderlineNone}},
            {"strike", {Word::StrikeOut}},
            {"plain", {Word::Plain}},
            {"fs", {Word::FontSize}},
            {"f", {Word::Font}},
            {"deff", {Word::DefaultFont}},
            {"cf", {Word::Color}},
            {"cb", {Word::Background}},
            {"highlight", {Word::Background}},
            {"pard", {Word::ParagraphDefault}},
            {"ql", {Word::AlignLeft}},
            {"qc", {Word::AlignCenter}},
            {"qr", {Word::AlignRight}},
            {"qj", {Word::AlignJustify}},
            {"li", {Word::LeftIndent}},
            {"ri", {Word::RightIndent}},
            {"fi", {Word::FirstIndent}},
            {"sb", {Word::SpaceBefore}},
            {"sa", {Word::SpaceAfter}},
            {"uc", {Word::UnicodeSkip}},
            {"u", {Word::Unicode}},
            {"bin", {Word::Binary}},
            {"fonttbl", {Word::FontTable}},
            {"colortbl", {Word::ColorTable}},
            {"red", {Word::Red}},
            {"green", {Word::Green}},
            {"blue", {Word::Blue}},
        };
        // Destinations whose content is not part of the text shown.
        for (std::string_view name :
             {"info",         "stylesheet", "pict",       "object",
              "objdata",      "header",     "headerl",    "headerr",
              "headerf",      "footer",     "footerl",    "footerr",
              "footerf",      "footnote",   "annotation", "atnid",
              "atnauthor",    "fldinst",    "themedata",  "colorschememapping",
              "latentstyles", "datastore",  "listtable",  "listoverridetable",
              "rsidtbl",      "generator",  "xmlnstbl",   "mmathPr",
              "pgdsctbl",     "filetbl",    "revtbl",     "bkmkstart",
              "bkmkend",      "nonshppict", "shp",        "shpinst",
              "template",     "userprops",  "docvar",     "fchars",
              "lchars",       "pn",         "xe",         "tc",
              "txe",          "author",     "operator",   "title",
              "subject",      "keywords",   "comment",    "doccomm",
              "company",      "category",   "manager"}) {
            // emplace keeps an entry that exists already, so a name given a meaning above would
            // not be turned into a skipped destination by also standing in this list.
            w.emplace(name, WordMeaning{Word::SkipDestination});
        }
        return w;
    }();
    return words;
}

class RichTextParser {
public:
    // The cursor starts at the beginning of the document, which is expected to be empty. The bytes
    // are only viewed and must outlive the parser.
    RichTextParser(QByteArrayView input, QTextDocument& document, Qt::Alignment defaultAlignment)
        : input_(input), cursor_(&document), defaultAlignment_(defaultAlignment) {}

    // Each pass consumes at least one byte, so the loop ends whatever the input. It also stops
    // when the outermost group closes, which leaves trailing bytes unread.
    void Run() {
        while (position_ < input_.size() && !finished_) {
            const char c = input_[position_++];
            switch (c) {
                case '{':
                    OpenGroup();
                    break;
                case '}':
                    CloseGroup();
                    break;
                case '\\':
                    ReadControl();
                    break;
                case '\r':
                case '\n':
                    break;  // line ends of the file are no part of the text
                case '\t':
                    TextChar(u'\t');
                    break;
                default:
                    TextChar(Windows1251Char(static_cast<unsigned char>(c)));
                    break;
            }
        }
        Finish();
    }

private:
    // Needs at least one open group. The signature check in ReadRichText ensures it: the first
    // byte read is '{', and the outermost state is never popped.
    GroupState& State() { return groups_.back(); }

    void OpenGroup() {
        Flush();
        skipCount_ = 0;
        if (groups_.empty() || std::ssize(groups_) < kMaxRichTextDepth) {
            // The new group starts as a copy of the enclosing one, so formatting carries inwards
            // but changes made inside do not leak out.
            groups_.push_back(groups_.empty() ? GroupState{} : groups_.back());
        } else {
            // Beyond the depth limit groups are only counted, so that their closing braces can be
            // matched. With 256 states on the stack the 257th '{' makes this 1, and its '}' brings
            // it back to 0 without popping a state.
            ++overflowDepth_;
        }
    }

    void CloseGroup() {
        // Has to come before the pop: the pending text belongs to the group being closed and takes
        // its format.
        Flush();
        skipCount_ = 0;
        if (overflowDepth_ > 0) {
            --overflowDepth_;
            return;
        }
        if (State().destination == Destination::FontTable && !fontName_.isEmpty()) {
            EndFontName();  // the last name of a table may lack its ';'
        }
        // The last state stays on the stack, because EndDocument still reads the paragraph
        // settings from it.
        if (groups_.size() == 1) {
            // Whatever follows the outermost group is no part of the document.
            EndDocument();
            return;
        }
        groups_.pop_back();
    }

    // Reads what follows a backslash.
    void ReadControl() {
        if (position_ >= input_.size()) {
            return;
        }
        const char c = input_[position_];
        if (IsLetter(c)) {
            ReadControlWord();
            return;
        }
        ++position_;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                TextChar(static_cast<char16_t>(c));
                break;
            case '~':
                TextChar(u'\u00A0');
                break;
            case '_':
                TextChar(u'\u2011');
                break;
            case '-':
                TextChar(u'\u00AD');
                break;
            case '\'':
                ReadHexEscape();
                break;
            case '*':
                // A destination this reader does not know: nothing in it is shown.
                State().destination = Destination::Skip;
                break;
            case '\r':
            case '\n':
                // A backslash before a line end means \par. With CR LF the CR makes the paragraph
                // and Run then ignores the LF, so one line end gives one paragraph.
                if (!Skipping()) {
                    Paragraph();
                }
                break;
            default:
                Skipping();  // other symbols show nothing but stand in for a character
                break;
        }
    }

    // Reads the two digits of \'hh: \'e0 gives 14 * 16 + 0 = 224, looked up in code page 1251. A
    // byte that is no hex digit is left unread, so a brace or backslash there keeps its meaning;
    // an escape with fewer than two digits yields nothing.
    void ReadHexEscape() {
        int value = 0;
        int digits = 0;
        while (digits < 2 && position_ < input_.size()) {
            const int digit = HexValue(input_[position_]);
            if (digit < 0) {
                break;
            }
            value = value * 16 + digit;
            ++digits;
            ++position_;
        }
        if (digits == 2) {
            TextChar(Windows1251Char(static_cast<unsigned char>(value)));
        }
    }

    void ReadControlWord() {
        const qsizetype start = position_;
        while (position_ < input_.size() && IsLetter(input_[position_])) {
            ++position_;
        }
        const std::string_view name(input_.data() + start,
                                    static_cast<std::size_t>(position_ - start));
        std::optional<int> parameter = ReadParameter();
        // One space after a control word only ends it and is not text; a second one is. "\b  x"
        // therefore shows " x".
        if (position_ < input_.size() && input_[position_] == ' ') {
            ++position_;
        }

        const auto& words = Words();
        const auto found = words.find(name);
        if (found == words.end()) {
            Skipping();
            return;
        }
        const WordMeaning meaning = found->second;
        if (meaning.word == Word::Binary) {
            // The data that follows is raw bytes, braces and backslashes included.
            const qsizetype length = std::max(0, parameter.value_or(0));
            position_ += std::min(length, input_.size() - position_);
            return;
        }
        if (Skipping()) {
            return;
        }
        // Words that stand for characters join the text around them (a surrogate pair
        // comes as two \u); the others may change the format, so the text so far goes first.
        if (!IsCharacterWord(meaning.word)) {
            Flush();
        }
        Apply(meaning, parameter);
    }

    // The optional signed number after a control word; saturates instead of overflowing.
    std::optional<int> ReadParameter() {
        qsizetype p = position_;
        bool negative = false;
        if (p < input_.size() && input_[p] == '-') {
            negative = true;
            ++p;
        }
        // A '-' with no digit after it is no parameter. position_ has not moved, so the '-' is
        // read again as text.
        if (p >= input_.size() || !IsDigit(input_[p])) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        // One more than the largest int, so that -2147483648 comes through exactly while larger
        // positive numbers end at 2147483647. Capping at every digit keeps value * 10 far from
        // overflowing 64 bits, however long the digit string.
        constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
        while (p < input_.size() && IsDigit(input_[p])) {
            value = std::min(kLimit, value * 10 + (input_[p] - '0'));
            ++p;
        }
        position_ = p;
        if (negative) {
            value = -value;
        }
        return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    }

    // Carries out one word on the innermost state. A missing parameter means "on" for switches, so
    // \b and \b1 set bold and \b0 clears it; for numbers it means 0, so a bare \fs returns to the
    // default size and a bare \cf to the default colour.
    void Apply(const WordMeaning& meaning, std::optional<int> parameter) {
        GroupState& state = State();
        const bool on = parameter.value_or(1) != 0;
        const int number = parameter.value_or(0);
        switch (meaning.word) {
            case Word::Paragraph:
                Paragraph();
                break;
            case Word::LineBreak:
                TextChar(QChar::LineSeparator);
                break;
            case Word::Tab:
                TextChar(u'\t');
                break;
            case Word::Symbol:
                TextChar(meaning.symbol);
                break;
            case Word::Bold:
                state.bold = on;
                break;
            case Word::Italic:
                state.italic = on;
                break;
            case Word::Underline:
                state.underline = on;
                break;
            case Word::UnderlineNone:
                state.underline = false;
                break;
            case Word::StrikeOut:
                state.strikeOut = on;
                break;
            case Word::Plain:
                state.ResetCharacter();
                break;
            case Word::FontSize:
                state.halfPoints = std::max(0, number);
                break;
            case Word::Font:
                // The same word has two uses: within the font table it announces the number whose
                // name follows, elsewhere it selects a font. A name still open when the next \f
                // arrives is stored first, under its old number.
                if (state.destination == Destination::FontTable) {
                    if (!fontName_.isEmpty()) {
                        EndFontName();
                    }
                    fontBeingNamed_ = number;
                } else {
                    state.font = number;
                }
                break;
            case Word::DefaultFont:
                // Kept for the whole document rather than per group. Only the number is stored and
                // it is looked up when text is written, so \deff may come before the font table.
                defaultFont_ = number;
                break;
            case Word::Color:
                state.color = number;
                break;
            case Word::Background:
                state.background = number;
                break;
            case Word::ParagraphDefault:
                state.ResetParagraph();
                break;
            case Word::AlignLeft:
                state.alignment = Qt::AlignLeft;
                break;
            case Word::AlignCenter:
                state.alignment = Qt::AlignHCenter;
                break;
            case Word::AlignRight:
                state.alignment = Qt::AlignRight;
                break;
            case Word::AlignJustify:
                state.alignment = Qt::AlignJustify;
                break;
            case Word::LeftIndent:
                state.leftIndent = std::clamp(number, 0, kMaxIndentTwips);
                break;
            case Word::RightIndent:
                state.rightIndent = std::clamp(number, 0, kMaxIndentTwips);
                break;
            case Word::FirstIndent:
                state.firstIndent = std::clamp(number, -kMaxIndentTwips, kMaxIndentTwips);
                break;
            case Word::SpaceBefore:
                state.spaceBefore = std::clamp(number, 0, kMaxIndentTwips);
                break;
            case Word::SpaceAfter:
                state.spaceAfter = std::clamp(number, 0, kMaxIndentTwips);
                break;
            case Word::UnicodeSkip:
                state.unicodeSkip = std::clamp(number, 0, kMaxUnicodeSkip);
                break;
            case Word::Unicode:
                UnicodeChar(number);
                break;
            case Word::FontTable:
                state.destination = Destination::FontTable;
                break;
            case Word::ColorTable:
                state.destination = Destination::ColorTable;
                break;
            case Word::Red:
                // Parts outside 0 to 255 would make the QColor invalid, which CharFormat treats as
                // no colour at all.
                colorParts_[0] = std::clamp(number, 0, 255);
                colorStated_ = true;
                break;
            case Word::Green:
                colorParts_[1] = std::clamp(number, 0, 255);
                colorStated_ = true;
                break;
            case Word::Blue:
                colorParts_[2] = std::clamp(number, 0, 255);
                colorStated_ = true;
                break;
            case Word::SkipDestination:
                state.destination = Destination::Skip;
                break;
            case Word::Binary:
                break;  // handled while reading the word
        }
    }

    // \uN: N is a signed 16-bit value; the next \ucN characters are the fallback for
    // readers without Unicode and are dropped.
    void UnicodeChar(int value) {
        if (value < 0) {
            value += 0x10000;
        }
        if (value > 0 && value <= 0xFFFF) {
            TextChar(static_cast<char16_t>(value));
        }
        skipCount_ = State().unicodeSkip;
    }

    // True (and one fewer to skip) while the fallback of a \u is being passed over.
    bool Skipping() {
        // Calling this uses up one fallback character, so it must be asked exactly once for each
        // character or word passed over.
        if (skipCount_ == 0) {
            return false;
        }
        --skipCount_;
        return true;
    }

    // The one way in for characters, whether literal, escaped or named by a word. The fallback
    // check comes before the destination, so a dropped character reaches neither the text nor a
    // table.
    void TextChar(QChar c) {
        if (Skipping()) {
            return;
        }
        switch (State().destination) {
            case Destination::Text:
                pending_.append(c);
                break;
            case Destination::FontTable:
                if (c == u';') {
                    EndFontName();
                } else {
                    fontName_.append(c);
                }
                break;
            case Destination::ColorTable:
                if (c == u';') {
                    // An entry without \red, \green or \blue is stored as an invalid colour, which
                    // keeps its place in the numbering. In "\colortbl;\red255\green0\blue0;" entry
                    // 0 is invalid and entry 1 is red.
                    colors_.push_back(colorStated_
                                          ? QColor(colorParts_[0], colorParts_[1], colorParts_[2])
                                          : QColor());
                    colorParts_ = {0, 0, 0};
                    colorStated_ = false;
                }
                break;
            case Destination::Skip:
                break;
        }
    }

    void EndFontName() {
        // A number named twice keeps the later name. Blanks around the name are removed so that it
        // can match an installed family.
        fonts_.insert(fontBeingNamed_, fontName_.trimmed());
        fontName_.clear();
    }

    [[nodiscard]] QColor TableColor(int index) const {
        // Index 0 stands for the default colour, even if the table states one there. A negative
        // number or one past the table also gives an invalid colour, and the caller then sets
        // none.
        if (index <= 0 || index >= std::ssize(colors_)) {
            return {};
        }
        return colors_[static_cast<std::size_t>(index)];
    }

    // Sets only what the state asks for; properties left out fall back to the document's default
    // font and colours.
    [[nodiscard]] QTextCharFormat CharFormat(const GroupState& state) const {
        QTextCharFormat format;
        if (state.bold) {
            format.setFontWeight(QFont::Bold);
        }
        if (state.italic) {
            format.setFontItalic(true);
        }
        if (state.underline) {
            format.setFontUnderline(true);
        }
        if (state.strikeOut) {
            format.setFontStrikeOut(true);
        }
        // \fs counts half points: \fs24 gives 12 points. \fs1 would give 0.5 and is raised to 1,
        // \fs500 would give 250 and is cut to 200.
        if (state.halfPoints > 0) {
            format.setFontPointSize(
                std::clamp(state.halfPoints / 2.0, kMinRichTextPointSize, kMaxRichTextPointSize));
        }
        // A negative number selects the \deff font. A number missing from the table sets no
        // family; it does not fall back to \deff.
        const auto font = fonts_.constFind(state.font >= 0 ? state.font : defaultFont_);
        if (font != fonts_.cend() && !font->isEmpty()) {
            format.setFontFamilies({*font});
        }
        if (const QColor color = TableColor(state.color); color.isValid()) {
            format.setForeground(color);
        }
        if (const QColor color = TableColor(state.background); color.isValid()) {
            format.setBackground(color);
        }
        return format;
    }

    // Turns twips into pixels: \li720 becomes a left margin of 720 / 15 = 48. The first-line
    // indent may be negative, which lets the first line hang out to the left.
    [[nodiscard]] QTextBlockFormat BlockFormat(const GroupState& state) const {
        QTextBlockFormat format;
        format.setAlignment(state.alignment.value_or(defaultAlignment_));
        format.setLeftMargin(state.leftIndent / kTwipsPerPixel);
        format.setRightMargin(state.rightIndent / kTwipsPerPixel);
        format.setTextIndent(state.firstIndent / kTwipsPerPixel);
        format.setTopMargin(state.spaceBefore / kTwipsPerPixel);
        format.setBottomMargin(state.spaceAfter / kTwipsPerPixel);
        return format;
    }

    // A paragraph mark ends the present paragraph with the paragraph settings in force. The
    // next paragraph is opened only when something follows, so that a mark at the very end
    // leaves no empty line behind.
    void Paragraph() {
        Flush();
        // Opens the block of an earlier mark that is still waiting, so two marks in a row leave an
        // empty paragraph between them. In "A\par B\par}" the second mark finds B's block open and
        // its own is never inserted, which gives two paragraphs.
        OpenPendingParagraph();
        cursor_.setBlockFormat(BlockFormat(State()));
        paragraphPending_ = true;
    }

    void OpenPendingParagraph() {
        if (!paragraphPending_) {
            return;
        }
        // The format given here is provisional: the paragraph's own mark, or EndDocument for the
        // last one, sets it again from the settings then in force.
        cursor_.insertBlock(BlockFormat(State()));
        paragraphPending_ = false;
    }

    // Must run before any change to the state, because the whole run is written with the character
    // format current at this moment.
    void Flush() {
        if (pending_.isEmpty()) {
            return;
        }
        const QString text = Showable(pending_);
        pending_.clear();
        // A run with nothing left to show must not open the waiting paragraph, or the document
        // could end in an empty line.
        if (text.isEmpty()) {
            return;
        }
        OpenPendingParagraph();
        cursor_.insertText(text, CharFormat(State()));
    }

    // The last paragraph takes the paragraph settings in force at the end of the document.
    void EndDocument() {
        Flush();
        // Tested after Flush, which may have opened the waiting paragraph. If one is still
        // waiting, the block at the cursor was already formatted by its own mark and must keep
        // those settings.
        if (!paragraphPending_) {
            cursor_.setBlockFormat(BlockFormat(State()));
        }
        finished_ = true;
    }

    // A document cut short ends where its bytes end.
    void Finish() {
        // Skipped when the closing brace has already ended the document, and when no group was
        // ever opened, as there is then no state to read.
        if (!finished_ && !groups_.empty()) {
            EndDocument();
        }
    }

    QByteArrayView input_;
    // The next byte to read; it stays between 0 and the input size.
    qsizetype position_ = 0;
    QTextCursor cursor_;
    Qt::Alignment defaultAlignment_;
    std::vector<GroupState> groups_;
    // Open groups that have no state of their own because of the depth limit.
    int overflowDepth_ = 0;
    bool finished_ = false;
    int skipCount_ = 0;
    // Characters read but not yet written, all sharing the present character format.
    QString pending_;
    // Set by a paragraph mark whose following block has not been inserted yet.
    bool paragraphPending_ = false;
    QHash<int, QString> fonts_;
    int fontBeingNamed_ = 0;
    QString fontName_;
    // With no \deff the lookup normally finds nothing, and the text keeps the document's default
    // font.
    int defaultFont_ = -1;
    std::vector<QColor> colors_;
    // Parts of the entry being read. They start again from 0 after each ';', so an entry that
    // states only \red gets no green or blue from the one before.
    std::array<int, 3> colorParts_{};
    bool colorStated_ = false;
};

// Builds the document in one edit block and without undo history, which a read-only view
// has no use for.
template <typename Fill>
void Rebuild(QTextDocument& document, Fill fill) {
    // The caller's setting is restored at the end. Switching undo off also discards the history so
    // far, so afterwards there is nothing to undo back to.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    {
        QTextCursor cursor(&document);
        // The edit block belongs to the document, not to this cursor, so edits that fill makes
        // through cursors of its own are grouped too and the layout is updated once at the end.
        cursor.beginEditBlock();
        fill();
        cursor.endEditBlock();
    }
    document.setUndoRedoEnabled(undo);
}

}  // namespace

QChar Windows1251Char(unsigned char byte) {
    // Converted once for all 256 bytes, so that reading a text costs one table lookup per
    // character instead of a string conversion.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars{};
        for (unsigned b = 0; b < chars.size(); ++b) {
            const char c = static_cast<char>(b);
            chars[b] = QString::fromStdString(Windows1251ToUtf8(std::string_view(&c, 1))).at(0);
        }
        return chars;
    }();
    return table[byte];
}

bool ReadRichText(QByteArrayView bytes, QTextDocument& document, Qt::Alignment defaultAlignment) {
    // Checked before Rebuild, which clears the document at once; this is what leaves it untouched
    // when the answer is false. The match is exact, so leading blanks or other letter case do not
    // count as rich text.
    if (!bytes.startsWith(QByteArrayView(kRichTextSignature.data(),
                                         static_cast<qsizetype>(kRichTextSignature.size())))) {
        return false;
    }
    Rebuild(document, [&] { RichTextParser(bytes, document, defaultAlignment).Run(); });
    return true;
}

void ReadPlainText(QByteArrayView bytes, QTextDocument& document, Qt::Alignment alignment) {
    Rebuild(document, [&] {
        QTextCursor cursor(&document);
        QTextBlockFormat format;
        format.setAlignment(alignment);
        // A cleared document already holds one block, which no insertBlock call formats, so the
        // first line gets its alignment here.
        cursor.setBlockFormat(format);
        QString line;
        // Writes the line gathered so far and opens a new block only when more bytes follow.
        auto endLine = [&](bool another) {
            cursor.insertText(Showable(line));
            line.clear();
            if (another) {
                cursor.insertBlock(format);
            }
        };
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                // The LF of a CR LF pair is passed over here, otherwise it would end a second,
                // empty line.
                if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                    ++i;
                }
                // "a\r\nb\n" gives two paragraphs: bytes follow the first break, so a block is
                // opened, while the last break stands at the very end and opens none.
                endLine(i + 1 < bytes.size());
            } else {
                line.append(Windows1251Char(static_cast<unsigned char>(c)));
            }
        }
        // Writes a last line that has no line end. After a final break the line is empty and this
        // adds nothing.
        endLine(false);
    });
}

}  // namespace salesman::ui
