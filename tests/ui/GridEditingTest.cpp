// The editing rules on the real grid: real key and mouse events sent where the user's input
// goes (the focused widget), and the table, the options and Modified read back.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "DistanceGrid.h"
#include "DistanceTable.h"
#include "ModalDriver.h"
#include "Unit1.h"

using salesman::ui::Modified;
using salesman::ui::SelCol;
using salesman::ui::SelRow;

namespace {

// One call of OnSetEditText. The defaulted comparison takes column, row and text together, so
// whole sequences of calls can be compared at once.
struct Edit {
    int col;
    int row;
    QString value;
    friend bool operator==(const Edit&, const Edit&) = default;
};

}  // namespace

// Cells are written (column, row) in the table and in these helpers, while the Qt model takes
// (row, column). Mind the swap wherever model()->index() is called.
class GridEditingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;
    // Points into form_ and is valid from init() to cleanup().
    salesman::ui::DistanceGrid* grid_ = nullptr;
    // Filled by the handler that init() installs, one entry for each call, in order.
    std::vector<Edit> edits_;

    salesman::DistanceTable& Table() { return grid_->Table(); }
    std::string Cell(int col, int row) { return Table().Cell(col, row); }
    // The selection as the program's shared variables have it, with x as the column and y as the
    // row. It is not read from the view, so tests can compare the two.
    static QPoint Sel() { return {SelCol, SelRow}; }

    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. The cell has to be within the visible part.
    void Click(int col, int row) {
        const QRect cell = grid_->visualRect(grid_->model()->index(row, col));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The focused widget is looked up at the moment of the call, so the same helper reaches the
    // grid while the editor is closed and the editor once it is open.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Focused(), key, modifiers);
    }
    // Each character as one key press with its text, Cyrillic included.
    static void Type(const QString& text) {
        // Focus is looked up again for each character, because the first one may open the editor,
        // which must then receive the rest.
        for (const QChar c : text) {
            // Qt's codes for Latin letters are those of the capitals, so "a" (97) is sent as Key_A
            // (65), while the text keeps its case. A Cyrillic letter goes as Key_unknown and is
            // known by its text alone.
            const Qt::Key key =
                c.unicode() < 128 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, Focused(), key, QString(c), Qt::NoModifier);
        }
    }
    // setChecked() changes the state without sending triggered, so it is not the same as a user's
    // click; tests of the click itself call trigger().
    void SetOptions(bool symmetric, bool names) {
        form_->N13->setChecked(symmetric);
        form_->N12->setChecked(names);
    }

