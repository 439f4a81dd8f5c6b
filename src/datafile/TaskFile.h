#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace salesman {

class DistanceTable;

// A file could not be opened, read, created or written, or its content was refused. The
// message is what the error box shows ("File not found", "Invalid numeric input", ...).
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the task file for n towns: n on the first line, then the (n+1) x (n+1) cell texts
// one per line, column by column, every line ended by CR LF, texts in Windows-1251.
//
// A text holding CR, LF or byte 1A, or a character Windows-1251 lacks, could not be read back
// as it was: it is refused, naming the cell, before anything is written. The file is written
// under a temporary name in the same folder and renamed over fileName only once it is
// complete and on disk, so a failed save leaves an existing file as it was. A fileName that
// names a folder, a device or a pipe is refused ("File access denied") and left alone.
void WriteTaskFile(const std::filesystem::path& fileName, std::int32_t n,
                   const DistanceTable& cells);

// Reads a task file into townCount and the table (size and every cell of the new size).
// The whole file is read before anything changes: on any failure both stay as they were.
// Only the cells the count needs are kept, however long the file is. A count that is not a
// number gives "Invalid numeric input"; one above 1000 is refused. Only regular files are
// read: a folder, a device or a pipe gives "File access denied" without blocking.
void ReadTaskFile(const std::filesystem::path& fileName, std::int32_t& townCount,
                  DistanceTable& table);

}  // namespace salesman
