#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "FileInput.h"
#include "SafeSave.h"

namespace salesman {

class DistanceTable;

// Writes the task file for n towns: n on the first line, then the (n+1) x (n+1) cell texts
// one per line, column by column, every line ended by CR LF, texts in Windows-1251.
//
// A text holding CR, LF or byte 1A, or a character Windows-1251 lacks, could not be read back
// as it was: it is refused, naming the cell, before anything is written. The file is written
// under a temporary name in the same folder ("<name>.salesman-save-<16 hex digits>.tmp") and
// renamed over fileName only once it is complete and on disk, so a failed save leaves an
// existing file as it was; such names older than a few minutes, left by a save that was
// killed, are removed when saving into that folder. A symbolic link is saved through, also
// when its target does not exist yet. When the folder refuses the temporary file but the file
// itself may be written, it is written in place instead (not atomic: a failure half way
// leaves it incomplete). A fileName that names a folder, a device or a pipe is refused
// ("File access denied") and left alone.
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