private slots:
    void init() {
        salesman::ui::ResetProgramState();
        form_ = MakeMainWindow(QStringLiteral("4"));
        grid_ = form_->DataGrid;
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // Key() and Type() send to whatever has focus, so a test that began with focus elsewhere
        // would prove nothing about the grid.
        QCOMPARE(Focused(), grid_);
        // Count the edit events without changing what they do.
        edits_.clear();
        // Replaces the form's own handler, so it has to pass the call on: without that, the mirror
        // copy and Modified would no longer follow an edit.
        grid_->OnSetEditText = [this](int col, int row, const QString& value) {
            edits_.push_back({col, row, value});
            form_->DataGridSetEditText(col, row, value);
        };
    }

    void cleanup() {
        form_.reset();
        grid_ = nullptr;
    }

    void selectionRule_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("editable");
        // The rows cover four kinds of cell: the corner and the diagonal are locked whatever the
        // option, names are open when the option is on, and the inner cells are open either way.
        QTest::newRow("corner, names off") << 0 << 0 << false << false;
        QTest::newRow("corner, names on") << 0 << 0 << true << false;
        QTest::newRow("name cell (0,2), names off") << 0 << 2 << false << false;
        QTest::newRow("name cell (0,2), names on") << 0 << 2 << true << true;
        QTest::newRow("name cell (3,0), names on") << 3 << 0 << true << true;
        QTest::newRow("diagonal, names off") << 2 << 2 << false << false;
        QTest::newRow("diagonal, names on") << 2 << 2 << true << false;
        QTest::newRow("inner, names off") << 1 << 3 << false << true;
        QTest::newRow("inner, names on") << 3 << 1 << true << true;
    }

    void selectionRule() {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(bool, names);
        QFETCH(bool, editable);
        SetOptions(true, names);
        // By mouse (from elsewhere, so that the click moves the current cell).
        Click(col == 4 ? 3 : 4, 4);
        Click(col, row);
        QCOMPARE(SelCol, col);
        QCOMPARE(SelRow, row);
        QCOMPARE(grid_->Editing(), editable);
        // By keyboard: leave the cell and come back.
        Key(row == 4 ? Qt::Key_Up : Qt::Key_Down);
        // For (1, 3), Down goes to row 4 and Up returns to 3. A cell in row 4, the last one, would
        // be left upwards instead, as Down could not move from it.
        QCOMPARE(SelRow, row == 4 ? 3 : row + 1);
        Key(row == 4 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(SelCol, col);
        QCOMPARE(SelRow, row);
        QCOMPARE(grid_->Editing(), editable);
        // A digit opens the editor exactly where editing is allowed.
        Key(Qt::Key_7);
        QCOMPARE(grid_->EditorOpen(), editable);
        // True on the left means that the digit reached the table while the editor was still open.
        // On a locked cell the old text has to remain.
        QCOMPARE(Cell(col, row) == "7", editable);
    }

    void keyboardAndMouseKeepSelInStep() {
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        Key(Qt::Key_Down);
        // From the corner (0, 0), two steps right and one down.
        QCOMPARE(Sel(), QPoint(2, 1));
        Key(Qt::Key_End);
        QCOMPARE(Sel(), QPoint(4, 1));
        Click(1, 3);
        QCOMPARE(Sel(), QPoint(1, 3));
        // The current cell is kept in three places: SelCol and SelRow, the view's current index
        // and the table's own position. Mouse and keyboard have to move them together.
        QCOMPARE(grid_->currentIndex(), grid_->model()->index(3, 1));
        QCOMPARE(QPoint(Table().CurrentCol(), Table().CurrentRow()), QPoint(1, 3));
    }

    void shrinkMovesSelection() {
        Click(3, 4);
        QVERIFY(grid_->Editing());
        Table().SetColCount(3);
        // Columns 0 to 2 remain, so the selection moves from column 3 to the last one left and
        // keeps its row. Cutting the rows to three then brings row 4 to 2 in the same way.
        QCOMPARE(Sel(), QPoint(2, 4));
        QCOMPARE(grid_->currentIndex(), grid_->model()->index(4, 2));
        Table().SetRowCount(3);
        QCOMPARE(Sel(), QPoint(2, 2));
        QVERIFY(!grid_->Editing());  // the diagonal
    }

    void namesOptionAppliesFromNextSelection() {
        Click(0, 2);
        QVERIFY(!grid_->Editing());
        form_->N12->trigger();
        QVERIFY(form_->N12->isChecked());
        // Whether a cell may be edited is settled when it is selected, so switching the option
        // does not unlock the current one.
        QVERIFY(!grid_->Editing());
        // A character that passes the filter on a locked cell neither edits nor searches.
        Type(QStringLiteral("Г"));
        QVERIFY(!grid_->EditorOpen());
        QCOMPARE(Sel(), QPoint(0, 2));
        QCOMPARE(Cell(0, 2), std::string("Город №2"));
        // A click on the locked current cell selects it again; the next click edits it.
        Click(0, 2);
        QVERIFY(grid_->Editing());
        QVERIFY(!grid_->EditorOpen());
        Click(0, 2);
        QVERIFY(grid_->EditorOpen());
        // Opening the editor does not count as a change; leaving it would.
        QVERIFY(!Modified);
    }

    void droppedCharactersDoNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("letter") << int(Qt::Key_A) << 0;
        QTest::newRow("minus") << int(Qt::Key_Minus) << 0;
        QTest::newRow("full stop") << int(Qt::Key_Period) << 0;
        QTest::newRow("space") << int(Qt::Key_Space) << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
    }

    void droppedCharactersDoNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Table().SetCell(2, 3, "15");
        // The digits 99 would pass the key filter, so a paste that got through would show in the
        // cell.
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        Click(2, 3);
        // Closed editor: no editor opens, no cell search moves the selection.
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!grid_->EditorOpen());
        QCOMPARE(Sel(), QPoint(2, 3));
        // Open editor: the text stays, and Enter does not close it.
        Key(Qt::Key_F2);
        QVERIFY(grid_->EditorOpen());
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(grid_->EditorOpen());
        QCOMPARE(grid_->Editor()->text(), QStringLiteral("15"));
        QCOMPARE(Cell(2, 3), std::string("15"));
        // Neither the dropped keys nor the direct SetCell() above raises an edit event. Leaving
        // the open editor would, so the checks are made before that.
        QVERIFY(edits_.empty());
        QVERIFY(!Modified);
    }

    void mirrorFollowsEachKeystroke_data() {
        QTest::addColumn<bool>("symmetric");
        QTest::newRow("symmetric on") << true;
        QTest::newRow("symmetric off") << false;
    }

    void mirrorFollowsEachKeystroke() {
        QFETCH(bool, symmetric);
        SetOptions(symmetric, false);
        // A text in the mirror cell tells "left alone" from "emptied" when the option is off.
        Table().SetCell(3, 2, "old");
        Click(2, 3);
        const std::string untouched = "old";
        Type(QStringLiteral("1"));
        // The first digit both opens the editor and becomes its text; the second is typed into the
        // open editor.
        QVERIFY(grid_->EditorOpen());
        QCOMPARE(Cell(2, 3), std::string("1"));
        QCOMPARE(Cell(3, 2), symmetric ? std::string("1") : untouched);
        Type(QStringLiteral("2"));
        QCOMPARE(Cell(3, 2), symmetric ? std::string("12") : untouched);
        Key(Qt::Key_Backspace);
        QCOMPARE(Cell(2, 3), std::string("1"));
        QCOMPARE(Cell(3, 2), symmetric ? std::string("1") : untouched);
        // Leaving fires once more, with the unchanged text.
        Key(Qt::Key_Down);
        QVERIFY(!grid_->EditorOpen());
        // The calls are for 1, then 12, then 1 after Backspace, then 1 again on leaving. The copy
        // into (3, 2) adds none of its own, so an edit cannot set off a chain of mirror edits.
        const std::vector<Edit> expected{{2, 3, "1"}, {2, 3, "12"}, {2, 3, "1"}, {2, 3, "1"}};
        QVERIFY(edits_ == expected);
        QVERIFY(Modified);
    }

    void typingInsideTheTextKeepsTheCaret() {
        Table().SetCell(1, 3, "15");
        Click(1, 3);
        Key(Qt::Key_F2);
        Key(Qt::Key_Home);
        Type(QStringLiteral("98"));
        // If writing to the table put the caret back at the end, the 8 would land after 915 and
        // give 9158.
        QCOMPARE(Cell(1, 3), std::string("9815"));
        // The options are as the window starts with them, and symmetric is on then.
        QCOMPARE(Cell(3, 1), std::string("9815"));
    }

    void backspaceOnClosedEditorEmptiesCellAndMirror() {
        Table().SetCell(2, 3, "45");
        Table().SetCell(3, 2, "45");
        Click(2, 3);
        // With the editor closed, Backspace clears the whole text, not just the last digit as it
        // does in an open editor.
        Key(Qt::Key_Backspace);
        QVERIFY(grid_->EditorOpen());
        QCOMPARE(Cell(2, 3), std::string());
        QCOMPARE(Cell(3, 2), std::string());
        QVERIFY(Modified);
    }

    void typedDigitReplacesWholeText() {
        Table().SetCell(1, 2, "345");
        Click(1, 2);
        Type(QStringLiteral("8"));
        // The digit replaces 345 rather than making 3458; F2 is the way to keep the text and add
        // to it.
        QCOMPARE(Cell(1, 2), std::string("8"));
    }

    void openingAndLeavingSetsModified_data() {
        QTest::addColumn<int>("leaveBy");
        QTest::newRow("arrow key") << 0;
        QTest::newRow("click on another cell") << 1;
        QTest::newRow("click on empty grid area") << 2;
    }

    // Leaving an open editor fires one edit event even if the text is the same. That is why
    // Modified becomes true here although the cell still holds 5.
    void openingAndLeavingSetsModified() {
        QFETCH(int, leaveBy);
        Table().SetCell(1, 2, "5");
        Click(1, 2);
        Key(Qt::Key_F2);
        QVERIFY(grid_->EditorOpen());
        QLineEdit* editor = grid_->Editor();
        QCOMPARE(editor->cursorPosition(), 1);  // F2: caret at the end, nothing selected
        QVERIFY(!editor->hasSelectedText());
        QVERIFY(!Modified);
        QVERIFY(edits_.empty());
        switch (leaveBy) {
            case 0:
                Key(Qt::Key_Down);
                break;
            case 1:
                Click(3, 3);
                break;
            default:
                // The point is 5 pixels inside the lower right corner. It has to lie beyond the
                // last cell, or this row would repeat the click on another cell.
                QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {},
                                  grid_->viewport()->rect().bottomRight() - QPoint(5, 5));
        }
        QVERIFY(!grid_->EditorOpen());
        QVERIFY(Modified);
        QCOMPARE(edits_.size(), std::size_t{1});
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        QVERIFY((edits_.front() == Edit{1, 2, "5"}));
        QCOMPARE(Cell(2, 1), std::string("5"));  // symmetric on: copied on leaving
    }

    void clickOnCurrentEditableCellOpensEditorWithTextSelected() {
        Table().SetCell(3, 1, "27");
        Click(3, 1);
        // The first click just makes the cell current; a click on a cell that is already current
        // opens the editor.
        QVERIFY(!grid_->EditorOpen());
        Click(3, 1);
        QVERIFY(grid_->EditorOpen());
        QCOMPARE(grid_->Editor()->selectedText(), QStringLiteral("27"));
    }

    void namesEditing() {
        SetOptions(false, true);
        Click(0, 2);
        // The letters, the minus and the space all pass in a name cell, while an inner cell drops
        // them.
        Type(QStringLiteral("Тула-1 a"));
        QCOMPARE(Cell(0, 2), std::string("Тула-1 a"));
        QCOMPARE(Cell(2, 0), std::string("Тула-1 a"));  // names option mirrors the name
        // Enter passes in a name cell: it closes the editor and opens it again.
        Key(Qt::Key_Return);
        QVERIFY(!grid_->EditorOpen());
        Key(Qt::Key_Return);
        QVERIFY(grid_->EditorOpen());
        QCOMPARE(grid_->Editor()->selectedText(), QStringLiteral("Тула-1 a"));
        // Names option off while editing, symmetric off: the copy stops.
        form_->N12->trigger();
        // End removes the selection left by Enter; without it the b would replace the whole name.
        Key(Qt::Key_End);
        Type(QStringLiteral("b"));
        QCOMPARE(Cell(0, 2), std::string("Тула-1 ab"));
        // The copy made earlier stays as it was; it is neither updated nor emptied.
        QCOMPARE(Cell(2, 0), std::string("Тула-1 a"));
    }

    void pasteBypassesKeyFilterButNotEditRule() {
        QGuiApplication::clipboard()->setText(QStringLiteral("x5"));
        Click(2, 1);
        Key(Qt::Key_F2);
        // Called directly because Ctrl+V is dropped by the key filter. The pasted x, which could
        // not be typed here, is stored, yet the text still goes through the edit event and so
        // reaches the mirror cell and sets Modified.
        grid_->Editor()->paste();
        QCOMPARE(Cell(2, 1), std::string("x5"));
        QCOMPARE(Cell(1, 2), std::string("x5"));
        QVERIFY(Modified);
    }

    void composedTextMeetsTheKeyFilter() {
        // Text from an input method counts as typed: each character is filtered.
        Click(1, 4);
        Key(Qt::Key_F2);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("4x-2"));
        QCoreApplication::sendEvent(Focused(), &composed);
        // Of "4x-2", the x and the minus are dropped and 42 is left, though the text came in one
        // event and not as four keys.
        QCOMPARE(Cell(1, 4), std::string("42"));
        QCOMPARE(Cell(4, 1), std::string("42"));
    }

    void symmetricClickCopiesUpperTriangle_data() {
        QTest::addColumn<bool>("startChecked");
        QTest::newRow("turning it off") << true;
        QTest::newRow("turning it on") << false;
    }

    void symmetricClickCopiesUpperTriangle() {
        QFETCH(bool, startChecked);
        form_->N13->setChecked(startChecked);
        Table().SetCell(2, 1, "10");  // above the diagonal: column > row
        Table().SetCell(1, 2, "99");
        Table().SetCell(1, 4, "7");  // below, its source (4, 1) is empty
        Table().SetCell(4, 3, "3");
        Modified = false;
        // The copy runs on a click in either direction, on or off. Cells with column > row are the
        // source: 10 from (2, 1) replaces 99, the empty (4, 1) clears the 7, and 3 from (4, 3)
        // goes to (3, 4).
        form_->N13->trigger();
        QCOMPARE(form_->N13->isChecked(), !startChecked);
        QCOMPARE(Cell(1, 2), std::string("10"));
        QCOMPARE(Cell(1, 4), std::string());
        QCOMPARE(Cell(3, 4), std::string("3"));
        QCOMPARE(Cell(2, 1), std::string("10"));
        QCOMPARE(Cell(0, 2), std::string("Город №2"));
        // The copy writes to the table without edit events, so it does not count as a change by
        // the user.
        QVERIFY(!Modified);
        QVERIFY(edits_.empty());
    }

    void resetTableCommitsOpenEditorFirst() {
        Click(2, 3);
        Key(Qt::Key_F2);
        // A text that no keystroke committed yet reaches the cell when the editor closes.
        grid_->Editor()->setText(QStringLiteral("77"));
        // setText() does not send textEdited, so the new text is still in the editor alone.
        QVERIFY(!Modified);
        // The order matters: the editor closes first and its 77 goes into the old table, then the
        // cells are reset. The other way round, 77 would turn up in cell (2, 3) of the new table.
        salesman::ResetTable(Table(), 3);
        QVERIFY(!grid_->EditorOpen());
        QVERIFY(Modified);
        QCOMPARE(edits_.size(), std::size_t{1});
        QVERIFY((edits_.front() == Edit{2, 3, "77"}));
        QCOMPARE(Sel(), QPoint(0, 0));
        QVERIFY(!grid_->Editing());
        QCOMPARE(Cell(2, 3), std::string());
        QCOMPARE(Table().ColCount(), 4);
        // The selection is back on the corner, which is locked, so the digit has no effect.
        Type(QStringLiteral("5"));
        QCOMPARE(Cell(0, 0), std::string("Города"));
    }

    void modelKeepsItsContract() {
        // Watches the model's signals through every resize below and reports a breach as a failure
        // of this test.
        QAbstractItemModelTester tester(grid_->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        salesman::ResetTable(Table(), 7);
        // Created after the reset, so the single signal counted is the one from SetCell().
        QSignalSpy changes(grid_->model(), &QAbstractItemModel::dataChanged);
        Table().SetCell(3, 5, "8");
        QCOMPARE(changes.size(), 1);
        // Cell (3, 5) is column 3, row 5, hence index(5, 3).
        QCOMPARE(changes.front().at(0).toModelIndex(), grid_->model()->index(5, 3));
        QCOMPARE(grid_->model()->index(5, 3).data().toString(), QStringLiteral("8"));
        Table().SetColCount(2);
        Table().SetRowCount(12);
        // The sizes go through the extremes, down to no towns at all and up again, while the
        // tester is still attached.
        salesman::ResetTable(Table(), 0);
        salesman::BuildTable(Table(), 3);
        QCOMPARE(grid_->model()->rowCount(), 4);
        QCOMPARE(grid_->model()->index(2, 1).data().toString(), QString());
        QCOMPARE(grid_->model()->index(0, 2).data().toString(), QStringLiteral("Город №2"));
    }
};

QTEST_MAIN(GridEditingTest)
#include "GridEditingTest.moc"
