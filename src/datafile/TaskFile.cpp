#include "TaskFile.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DistanceTable.h"
#include "IntegerText.h"
#include "SafeSave.h"
#include "Windows1251.h"

namespace salesman {

namespace {

constexpr std::int32_t kMaxTownCount = 1000;
constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;

std::string CellRefusal(int col, int row, std::string_view what) {
    return "Ячейка (столбец " + std::to_string(col) + ", строка " + std::to_string(row) + ") " +
           std::string(what) + ": такой текст нельзя сохранить в файл данных";
}

// The whole file's bytes. Every text is checked here, so a text that cannot be written
// faithfully is refused before the disk is touched.
std::string EncodeTaskFile(std::int32_t n, const DistanceTable& cells) {
    if (n > kMaxTownCount) {
        throw EInOutError(
            "Таблицу более чем на 1000 городов нельзя сохранить: программа не сможет её открыть");
    }
    std::string bytes = std::to_string(n) + "\r\n";
    if (n > 0) bytes.reserve(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1) * 8);
    for (int col = 0; col <= n; ++col) {
        for (int row = 0; row <= n; ++row) {
            const std::string& text = cells.Cell(col, row);
            // A line break would split the text over several cells and shift every later
            // one; a 1A byte would cut the text short when the file is read back.
            for (const char c : text) {
                if (c == '\r' || c == '\n') {
                    throw EInOutError(CellRefusal(col, row, "содержит перевод строки"));
                }
                if (c == kEndOfFile) {
                    throw EInOutError(
                        CellRefusal(col, row, "содержит управляющий символ с кодом 26"));
                }
            }
            if (!AppendUtf8AsWindows1251(text, bytes)) {
                throw EInOutError(CellRefusal(
                    col, row, "содержит символ, которого нет в кодировке Windows-1251"));
            }
            bytes += "\r\n";
        }
    }
    return bytes;
}

// Skips up to and including the next LF, or to the end of the file.
void SkipRestOfLine(ByteReader& in) {
    for (std::string_view chunk = in.Available(); !chunk.empty(); chunk = in.Available()) {
        const std::size_t lf = chunk.find('\n');
        if (lf != std::string_view::npos) {
            in.Advance(lf + 1);
            return;
        }
        in.Advance(chunk.size());
    }
}

std::int32_t ReadCount(ByteReader& in) {
    // Blanks, control bytes and line breaks before the count are skipped; the end of the
    // file or a 1A byte coming first gives 0.
    int b = in.Get();
    while (b >= 0 && b <= 0x20 && b != kEndOfFile) b = in.Get();
    if (b < 0) return 0;
    if (b == kEndOfFile) {
        SkipRestOfLine(in);
        return 0;
    }

    // The run of bytes above 20; only its first 32 count.
    char run[32];
    std::size_t length = 0;
    while (b > 0x20) {
        if (length < sizeof run) run[length++] = static_cast<char>(b);
        b = in.Get();
    }
    if (b >= 0 && b != '\n') SkipRestOfLine(in);

    const auto count = ParseInt32(std::string_view(run, length));
    if (!count) throw EInOutError("Invalid numeric input");
    return *count;
}

// The bytes that end or alter a line's text.
bool IsLineSpecial(char c) {
    return c == '\n' || c == '\r' || c == kEndOfFile;
}

// Goes through the next line's text the way ReadLine does and returns the size of its UTF-8
// form, consuming the line.
std::size_t MeasureLine(ByteReader& in) {
    std::size_t size = 0;
    for (std::string_view chunk = in.Available(); !chunk.empty(); chunk = in.Available()) {
        std::size_t special = 0;
        while (special < chunk.size() && !IsLineSpecial(chunk[special])) ++special;
        size += Utf8SizeOfWindows1251(chunk.substr(0, special));
        if (special == chunk.size()) {
            in.Advance(chunk.size());
            continue;
        }
        in.Advance(special + 1);
        if (chunk[special] != '\r' || in.Peek() == '\n') return size;
    }
    return size;
}

// Appends the text of the next line, decoded to UTF-8, and consumes its line break.
void ReadLine(ByteReader& in, std::string& out) {
    for (std::string_view chunk = in.Available(); !chunk.empty(); chunk = in.Available()) {
        std::size_t special = 0;
        while (special < chunk.size() && !IsLineSpecial(chunk[special])) ++special;
        AppendWindows1251AsUtf8(chunk.substr(0, special), out);
        if (special == chunk.size()) {
            in.Advance(chunk.size());
            continue;
        }
        in.Advance(special + 1);
        switch (chunk[special]) {
            case '\n':
                return;
            case '\r':
                // CR LF ends the line; a CR alone is left out of the text.
                if (in.Peek() == '\n') {
                    in.Advance(1);
                    return;
                }
                break;
            default:  // 1A ends the text; the rest of its line is skipped
                SkipRestOfLine(in);
                return;
        }
    }
}

// The text of the next line in a string of exactly its size: the line is measured first, so
// that a long text never costs more than itself (a growing string would take up to three
// times its size while it grows).
std::string ReadCellText(ByteReader& in) {
    const std::uint64_t start = in.Offset();
    const std::size_t size = MeasureLine(in);
    in.SeekTo(start);
    std::string text;
    text.reserve(size);
    ReadLine(in, text);
    return text;
}

// Reads exactly the cells a table of count towns needs, so the memory used is bounded by the
// table whatever follows in the file; cells beyond the end of the file are empty.
std::vector<std::string> ReadCells(ByteReader& in, std::int32_t count) {
    std::vector<std::string> cells;
    if (count < 0) return cells;
    const auto side = static_cast<std::size_t>(count) + 1;
    cells.reserve(side * side);
    for (std::size_t i = 0; i < side * side; ++i) cells.push_back(ReadCellText(in));
    return cells;
}

}  // namespace

void WriteTaskFile(const std::filesystem::path& fileName, std::int32_t n,
                   const DistanceTable& cells) {
    SaveFileSafely(fileName, EncodeTaskFile(n, cells));
}

void ReadTaskFile(const std::filesystem::path& fileName, std::int32_t& townCount,
                  DistanceTable& table) {
    InputFile file(fileName);

    // Small files get a small buffer; large ones are read in blocks.
    ByteReader in(file, static_cast<std::size_t>(
                            std::clamp<std::uint64_t>(file.Size() + 1, 4096, kReadBufferSize)));

    const std::int32_t count = ReadCount(in);
    if (count > kMaxTownCount) {
        throw EInOutError("В файле указано число городов " + std::to_string(count) +
                          ", а программа работает не более чем с 1000 городами");
    }
    std::vector<std::string> cells = ReadCells(in, count);
    file.Close();

    // The whole file has been read: only now does anything change.
    townCount = count;
    table.SetColCount(count + 1);
    table.SetRowCount(count + 1);
    // Last cell first: the store then grows each column once instead of cell by cell. The
    // outcome is the same as writing in file order. The texts move into the table.
    for (int col = count; col >= 0; --col) {
        for (int row = count; row >= 0; --row) {
            const auto index =
                static_cast<std::size_t>(col) * (static_cast<std::size_t>(count) + 1) +
                static_cast<std::size_t>(row);
            table.SetCell(col, row, std::move(cells[index]));
        }
    }
}

}  // namespace salesman
