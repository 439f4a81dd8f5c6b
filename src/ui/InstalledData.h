#pragma once

#include <QString>

namespace salesman::ui {

// The folder in which the help and About files are installed with the program. It is found
// from the program's own folder, so an installation moved elsewhere as a whole still finds
// its files. Empty when programFolder is empty.
QString InstalledDataFolder(const QString& programFolder);

// The installed data folder of the running program; needs the application object.
QString InstalledDataFolder();

}  // namespace salesman::ui
