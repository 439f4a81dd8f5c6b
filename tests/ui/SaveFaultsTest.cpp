// Save with the file system failing at each step of the write: the error box shows the
// failure, the old file keeps its bytes, no temporary file is left, the table stays modified,
// and the window stays open. Also the save that the closing prompt runs.
#include <QDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include "CommandTestSupport.h"
#include "TaskFile.h"

using salesman::SaveStep;
using salesman::ui::Answer;
using salesman::ui::Modified;

Q_DECLARE_METATYPE(SaveStep)

class SaveFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }
    // A fault a failed test left armed must not fail the next test's save.
    void cleanup() { salesman::FailNextSaveAt(SaveStep::kCreateTemporary, 0); }

    void failedStep_data() {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("temporary file not created")
            << SaveStep::kCreateTemporary << ENOSPC << "I/O error 28.";
        QTest::newRow("no more files")
            << SaveStep::kCreateTemporary << EMFILE << "Too many open files.";
        QTest::newRow("write") << SaveStep::kWrite << ENOSPC << "I/O error 28.";
        QTest::newRow("flush") << SaveStep::kFlush << EIO << "I/O error 5.";
        QTest::newRow("replace") << SaveStep::kReplace << EIO << "I/O error 5.";
    }
    void failedStep() {
        QFETCH(SaveStep, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        WorkingDirectory dir;
        BoxRecorder boxes;
        const QByteArray old = "2\r\nold\r\n";
        WriteBytes(dir.Path(QStringLiteral("data.dzk")), old);
        const auto form = MakeMainWindow(QStringLiteral("4"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Modified = true;

        salesman::FailNextSaveAt(step, error);
        TaskFileDialog::QueueAnswer(QStringLiteral("data"));
        form->N7->trigger();

        QCOMPARE(boxes.Kinds(), QStringList{"error"});
        QCOMPARE(boxes.boxes[0].text, message);
        QCOMPARE(FileBytes(dir.Path(QStringLiteral("data.dzk"))), old);
        QCOMPARE(QDir(QDir::currentPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"data.dzk"});
        QVERIFY(Modified);
        QVERIFY(form->isVisible());
        QCOMPARE(form->TownCount, 4);

        // Once the disk works again the same command saves.
        TaskFileDialog::QueueAnswer(QStringLiteral("data"));
        form->N7->trigger();
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(!Modified);
        QCOMPARE(FileLines(dir.Path(QStringLiteral("data.dzk"))).front(), QStringLiteral("4"));
    }

    // Closing with unsaved changes, answering "Yes": a failed save keeps the window open.
    void failedSaveOnCloseKeepsTheWindow() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Modified = true;

        salesman::FailNextSaveAt(SaveStep::kWrite, ENOSPC);
        boxes.answers.push_back(Answer::Yes);
        TaskFileDialog::QueueAnswer(QStringLiteral("data"));
        form->close();

        QCOMPARE(boxes.Kinds(), (QStringList{"confirm", "error"}));
        QCOMPARE(boxes.boxes[1].text, QStringLiteral("I/O error 28."));
        QVERIFY(form->isVisible());
        QVERIFY(Modified);
        QVERIFY(QDir(QDir::currentPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(SaveFaultsTest)
#include "SaveFaultsTest.moc"
