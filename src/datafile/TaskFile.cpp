#include "TaskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "DistanceTable.h"
#include "IntegerText.h"
#include "Windows1251.h"

namespace salesman {

namespace {

constexpr std::int32_t kMaxTownCount = 1000;
constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;

// The folder a file name points into ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& fileName) {
    std::filesystem::path folder = fileName.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

bool IsExistingFolder(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The message the error box shows for an operating system error on fileName.
std::string MessageFor(int error, const std::filesystem::path& fileName) {
    switch (error) {
        case ENOENT:
            // A missing file in an existing folder, or a folder of the path that is missing.
            return IsExistingFolder(FolderOf(fileName)) ? "File not found" : "Invalid filename";
        case ENOTDIR:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return "File access denied";
        default:
            return "I/O error " + std::to_string(error);
    }
}

[[noreturn]] void ThrowSystemError(int error, const std::filesystem::path& fileName) {
    throw EInOutError(MessageFor(error, fileName));
}

[[noreturn]] void ThrowAccessDenied() {
    throw EInOutError("File access denied");
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    [[nodiscard]] int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // Closes now and reports the error of the close, if any (0 otherwise).
    int Close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// ---------------------------------------------------------------------------------------
// Writing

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

// A temporary file next to the target; removed unless it was renamed over the target.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& folder, const std::filesystem::path& target) {
        // The name does not grow with the target's, so a long target name still fits.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[17] = {};
            std::to_chars(suffix, suffix + 16, random(), 16);
            path_ = folder / (".salesman-save-" + std::string(suffix) + ".tmp");
            const int fd =
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                fd_.Reset(fd);
                return;
            }
            if (errno != EEXIST) ThrowSystemError(errno, target);
        }
        ThrowSystemError(EEXIST, target);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd_.Close();
        if (!renamed_ && !path_.empty()) ::unlink(path_.c_str());
    }

    [[nodiscard]] int Fd() const { return fd_.Get(); }
    [[nodiscard]] int Close() { return fd_.Close(); }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    void MarkRenamed() { renamed_ = true; }

private:
    std::filesystem::path path_;
    FileDescriptor fd_{-1};
    bool renamed_ = false;
};

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, target);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// ---------------------------------------------------------------------------------------
// Reading

// Buffered bytes of an open file, read in large blocks.
class ByteReader {
public:
    ByteReader(int fd, const std::filesystem::path& fileName, std::size_t bufferSize)
        : fd_(fd), fileName_(fileName), buffer_(new char[bufferSize]), capacity_(bufferSize) {}

