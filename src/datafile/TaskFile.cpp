#include "TaskFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <ctime>
#include <optional>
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

// Temporary files of a save: "<target>.salesman-save-<16 hex digits>.tmp", so that whoever
// finds one left by a killed save sees which file it belongs to and who wrote it.
constexpr std::string_view kTemporaryMarker = ".salesman-save-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;
// A save writes its file within seconds; one this old was left by a save that was killed.
constexpr std::time_t kStaleTemporarySeconds = std::time_t{10} * 60;
// Longest file name the file systems take.
constexpr std::size_t kMaxFileNameBytes = 255;
// Symbolic links followed before a name is taken as a loop.
constexpr int kMaxLinkDepth = 40;

// The folder a file name points into ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& fileName) {
    std::filesystem::path folder = fileName.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

[[noreturn]] void ThrowAccessDenied() {
    throw EInOutError("File access denied");
}

// The fault a test asked for, consumed by the step it names.
struct InjectedFault {
    SaveStep step = SaveStep::kCreateTemporary;
    int error = 0;
};
InjectedFault gInjectedFault;

// The error a test injected at this step (and clears it), or 0.
int TakeInjectedFault(SaveStep step) {
    if (gInjectedFault.error == 0 || gInjectedFault.step != step) return 0;
    const int error = gInjectedFault.error;
    gInjectedFault.error = 0;
    return error;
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

// The file a save replaces: symbolic links followed to the end, also to a target that does
// not exist yet, so that the link itself stays a link.
std::filesystem::path FollowLinks(const std::filesystem::path& fileName) {
    std::filesystem::path path = fileName;
    for (int depth = 0;; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (depth == kMaxLinkDepth) throw EInOutError("Invalid filename");
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) ThrowFileError(error.value(), path);
        path = link.is_absolute() ? link : FolderOf(path) / link;
    }
}

// Whether name is one of our temporary names: ends in the marker, hex digits and ".tmp".
bool IsTemporaryName(std::string_view name) {
    if (!name.ends_with(kTemporaryEnd)) return false;
    name.remove_suffix(kTemporaryEnd.size());
    const std::size_t marker = name.rfind(kTemporaryMarker);
    if (marker == std::string_view::npos) return false;
    const std::string_view digits = name.substr(marker + kTemporaryMarker.size());
    return !digits.empty() && digits.size() <= kTemporaryDigits &&
           std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of ours that a killed save left in the folder. Best effort:
// a file that cannot be removed stays, and the save goes on.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != user) continue;
        if (now - st.st_mtime < kStaleTemporarySeconds) continue;  // may be a save running now
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The name of a temporary file for target: the target's own name first, shortened when the
// whole would be too long for the file system.
std::string TemporaryName(const std::filesystem::path& target, std::uint64_t random) {
    char digits[kTemporaryDigits + 1] = {};
    std::fill_n(digits, kTemporaryDigits, '0');
    char buffer[kTemporaryDigits] = {};
    const auto result = std::to_chars(buffer, buffer + kTemporaryDigits, random, 16);
    const auto length = static_cast<std::size_t>(result.ptr - buffer);
    std::copy(buffer, result.ptr, digits + (kTemporaryDigits - length));
    const std::string tail = std::string(kTemporaryMarker) + digits + std::string(kTemporaryEnd);
    std::string base = target.filename().string();
    if (base.size() + tail.size() > kMaxFileNameBytes) {
        base.resize(kMaxFileNameBytes - tail.size());
        // Never end in the middle of a UTF-8 character.
        while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0U) == 0x80U) {
            base.pop_back();
        }
        if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0U) base.pop_back();
    }
    return base + tail;
}

