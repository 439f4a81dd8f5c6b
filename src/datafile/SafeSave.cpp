#include "SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "FileInput.h"

namespace salesman {

namespace {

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

}  // namespace

void FailNextSaveAt(SaveStep step, int error) {
    gInjectedFault = {step, error};
}

void SaveFileSafely(const std::filesystem::path& fileName, std::string_view bytes) {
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

}  // namespace salesman
