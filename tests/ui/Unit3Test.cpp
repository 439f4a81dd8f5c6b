/*
 * Runs the help and about commands on files written into a temporary working directory, then
 * checks the viewer window or the message that results. The viewer is modal, so the command does
 * not return while it is open: Run starts timers first, and they fire inside the viewer's own
 * event loop, copy its state into a Sighting and close it. The tests judge that copy afterwards.
 * The working directory and the message interceptor belong to the whole process, so init sets them
 * and cleanup puts them back before it checks that no viewer is left.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "MessageBoxes.h"
#include "Unit1.h"
#include "Unit3.h"

using salesman::ui::Answer;

namespace {

// The window titles the two viewers have to show, compared in plainTextLines.
const QString kHelpCaption = QStringLiteral("Как пользоваться ?");
const QString kAboutCaption = QStringLiteral("О программе");

// What the test saw of a viewer during its modal run.
struct Sighting {
    // While this is false the other fields hold only their defaults, so tests that expect a viewer
    // check it first.
    bool shown = false;
    bool stillShownAfterEscape = false;
    bool forced = false;  // the test had to end a run the viewer did not end itself
    QString caption;
    QStringList lines;
    QList<int> alignments;
    QTextCharFormat firstFormat;
    QPoint framePosition;
    // The size without the window frame, whereas framePosition includes the frame.
    QSize clientSize;
    QRect editGeometry;
    QRect panelGeometry;
    QRect buttonGeometry;
    Qt::WindowFlags flags;
    bool readOnly = false;
    bool fixedSize = false;
    bool scrollBarShown = false;
    int scrollPosition = -1;
    // Starts as true, the value windowDesign rejects, so a run that never saw a viewer cannot pass
    // that check.
    bool buttonIsDefault = true;
    bool iconShows = false;
};

// EscapeThenOk first checks that Esc leaves the viewer open, then ends the run with the button.
enum class Closing { OkButton, CloseBox, EscapeThenOk };

// The name is relative to the current directory, which init has pointed at the temporary folder. A
// failing check returns only from this function; the calling test goes on, though it is marked as
// failed.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Looks both for children of the owner and at the global pointer, so a viewer that was hidden but
// not deleted is found, as is a pointer that was not cleared.
bool AnyViewerLeft(const QWidget& owner) {
    return !owner.findChildren<TForm3*>().isEmpty() || Form3 != nullptr;
}

}  // namespace

// One object serves all the tests, so what a test leaves in the members or the process reaches the
// next one unless init or cleanup resets it.
class Unit3Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileShowsMessageAndNoViewer_data();
    void missingFileShowsMessageAndNoViewer();
    void plainTextLines_data();
    void plainTextLines();
    void richTextShowsFormatting();
    void everyWayOfClosingEndsTheCommand_data();
    void everyWayOfClosingEndsTheCommand();
    void freshViewerAndFreshReadEachTime();
    void unreadableContentGoesToTheGuard();
    void windowDesign();

private:
    // Runs one command; while its viewer is shown, notes what it shows and closes it.
    Sighting Run(const std::function<void()>& command, Closing closing = Closing::OkButton);
    Sighting RunHelp(Closing closing = Closing::OkButton) {
        return Run([this] { salesman::ui::ShowHelp(&owner_); }, closing);
    }
    Sighting RunAbout(Closing closing = Closing::OkButton) {
        return Run([this] { salesman::ui::ShowAbout(&owner_); }, closing);
    }

    // Held by pointer so that each test gets a new folder and cleanup can delete it at a chosen
    // moment.
    std::unique_ptr<QTemporaryDir> folder_;
    QString previousFolder_;
    QWidget owner_;
    // Kind and text of each intercepted message, in the order they came.
    QList<QPair<QString, QString>> messages_;
};

void Unit3Test::init() {
    salesman::ui::ResetProgramState();
    // Has to be read before the switch below, or cleanup would have no way back.
    previousFolder_ = QDir::currentPath();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    QVERIFY(QDir::setCurrent(folder_->path()));
    messages_.clear();
    // Answers at once, so a message box cannot block the run, and notes the message for the test
    // to check.
    salesman::ui::SetMessageInterceptor([this](const QString& kind, const QString& text) {
        messages_.append({kind, text});
        return Answer::Cancel;
    });
}

void Unit3Test::cleanup() {
    // The interceptor captures this object, so it is removed as soon as the test is over.
    salesman::ui::SetMessageInterceptor({});
    // Leaves the temporary folder before it is deleted, because some systems refuse to remove the
    // current directory.
    QDir::setCurrent(previousFolder_);
    folder_.reset();
    // Comes last because a failing QVERIFY returns at once and would skip any step after it.
    QVERIFY(!AnyViewerLeft(owner_));
}

Sighting Unit3Test::Run(const std::function<void()>& command, Closing closing) {
    Sighting seen;
    QTimer look;
    look.setSingleShot(true);
    // A zero interval fires as soon as an event loop runs, which is the viewer's loop once it
    // opens. A command that shows no viewer returns without running one, and shown stays false.
    look.setInterval(0);
    // Capturing locals by reference works because the timers are locals too: they are gone when
    // Run returns and cannot fire later.
    connect(&look, &QTimer::timeout, this, [&] {
        auto* viewer = qobject_cast<TForm3*>(QApplication::activeModalWidget());
        // The modal window and the global pointer have to be the same viewer. Otherwise nothing is
        // noted, and the rescue timer ends the run.
        if (viewer == nullptr || viewer != Form3) return;
        seen.shown = true;
        seen.caption = viewer->windowTitle();
        // All state is copied before the viewer is told to close, since it may no longer exist
        // once the command returns.
        const QTextDocument& document = *viewer->RichEdit1->document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            seen.lines << block.text();
            seen.alignments << int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        }
        seen.firstFormat = document.begin().begin().fragment().charFormat();
        seen.framePosition = viewer->frameGeometry().topLeft();
        seen.clientSize = viewer->size();
        seen.editGeometry = viewer->RichEdit1->geometry();
        seen.panelGeometry = viewer->Panel1->geometry();
        seen.buttonGeometry = viewer->Button1->geometry();
        seen.flags = viewer->windowFlags();
        seen.readOnly = viewer->RichEdit1->isReadOnly();
        // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
        seen.fixedSize = viewer->minimumSize() == viewer->maximumSize();
        seen.scrollBarShown = viewer->RichEdit1->verticalScrollBar()->isVisible();
        seen.scrollPosition = viewer->RichEdit1->verticalScrollBar()->value();
        // Either property would let the Enter key press the button.
        seen.buttonIsDefault = viewer->Button1->isDefault() || viewer->Button1->autoDefault();
        // Rendering a pixmap is the real test: an icon object can exist although its image cannot
        // be loaded.
        seen.iconShows = !viewer->windowIcon().pixmap(32, 32).isNull();
        switch (closing) {
            case Closing::OkButton:
                QTest::mouseClick(viewer->Button1, Qt::LeftButton);
                break;
            case Closing::CloseBox:
                viewer->close();
                break;
            case Closing::EscapeThenOk:
                QTest::keyClick(viewer, Qt::Key_Escape);
                // Lets a close that was only queued by the key take effect before visibility is
                // checked.
                QCoreApplication::processEvents();
                seen.stillShownAfterEscape = viewer->isVisible();
                QTest::mouseClick(viewer->Button1, Qt::LeftButton);
                break;
        }
    });
    // A viewer that does not close when told to would hang the test; end its run instead.
    QTimer rescue;
    rescue.setSingleShot(true);
    rescue.setInterval(5000);
    connect(&rescue, &QTimer::timeout, this, [&] {
        if (auto* viewer = qobject_cast<TForm3*>(QApplication::activeModalWidget())) {
            seen.forced = true;
            // Ends the modal loop directly, without going through the close request that may have
            // been refused.
            viewer->done(QDialog::Rejected);
        }
    });
    // Both timers start before the command, because it blocks until the viewer closes.
    look.start();
    rescue.start();
    command();
    return seen;
}

void Unit3Test::missingFileShowsMessageAndNoViewer_data() {
    QTest::addColumn<QString>("inPlaceOfTheFile");
    QTest::newRow("nothing") << "";
    QTest::newRow("a folder") << "folder";
    // Opening a pipe for reading waits until somebody writes. No event loop runs during that wait,
    // so not even the rescue timer could end it; the command has to recognise the pipe beforehand.
    QTest::newRow("a pipe nobody writes to") << "fifo";
    QTest::newRow("a file in another folder") << "elsewhere";
}

void Unit3Test::missingFileShowsMessageAndNoViewer() {
    QFETCH(QString, inPlaceOfTheFile);
    // The "nothing" row matches no branch, so no help file exists at all.
    if (inPlaceOfTheFile == "folder") {
        QVERIFY(QDir().mkdir("help"));
    } else if (inPlaceOfTheFile == "fifo") {
        QCOMPARE(::mkfifo("help", 0600), 0);
    } else if (inPlaceOfTheFile == "elsewhere") {
        // Only the working directory counts, not the program's folder or any other.
        QVERIFY(QDir().mkdir("sub"));
        WriteFile("sub/help", "text");
    }
    WriteFile("About", "about");  // the other command's file does not stand in
    const Sighting seen = RunHelp();
    QVERIFY(!seen.shown);
    QCOMPARE(messages_.size(), 1);
    // The kind is "plain" here, while a failure that reaches the command guard is reported as
    // "error".
    QCOMPARE(messages_[0].first, QStringLiteral("plain"));
    QCOMPARE(messages_[0].second, QStringLiteral("Файл справки поврежден или отсутствует"));
}

void Unit3Test::plainTextLines_data() {
    QTest::addColumn<bool>("about");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QStringList>("lines");

    // The same text ending in a line feed gives two lines, not three. The bytes are code page
    // 1251: cf is П.
    QTest::newRow("Help: LF ends, left")
        << false << QByteArray("\xcf\xe5\xf0\xe2\xe0\xff\n\xc2\xf2\xee\xf0\xe0\xff\n")
        << kHelpCaption << int(Qt::AlignLeft)
        << QStringList{QStringLiteral(u"Первая"), QStringLiteral(u"Вторая")};
    // The blank line in the middle stays, and the about text is centred where help is aligned
    // left.
    QTest::newRow("About: CR LF ends, centred")
        << true << QByteArray("Salesman\r\n\r\n1.0\r\n") << kAboutCaption << int(Qt::AlignHCenter)
        << QStringList{"Salesman", "", "1.0"};
}

void Unit3Test::plainTextLines() {
    QFETCH(bool, about);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, caption);
    QFETCH(int, alignment);
    QFETCH(QStringList, lines);
    WriteFile(about ? "About" : "help", bytes);

    const Sighting seen = about ? RunAbout() : RunHelp();
    // Checked first, because without a viewer the comparisons below would only report empty
    // defaults.
    QVERIFY(seen.shown);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.lines, lines);
    // An empty list would pass this loop, but the comparison of lines above has already shown that
    // there are some.
    for (int lineAlignment : seen.alignments) {
        QCOMPARE(lineAlignment, alignment);
    }
}

// Expected: \fs32 is 32 / 2 = 16 points. \qc comes after the first \par, so the heading keeps the
// left alignment of the help command and only the second line is centred. The \par at the end adds
// no third line.
void Unit3Test::richTextShowsFormatting() {
    WriteFile("help",
              "{\\rtf1\\ansi\\ansicpg1251{\\colortbl;\\red200\\green0\\blue0;}"
              "{\\b\\cf1\\fs32 \\'d1\\'ef\\'f0\\'e0\\'e2\\'ea\\'e0}\\par\\qc plain\\par}");
    const Sighting seen = RunHelp();
    QVERIFY(seen.shown);
    QCOMPARE(seen.lines, (QStringList{QStringLiteral(u"Справка"), "plain"}));
    QCOMPARE(seen.firstFormat.fontWeight(), int(QFont::Bold));
    QCOMPARE(seen.firstFormat.fontPointSize(), 16.0);
    QCOMPARE(seen.firstFormat.foreground().color(), QColor(200, 0, 0));
    QCOMPARE(seen.alignments, (QList<int>{int(Qt::AlignLeft), int(Qt::AlignHCenter)}));
}

void Unit3Test::everyWayOfClosingEndsTheCommand_data() {
    // The enum is stored as an int, so it needs no metatype declaration.
    QTest::addColumn<int>("closing");
    QTest::newRow("Ok") << int(Closing::OkButton);
    QTest::newRow("close box") << int(Closing::CloseBox);
    QTest::newRow("Esc does nothing, then Ok") << int(Closing::EscapeThenOk);
}

void Unit3Test::everyWayOfClosingEndsTheCommand() {
    QFETCH(int, closing);
    WriteFile("About", "text");
    const Sighting seen = RunAbout(static_cast<Closing>(closing));
    QVERIFY(seen.shown);
    // A viewer that ignored its closing action is ended by the rescue timer, so the command would
    // still return; this is what exposes it.
    QVERIFY(!seen.forced);
    // In the other two rows the field is never set and stays false, so one comparison serves all
    // three.
    QCOMPARE(seen.stillShownAfterEscape, static_cast<Closing>(closing) == Closing::EscapeThenOk);
    QVERIFY(messages_.isEmpty());
}

void Unit3Test::freshViewerAndFreshReadEachTime() {
    WriteFile("help", "first");
    // Each run returns after its viewer has closed, so the second run shows whether text or window
    // were kept from the first.
    QCOMPARE(RunHelp().lines, QStringList{"first"});
    WriteFile("help", "second");
    QCOMPARE(RunHelp().lines, QStringList{"second"});

    // The file is looked for in the working directory of the moment.
    QVERIFY(QDir().mkdir("other"));
    WriteFile("other/help", "third");
    // Relative to the temporary folder; cleanup returns to the absolute path saved in init, so the
    // extra step needs no undoing.
    QVERIFY(QDir::setCurrent("other"));
    QCOMPARE(RunHelp().lines, QStringList{"third"});
    QVERIFY(messages_.isEmpty());
}

// A file that opens but is no help text (here: far too large to be one) is not the missing
// file message's case: the failure goes on, and the command guard shows it.
void Unit3Test::unreadableContentGoesToTheGuard() {
    {
        // The inner scope closes the file before the command opens it.
        QFile file("help");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64{1} << 30));  // sparse: costs no disk space
    }
    bool shown = false;
    // Run is not used because its command throws here. This timer only notes and closes a viewer
    // that should not have appeared, so the test cannot hang.
    QTimer look;
    look.setSingleShot(true);
    connect(&look, &QTimer::timeout, this, [&] {
        if (auto* viewer = qobject_cast<TForm3*>(QApplication::activeModalWidget())) {
            shown = true;
            viewer->close();
        }
    });
    look.start(0);
    // Called directly, the command must let the exception out. The second call goes through the
    // guard, which turns the same failure into a message.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, salesman::ui::ShowHelp(&owner_));
    salesman::ui::RunGuarded([this] { salesman::ui::ShowHelp(&owner_); });
    QVERIFY(!shown);
    // Just one message from two calls: the direct call reports nothing by itself, only the guarded
    // one does.
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].first, QStringLiteral("error"));
    QCOMPARE(messages_[0].second, QStringLiteral("Failed to Load Stream."));
}

void Unit3Test::windowDesign() {
    QByteArray longText;
    // 200 lines are far more than 323 pixels can hold, so the scroll bar has to appear and the
    // position at the top means something.
    for (int line = 0; line < 200; ++line) longText += "line\n";
    WriteFile("help", longText);
    const Sighting seen = RunHelp();
    QVERIFY(seen.shown);
    QCOMPARE(seen.framePosition, QPoint(465, 248));
    QCOMPARE(seen.clientSize, QSize(353, 358));
    QCOMPARE(seen.editGeometry, QRect(0, 0, 353, 323));
    // The panel starts where the text area ends, and 323 + 35 fills the client height of 358.
    QCOMPARE(seen.panelGeometry, QRect(0, 323, 353, 35));
    // Relative to the button's parent, not to the screen; the right edge is at 272 + 75 = 347.
    QCOMPARE(seen.buttonGeometry, QRect(272, 5, 75, 25));
    QVERIFY(!seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(seen.fixedSize);
    QVERIFY(seen.readOnly);
    QVERIFY(seen.scrollBarShown);
    QCOMPARE(seen.scrollPosition, 0);  // shown from the top
    QVERIFY(!seen.buttonIsDefault);
    // The message names the likely causes, because an icon that cannot be drawn gives no error of
    // its own.
    QVERIFY2(seen.iconShows, "viewer.svg not compiled in, or the SVG image plugin is missing");
}

QTEST_MAIN(Unit3Test)
#include "Unit3Test.moc"
