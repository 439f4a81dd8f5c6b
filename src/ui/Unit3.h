#pragma once

#include <QDialog>
#include <QString>
#include <Qt>

#include <stdexcept>

class QFrame;
class QKeyEvent;
class QPushButton;
class QTextEdit;

// A text file that cannot be opened: missing, not a regular file, or not readable.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The viewer of the help and About texts: a read-only text view above a strip with "Ok".
// It is created for one command, shown modally and destroyed again.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* owner);

    QTextEdit* RichEdit1;
    QFrame* Panel1;
    QPushButton* Button1;

    // The alignment of the lines of a plain text, and of rich text paragraphs that state none.
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    [[nodiscard]] Qt::Alignment Alignment() const { return alignment_; }

    // Reads the file anew into RichEdit1: as rich text when it is that, else as plain
    // Windows-1251 text. A name without a folder is looked for in the working directory.
    // Throws EFOpenError when the file cannot be opened and std::runtime_error
    // ("Failed to Load Stream") when it opens but cannot be read.
    void LoadFromFile(const QString& fileName);

    // Closes the viewer, which ends its modal run.
    void Button1Click();

protected:
    // Esc closes nothing: the viewer has no cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};

// The viewer while a Help or About command runs, else null.
extern TForm3* Form3;

namespace salesman::ui {

// The text shown when the help or About file cannot be opened.
QString MissingHelpFileText();

// Runs the Help or About command: a fresh viewer with the caption and alignment, filled from
// the file, shown modally and destroyed on every path. The file is looked for in the working
// directory, and when it cannot be opened there, in dataFolder (unless that is empty). A file
// that cannot be opened in either shows the plain box with MissingHelpFileText() and no
// viewer; any other failure is thrown on to the caller's guard.
void ShowTextViewer(QWidget* owner, const QString& caption, Qt::Alignment alignment,
                    const QString& fileName, const QString& dataFolder);

// The Help command (F1): caption "Как пользоваться ?", lines to the left, the file "help" of
// the working directory, else of the program's installed data folder.
void ShowHelp(QWidget* owner);
// The About command (Ctrl+F1): caption "О программе", lines centred, the file "About", found
// as the help is.
void ShowAbout(QWidget* owner);

}  // namespace salesman::ui
