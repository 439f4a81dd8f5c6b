#pragma once

#include <QString>

#include <cstdint>

class QMimeData;
class TForm1;

namespace salesman {
class DistanceTable;
}

// Task files handed to the window from outside: named on the command line, or dropped onto
// the main window from a file manager. Both open the way the Open command does.
namespace salesman::ui {

// Reads the task file named on the command line into townCount and the table, in place of
// the count dialog. A file that cannot be read is shown in the error box and leaves both as
// they were; the caller then starts as usual. True when the file was read.
bool ReadTaskFileAtStart(const QString& fileName, std::int32_t& townCount, DistanceTable& table);

// The task file a drag carries: one local file, or empty when the drag is anything else or
// a modal window is open.
QString DroppedTaskFile(const QMimeData* data);

// Opens a dropped task file as Open does (table, TownCount, fitted window, Modified false).
// With unsaved changes it first asks, as New calculation does, whether to save them:
// "Cancel" keeps the table, and a save that fails ends the drop with its error.
void OpenDroppedTaskFile(TForm1& form, const QString& fileName);

}  // namespace salesman::ui
