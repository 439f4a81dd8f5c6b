#pragma once

#include <QDialog>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FastSearch.h"
#include "RoundTrip.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace salesman::ui {

// One route search on a worker thread, as the window thread sees it: what the search has
// reported so far, whether it has ended, and the flag that asks it to stop.
struct SearchRun {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    SearchStage stage = SearchStage::kFirstRoundTrip;
    bool found = false;
    std::int64_t bestTotal = 0;
    bool boundKnown = false;
    std::int64_t lowerBound = 0;
    std::uint64_t openNodes = 0;
    std::atomic<bool> stop{false};
    // When the search began: the window shows the time spent from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The small window shown while a long search runs, so that the user can judge how far it has
// come and whether it is worth waiting: the stage of the search, the best total found so far,
// the proven lower bound, a bar of how close the two are (full when they meet) with the gap
// in percent, the time spent, and "Прервать", which asks the search to stop. It closes
// itself as soon as the search has ended; Esc and the close box ask for a stop as the
// button does.
class CalculationDialog : public QDialog {
    Q_OBJECT

public:
    CalculationDialog(QWidget* owner, SearchRun& run);

    QLabel* StageLabel;
    QLabel* BestLabel;
    QLabel* BoundLabel;
    QProgressBar* GapBar;
    QLabel* TimeLabel;
    QPushButton* StopButton;

    // Shows the latest figures; closes the window once the search has ended.
    void Refresh();
    void StopButtonClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SearchRun& run_;
    QTimer* timer_;
};

// The texts and the bar of the progress window for one report of the search.
struct ProgressFigures {
    QString stage;
    QString best;
    QString bound;
    int gapPermille = 0;  // how far the bound has come towards the best total: 0..1000
    QString gap;
};
[[nodiscard]] ProgressFigures DescribeProgress(SearchStage stage, bool found,
                                               std::int64_t bestTotal, bool boundKnown,
                                               std::int64_t lowerBound, std::uint64_t openNodes);
// The time spent as the window shows it: "0:07", "12:30", "1:02:03".
[[nodiscard]] QString ElapsedText(std::chrono::steady_clock::duration elapsed);

// Runs the shortest round trip search for legs on a worker thread while this thread waits:
// a search that ends within the delay shows nothing, a longer one shows CalculationDialog
// modally, so the window takes no input and still repaints. The worker is always joined
// before this returns. A stopped search returns the best round trip found so far with
// stopped = true. A failure of the search (out of memory) is thrown on here.
[[nodiscard]] RoundTrip RunRouteSearch(QWidget* owner, const LegMatrix& legs);

// The text of the result box: the round trip or the no-solution text; after a stopped search
// the round trip found so far under a note that it may not be the shortest, or a text saying
// that none was found. names[t - 1] is the name of town t.
[[nodiscard]] QString SearchResultText(const RoundTrip& trip,
                                       const std::vector<std::string>& names);

// The note above the round trip of a stopped search, and the text when it had none yet.
QString StoppedWithRouteNote();
QString StoppedWithoutRouteText();

// Test hooks. How long the search may run before the window shows (about half a second);
// and the search that runs (an empty function: FindShortestRoundTrip).
inline constexpr std::chrono::milliseconds kDefaultProgressDelay{500};
void SetProgressDelay(std::chrono::milliseconds delay);
using SearchFunction = std::function<RoundTrip(const LegMatrix&, SearchControl&)>;
void SetSearchFunction(SearchFunction search);

}  // namespace salesman::ui
