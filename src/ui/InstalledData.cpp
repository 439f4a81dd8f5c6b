/*
 * Joins a data path fixed at build time to the program's folder, without checking that the result
 * exists.
 */
#include "InstalledData.h"

#include <QCoreApplication>
#include <QDir>

#ifndef SALESMAN_DATA_FROM_PROGRAM
#error "SALESMAN_DATA_FROM_PROGRAM names the data folder relative to the program's folder"
#endif

namespace salesman::ui {

// An empty folder returns early, since QDir would take it for the current directory.
QString InstalledDataFolder(const QString& programFolder) {
    if (programFolder.isEmpty()) {
        return {};
    }
    // cleanPath folds ".." as text: /opt/app/bin with ../share gives /opt/app/share.
    return QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(SALESMAN_DATA_FROM_PROGRAM)));
}

QString InstalledDataFolder() {
    return InstalledDataFolder(QCoreApplication::applicationDirPath());
}

}  // namespace salesman::ui
