#pragma once

#include <filesystem>
#include <string_view>

namespace salesman {

// Saves bytes as fileName so that a failed save leaves an existing file as it was: they are
// written under a temporary name in the same folder ("<name>.salesman-save-<16 hex
// digits>.tmp") and renamed over fileName only once complete and on disk. Such names older
// than a few minutes, left by a save that was killed, are removed when saving into that
// folder. A symbolic link is saved through, also when its target does not exist yet; the
// replaced file's owner and mode are kept where the user may set them. When the folder
// refuses the temporary file but the file itself may be written, it is written in place
// instead (not atomic). A fileName that names a folder, a device or a pipe is refused ("File
// access denied") and left alone. Failures raise EInOutError.
void SaveFileSafely(const std::filesystem::path& fileName, std::string_view bytes);

// The steps of a save at which a test can make the file system fail.
enum class SaveStep { kCreateTemporary, kWrite, kFlush, kReplace };

// For tests: the next save fails at step as if the system had reported error (an errno
// value). Set error 0 to clear. Only one step fails, once.
void FailNextSaveAt(SaveStep step, int error);

}  // namespace salesman