    // The next byte, or -1 at the end of the file.
    int Get() {
        if (pos_ == end_ && !Refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int Peek() {
        if (pos_ == end_ && !Refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    // The bytes buffered now (refilled when used up); empty only at the end of the file.
    std::string_view Available() {
        if (pos_ == end_ && !Refill()) return {};
        return {buffer_.get() + pos_, end_ - pos_};
    }
    void Advance(std::size_t count) { pos_ += count; }

private:
    bool Refill() {
        if (atEnd_) return false;
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.get(), capacity_);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowSystemError(errno, fileName_);
            }
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
            atEnd_ = got == 0;
            return !atEnd_;
        }
    }

    int fd_;
    const std::filesystem::path& fileName_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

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

// The texts of a file's cells in file order, packed into one buffer.
struct LoadedCells {
    std::string texts;
    std::vector<std::size_t> ends;

    [[nodiscard]] std::string_view Text(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(texts).substr(begin, ends[index] - begin);
    }
};

// Reads exactly the cells a table of count towns needs, so the memory used is bounded by the
// table whatever follows in the file; cells beyond the end of the file are empty.
LoadedCells ReadCells(ByteReader& in, std::int32_t count, std::size_t fileSize) {
    LoadedCells cells;
    if (count < 0) return cells;
    const auto side = static_cast<std::size_t>(count) + 1;
    cells.ends.reserve(side * side);
    // Room for the texts up front (a file is about as long as its texts), yet never more
    // than a table of long texts could need, however long the file is.
    cells.texts.reserve(std::min(fileSize, side * side * 32));
    for (std::size_t i = 0; i < side * side; ++i) {
        ReadLine(in, cells.texts);
        cells.ends.push_back(cells.texts.size());
    }
    return cells;
}

}  // namespace

void WriteTaskFile(const std::filesystem::path& fileName, std::int32_t n,
                   const DistanceTable& cells) {
    const std::string bytes = EncodeTaskFile(n, cells);

    // A link is kept: the file it points to is the one replaced.
    std::filesystem::path target = fileName;
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ignored;
        target = std::filesystem::weakly_canonical(fileName, ignored);
        if (target.empty()) target = fileName;
    }
    bool exists = true;
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) ThrowSystemError(errno, target);
        exists = false;
    }
    if (exists) {
        // Folders, devices and pipes are never replaced (nor opened, so a pipe cannot block);
        // a file we may not write is not replaced either.
        if (!S_ISREG(st.st_mode)) ThrowAccessDenied();
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            ThrowSystemError(errno, target);
        }
    }
    if (target.filename().empty()) throw EInOutError("Invalid filename");

    // The old file stays whole until the new one is completely on disk.
    TemporaryFile temporary(FolderOf(target), target);
    if (exists) {
        [[maybe_unused]] const int ignoredMode = ::fchmod(temporary.Fd(), st.st_mode & 07777);
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Only possible with the right privileges; the file is still written without.
            [[maybe_unused]] const int ignoredOwner =
                ::fchown(temporary.Fd(), st.st_uid, st.st_gid);
        }
    }
    WriteAll(temporary.Fd(), bytes, target);
    if (::fsync(temporary.Fd()) != 0) ThrowSystemError(errno, target);
    if (const int error = temporary.Close(); error != 0) ThrowSystemError(error, target);
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) ThrowSystemError(errno, target);
    temporary.MarkRenamed();

    // Make the new name itself durable; the file is already in place, so a failure here
    // changes nothing the user could act on.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReadTaskFile(const std::filesystem::path& fileName, std::int32_t& townCount,
                  DistanceTable& table) {
    // Only regular files are read: a folder, a pipe or a device is refused, and opening
    // without blocking keeps a pipe without a writer from hanging the program.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) ThrowSystemError(errno, fileName);
    if (!S_ISREG(st.st_mode)) ThrowAccessDenied();
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) ThrowSystemError(errno, fileName);
    if (::fstat(file.Get(), &st) != 0) ThrowSystemError(errno, fileName);
    if (!S_ISREG(st.st_mode)) ThrowAccessDenied();

    // Small files get a small buffer; large ones are read in blocks.
    const auto fileSize = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
    ByteReader in(file.Get(), fileName,
                  std::clamp<std::size_t>(fileSize + 1, 4096, kReadBufferSize));

    const std::int32_t count = ReadCount(in);
    if (count > kMaxTownCount) {
        throw EInOutError("В файле указано число городов " + std::to_string(count) +
                          ", а программа работает не более чем с 1000 городами");
    }
    const LoadedCells cells = ReadCells(in, count, fileSize);
    if (const int error = file.Close(); error != 0) ThrowSystemError(error, fileName);

    // The whole file has been read: only now does anything change.
    townCount = count;
    table.SetColCount(count + 1);
    table.SetRowCount(count + 1);
    // Last cell first: the store then grows each column once instead of cell by cell. The
    // outcome is the same as writing in file order.
    for (int col = count; col >= 0; --col) {
        for (int row = count; row >= 0; --row) {
            const auto index =
                static_cast<std::size_t>(col) * (static_cast<std::size_t>(count) + 1) +
                static_cast<std::size_t>(row);
            table.SetCell(col, row, std::string(cells.Text(index)));
        }
    }
}

}  // namespace salesman
