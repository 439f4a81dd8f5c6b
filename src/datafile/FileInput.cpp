/*
 * Opens regular files and reads them whole or block by block, turning system errors into
 * EInOutError with a short message. InputFile owns the descriptor; ByteReader only refers to it,
 * so the InputFile must outlive the reader and stay open while it refills or seeks. The reader
 * relies on the descriptor standing at bufferStart_ + end_, so nothing else may read or seek it
 * meanwhile. ReadWholeFile uses its own InputFile and loop instead.
 */
#include "FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace salesman {

namespace {

bool IsExistingFolder(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::filesystem::path FolderOf(const std::filesystem::path& fileName) {
    std::filesystem::path folder = fileName.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string FileErrorMessage(int error, const std::filesystem::path& fileName) {
    switch (error) {
        case ENOENT:
            // A missing file in an existing folder, or a folder of the path that is missing.
            return IsExistingFolder(FolderOf(fileName)) ? "File not found" : "Invalid filename";
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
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

void ThrowFileError(int error, const std::filesystem::path& fileName) {
    throw EInOutError(FileErrorMessage(error, fileName));
}

InputFile::InputFile(const std::filesystem::path& fileName) : name_(fileName) {
    // Looked at before opening: opening a pipe or a device could block or have effects.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) ThrowFileError(errno, fileName);
    if (!S_ISREG(st.st_mode)) throw EInOutError("File access denied");
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) ThrowFileError(errno, fileName);
    // The name may have been replaced by something else in between.
    if (::fstat(fd_, &st) != 0) {
        // Close can overwrite errno, so the fstat error is kept first.
        const int error = errno;
        Close();
        ThrowFileError(error, fileName);
    }
    if (!S_ISREG(st.st_mode)) {
        // The destructor does not run when a constructor throws, so the descriptor has to be
        // closed here.
        Close();
        throw EInOutError("File access denied");
    }
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::Close() {
    if (fd_ < 0) return;
    const int result = ::close(fd_);
    // Cleared before the throw, so the destructor cannot close the same number again.
    fd_ = -1;
    if (result != 0) ThrowFileError(errno, name_);
}

ByteReader::ByteReader(const InputFile& file, std::size_t bufferSize)
    : file_(file), buffer_(new char[bufferSize]), capacity_(bufferSize) {}

bool ByteReader::Refill() {
    if (atEnd_) return false;
    for (;;) {
        const ssize_t got = ::read(file_.Fd(), buffer_.get(), capacity_);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, file_.Name());
        }
        // Steps past the block just used up: after a first block of 4096 bytes the next starts at
        // 4096. After a real seek end_ is 0, so the offset stays as set.
        bufferStart_ += end_;
        pos_ = 0;
        end_ = static_cast<std::size_t>(got);
        atEnd_ = got == 0;
        return !atEnd_;
    }
}

void ByteReader::SeekTo(std::uint64_t offset) {
    // An offset equal to the buffer's end also counts as inside: it only leaves the buffer used
    // up, and the next Get refills from there.
    if (offset >= bufferStart_ && offset <= bufferStart_ + end_) {
        pos_ = static_cast<std::size_t>(offset - bufferStart_);
        return;
    }
    if (::lseek(file_.Fd(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        ThrowFileError(errno, file_.Name());
    }
    bufferStart_ = offset;
    pos_ = 0;
    end_ = 0;
    // Without this, going back after the end was reached would still report the end.
    atEnd_ = false;
}

std::string ReadWholeFile(const std::filesystem::path& fileName, std::size_t maxBytes,
                          const std::string& tooLargeMessage) {
    InputFile file(fileName);
    if (file.Size() > maxBytes) throw EInOutError(tooLargeMessage);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(file.Size()));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // Either the end, or the file grew since it was opened: one more byte tells.
            if (bytes.size() >= maxBytes + 1) throw EInOutError(tooLargeMessage);
            // The size stops at maxBytes + 1, enough to prove the file too large. With 10 bytes
            // and a limit of 100, the buffer grows from 10 to 101, the next read gives 0, and the
            // text is cut back to 10.
            bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
        }
        const ssize_t n = ::read(file.Fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, fileName);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) throw EInOutError(tooLargeMessage);
    bytes.resize(got);
    file.Close();
    return bytes;
}

}  // namespace salesman
