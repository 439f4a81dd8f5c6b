#include "GivenTaskFile.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <string>

#include "DistanceGrid.h"
#include "FitMainWindow.h"
#include "MessageBoxes.h"
#include "QtWindowFrame.h"
#include "TaskFile.h"
#include "Unit1.h"

namespace salesman::ui {

namespace {

// The name as the file system spells it, so names in any script reach the reader unchanged.
std::filesystem::path FileSystemPath(const QString& fileName) {
    const QByteArray bytes = QFile::encodeName(fileName);
    return {std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
}

}  // namespace

bool ReadTaskFileAtStart(const QString& fileName, std::int32_t& townCount, DistanceTable& table) {
    bool read = false;
    RunGuarded([&] {
        ReadTaskFile(FileSystemPath(fileName), townCount, table);
        read = true;
    });
    return read;
}

QString DroppedTaskFile(const QMimeData* data) {
    // While a modal window is open (a dialog, a message box, a running search) the main
    // window takes no input, dropped files included.
    if (QApplication::activeModalWidget() != nullptr) {
        return {};
    }
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    // One table at a time: a drag of several files is not taken.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    return urls.front().toLocalFile();
}

void OpenDroppedTaskFile(TForm1& form, const QString& fileName) {
    // An open editor's text counts as an edit before the question, and must not be written
    // into the new table when it closes later.
    form.DataGrid->HideEditor();
    if (Modified) {
        switch (AskConfirmation(QStringLiteral("Хотели бы Вы сохранить данные ?"))) {
            case Answer::Cancel:
                return;
            case Answer::Yes:
                // A failed save throws past the open: the table stays as it is.
                form.N7Click();
                break;
            case Answer::No:
                break;
        }
    }
    ReadTaskFile(FileSystemPath(fileName), form.TownCount, form.DataGrid->Table());
    QtWindowFrame frame(form);
    FitMainWindow(frame, form.TownCount);
    Modified = false;
}

}  // namespace salesman::ui
