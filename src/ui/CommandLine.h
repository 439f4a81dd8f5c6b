#pragma once

#include <QString>
#include <QStringList>

namespace salesman::ui {

// What the window program was asked for on its command line.
struct StartArguments {
    enum class Request { Run, Help, Version, Wrong };
    Request request = Request::Run;
    // The task file to open in place of asking for the town count; empty for none.
    QString taskFile;
    // Why the arguments were refused (Request::Wrong).
    QString error;
};

// Reads the arguments that follow the program's name: "--help" (or "-h") and "--version"
// win over anything else; otherwise at most one task file, given as a path or as a file:
// address (what a file manager passes). "--" ends the options, so a file may begin with "-".
StartArguments ParseStartArguments(const QStringList& arguments);

// The text of "--help"; dataFolder is where the help and About files are installed.
QString StartUsageText(const QString& dataFolder);
// The text of "--version".
QString VersionText();

}  // namespace salesman::ui
