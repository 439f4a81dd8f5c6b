#include "TaskFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

const QString TaskFileDialog::kFilter = QStringLiteral("Данные к задаче [*.dzk] (*.dzk)");

std::deque<std::optional<QString>> TaskFileDialog::queuedAnswers_;

void TaskFileDialog::QueueAnswer(std::optional<QString> fileName) {
    queuedAnswers_.push_back(std::move(fileName));
}

void TaskFileDialog::ClearAnswers() {
    queuedAnswers_.clear();
}

bool TaskFileDialog::Execute() {
    std::optional<QString> answer;
    if (!queuedAnswers_.empty()) {
        answer = queuedAnswers_.front();
        queuedAnswers_.pop_front();
    } else {
        QFileDialog dialog(owner_);
        dialog.setNameFilter(kFilter);
        // The list of file types shows the description alone; its pattern is in it already.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setAcceptMode(mode_ == Mode::Save ? QFileDialog::AcceptSave
                                                 : QFileDialog::AcceptOpen);
        // Any name may be confirmed: a missing file is reported by the command that uses it.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        // Until a name has been confirmed the dialog starts in the working directory, not in
        // the folder Qt remembers from an earlier run of any program.
        if (fileName_.isEmpty()) {
            dialog.setDirectory(QDir::currentPath());
        } else {
            dialog.selectFile(fileName_);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            answer = dialog.selectedFiles().constFirst();
        }
    }
    if (!answer || answer->isEmpty()) return false;
    fileName_ = QFileInfo(*answer).absoluteFilePath();
    return true;
}
