// Calculate: the result box built from the table, the conversion error, the progress window
// of a long search and its stop button; and the wiring of Help and About.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CalculationDialog.h"
#include "CommandTestSupport.h"
#include "DistanceGrid.h"
#include "FastSearch.h"
#include "RouteMessage.h"
#include "Unit3.h"

using salesman::ui::Modified;

namespace {

// One cell to write: from is the column and to the row, so a zero in from addresses a town's name
// in column 0. The length stays text so that rows can hold names and malformed numbers too.
struct Road {
    int from;
    int to;
    const char* length;
};

// Builds the head of an expected result box: one name per line, then the underscore line. The
// caller appends the total, so three names and "23" make five lines.
QString Names(std::initializer_list<const char*> names) {
    QString text;
    for (const char* name : names) text += QString::fromUtf8(name) + QStringLiteral("\r\n");
    return text + QStringLiteral("__________\r\n");
}

// Every cell of the table as text.
QStringList Snapshot(const TForm1& form) {
    // Cells are gathered column by column in a fixed order, so two snapshots of a table of the
    // same size can be compared entry by entry.
    const salesman::DistanceTable& table = form.DataGrid->Table();
    QStringList cells;
    for (int c = 0; c < table.ColCount(); ++c) {
        for (int r = 0; r < table.RowCount(); ++r) {
            cells << QString::fromStdString(table.Cell(c, r));
        }
    }
    return cells;
}

// A window of n towns with only the given roads (the diagonal holds "0").
std::unique_ptr<TForm1> WindowWithRoads(int n, const std::vector<Road>& roads) {
    auto form = MakeMainWindow(QString::number(n));
    for (const Road& road : roads) {
        // Writes straight into the table, without going through the grid's editing, so any text
        // can be placed in any cell.
        form->DataGrid->Table().SetCell(road.from, road.to, road.length);
    }
    return form;
}

// Restores the real search and its delay whatever a test did.
struct SearchHooks {
    // Declared at the start of a test so that its destructor also runs when a failed QVERIFY or
    // QCOMPARE returns early. Copying is ruled out, because a copy's destructor would reset the
    // hooks while the test still needs them.
    SearchHooks() = default;
    SearchHooks(const SearchHooks&) = delete;
    SearchHooks& operator=(const SearchHooks&) = delete;
    ~SearchHooks() {
        salesman::ui::SetSearchFunction({});
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(500));
    }
};

}  // namespace

// Lets QtTest carry a vector of roads as a data column. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Road>)

class CalculateCommandTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and again before each data row, so program-wide
    // state left by one row does not reach the next.
    void init() { salesman::ui::ResetProgramState(); }

    void results_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<std::vector<Road>>("roads");
        QTest::addColumn<QString>("message");
        // The length is passed along with the pointer, so the conversion does not depend on a
        // terminating zero.
        const QString noTrip = QString::fromUtf8(salesman::kNoRoundTripMessage.data(),
                                                 salesman::kNoRoundTripMessage.size());
        // Both directions total 3, so this row also fixes the tie: the trip that comes first in
        // town order is expected.
        QTest::newRow("3 towns, every road 1")
            << 3 << std::vector<Road>{{1, 2, "1"}, {2, 1, "1"}, {1, 3, "1"},
                                      {3, 1, "1"}, {2, 3, "1"}, {3, 2, "1"}}
            << Names({"Город №1", "Город №2", "Город №3"}) + "3";
        // Only 1 -> 3 -> 2 -> 1 has all its roads, for 5 + 7 + 11 = 23.
        QTest::newRow("one way round: 1, 3, 2")
            << 3 << std::vector<Road>{{1, 3, "5"}, {3, 2, "7"}, {2, 1, "11"}}
            << Names({"Город №1", "Город №3", "Город №2"}) + "23";
        // There is no road from 3 to 1, which rules out 1, 2, 3. The other way round gives 15 + 20
        // + 12 = 47.
        QTest::newRow("worked example") << 3
                                        << std::vector<Road>{{1, 2, "10"},
                                                             {2, 1, "12"},
                                                             {1, 3, "15"},
                                                             {2, 3, "20"},
                                                             {3, 2, "20"}}
                                        << Names({"Город №1", "Город №3", "Город №2"}) + "47";
        QTest::newRow("no roads") << 4 << std::vector<Road>{} << noTrip;
        // The roads 1 -> 2 -> 3 reach every town, but without 3 -> 1 the trip can't close.
        QTest::newRow("a path through all, no way back")
            << 3 << std::vector<Road>{{1, 2, "1"}, {2, 3, "1"}} << noTrip;
        // If -1 counted as a length, 1, 2, 3 would win with a total of -1. The expected 4 + 6 + 9
        // = 19 shows that the road is treated as absent, while the zeros elsewhere are real
        // lengths.
        QTest::newRow("-1 is no road, 0 is a road")
            << 3 << std::vector<Road>{{1, 2, "0"}, {2, 3, "0"}, {3, 1, "-1"},
                                      {1, 3, "4"}, {3, 2, "6"}, {2, 1, "9"}}
            << Names({"Город №1", "Город №3", "Город №2"}) + "19";
        // The first two entries write names into column 0, and the box must use them. Town 2 was
        // not renamed and keeps its default name.
        QTest::newRow("renamed towns") << 3
                                       << std::vector<Road>{{0, 1, "Тула"},
                                                            {0, 3, "Орёл"},
                                                            {1, 3, "5"},
                                                            {3, 2, "7"},
                                                            {2, 1, "11"}}
                                       << Names({"Тула", "Орёл", "Город №2"}) + "23";
    }

    // The whole text of the result box; the table and Modified are left as they were.
    void results() {
        QFETCH(int, n);
        QFETCH(std::vector<Road>, roads);
        QFETCH(QString, message);
        BoxRecorder boxes;
        const auto form = WindowWithRoads(n, roads);
        const QStringList before = Snapshot(*form);
        // The same window calculates twice, with Modified off and then on, to show that the
        // command neither sets nor clears it.
        for (const bool modified : {false, true}) {
            // Emptied before each pass, so that exactly one box is expected from each calculation.
            boxes.boxes.clear();
            Modified = modified;
            // trigger() runs the command before it returns, so the box has been recorded by the
            // next line.
            form->N11->trigger();
            QCOMPARE(boxes.Kinds(), QStringList{"plain"});
            QCOMPARE(boxes.boxes[0].text, message);
            QCOMPARE(Modified, modified);
            QCOMPARE(Snapshot(*form), before);
        }
    }

    void badCell_data() {
        QTest::addColumn<std::vector<Road>>("roads");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << std::vector<Road>{{2, 1, "abc"}}
                                 << "'abc' is not a valid integer value.";
        // Reading goes column by column: the lower column is named, then the lower row.
        QTest::newRow("two bad cells, lower column first")
            << std::vector<Road>{{3, 1, "zz"}, {2, 3, "1a"}}
            << "'1a' is not a valid integer value.";
        // The trailing space in "1 " is enough to make a cell invalid. Row 1 is read before row 3,
        // so it is the one named although it was written second.
        QTest::newRow("same column, lower row first")
            << std::vector<Road>{{2, 3, "x"}, {2, 1, "1 "}} << "'1 ' is not a valid integer value.";
        // Diagonal cells are read and checked too, although no round trip uses them.
        QTest::newRow("diagonal") << std::vector<Road>{{1, 1, "-"}}
                                  << "'-' is not a valid integer value.";
    }

    // The error box names the cell; no result is shown.
    void badCell() {
        QFETCH(std::vector<Road>, roads);
        QFETCH(QString, message);
        BoxRecorder boxes;
        const auto form = WindowWithRoads(3, roads);
        form->show();
        // The command is given by a key press here, so the window has to be active before the key
        // is sent to the focused widget.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Modified = false;
        QTest::keyClick(Focused(), Qt::Key_F5);
        QCOMPARE(boxes.Kinds(), QStringList{"error"});
        QCOMPARE(boxes.boxes[0].text, message);
        QVERIFY(!Modified);
    }

    void stoppedSearch_data() {
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("how");  // 0 the button, 1 Esc, 2 the close box
        QTest::addColumn<QString>("message");
        const QString note = salesman::ui::StoppedWithRouteNote();
        // The stop note comes first, then an empty line, then the same text as an ordinary result.
        // The total of 42 comes from the replaced search, not from the table.
        QTest::newRow("route found, button")
            << true << 0 << note + "\r\n\r\n" + Names({"Город №1", "Город №3", "Город №2"}) + "42";
        QTest::newRow("route found, Esc")
            << true << 1 << note + "\r\n\r\n" + Names({"Город №1", "Город №3", "Город №2"}) + "42";
        QTest::newRow("none found, close box")
            << false << 2 << salesman::ui::StoppedWithoutRouteText();
    }

    // A search that runs until it is told to stop: the progress window shows its figures,
    // and stopping gives the best round trip so far with the note, or the not-found text.
    void stoppedSearch() {
        QFETCH(bool, found);
        QFETCH(int, how);
        QFETCH(QString, message);
        BoxRecorder boxes;
        SearchHooks hooks;
        // With no delay the progress window opens at once; the search below ends only when it is
        // stopped through that window or its wait runs out.
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(0));
        salesman::ui::SetSearchFunction(
            [found](const salesman::LegMatrix&, salesman::SearchControl& control) {
                salesman::SearchProgress progress;
                progress.found = found;
                // The total is filled in even when found is false, so the window has to go by the
                // flag and not by the number.
                progress.bestTotal = 42;
                progress.bestTowns = {1, 3, 2};
                progress.boundKnown = true;
                progress.lowerBound = 40;
                // Reported before the wait begins, since the callback further down holds off
                // stopping until the bound of 40 is on screen.
                control.onProgress(progress);
                // Bounded, so that a stop that never comes fails the test instead of hanging.
                for (int i = 0; i < 1000 && !control.stop->load(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                salesman::RoundTrip trip;
                // Takes the real state of the flag. If the wait ran out instead, stopped would be
                // false and the expected stop text would not appear.
                trip.stopped = control.stop->load();
                trip.found = found;
                if (found) {
                    trip.total = 42;
                    trip.towns = {1, 3, 2};
                }
                return trip;
            });
        const auto form = WindowWithRoads(3, {});
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        // The label texts are copied out during the callback, so the checks after trigger() don't
        // need the dialog to exist any more.
        QString best;
        QString bound;
        bool blocked = false;
        // Has to be set up before trigger(), which returns only after the modal window has closed.
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<salesman::ui::CalculationDialog*>(modal);
            // A failure here leaves only the lambda, not the test. The blocked flag then stays
            // false, and the check after trigger() fails.
            QVERIFY(dialog != nullptr);
            // Keeps the event loop running while it waits, so the report can reach the label.
            QTRY_VERIFY(dialog->BoundLabel->text().contains(QLatin1String("40")));
            best = dialog->BestLabel->text();
            bound = dialog->BoundLabel->text();
            // The main window takes no input meanwhile.
            blocked = QApplication::activeModalWidget() == dialog && dialog->isModal();
            switch (how) {
                case 0:
                    QTest::mouseClick(dialog->StopButton, Qt::LeftButton);
                    break;
                case 1:
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    break;
                default:
                    dialog->close();
            }
        });
        form->N11->trigger();
        QVERIFY(blocked);
        // Works in both directions: the total must show when a trip was found, and the 42 that was
        // reported without one must not.
        QCOMPARE(best.contains(QLatin1String("42")), found);
        QVERIFY(bound.contains(QLatin1String("40")));
        QCOMPARE(boxes.Kinds(), QStringList{"plain"});
        QCOMPARE(boxes.boxes[0].text, message);
    }

    void progressFigures_data() {
        // The stage travels as an int and is cast back in the test. The qint64 casts in the rows
        // give each value exactly the type of its column, which QtTest insists on.
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("best");
        QTest::addColumn<bool>("boundKnown");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("stageText");
        QTest::addColumn<QString>("bestText");
        QTest::addColumn<QString>("boundText");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("gapText");
        using salesman::SearchStage;
        const QString noBest = QStringLiteral("Маршрут пока не найден");
        const QString noBound = QStringLiteral("Нижняя граница длины пока не известна");
        const QString noGap = QStringLiteral("Разрыв пока не известен");
        // While the trip or the bound is missing there is nothing to compare, so the bar stays at
        // 0 and the gap is given as unknown, as in the next two rows.
        QTest::newRow("nothing known yet")
            << int(SearchStage::kFirstRoundTrip) << false << qint64(0) << false << qint64(0)
            << "Этап: поиск первого маршрута" << noBest << noBound << 0 << noGap;
        QTest::newRow("a round trip, no bound")
            << int(SearchStage::kRootBound) << true << qint64(200) << false << qint64(0)
            << "Этап: оценка длины снизу"
            << "Лучший найденный маршрут: 200" << noBound << 0 << noGap;
        QTest::newRow("a bound, no round trip")
            << int(SearchStage::kRootBound) << false << qint64(0) << true << qint64(150)
            << "Этап: оценка длины снизу" << noBest << "Ни один маршрут не короче, чем: 150" << 0
            << noGap;
        // The bar shows the bound as thousandths of the best total: 150 of 200 is 750. The gap is
        // the rest, 50 of 200 or 25,0 %. Thousands in the count of waiting nodes are parted by a
        // no-break space.
        QTest::newRow("branching, a quarter apart")
            << int(SearchStage::kBranching) << true << qint64(200) << true << qint64(150)
            << "Этап: перебор вариантов, ждут проверки: 12\u00A0345"
            << "Лучший найденный маршрут: 200"
            << "Ни один маршрут не короче, чем: 150" << 750 << "Разрыв 25,0 %";
        // 999999 of 1000000 is 999,999 thousandths, which must be cut to 999, because a full bar
        // means proven. The gap of 0,0001 % would print as zero, so it is put in words.
        QTest::newRow("nearly met: never full before they meet")
            << int(SearchStage::kBranching) << true << qint64(1000000) << true << qint64(999999)
            << "Этап: перебор вариантов, ждут проверки: 12\u00A0345"
            << "Лучший найденный маршрут: 1000000"
            << "Ни один маршрут не короче, чем: 999999" << 999 << "Разрыв меньше 0,1 %";
        QTest::newRow("met: full")
            << int(SearchStage::kFirstInOrder) << true << qint64(200) << true << qint64(200)
            << "Этап: длина доказана, выбор первого из кратчайших"
            << "Лучший найденный маршрут: 200"
            << "Ни один маршрут не короче, чем: 200" << 1000 << "Разрыв 0 %: маршрут кратчайший";
        // The gap is still measured against the best total: 80 - (-20) = 100, which is 125 % of
        // 80. The bar can't go below 0.
        QTest::newRow("a bound below zero counts as none of the way")
            << int(SearchStage::kRootBound) << true << qint64(80) << true << qint64(-20)
            << "Этап: оценка длины снизу"
            << "Лучший найденный маршрут: 80"
            << "Ни один маршрут не короче, чем: -20" << 0 << "Разрыв 125,0 %";
        // A share of a negative total would mean little, so the plain difference is shown: -10 -
        // (-40) = 30.
        QTest::newRow("negative totals: the difference itself")
            << int(SearchStage::kBranching) << true << qint64(-10) << true << qint64(-40)
            << "Этап: перебор вариантов, ждут проверки: 12\u00A0345"
            << "Лучший найденный маршрут: -10"
            << "Ни один маршрут не короче, чем: -40" << 0 << "Разрыв 30";
    }

    // The progress window's texts and bar for one report, from nothing known to proven.
    void progressFigures() {
        QFETCH(int, stage);
        QFETCH(bool, found);
        QFETCH(qint64, best);
        QFETCH(bool, boundKnown);
        QFETCH(qint64, bound);
        QFETCH(QString, stageText);
        QFETCH(QString, bestText);
        QFETCH(QString, boundText);
        QFETCH(int, bar);
        QFETCH(QString, gapText);
        // The count of 12345 waiting nodes is passed for every stage, yet only the branching rows
        // expect it in the text. No window is needed, since the figures are computed from the
        // arguments alone.
        const salesman::ui::ProgressFigures figures = salesman::ui::DescribeProgress(
            static_cast<salesman::SearchStage>(stage), found, best, boundKnown, bound, 12345);
        QCOMPARE(figures.stage, stageText);
        QCOMPARE(figures.best, bestText);
        QCOMPARE(figures.bound, boundText);
        QCOMPARE(figures.gapPermille, bar);
        QCOMPARE(figures.gap, gapText);
    }

    void elapsedText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0:00";
        QTest::newRow("seconds") << 7 << "0:07";
        QTest::newRow("minutes") << 750 << "12:30";
        // 3723 seconds are 3600 + 2 * 60 + 3. The hour appears only when there is one, and the
        // minutes then get two digits.
        QTest::newRow("hours") << 3723 << "1:02:03";
    }

    void elapsedText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // The added 999 ms must be dropped, not rounded up: 7,999 seconds still read 0:07.
        QCOMPARE(salesman::ui::ElapsedText(std::chrono::seconds(seconds) +
                                           std::chrono::milliseconds(999)),
                 text);
    }

    // The window follows the search's reports as they come: stage, figures, bar and clock.
    void progressWindowFollowsTheSearch() {
        BoxRecorder boxes;
        SearchHooks hooks;
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(0));
        // The handshake between the window's callback and the search: the callback raises it once
        // the first figures have been read, and the search answers with its second report.
        std::atomic<int> step{0};
        salesman::ui::SetSearchFunction(
            [&step](const salesman::LegMatrix&, salesman::SearchControl& control) {
                // No step equals -1, so the first turn reports step 0. After that a report goes
                // out only when the step changes.
                int reported = -1;
                for (int i = 0; i < 1000 && !control.stop->load(); ++i) {
                    const int now = step.load();
                    if (now != reported) {
                        salesman::SearchProgress progress;
                        progress.stage = now == 0 ? salesman::SearchStage::kFirstRoundTrip
                                                  : salesman::SearchStage::kBranching;
                        progress.found = now > 0;
                        // The total and the bound are sent at step 0 too, with both flags still
                        // false, so the first texts show that the flags decide what is displayed.
                        progress.bestTotal = 200;
                        progress.boundKnown = now > 0;
                        progress.lowerBound = 150;
                        progress.openNodes = 37;
                        control.onProgress(progress);
                        reported = now;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                // Returned without setting found, although the second report claimed a trip. The
                // last check expects the not-found text, so the result box follows what the search
                // returns and not its reports.
                salesman::RoundTrip trip;
                trip.stopped = control.stop->load();
                return trip;
            });
        const auto form = WindowWithRoads(3, {});
        QStringList first;
        QStringList later;
        int firstBar = -1;
        int laterBar = -1;
        QString clock;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<salesman::ui::CalculationDialog*>(modal);
            QVERIFY(dialog != nullptr);
            // The stage label is empty until a report has been shown, so text in it means the
            // first figures can be read.
            QTRY_VERIFY(!dialog->StageLabel->text().isEmpty());
            first << dialog->StageLabel->text() << dialog->BestLabel->text()
                  << dialog->BoundLabel->text() << dialog->GapBar->text();
            firstBar = dialog->GapBar->value();
            // Raised only after the first texts and the bar have been stored; otherwise the second
            // report could overwrite them before they were read.
            step = 1;
            // The count of 37 is in the first report as well, but only the branching stage prints
            // it, so seeing it proves that the second report has arrived.
            QTRY_VERIFY(dialog->StageLabel->text().contains(QLatin1String("37")));
            later << dialog->StageLabel->text() << dialog->BestLabel->text()
                  << dialog->BoundLabel->text() << dialog->GapBar->text();
            laterBar = dialog->GapBar->value();
            clock = dialog->TimeLabel->text();
            QTest::mouseClick(dialog->StopButton, Qt::LeftButton);
        });
        form->N11->trigger();
        QCOMPARE(first,
                 (QStringList{"Этап: поиск первого маршрута", "Маршрут пока не найден",
                              "Нижняя граница длины пока не известна", "Разрыв пока не известен"}));
        QCOMPARE(firstBar, 0);
        QCOMPARE(later, (QStringList{"Этап: перебор вариантов, ждут проверки: 37",
                                     "Лучший найденный маршрут: 200",
                                     "Ни один маршрут не короче, чем: 150", "Разрыв 25,0 %"}));
        QCOMPARE(laterBar, 750);
        // Only the start of the clock is compared, which allows any time below ten seconds.
        QVERIFY2(clock.startsWith(QStringLiteral("Время поиска: 0:0")), qPrintable(clock));
        QCOMPARE(boxes.Kinds(), QStringList{"plain"});
        QCOMPARE(boxes.boxes[0].text, salesman::ui::StoppedWithoutRouteText());
    }

    // "Прервать" reaches the search at once, and the window closes as soon as the search has
    // ended: the result box follows the click within a tenth of a second (the window's own
    // refresh tick is as long as that; a loaded machine gets twice the slack).
    void stopAnsweredAtOnce() {
        SearchHooks hooks;
        salesman::ui::SetProgressDelay(std::chrono::milliseconds(0));
        using Clock = std::chrono::steady_clock;
        // Holds the steady clock's tick count as a plain number, so that it can be atomic. It is
        // turned back into a time point after the run.
        std::atomic<Clock::rep> seen{0};
        salesman::ui::SetSearchFunction(
            [&seen](const salesman::LegMatrix&, salesman::SearchControl& control) {
                // Sleeps only 1 ms a turn, so that the polling adds little to the reaction time
                // measured below.
                for (int i = 0; i < 10000 && !control.stop->load(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                seen = Clock::now().time_since_epoch().count();
                salesman::RoundTrip trip;
                trip.stopped = control.stop->load();
                return trip;
            });
        Clock::time_point clicked;
        Clock::time_point boxShown;
        bool stopSetByClick = false;
        // Takes the place of a BoxRecorder, because the moment the result box appears is needed
        // rather than its text. It answers at once, so nothing waits for a user.
        salesman::ui::SetMessageInterceptor([&](const QString&, const QString&) {
            boxShown = Clock::now();
            return salesman::ui::Answer::Cancel;
        });
        const auto form = WindowWithRoads(3, {});
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<salesman::ui::CalculationDialog*>(modal);
            QVERIFY(dialog != nullptr);
            // Let the window run through a few of its own ticks first.
            QTest::qWait(250);
            clicked = Clock::now();
            // Calls the button's handler directly, so the time of a simulated mouse click is not
            // part of the measurement.
            dialog->StopButtonClick();
            // The handler is expected to have disabled the button by the time it returns, without
            // waiting for the search to end.
            stopSetByClick = !dialog->StopButton->isEnabled();
        });
        form->N11->trigger();
        QVERIFY(stopSetByClick);
        // If no box had appeared, boxShown would still hold its default value and this check would
        // fail before the durations are used.
        QVERIFY(boxShown > clicked);
        const auto searchSaw = Clock::time_point(Clock::duration(seen.load())) - clicked;
        const auto closed = boxShown - clicked;
        // Two spans are measured from the same click: 50 ms for the search to see the flag, and
        // 200 ms for the window to close and the box to appear.
        QVERIFY2(searchSaw < std::chrono::milliseconds(50),
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::milliseconds>(searchSaw).count())));
        QVERIFY2(closed < std::chrono::milliseconds(200),
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::milliseconds>(closed).count())));
    }

    void realSearchStopped_data() {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stopped at its first round trip") << false;
        QTest::newRow("stopped before it begins") << true;
    }

    // The real search, told to stop: the box says exactly what the search returned. With the
    // note when it was stopped and a round trip through every town once with its true total
    // when it had one; the not-found text when it had none.
    void realSearchStopped() {
        QFETCH(bool, stopFirst);
        BoxRecorder boxes;
        SearchHooks hooks;
        // Keeps a copy of what the search returned, so the text of the box can be compared with it
        // after the command has finished.
        salesman::RoundTrip returned;
        salesman::ui::SetSearchFunction([&returned, stopFirst](const salesman::LegMatrix& legs,
                                                               salesman::SearchControl& control) {
            std::atomic<bool> stopNow{stopFirst};
            // The real search gets a control of its own, so the test and not the window decides
            // when it stops. Reports are still passed on to the window's control.
            salesman::SearchControl mine;
            mine.stop = &stopNow;
            mine.onProgress = [&](const salesman::SearchProgress& progress) {
                control.onProgress(progress);
                // Set from inside the report, so the search is asked to stop as soon as it
                // announces its first round trip.
                if (progress.found) stopNow = true;
            };
            returned = salesman::FindShortestRoundTrip(legs, mine);
            return returned;
        });
        const int n = 40;
        const auto form = MakeMainWindow(QString::number(n));
        salesman::DistanceTable& table = form->DataGrid->Table();
        // A fixed seed gives the same table on every run. The unsigned product wraps around by
        // definition, and the shift keeps the upper 31 bits, so the lengths run from 10 to 999.
        std::uint64_t seed = 12345;
        for (int a = 1; a <= n; ++a) {
            for (int b = 1; b <= n; ++b) {
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                if (a != b) table.SetCell(a, b, std::to_string(10 + (seed >> 33) % 990));
            }
        }
        form->N11->trigger();
        QCOMPARE(boxes.Kinds(), QStringList{"plain"});
        // A flag that is set before the search begins is seen.
        if (stopFirst) QVERIFY(returned.stopped);
        if (returned.stopped && !returned.found) {
            QCOMPARE(boxes.boxes[0].text, salesman::ui::StoppedWithoutRouteText());
            return;
        }
        QVERIFY(returned.found);
        QStringList lines = boxes.boxes[0].text.split(QStringLiteral("\r\n"));
        // The note must be there exactly when the search was stopped: a missing note and a
        // needless one both fail.
        QCOMPARE(lines.first() == salesman::ui::StoppedWithRouteNote(), returned.stopped);
        if (returned.stopped) {
            QCOMPARE(lines[1], QString());
            // Drops the note and the empty line after it, so both kinds of box have the same
            // layout from here on.
            lines.remove(0, 2);
        }
        // 40 names, the underscore line and the total make 42 lines. The last two are then taken
        // off the end, which leaves only the names.
        QCOMPARE(lines.size(), n + 2);
        const qint64 total = lines.takeLast().toLongLong();
        QCOMPARE(total, returned.total);
        QCOMPARE(lines.takeLast(), QStringLiteral("__________"));
        std::vector<int> towns;
        for (const QString& name : lines) {
            QVERIFY(name.startsWith(QStringLiteral("Город №")));
            // The prefix is seven characters long, so the rest is the town's number: "Город №12"
            // gives 12.
            towns.push_back(name.mid(7).toInt());
        }
        QCOMPARE(towns, returned.towns);
        std::vector<int> sorted = towns;
        std::sort(sorted.begin(), sorted.end());
        // The sorted list must be exactly 1 to n, which rules out missing and repeated towns at
        // once.
        for (int k = 0; k < n; ++k) QCOMPARE(sorted[static_cast<std::size_t>(k)], k + 1);
        qint64 sum = 0;
        for (std::size_t k = 0; k < towns.size(); ++k) {
            // The remainder takes the last town back to the first, so the road that closes the
            // trip is counted. The lengths are read from the table again, independently of the
            // total the search reported.
            sum += std::stoll(table.Cell(towns[k], towns[(k + 1) % towns.size()]));
        }
        QCOMPARE(total, sum);
    }

    // F1 without a help file: the message and no viewer. Ctrl+F1 with an About file: a
    // viewer captioned for About, closed by its button.
    void helpAndAbout() {
        // Gives the test a directory of its own, where it controls which of the two text files
        // exist. At first only About is written.
        WorkingDirectory dir;
        BoxRecorder boxes;
        WriteBytes(dir.Path(QStringLiteral("About")), "Salesman\r\n");
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        QTest::keyClick(Focused(), Qt::Key_F1);
        QCOMPARE(boxes.Kinds(), QStringList{"plain"});
        QCOMPARE(boxes.boxes[0].text, salesman::ui::MissingHelpFileText());

        QString caption;
        QString text;
        // Set up before the key press, because the viewer is modal and the key press returns only
        // after it has closed.
        OnNextModal([&](QWidget* modal) {
            auto* viewer = qobject_cast<TForm3*>(modal);
            QVERIFY(viewer != nullptr);
            caption = viewer->windowTitle();
            text = viewer->RichEdit1->toPlainText();
            QTest::mouseClick(viewer->Button1, Qt::LeftButton);
        });
        QTest::keyClick(Focused(), Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(caption, QStringLiteral("О программе"));
        // The file ends with a line break, which is not part of the text expected in the viewer.
        QCOMPARE(text, QStringLiteral("Salesman"));
        // The global pointer to the viewer must be null again once the viewer has closed.
        QVERIFY(Form3 == nullptr);
        // The single box is still the one from F1, so opening About raised no message.
        QCOMPARE(boxes.boxes.size(), std::size_t{1});

        // The menu's action runs the same command: now the help file is there.
        WriteBytes(dir.Path(QStringLiteral("help")), "F5\n");
        OnNextModal([&](QWidget* modal) {
            auto* viewer = qobject_cast<TForm3*>(modal);
            QVERIFY(viewer != nullptr);
            caption = viewer->windowTitle();
            viewer->close();
        });
        // Once the file exists, the same command opens the viewer instead of the message. This
        // time the window is closed directly and not by its button.
        form->N14->trigger();
        QCOMPARE(caption, QStringLiteral("Как пользоваться ?"));
    }
};

// Supplies main() with an application object. The moc file has to be included after it because the
// class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_MAIN(CalculateCommandTest)
#include "CalculateCommandTest.moc"
