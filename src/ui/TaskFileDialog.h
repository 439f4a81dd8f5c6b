#pragma once

#include <QString>
#include <QWidget>

#include <deque>
#include <optional>

// The file dialogs of the Save and Open commands. Each remembers the name last confirmed in
// it and offers it the next time; neither asks before replacing a file, checks that the
// chosen file exists, adds an extension or changes the working directory.
class TaskFileDialog {
public:
    enum class Mode { Save, Open };

    TaskFileDialog(QWidget* owner, Mode mode) : owner_(owner), mode_(mode) {}

    // Shows the dialog modally; true when the user confirmed a file name.
    bool Execute();
    // The confirmed name as a full path.
    [[nodiscard]] const QString& FileName() const { return fileName_; }

    // Test hook: the next Execute() of any dialog takes this answer (a name, or nullopt for
    // Cancel) instead of showing itself. Answers are used in the order they were queued.
    static void QueueAnswer(std::optional<QString> fileName);
    static void ClearAnswers();

    static const QString kFilter;

private:
    QWidget* owner_;
    Mode mode_;
    QString fileName_;
    static std::deque<std::optional<QString>> queuedAnswers_;
};
