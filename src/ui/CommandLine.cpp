/*
 * Turns the command line into a single request and supplies the texts for help and version.
 * ParseStartArguments gathers file names and the first error in one pass, then settles the outcome
 * in order of precedence: help, version, error, run.
 */
#include "CommandLine.h"

#include <QUrl>

#ifndef SALESMAN_VERSION
#error "SALESMAN_VERSION is the program's version"
#endif

namespace salesman::ui {

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments parsed;
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            // Returns a new value, so an error or version request noted earlier is dropped.
            return {StartArguments::Request::Help, {}, {}};
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            // Only noted here, because a later "--help" must still win.
            parsed.request = StartArguments::Request::Version;
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
            // The first unknown option is the one reported; the loop goes on in case help or
            // version follows.
            if (parsed.error.isEmpty()) {
                parsed.error = QStringLiteral("unknown option %1").arg(argument);
            }
        } else {
            files << argument;
        }
    }
    if (parsed.request == StartArguments::Request::Version) {
        // The error must not survive: "--bad --version" gives Version with an empty error.
        return {StartArguments::Request::Version, {}, {}};
    }
    if (parsed.error.isEmpty() && files.size() > 1) {
        parsed.error = QStringLiteral("one task file at most");
    }
    // An empty name has to be refused here, as an empty taskFile would mean that no file was
    // given.
    if (parsed.error.isEmpty() && files.size() == 1 && files.front().isEmpty()) {
        parsed.error = QStringLiteral("empty file name");
    }
    if (!parsed.error.isEmpty()) {
        parsed.request = StartArguments::Request::Wrong;
        return parsed;
    }
    if (!files.isEmpty()) {
        const QString& file = files.front();
        // A file manager may pass an address in place of a path.
        const QUrl url(file);
        parsed.taskFile =
            file.startsWith(QLatin1String("file:")) && url.isLocalFile() ? url.toLocalFile() : file;
    }
    return parsed;
}

QString StartUsageText(const QString& dataFolder) {
    return QStringLiteral(
               "Usage: salesman [FILE]\n"
               "Finds the shortest round trip through a table of towns. Without FILE the\n"
               "program asks for the number of towns; with FILE it opens that task file (.dzk).\n"
               "  --help     print this text\n"
               "  --version  print the version\n"
               "F1 and Ctrl+F1 show the files \"help\" and \"About\" of the working directory,\n"
               "or, when they are not there, those in %1\n")
        .arg(dataFolder);
}

QString VersionText() {
    // SALESMAN_VERSION must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    return QStringLiteral("salesman " SALESMAN_VERSION "\n");
}

}  // namespace salesman::ui
