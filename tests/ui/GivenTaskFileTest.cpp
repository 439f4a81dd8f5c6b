// Task files handed to the window from outside: named on the command line at start, dropped
// onto the main window; and the command line itself.
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

#include "CommandLine.h"
#include "CommandTestSupport.h"
#include "DistanceGrid.h"
#include "FitMainWindow.h"
#include "WindowManager.h"

using salesman::ui::Answer;
using salesman::ui::Modified;
using salesman::ui::StartArguments;

namespace {

// Three towns with names and roads that tell every cell apart.
const QByteArray kThreeTowns =
    "3\r\nCorner\r\nA\r\nB\r\nC\r\nA\r\n0\r\n10\r\n15\r\nB\r\n12\r\n0\r\n20\r\nC\r\n\r\n20\r\n0\r"
    "\n";

// Notes, in order, the count dialogs that open while it lives, answering each with OK and
// the count; every box the recorder sees goes into the same order.
class StartWatcher {
public:
    // Has to be constructed before the TForm1 under test: the count dialog opens while that
    // constructor is still running, so the test function cannot reach it. The timer fires inside
    // the dialog's own event loop and answers it from there. The form must also be gone before the
    // watcher and boxes, because both callbacks keep references to them.
    StartWatcher(BoxRecorder& boxes, const QString& count) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, count] {
            // The cast gives null when no modal window is open or when it is of another type. Such
            // a tick does nothing and the next one, 5 ms later, looks again.
            auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            events << QStringLiteral("count");
            RetypeCount(*dialog, count);
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            // If OK did not close the dialog, it is closed here, so the constructor waiting for it
            // can return and the test fails on its checks instead of hanging.
            if (dialog->isVisible()) dialog->close();
        });
        timer_.start();
        // Puts boxes and count dialogs into one sequence, which is what lets a test check that the
        // error box comes before the dialog. Answers set in boxes.answers play no part here, as
        // this callback replies Cancel to every box.
        salesman::ui::SetMessageInterceptor(
            [this, &boxes](const QString& kind, const QString& text) {
                boxes.boxes.push_back({kind, text});
                events << kind;
                return Answer::Cancel;
            });
    }

    // Holds "count" for a count dialog and the kind of the box, such as "error", for a message.
    QStringList events;

private:
    // Destroyed with the watcher, which also ends the polling and the lambda that uses this.
    QTimer timer_;
};

// Sends the form the same two events a real drag would bring, enter and then drop. Both carry a
// pointer to the local QMimeData, which is enough because sendEvent() returns after the event has
// been handled.
void Drop(TForm1& form, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // Qt delivers a drop to the widget that took the drag when it entered.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The file is opened right after the drop has been answered.
    QCoreApplication::processEvents();
    // A second pass handles events that were posted while the first one was running.
    QCoreApplication::processEvents();
}

}  // namespace

class GivenTaskFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WAIT_FOR_WINDOW_MANAGER(); }
    void init() { salesman::ui::ResetProgramState(); }
    // Modified is shared by the whole program, and some rows, such as the drop answered with
    // Cancel, end with it still true.
    void cleanup() { Modified = false; }

    // The file opens in place of the count dialog, as Open would open it.
    void startWithReadableFile() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        WriteBytes(dir.Path(QStringLiteral("trip.dzk")), kThreeTowns);
        // The count 5 differs from the 3 in the file, so a count dialog opened by mistake would
        // show in TownCount as well as in events.
        StartWatcher watcher(boxes, QStringLiteral("5"));
        // A relative name, as typed in a terminal, is taken from the working directory.
        TForm1 form(nullptr, QStringLiteral("trip.dzk"));
        QVERIFY(watcher.events.isEmpty());
        QCOMPARE(form.TownCount, 3);
        // After the count the file lists the cells column by column, each column from row 0 down.
        // Column 1 is A, 0, 10, 15, so cell (1, 2) is 10; column 3 is C, an empty line, 20, 0, so
        // (3, 1) is empty and (3, 2) is 20. Reading by rows would swap 10 with 12.
        QCOMPARE(Cell(form, 0, 0), std::string("Corner"));
        QCOMPARE(Cell(form, 1, 2), std::string("10"));
        QCOMPARE(Cell(form, 3, 2), std::string("20"));
        QCOMPARE(Cell(form, 3, 1), std::string());
        // Three towns plus the row of names.
        QCOMPARE(form.DataGrid->model()->rowCount(), 4);
        QVERIFY(!Modified);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Under a window manager the table is fitted once the frame is known, which can come
        // a little after the window is shown.
        QTRY_COMPARE(form.frameGeometry(), FittedFrame(3));
        QVERIFY(form.isVisible());
        QVERIFY(watcher.events.isEmpty());
    }

    void startWithUnreadableFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // written to name first, if not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing.dzk" << QByteArray() << "File not found.";
        QTest::newRow("missing folder")
            << "nowhere/trip.dzk" << QByteArray() << "Invalid filename.";
        QTest::newRow("count not a number")
            << "bad.dzk" << QByteArray("3a\r\n") << "Invalid numeric input.";
        // The path is the working directory itself. It exists but cannot be read as a file, so the
        // message differs from that for a missing one.
        QTest::newRow("a folder") << "." << QByteArray() << "File access denied.";
    }

    // The error box, then the usual start: the count dialog and a fresh table of that size.
    void startWithUnreadableFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        WorkingDirectory dir;
        BoxRecorder boxes;
        if (!content.isEmpty()) WriteBytes(dir.Path(name), content);
        StartWatcher watcher(boxes, QStringLiteral("4"));
        TForm1 form(nullptr, dir.Path(name));
        // One list checks both facts: the box came first, and the count dialog opened exactly once
        // after it.
        QCOMPARE(watcher.events, QStringList({"error", "count"}));
        QCOMPARE(boxes.boxes.front().text, message);
        QCOMPARE(form.TownCount, 4);
        QCOMPARE(form.DataGrid->model()->rowCount(), 5);
        // The corner text, the default name and the empty road show that the table was built anew
        // and that nothing of the failed file got into it.
        QCOMPARE(Cell(form, 0, 0), std::string(salesman::kCornerText));
        QCOMPARE(Cell(form, 0, 1), salesman::DefaultTownName(1));
        QCOMPARE(Cell(form, 2, 1), std::string());
        QVERIFY(!Modified);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Not fitted: the window keeps its designed place, as at any start.
        QVERIFY(form.frameGeometry() != FittedFrame(4));
    }

    void dropOpensTheFile_data() {
        QTest::addColumn<bool>("modified");
        // An empty value means that no question is expected, so no answer is prepared for it.
        QTest::addColumn<std::optional<Answer>>("answer");   // to the save question
        QTest::addColumn<std::optional<QString>>("saveAs");  // the save dialog's answer
        QTest::addColumn<bool>("opened");
        QTest::newRow("no changes: no question")
            << false << std::optional<Answer>() << std::optional<QString>() << true;
        QTest::newRow("changes, Cancel: kept")
            << true << std::optional(Answer::Cancel) << std::optional<QString>() << false;
        QTest::newRow("changes, No: dropped")
            << true << std::optional(Answer::No) << std::optional<QString>() << true;
        QTest::newRow("changes, Yes: saved, then opened")
            << true << std::optional(Answer::Yes) << std::optional<QString>("kept") << true;
        // Of the three answers, Cancel alone keeps the table. Cancelling the save dialog after Yes
        // does not stop the drop: the file opens and the unsaved 77 is lost.
        QTest::newRow("changes, Yes, save dialog cancelled: opened")
            << true << std::optional(Answer::Yes) << std::optional<QString>() << true;
    }

    void dropOpensTheFile() {
        QFETCH(bool, modified);
        QFETCH(std::optional<Answer>, answer);
        QFETCH(std::optional<QString>, saveAs);
        QFETCH(bool, opened);
        WorkingDirectory dir;
        BoxRecorder boxes;
        WriteBytes(dir.Path(QStringLiteral("trip.dzk")), kThreeTowns);
        const auto form = MakeMainWindow(QStringLiteral("5"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->DataGrid->Table().SetCell(2, 1, "77");
        // Set by hand because writing through Table() does not touch Modified. The 77 just marks
        // the old table, so that the checks below can tell which one is on screen.
        Modified = modified;
        if (answer) boxes.answers = {*answer};
        // The save dialog follows the answer Yes and no other, so a reply is queued just for that
        // case. A nullopt reply stands for a cancelled dialog.
        if (answer == Answer::Yes) {
            TaskFileDialog::QueueAnswer(saveAs ? std::optional(dir.Path(*saveAs)) : std::nullopt);
        }
        const QRect before = form->frameGeometry();

        Drop(*form, {QUrl::fromLocalFile(dir.Path(QStringLiteral("trip.dzk")))});

        if (modified) {
            QCOMPARE(boxes.Kinds(), QStringList{"confirm"});
            QCOMPARE(boxes.boxes.front().text, QStringLiteral("Хотели бы Вы сохранить данные ?"));
        } else {
            QVERIFY(boxes.boxes.empty());
        }
        // The name was given as "kept" and the file is looked for as "kept.dzk", since saving
        // appends the extension.
        if (saveAs) {
            // The table that was on screen, at its own size.
            const QStringList lines = FileLines(dir.Path(*saveAs + QStringLiteral(".dzk")));
            // One line for the count, then 6 x 6 cells: five towns and the names in each
            // direction.
            QCOMPARE(lines.size(), 1 + 36);
            QCOMPARE(lines[0], QStringLiteral("5"));
            QCOMPARE(lines[1 + 2 * 6 + 1], QStringLiteral("77"));
        }
        if (opened) {
            QCOMPARE(form->TownCount, 3);
            QCOMPARE(Cell(*form, 1, 2), std::string("10"));
            QCOMPARE(form->frameGeometry(), FittedFrame(3));
            QVERIFY(!Modified);
        } else {
            QCOMPARE(form->TownCount, 5);
            QCOMPARE(Cell(*form, 2, 1), std::string("77"));
            // The window is fitted when a file has been opened; a refused drop must leave its
            // frame alone.
            QCOMPARE(form->frameGeometry(), before);
            QVERIFY(Modified);
        }
    }

    // A dropped file that cannot be read changes nothing, as a failed Open.
    void dropOfUnreadableFile() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        WriteBytes(dir.Path(QStringLiteral("bad.dzk")), "x\r\n");
        const auto form = MakeMainWindow(QStringLiteral("5"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->DataGrid->Table().SetCell(2, 1, "77");
        Drop(*form, {QUrl::fromLocalFile(dir.Path(QStringLiteral("bad.dzk")))});
        // Modified is false here, so no save question comes first and the error box is the single
        // one.
        QCOMPARE(boxes.Kinds(), QStringList{"error"});
        QCOMPARE(boxes.boxes.front().text, QStringLiteral("Invalid numeric input."));
        QCOMPARE(form->TownCount, 5);
        QCOMPARE(Cell(*form, 2, 1), std::string("77"));
    }

    void dragIsTakenOnlyForOneLocalFile_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("modalOpen");
        QTest::addColumn<bool>("taken");
        // These files need not exist: the test sends just the drag enter event and no drop, so
        // nothing is opened.
        const QList<QUrl> one{QUrl::fromLocalFile("/tmp/a.dzk")};
        QTest::newRow("one file") << one << false << true;
        QTest::newRow("one file, a modal window open") << one << true << false;
        QTest::newRow("two files")
            << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.dzk"), QUrl::fromLocalFile("/tmp/b.dzk")}
            << false << false;
        QTest::newRow("a web address")
            << QList<QUrl>{QUrl("https://example.org/a.dzk")} << false << false;
        QTest::newRow("no address") << QList<QUrl>{} << false << false;
    }

    void dragIsTakenOnlyForOneLocalFile() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, modalOpen);
        QFETCH(bool, taken);
        BoxRecorder boxes;
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A modal window of the program's own, as a dialog or a running search shows.
        QDialog modal(form.get());
        // setModal() has to come before show(), because Qt does not apply a change of modality to
        // a window that is already visible.
        if (modalOpen) {
            modal.setModal(true);
            modal.show();
            QVERIFY(QTest::qWaitForWindowExposed(&modal));
            // Makes sure that the row really tests a drag under a modal window; otherwise a
            // refusal for another reason could pass for the right one.
            QCOMPARE(QApplication::activeModalWidget(), &modal);
        }
        QMimeData data;
        data.setUrls(urls);
        // Gives the drag some content without an address, so this row is a drag of plain text
        // rather than of nothing.
        if (urls.isEmpty()) data.setText(QStringLiteral("3"));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Clearing the flag first means that true afterwards can come only from the handling of
        // this event.
        enter.setAccepted(false);
        QApplication::sendEvent(form.get(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("taskFile");
        const int run = int(StartArguments::Request::Run);
        const int help = int(StartArguments::Request::Help);
        const int version = int(StartArguments::Request::Version);
        const int wrong = int(StartArguments::Request::Wrong);
        QTest::newRow("nothing") << QStringList{} << run << "";
        QTest::newRow("a file") << QStringList{"trip.dzk"} << run << "trip.dzk";
        // An address is turned into a local path, with %20 decoded to a space.
        QTest::newRow("a file address")
            << QStringList{"file:///tmp/my%20trip.dzk"} << run << "/tmp/my trip.dzk";
        // After -- an argument is taken as a file name even when it begins with a dash.
        QTest::newRow("a file after --") << QStringList{"--", "-trip.dzk"} << run << "-trip.dzk";
        QTest::newRow("--help") << QStringList{"--help"} << help << "";
        QTest::newRow("-h beside a file") << QStringList{"trip.dzk", "-h"} << help << "";
        // A request for help wins over an error found earlier in the arguments, and over a file
        // name, as the row above shows.
        QTest::newRow("--help beside a wrong option") << QStringList{"-x", "--help"} << help << "";
        QTest::newRow("--version") << QStringList{"--version"} << version << "";
        QTest::newRow("--help after -- is a file")
            << QStringList{"--", "--help"} << run << "--help";
        // The file name after the unknown option is not passed on: a wrong command line leaves
        // taskFile empty.
        QTest::newRow("unknown option") << QStringList{"--open", "trip.dzk"} << wrong << "";
        QTest::newRow("two files") << QStringList{"a.dzk", "b.dzk"} << wrong << "";
        // An empty argument is an error, unlike no argument at all, which is a normal start
        // without a file.
        QTest::newRow("empty name") << QStringList{""} << wrong << "";
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, request);
        QFETCH(QString, taskFile);
        const StartArguments parsed = salesman::ui::ParseStartArguments(arguments);
        QCOMPARE(int(parsed.request), request);
        QCOMPARE(parsed.taskFile, taskFile);
        // The error text must be present for Wrong and absent for the other requests.
        QCOMPARE(parsed.error.isEmpty(), request != int(StartArguments::Request::Wrong));
    }
};

QTEST_MAIN(GivenTaskFileTest)
#include "GivenTaskFileTest.moc"
