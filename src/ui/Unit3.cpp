/*
 * Shows a text file in a modal, read-only viewer, used for both the help and the about text.
 * ShowTextViewer creates the dialog, sets the caption and alignment, and tries the file in the
 * working directory and then in the data folder. LoadFromFile reads the bytes under a size limit
 * and parses them as rich text, falling back to plain text. The kind of exception steers the
 * search: EFOpenError moves on to the next place, while a failed or oversized read ends the
 * attempt and reaches the caller.
 */
#include "Unit3.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "InstalledData.h"
#include "MessageBoxes.h"
#include "RichTextReader.h"

// Does not own the dialog. ShowTextViewer sets it while its viewer exists and clears it on every
// way out.
TForm3* Form3 = nullptr;

namespace {

// A help text is a few pages; a file far beyond that is not one, and is not read into memory.
constexpr qint64 kMaxTextFileSize = qint64{16} * 1024 * 1024;

const char* const kLoadFailed = "Failed to Load Stream";

// Closes the descriptor on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        // A failed open stores -1 here, which must not be closed; 0 is a valid descriptor.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int Get() const { return fd_; }

private:
    int fd_;
};

// The error number is passed by value because building the message may change errno. The
// two-argument arg() fills both places in one pass, so a file name containing "%2" stays intact.
[[noreturn]] void ThrowOpenError(const QString& fileName, int error) {
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(fileName, QString::fromLocal8Bit(std::strerror(error)))
                          .toStdString());
}

// Reads the whole of a regular file. Opening does not wait: a pipe or device in the file's
// place is refused at once instead of blocking the program.
QByteArray ReadWholeFile(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        ThrowOpenError(fileName, errno);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        ThrowOpenError(fileName, errno);
    }
    // Opening a directory for reading succeeds on Linux, so it is caught here. The check uses the
    // open descriptor rather than the name, so it applies to the very file that is read. These
    // refusals are open errors too, which lets ShowTextViewer try its next place.
    if (!S_ISREG(status.st_mode)) {
        ThrowOpenError(fileName, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    // Exactly 16 MiB is still accepted; one byte more is refused before anything is read.
    if (status.st_size > kMaxTextFileSize) {
        throw std::runtime_error(kLoadFailed);
    }

    QByteArray bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        // A read may return less than the buffer holds, so only a count of 0 means the end. A call
        // interrupted by a signal is repeated.
        const ssize_t count = ::read(file.Get(), buffer.data(), buffer.size());
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(kLoadFailed);
        }
        // The file may have grown since it was measured.
        if (bytes.size() + count > kMaxTextFileSize) {
            throw std::runtime_error(kLoadFailed);
        }
        bytes.append(buffer.data(), static_cast<qsizetype>(count));
    }
    return bytes;
}

}  // namespace

TForm3::TForm3(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Как пользоваться ?"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/viewer.svg")));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal scroll bar, long lines stay readable only because the text wraps at the
    // widget's width.
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setTabChangesFocus(true);
    QFont textFont(QStringLiteral("Courier New"));
    textFont.setStyleHint(QFont::TypeWriter);
    textFont.setPixelSize(11);
    RichEdit1->setFont(textFont);
    QPalette textPalette = RichEdit1->palette();
    // Background and text colour are replaced as a pair, so they stay matched under a light or a
    // dark palette.
    textPalette.setColor(QPalette::Base, textPalette.color(QPalette::Button));
    textPalette.setColor(QPalette::Text, textPalette.color(QPalette::ButtonText));
    RichEdit1->setPalette(textPalette);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setFixedHeight(35);

    Button1 = new QPushButton(QStringLiteral("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The button is placed by hand, outside the layout. Its right edge at 347 fits only because
    // the window is fixed at 353 pixels wide; the panel takes 35 of the 358 in height and leaves
    // 323 for the text.
    Button1->setGeometry(272, 5, 75, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RichEdit1);
    layout->addWidget(Panel1);
    setTabOrder(RichEdit1, Button1);

    setFixedSize(353, 358);
    // Placed where designed; an explicit place also keeps Qt from centring it on its owner.
    move(465, 248);
}

void TForm3::LoadFromFile(const QString& fileName) {
    // The file is read before the document is touched, so a read that throws leaves the shown text
    // as it was. Both readers take alignment_, so SetAlignment has to be called before loading.
    const QByteArray bytes = ReadWholeFile(fileName);
    QTextDocument& document = *RichEdit1->document();
    if (!salesman::ui::ReadRichText(bytes, document, alignment_)) {
        salesman::ui::ReadPlainText(bytes, document, alignment_);
    }
    // The text is shown from its beginning, whatever the last edit left the caret on.
    RichEdit1->moveCursor(QTextCursor::Start);
}

void TForm3::Button1Click() {
    close();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Escape, so the plain key stops here. With a modifier it still goes to
    // the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace salesman::ui {

QString MissingHelpFileText() {
    return QStringLiteral("Файл справки поврежден или отсутствует");
}

void ShowTextViewer(QWidget* owner, const QString& caption, Qt::Alignment alignment,
                    const QString& fileName, const QString& dataFolder) {
    auto viewer = std::make_unique<TForm3>(owner);
    Form3 = viewer.get();
    // Declared after viewer and so destroyed first: Form3 is already null when the dialog is
    // deleted, also when an exception passes through.
    struct ClearReference {
        ~ClearReference() { Form3 = nullptr; }
    } clearReference;

    viewer->setWindowTitle(caption);
    viewer->SetAlignment(alignment);
    // The working directory's file comes first; without one there, the copy installed with
    // the program.
    QStringList places{fileName};
    if (!dataFolder.isEmpty()) {
        places << QDir(dataFolder).filePath(fileName);
    }
    // The loop needs no bound of its own: a successful load breaks out, and an open error at the
    // last place returns. With an empty dataFolder the first failure is already the last.
    for (qsizetype place = 0;; ++place) {
        try {
            viewer->LoadFromFile(places[place]);
            break;
        } catch (const EFOpenError&) {
            if (place + 1 < places.size()) {
                continue;
            }
            // The viewer goes and Form3 is cleared before the message appears, so nothing that
            // runs while it is up can follow a dangling pointer.
            viewer.reset();
            Form3 = nullptr;
            ShowPlainMessage(MissingHelpFileText());
            return;
        }
    }
    viewer->exec();
}

void ShowHelp(QWidget* owner) {
    ShowTextViewer(owner, QStringLiteral("Как пользоваться ?"), Qt::AlignLeft,
                   QStringLiteral("help"), InstalledDataFolder());
}

void ShowAbout(QWidget* owner) {
    ShowTextViewer(owner, QStringLiteral("О программе"), Qt::AlignHCenter, QStringLiteral("About"),
                   InstalledDataFolder());
}

}  // namespace salesman::ui
