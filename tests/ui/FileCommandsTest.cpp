// Save and Open: the composed file name, the round trip with the fitted window, the error
// boxes, and a table that stays as it was when a command fails or is cancelled.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "CommandTestSupport.h"
#include "DistanceGrid.h"
#include "FitMainWindow.h"

using salesman::ui::Answer;
using salesman::ui::Modified;

namespace {

// A window over a table whose cells say where they are, so any mix-up shows.
std::unique_ptr<TForm1> NumberedWindow(const QString& count) {
    auto form = MakeMainWindow(count);
    const int n = form->TownCount;
    for (int c = 1; c <= n; ++c) {
        for (int r = 1; r <= n; ++r) {
            if (c != r) form->DataGrid->Table().SetCell(c, r, std::to_string(c * 100 + r));
        }
    }
    form->DataGrid->Table().SetCell(0, 2, "Тверь");
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
    return form;
}

// Every cell of the table as text, with its size.
QStringList Snapshot(const TForm1& form) {
    const salesman::DistanceTable& table = form.DataGrid->Table();
    QStringList cells{QString::number(table.ColCount()), QString::number(table.RowCount())};
    for (int c = 0; c < table.ColCount(); ++c) {
        for (int r = 0; r < table.RowCount(); ++r) {
            cells << QString::fromStdString(table.Cell(c, r));
        }
    }
    return cells;
}

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }

    void saveAppendsExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("data") << "data"
                              << "data.dzk";
        QTest::newRow("data.dzk") << "data.dzk"
                                  << "data.dzk.dzk";
        QTest::newRow("data.txt") << "data.txt"
                                  << "data.txt.dzk";
        QTest::newRow("Cyrillic name") << "данные"
                                       << "данные.dzk";
    }

    void saveAppendsExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        WorkingDirectory dir;
        BoxRecorder boxes;
        // An existing file of the typed name is left alone.
        WriteBytes(dir.Path(QStringLiteral("data.dzk")), "old\r\n");
        const auto form = NumberedWindow(QStringLiteral("3"));
        QVERIFY(form);
        Modified = true;
        TaskFileDialog::QueueAnswer(typed);
        form->N7->trigger();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!Modified);
        const QStringList lines = FileLines(dir.Path(written));
        QCOMPARE(lines.size(), 17);
        QCOMPARE(lines[0], QStringLiteral("3"));
        QCOMPARE(lines[1 + 1 * 4 + 2], QStringLiteral("102"));
        QCOMPARE(lines[1 + 0 * 4 + 2], QStringLiteral("Тверь"));
        if (written != QLatin1String("data.dzk")) {
            QCOMPARE(FileBytes(dir.Path(QStringLiteral("data.dzk"))), QByteArray("old\r\n"));
        }
        // The dialog offers the name as confirmed, without the appended extension.
        QCOMPARE(form->SaveDialog1.FileName(), dir.Path(typed));
    }

    // Saved at 10 towns, replaced by a new 3-town table, opened again: the same table, the
    // window fitted to it, Modified false after each command.
    void saveThenOpen() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = NumberedWindow(QStringLiteral("10"));
        QVERIFY(form);
        const QStringList saved = Snapshot(*form);
        Modified = true;
        TaskFileDialog::QueueAnswer(QStringLiteral("trip"));
        form->N7->trigger();
        QVERIFY(!Modified);

        boxes.answers = {Answer::No};
        RunNewCalculation(*form, CountAnswer::Ok, QStringLiteral("3"));
        QCOMPARE(form->TownCount, 3);
        form->DataGrid->Table().SetCell(1, 2, "5");
        Modified = true;
        const QRect before = form->frameGeometry();

        TaskFileDialog::QueueAnswer(dir.Path(QStringLiteral("trip.dzk")));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->DataGrid, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(form->TownCount, 10);
        QCOMPARE(Snapshot(*form), saved);
        QVERIFY(!Modified);
        QCOMPARE(form->OpenDialog1.FileName(), dir.Path(QStringLiteral("trip.dzk")));
        QVERIFY(form->frameGeometry() != before);
        QCOMPARE(form->frameGeometry(), FittedFrame(10));
        QCOMPARE(form->DataGrid->model()->rowCount(), 11);
    }

    void failures_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // written to name first, if not empty
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("townName");  // put into row 0, column 1 when not empty
        QTest::newRow("open: missing file")
            << false << "missing.dzk" << QByteArray() << "File not found." << QString();
        QTest::newRow("open: missing folder")
            << false << "no-folder/task.dzk" << QByteArray() << "Invalid filename." << QString();
        QTest::newRow("open: count not a number")
            << false << "bad.dzk" << QByteArray("3a\r\n") << "Invalid numeric input." << QString();
        QTest::newRow("open: count 1001")
            << false << "huge.dzk" << QByteArray("1001\r\n")
            << "В файле указано число городов 1001, а программа работает не более чем с 1000 "
               "городами."
            << QString();
        QTest::newRow("save: missing folder")
            << true << "no-folder/task" << QByteArray() << "Invalid filename." << QString();
        QTest::newRow("save: a name Windows-1251 cannot hold")
            << true << "task" << QByteArray()
            << "Ячейка (столбец 1, строка 0) содержит символ, которого нет в кодировке "
               "Windows-1251: такой текст нельзя сохранить в файл данных."
            << "Τρίπολη";
    }

    void failures() {
        QFETCH(bool, save);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QString, townName);
        WorkingDirectory dir;
        BoxRecorder boxes;
        if (!content.isEmpty()) WriteBytes(dir.Path(name), content);
        const auto form = NumberedWindow(QStringLiteral("4"));
        QVERIFY(form);
        if (!townName.isEmpty()) form->DataGrid->Table().SetCell(1, 0, townName.toStdString());
        const QStringList before = Snapshot(*form);
        const QRect frame = form->frameGeometry();
        Modified = true;
        TaskFileDialog::QueueAnswer(name);
        (save ? form->N7 : form->N6)->trigger();
        QCOMPARE(boxes.Kinds(), QStringList{"error"});
        QCOMPARE(boxes.boxes[0].text, message);
        QCOMPARE(Snapshot(*form), before);
        QCOMPARE(form->TownCount, 4);
        QVERIFY(Modified);
        QCOMPARE(form->frameGeometry(), frame);
        QVERIFY(QDir(QDir::currentPath()).entryList(QDir::Files) ==
                (content.isEmpty() ? QStringList{} : QStringList{name}));
    }

    // The real dialog: its one filter, no question before an existing file is chosen, no
    // extension of its own, and the name confirmed last offered again.
    void saveThroughTheRealDialog() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        WriteBytes(dir.Path(QStringLiteral("data.dzk")), "old\r\n");
        const auto form = NumberedWindow(QStringLiteral("3"));
        QVERIFY(form);
        // Ends any further modal window (an overwrite question would be one), so that a fault
        // fails the test instead of hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        for (int run = 0; run < 2; ++run) {
            QStringList filters;
            QStringList shownFilters;
            QString offered;
            QString startFolder;
            OnNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog != nullptr);
                filters = dialog->nameFilters();
                // What the user reads in the list of file types.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types != nullptr);
                for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name != nullptr);
                offered = name->text();
                startFolder = dialog->directory().absolutePath();
                // The second time the offered name is confirmed as it stands.
                if (run == 0) QTest::keyClicks(name, QStringLiteral("data.dzk"));
                // accept() is what Return runs; a key could land in the popup of the name's
                // completer, which the dialog fills in the background as it reads the folder.
                static_cast<QDialog*>(dialog)->accept();
            });
            Modified = true;
            watchdog.start(5000);
            form->N7->trigger();
            watchdog.stop();
            QCOMPARE(filters, QStringList{TaskFileDialog::kFilter});
            QCOMPARE(shownFilters, QStringList{QStringLiteral("Данные к задаче [*.dzk]")});
            QCOMPARE(offered, run == 0 ? QString() : QStringLiteral("data.dzk"));
            // Not the folder Qt remembers from another run: the working directory.
            QCOMPARE(startFolder, QDir::currentPath());
            QVERIFY(boxes.boxes.empty());
            QVERIFY(!Modified);
            QCOMPARE(FileLines(dir.Path(QStringLiteral("data.dzk.dzk"))).size(), 17);
            QCOMPARE(FileBytes(dir.Path(QStringLiteral("data.dzk"))), QByteArray("old\r\n"));
        }
    }

    void cancelledDialogsChangeNothing() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = NumberedWindow(QStringLiteral("4"));
        QVERIFY(form);
        const QStringList before = Snapshot(*form);
        for (QAction* command : {form->N7, form->N6}) {
            Modified = true;
            TaskFileDialog::QueueAnswer(std::nullopt);
            command->trigger();
            QVERIFY(boxes.boxes.empty());
            QVERIFY(Modified);
            QCOMPARE(Snapshot(*form), before);
        }
        QVERIFY(QDir(QDir::currentPath()).entryList(QDir::Files).isEmpty());
    }

    // The editor open on a cell that exists in both tables is closed before the file's
    // texts arrive, so its old text is never written into the opened table.
    void openWithOpenEditor() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto source = NumberedWindow(QStringLiteral("5"));
        QVERIFY(source);
        TaskFileDialog::QueueAnswer(QStringLiteral("five"));
        source->N7->trigger();

        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->DataGrid->SelectCell(2, 1);
        form->DataGrid->ShowEditor();
        QVERIFY(form->DataGrid->EditorOpen());
        QTest::keyClicks(form->DataGrid->Editor(), QStringLiteral("99"));
        QCOMPARE(Cell(*form, 2, 1), std::string("99"));

        TaskFileDialog::QueueAnswer(QStringLiteral("five.dzk"));
        form->N6->trigger();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!form->DataGrid->EditorOpen());
        QVERIFY(!Modified);
        form->DataGrid->SelectCell(4, 4);
        QCOMPARE(Cell(*form, 2, 1), std::string("201"));
        QCOMPARE(Snapshot(*form), Snapshot(*source));
    }
};

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
