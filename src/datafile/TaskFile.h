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
void WriteTaskFile(const std::filesystem::path& fileName, std::int32_t n,
                   const DistanceTable& cells);

// Reads a task file into townCount and the table (size and every cell of the new size).
// The whole file is read before anything changes: on any failure both stay as they were.
void ReadTaskFile(const std::filesystem::path& fileName, std::int32_t& townCount,
                  DistanceTable& table);

}  // namespace salesman
