#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace salesman {

// A file could not be opened, read, created or written, or its content was refused. The
// message is what the error box shows ("File not found", "Invalid numeric input", ...).
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder a file name points into ("." for a bare name).
[[nodiscard]] std::filesystem::path FolderOf(const std::filesystem::path& fileName);

// The message the error box shows for an operating system error (errno) on fileName.
[[nodiscard]] std::string FileErrorMessage(int error, const std::filesystem::path& fileName);
[[noreturn]] void ThrowFileError(int error, const std::filesystem::path& fileName);

// A file opened for reading the one safe way every reader of outside files uses: only a
// regular file is opened (a folder, device, pipe or socket gives "File access denied"), and
// without blocking, so a pipe without a writer cannot hang the program. Links are followed.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& fileName);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] const std::filesystem::path& Name() const { return name_; }
    // The size when the file was opened; it may change while it is read.
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    // Closes now and raises the error of the close, if any.
    void Close();

private:
    std::filesystem::path name_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The bytes of an input file through one buffer, read in blocks.
class ByteReader {
public:
    ByteReader(const InputFile& file, std::size_t bufferSize);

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

    // The offset in the file of the next byte, and a way back to an earlier one, so that a
    // long line can be measured before it is kept.
    [[nodiscard]] std::uint64_t Offset() const { return bufferStart_ + pos_; }
    void SeekTo(std::uint64_t offset);

private:
    bool Refill();

    const InputFile& file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

// The whole content of a regular file opened as above. A file of more than maxBytes is
// refused with tooLargeMessage before its content is read, so that no file can fill the
// memory; a file that grows while it is read is refused too.
[[nodiscard]] std::string ReadWholeFile(const std::filesystem::path& fileName, std::size_t maxBytes,
                                        const std::string& tooLargeMessage);

}  // namespace salesman