// A temporary file next to the target; removed unless it was renamed over the target.
class TemporaryFile {
public:
    // Returns the error of the creation (0 when created): the caller decides what it means.
    int Create(const std::filesystem::path& target) {
        if (const int injected = TakeInjectedFault(SaveStep::kCreateTemporary)) return injected;
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = FolderOf(target) / TemporaryName(target, random());
            const int fd =
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                fd_.Reset(fd);
                return 0;
            }
            if (errno != EEXIST) {
                const int error = errno;
                path_.clear();
                return error;
            }
        }
        path_.clear();
        return EEXIST;
    }
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { Discard(); }

    [[nodiscard]] int Fd() const { return fd_.Get(); }
    [[nodiscard]] int Close() { return fd_.Close(); }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    void MarkRenamed() { renamed_ = true; }
    void Discard() {
        fd_.Close();
        if (!renamed_ && !path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    std::filesystem::path path_;
    FileDescriptor fd_{-1};
    bool renamed_ = false;
};

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
    if (const int injected = TakeInjectedFault(SaveStep::kWrite)) {
        // Half the file gets out before the failure, as on a disk that fills up.
        const ssize_t ignored = ::write(fd, bytes.data(), bytes.size() / 2);
        static_cast<void>(ignored);
        ThrowFileError(injected, target);
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, target);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void Flush(int fd, const std::filesystem::path& target) {
    if (const int injected = TakeInjectedFault(SaveStep::kFlush)) ThrowFileError(injected, target);
    if (::fsync(fd) != 0) ThrowFileError(errno, target);
}

// Gives the new file the owner and mode of the one it replaces, as far as the user may set
// them; a file that cannot keep them is still saved.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (old.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignoredGroup = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (old.st_uid != ::geteuid()) {
        [[maybe_unused]] const int ignoredOwner = ::fchown(fd, old.st_uid, static_cast<gid_t>(-1));
    }
    // After the owner: a change of owner may clear the set-id bits.
    [[maybe_unused]] const int ignoredMode = ::fchmod(fd, old.st_mode & 07777);
}

// Writes over the file itself, for a folder that takes no new file. The space is claimed
// before the old content is touched, so a full disk leaves the old file whole where the file
// system can tell in advance; anything failing later leaves the file incomplete.
void WriteInPlace(const std::filesystem::path& target, std::string_view bytes) {
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.Get() < 0) ThrowFileError(errno, target);
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) ThrowFileError(errno, target);
    if (!S_ISREG(st.st_mode)) ThrowAccessDenied();
    if (!bytes.empty() && ::fallocate(file.Get(), 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        ThrowFileError(errno, target);
    }
    WriteAll(file.Get(), bytes, target);
    if (::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
        ThrowFileError(errno, target);
    }
    Flush(file.Get(), target);
    if (const int error = file.Close(); error != 0) ThrowFileError(error, target);
}

// Errors by which a folder refuses a new name while a file in it may still be writable.
bool IsRefusedByFolder(int error) {
    return error == EACCES || error == EPERM;
}

// ---------------------------------------------------------------------------------------
// Reading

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

void FailNextSaveAt(SaveStep step, int error) {
    gInjectedFault = {step, error};
}

void WriteTaskFile(const std::filesystem::path& fileName, std::int32_t n,
                   const DistanceTable& cells) {
    const std::string bytes = EncodeTaskFile(n, cells);

    // A link is kept: the file it points to is the one replaced or created.
    const std::filesystem::path target = FollowLinks(fileName);
    struct stat st {};
    bool exists = true;
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) ThrowFileError(errno, target);
        exists = false;
    }
    if (exists) {
        // Folders, devices and pipes are never replaced (nor opened, so a pipe cannot block);
        // a file we may not write is not replaced either.
        if (!S_ISREG(st.st_mode)) ThrowAccessDenied();
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            ThrowFileError(errno, target);
        }
    }
    if (target.filename().empty()) throw EInOutError("Invalid filename");
    RemoveStaleTemporaries(FolderOf(target));

    // The old file stays whole until the new one is completely on disk.
    TemporaryFile temporary;
    if (const int error = temporary.Create(target); error != 0) {
        if (exists && IsRefusedByFolder(error)) {
            WriteInPlace(target, bytes);
            return;
        }
        ThrowFileError(error, target);
    }
    if (exists) KeepOwnerAndMode(temporary.Fd(), st);
    WriteAll(temporary.Fd(), bytes, target);
    Flush(temporary.Fd(), target);
    if (const int error = temporary.Close(); error != 0) ThrowFileError(error, target);
    int replaceError = TakeInjectedFault(SaveStep::kReplace);
    if (replaceError == 0 && ::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        replaceError = errno;
    }
    if (replaceError != 0) {
        temporary.Discard();
        // A sticky folder lets us create files but not replace another user's file.
        if (exists && IsRefusedByFolder(replaceError)) {
            WriteInPlace(target, bytes);
            return;
        }
        ThrowFileError(replaceError, target);
    }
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
