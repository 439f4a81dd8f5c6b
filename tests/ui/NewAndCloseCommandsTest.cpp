// New calculation and the closing prompt: the count dialog's outcomes, the save question and
// its three answers, what Modified is afterwards, and closing at the end of the session.
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "CalculationDialog.h"
#include "CommandTestSupport.h"
#include "DistanceGrid.h"
#include "FastSearch.h"

using salesman::ui::Answer;
using salesman::ui::Modified;

// Qt Test keeps the columns of its data tables as meta types, so both types must be declared
// before addColumn and QFETCH use them. The macro specialises a Qt template and has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The two prompts differ only in their ending, so comparing the full text shows whether New
// calculation or Exit asked the question.
const QString kNewQuestion = QStringLiteral("Хотели бы Вы сохранить данные ?");
const QString kExitQuestion = QStringLiteral("Хотели бы Вы сохранить данные перед выходом ?");

// A 5-town window with a road and a renamed town, shown and active.
std::unique_ptr<TForm1> FiveTownWindow() {
    // The constructor runs the count dialog modally, and MakeMainWindow types the 5 and confirms
    // it before this call returns.
    auto form = MakeMainWindow(QStringLiteral("5"));
    // Cells are addressed column first: (2, 1) is the road cell in column 2, row 1, and (1, 0) is
    // the heading of column 1. Callers set Modified after this function returns, so its state here
    // does not matter to them.
    form->DataGrid->Table().SetCell(2, 1, "12");
    form->DataGrid->Table().SetCell(1, 0, "Москва");
    form->show();
    // Key events go to the focus widget, which exists only in an active window. A null result
    // makes the caller's QVERIFY(form) fail before anything is dereferenced.
    if (!QTest::qWaitForWindowActive(form.get())) return nullptr;
    return form;
}

// True when the table is exactly what a new calculation for n towns lays out. Row 0 and column 0
// hold headings, so n towns take n + 1 columns and rows; 5 towns give 36 cells, and each one is
// compared.
bool IsFreshTable(const TForm1& form, int n) {
    const salesman::DistanceTable& table = form.DataGrid->Table();
    if (table.ColCount() != n + 1 || table.RowCount() != n + 1) return false;
    for (int c = 0; c <= n; ++c) {
        for (int r = 0; r <= n; ++r) {
            std::string expected;
            if (c == 0 && r == 0) {
                expected = "Города";
            } else if (c == 0 || r == 0) {
                // One of the two indexes is zero here, so their sum is the town's number: column
                // 0, row 3 gives 3, and so does column 3, row 0.
                expected = salesman::DefaultTownName(c + r);
            } else if (c == r) {
                expected = "0";
            }
            // Off the diagonal, expected is still the empty string, so a single leftover road such
            // as "12" makes the table not fresh.
            if (table.Cell(c, r) != expected) return false;
        }
    }
    return true;
}

}  // namespace

