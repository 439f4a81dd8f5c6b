// The task file reader on any bytes, and the round trip: what it reads is written, read back
// as the same table, and written again byte for byte the same.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "DistanceTable.h"
#include "IntegerText.h"
#include "TaskFile.h"

namespace {

namespace fs = std::filesystem;

// Larger tables are read like any other but not written back, to keep each run short.
constexpr std::int32_t kMaxWrittenTowns = 60;
// A table of 1000 towns takes seconds to read under the sanitizers; the reader does the same
// for 100 towns as for 1000, only a thousand times more often, so larger counts are left out.
constexpr std::int32_t kMaxReadTowns = 100;

// The count the file states, read the way the reader reads it, or nothing.
std::optional<std::int32_t> StatedCount(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) <= 0x20) ++i;
    std::size_t end = i;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) > 0x20) ++end;
    return salesman::ParseInt32(bytes.substr(i, std::min<std::size_t>(end - i, 32)));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RemoveFolder();

// A folder of our own in memory where the machine has one, removed when the run ends. The
// saver writes beside its target and renames, so the outputs cannot be memfd files.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "salesman-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    // Registered once the folder exists, so that it runs before the path is destroyed.
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
    return folder;
}

void RemoveFolder() {
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
}

bool SameCells(const salesman::DistanceTable& a, const salesman::DistanceTable& b,
               std::int32_t count) {
    for (int col = 0; col <= count; ++col) {
        for (int row = 0; row <= count; ++row) {
            if (a.Cell(col, row) != b.Cell(col, row)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto stated = StatedCount(std::string_view(reinterpret_cast<const char*>(data), size));
    if (stated && *stated > kMaxReadTowns && *stated <= 1000) return 0;

    // The bytes as a regular file without touching a disk.
    const int fd = ::memfd_create("task", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const fs::path input = "/proc/self/fd/" + std::to_string(fd);

    salesman::DistanceTable table;
    std::int32_t count = -12345;
    try {
        salesman::ReadTaskFile(input, count, table);
    } catch (const salesman::EInOutError&) {
        ::close(fd);
        if (count != -12345) std::abort();  // a refused file changes nothing
        return 0;
    }
    ::close(fd);
    if (count > 1000) std::abort();
    if (count > kMaxWrittenTowns) return 0;

    // Every text read can be written: none holds a line break, a 1A byte or a character
    // outside Windows-1251. A refusal here is a fault.
    const fs::path first = Folder() / "first.dzk";
    const fs::path second = Folder() / "second.dzk";
    salesman::WriteTaskFile(first, count, table);
    salesman::DistanceTable again;
    std::int32_t countAgain = 0;
    salesman::ReadTaskFile(first, countAgain, again);
    if (countAgain != count || !SameCells(table, again, count)) std::abort();
    salesman::WriteTaskFile(second, countAgain, again);
    if (ReadBytes(first) != ReadBytes(second)) std::abort();
    return 0;
}
