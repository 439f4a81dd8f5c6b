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
class QPushButton;
class QTimer;

namespace salesman::ui {

// One route search on a worker thread, as the window thread sees it: what the search has
// reported so far, whether it has ended, and the flag that asks it to stop.
struct SearchRun {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool found = false;
    std::int64_t bestTotal = 0;
    bool boundKnown = false;
    std::int64_t lowerBound = 0;
    std::atomic<bool> stop{false};
};

// The small window shown while a long search runs: the best total found so far, the proven
// lower bound, and "Прервать", which asks the search to stop. It closes itself when the
// search has ended; Esc and the close box ask for a stop as the button does.
class CalculationDialog : public QDialog {
    Q_OBJECT

public:
    CalculationDialog(QWidget* owner, SearchRun& run);

    QLabel* BestLabel;
    QLabel* BoundLabel;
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