// Qt Test runs the slots in the order they are declared and calls init before each data row. A new
// test belongs above sessionEndClosesWithoutQuestion, which makes the application quit.
class NewAndCloseCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }

    // An empty saveAs stands for a cancelled save dialog. Only the answer Cancel keeps the old
    // table. Yes with a cancelled save dialog still lays out the new one, as No does, and in both
    // cases Modified stays true.
    void newCalculation_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<std::optional<QString>>("saveAs");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("modifiedAfter");
        const std::optional<QString> none;
        // The name has no extension; the tests look for "saved.dzk", so saving has to add it.
        const std::optional<QString> saved = QStringLiteral("saved");
        QTest::newRow("unchanged: no question")
            << false << Answer::Cancel << none << true << false << true << false;
        QTest::newRow("Yes, file written")
            << true << Answer::Yes << saved << false << true << true << false;
        QTest::newRow("Yes, save dialog cancelled")
            << true << Answer::Yes << none << false << true << true << true;
        QTest::newRow("No") << true << Answer::No << none << false << true << true << true;
        QTest::newRow("Cancel") << true << Answer::Cancel << none << false << true << false << true;
    }

    // From 5 towns to 8; the file, when one is written, holds the 5-town table as on screen.
    void newCalculation() {
        QFETCH(bool, modified);
        QFETCH(Answer, answer);
        QFETCH(std::optional<QString>, saveAs);
        QFETCH(bool, byKey);
        QFETCH(bool, asked);
        QFETCH(bool, reset);
        QFETCH(bool, modifiedAfter);
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = modified;
        boxes.answers = {answer};
        // Both answers are prepared before the command starts, because the command runs its
        // dialogs to the end before control comes back to the test.
        TaskFileDialog::QueueAnswer(saveAs);

        if (byKey) {
            // The driver is armed before the key press, since keyClick returns only when the modal
            // dialog has closed. A QVERIFY that fails in here leaves just the lambda; OnNextModal
            // then closes the window.
            OnNextModal([](QWidget* modal) {
                auto* dialog = qobject_cast<TForm2*>(modal);
                QVERIFY(dialog != nullptr);
                RetypeCount(*dialog, QStringLiteral("8"));
                QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            });
            QTest::keyClick(Focused(), Qt::Key_N, Qt::ControlModifier);
        } else {
            RunNewCalculation(*form, CountAnswer::Ok, QStringLiteral("8"));
        }

        QCOMPARE(boxes.Kinds(), asked ? QStringList{"confirm"} : QStringList{});
        if (asked) QCOMPARE(boxes.boxes[0].text, kNewQuestion);
        QCOMPARE(Modified, modifiedAfter);
        if (reset) {
            QCOMPARE(form->TownCount, 8);
            QVERIFY(IsFreshTable(*form, 8));
        } else {
            QCOMPARE(form->TownCount, 5);
            QCOMPARE(form->DataGrid->Table().RowCount(), 6);
            QCOMPARE(Cell(*form, 2, 1), std::string("12"));
            QCOMPARE(Cell(*form, 1, 0), std::string("Москва"));
        }
        // In the rows where nothing is saved, the file does not exist and the list of lines must
        // be empty.
        const QStringList lines = FileLines(dir.Path(QStringLiteral("saved.dzk")));
        if (saveAs && answer == Answer::Yes) {
            // One line for the town count, then one for each of the 6 x 6 cells, headings
            // included.
            QCOMPARE(lines.size(), 1 + 36);
            QCOMPARE(lines[0], QStringLiteral("5"));
            QCOMPARE(lines[1], QStringLiteral("Города"));
            // Cells are written column by column, so cell (c, r) is at index 1 + c * 6 + r: (1, 0)
            // is at 7, (2, 1) at 14 and (5, 5) at 36, the last line.
            QCOMPARE(lines[1 + 1 * 6 + 0], QStringLiteral("Москва"));
            QCOMPARE(lines[1 + 2 * 6 + 1], QStringLiteral("12"));
            QCOMPARE(lines[1 + 5 * 6 + 5], QStringLiteral("0"));
        } else {
            QVERIFY(lines.isEmpty());
        }

        // Exit asks exactly when changes are unsaved; "Cancel" keeps the window open.
        boxes.boxes.clear();
        boxes.answers = {Answer::Cancel};
        form->N10->trigger();
        QCOMPARE(boxes.Kinds(), modifiedAfter ? QStringList{"confirm"} : QStringList{});
        QCOMPARE(form->isVisible(), modifiedAfter);
        if (modifiedAfter) QCOMPARE(boxes.boxes[0].text, kExitQuestion);
    }

    // The count dialog comes before the save question: although Modified is true, cancelling the
    // count shows no box and leaves table and flag alone. The global Form2 must be null again once
    // the dialog is gone.
    void countDialogCancelled() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = true;
        RunNewCalculation(*form, CountAnswer::Cancel);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(form->TownCount, 5);
        QCOMPARE(Cell(*form, 2, 1), std::string("12"));
        QVERIFY(Modified);
        QVERIFY(salesman::ui::Form2 == nullptr);
    }

    // Closed by its frame, the dialog leaves the count: the table is laid out afresh at the
    // present size, names and roads back to a new table's.
    void countDialogClosedByFrame() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = false;
        RunNewCalculation(*form, CountAnswer::Frame);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(form->TownCount, 5);
        // TownCount is 5 both before and after, so only the cells show that the table was laid out
        // again: the "12" and the renamed town must be gone.
        QVERIFY(IsFreshTable(*form, 5));
        QVERIFY(!Modified);
    }

    // The editor open on a road cell is committed before the table is emptied: its text
    // neither survives into the new table nor comes back when the editor would have closed.
    void newCalculationWithOpenEditor() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        // The flag is cleared before typing, so the question expected below proves that typing in
        // the editor alone marks the table as modified.
        Modified = false;
        form->DataGrid->SelectCell(3, 2);
        form->DataGrid->ShowEditor();
        QVERIFY(form->DataGrid->EditorOpen());
        QTest::keyClicks(form->DataGrid->Editor(), QStringLiteral("77"));
        // The typed text is in the table while the editor is still open.
        QCOMPARE(Cell(*form, 3, 2), std::string("77"));
        boxes.answers = {Answer::No};

        RunNewCalculation(*form, CountAnswer::Ok, QStringLiteral("4"));
        QCOMPARE(boxes.Kinds(), QStringList{"confirm"});
        QVERIFY(!form->DataGrid->EditorOpen());
        // Moving to another cell is what would make a leftover editor write its text back, so the
        // table is checked after it. Cell (3, 2) also exists in a 4-town table, where a stray "77"
        // would be found.
        form->DataGrid->SelectCell(1, 1);
        QVERIFY(IsFreshTable(*form, 4));
    }

    // A save that fails keeps the table as it is, at its present size, still unsaved.
    void newCalculationSaveFails() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = true;
        boxes.answers = {Answer::Yes};
        // The folder does not exist, so the dialog is answered normally and it is the writing that
        // fails.
        TaskFileDialog::QueueAnswer(QStringLiteral("no-such-folder/saved"));
        RunNewCalculation(*form, CountAnswer::Ok, QStringLiteral("8"));
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        QCOMPARE(boxes.Kinds(), (QStringList{"confirm", "error"}));
        QCOMPARE(boxes.boxes[1].text, QStringLiteral("Invalid filename."));
        // The dialog had already accepted 8, so a failed save must leave the old count in force
        // along with the old cells.
        QCOMPARE(form->TownCount, 5);
        QCOMPARE(form->DataGrid->Table().RowCount(), 6);
        QCOMPARE(Cell(*form, 2, 1), std::string("12"));
        QVERIFY(Modified);
    }

    // Exit treats two unsuccessful saves differently: a cancelled save dialog still closes the
    // window with nothing written, while a failed write shows an error and keeps it open.
    void exit_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<std::optional<QString>>("saveAs");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("boxKinds");
        QTest::addColumn<bool>("written");
        const std::optional<QString> none;
        const std::optional<QString> saved = QStringLiteral("saved");
        const QStringList asked{"confirm"};
        QTest::newRow("unchanged")
            << false << Answer::Cancel << none << true << QStringList{} << false;
        QTest::newRow("Yes, file written") << true << Answer::Yes << saved << true << asked << true;
        QTest::newRow("Yes, dialog cancelled")
            << true << Answer::Yes << none << true << asked << false;
        QTest::newRow("No") << true << Answer::No << none << true << asked << false;
        QTest::newRow("Cancel") << true << Answer::Cancel << none << false << asked << false;
        // The value is wrapped explicitly because a row's value must have exactly its column's
        // type; a plain QString would not match.
        QTest::newRow("Yes, save fails")
            << true << Answer::Yes << std::optional<QString>(QStringLiteral("missing/saved"))
            << false << QStringList{"confirm", "error"} << false;
    }

    void exit() {
        QFETCH(bool, modified);
        QFETCH(Answer, answer);
        QFETCH(std::optional<QString>, saveAs);
        QFETCH(bool, closed);
        QFETCH(QStringList, boxKinds);
        QFETCH(bool, written);
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = modified;
        boxes.answers = {answer};
        TaskFileDialog::QueueAnswer(saveAs);

        QTest::keyClick(Focused(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(boxes.Kinds(), boxKinds);
        if (!boxKinds.isEmpty()) QCOMPARE(boxes.boxes[0].text, kExitQuestion);
        QCOMPARE(!form->isVisible(), closed);
        QCOMPARE(QFile::exists(dir.Path(QStringLiteral("saved.dzk"))), written);
        // The window stays open for Cancel and for a failed save, and in both the edits must still
        // be there and still count as unsaved.
        if (!closed) {
            // A refused close changes nothing.
            QVERIFY(Modified);
            QCOMPARE(Cell(*form, 2, 1), std::string("12"));
            QCOMPARE(form->TownCount, 5);
        }
        if (written) QCOMPARE(FileLines(dir.Path(QStringLiteral("saved.dzk"))).size(), 37);
    }

    // A quit that comes while a search runs is refused by the progress window, and Qt gives
    // it up: the session goes on, so a later Exit must still ask about the unsaved table.
    void refusedQuitKeepsTheSaveQuestion() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        // With no delay the progress window appears at once, so there is a modal window for the
        // driver to find.
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(0));
        // This search finds no route and just waits for the stop flag, for 1000 x 10 ms, about ten
        // seconds, at most. It reports whether it was stopped or ran out.
        salesman::ui::SetSearchFunction(
            [](const salesman::LegMatrix&, salesman::SearchControl& control) {
                // Bounded, so that a stop that never comes fails the test instead of hanging.
                for (int i = 0; i < 1000 && !control.stop->load(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                salesman::RoundTrip trip;
                trip.stopped = control.stop->load();
                return trip;
            });
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = true;
        bool refused = false;
        OnNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<salesman::ui::CalculationDialog*>(modal) != nullptr);
            QEvent quit(QEvent::Quit);
            // sendEvent delivers the event before it returns, so the event can live on the stack
            // and its accepted state can be read right after.
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            refused = !quit.isAccepted() && form->isVisible();
        });
        form->N11->trigger();
        // Search function and delay are put back before the checks, because a failing check
        // returns at once and would skip this.
        salesman::ui::SetSearchFunction({});
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(500));
        QVERIFY(refused);
        // Nothing in the driver presses a stop button, so this message shows that the refused quit
        // itself stopped the search.
        QCOMPARE(boxes.Kinds(), QStringList{"plain"});
        QCOMPARE(boxes.boxes[0].text, salesman::ui::StoppedWithoutRouteText());

        boxes.boxes.clear();
        boxes.answers = {Answer::Cancel};
        form->N10->trigger();
        QCOMPARE(boxes.Kinds(), QStringList{"confirm"});
        QCOMPARE(boxes.boxes[0].text, kExitQuestion);
        QVERIFY(form->isVisible());
        QVERIFY(Modified);
    }

    // At log off the session manager makes the application quit: the window closes without
    // asking, although the table has unsaved changes. (Last: the application has quit.)
    void sessionEndClosesWithoutQuestion() {
        WorkingDirectory dir;
        BoxRecorder boxes;
        const auto form = FiveTownWindow();
        QVERIFY(form);
        Modified = true;
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        // The same quit event as in the test above, but with no progress window to refuse it. No
        // answer is prepared, since no box may appear.
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(NewAndCloseCommandsTest)
#include "NewAndCloseCommandsTest.moc"
