#include "CalculationDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "MessageBoxes.h"
#include "RouteMessage.h"

namespace salesman::ui {

namespace {

std::chrono::milliseconds& ProgressDelay() {
    static std::chrono::milliseconds delay{kDefaultProgressDelay};
    return delay;
}

SearchFunction& Search() {
    static SearchFunction search;
    return search;
}

// Deep branch and bound on large tables needs more than a default thread stack, the more so
// in a sanitizer build.
constexpr uint kWorkerStackSize = 64U * 1024U * 1024U;

QString Figure(bool known, std::int64_t value, const QString& unknown) {
    return known ? QString::number(value) : unknown;
}

}  // namespace

CalculationDialog::CalculationDialog(QWidget* owner, SearchRun& run)
    : QDialog(owner), run_(run), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CalculationDialog"));
    setWindowTitle(ApplicationTitle());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Идёт поиск кратчайшего маршрута..."), this);
    BestLabel = new QLabel(this);
    BestLabel->setObjectName(QStringLiteral("BestLabel"));
    BoundLabel = new QLabel(this);
    BoundLabel->setObjectName(QStringLiteral("BoundLabel"));
    StopButton = new QPushButton(QStringLiteral("Прервать"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setAutoDefault(false);
    connect(StopButton, &QPushButton::clicked, this, &CalculationDialog::StopButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(BestLabel);
    layout->addWidget(BoundLabel);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &CalculationDialog::Refresh);
    timer_->start();
    Refresh();
}

void CalculationDialog::Refresh() {
    bool done = false;
    bool found = false;
    bool boundKnown = false;
    std::int64_t bestTotal = 0;
    std::int64_t lowerBound = 0;
    {
        const std::lock_guard lock(run_.mutex);
        done = run_.done;
        found = run_.found;
        bestTotal = run_.bestTotal;
        boundKnown = run_.boundKnown;
        lowerBound = run_.lowerBound;
    }
    BestLabel->setText(QStringLiteral("Лучший найденный маршрут: ") +
                       Figure(found, bestTotal, QStringLiteral("пока не найден")));
    BoundLabel->setText(QStringLiteral("Ни один маршрут не короче, чем: ") +
                        Figure(boundKnown, lowerBound, QStringLiteral("ещё не известно")));
    // The timer keeps running: a search that ended before the window was shown closes it on
    // the first tick of its modal run.
    if (done) {
        accept();
    }
}

void CalculationDialog::StopButtonClick() {
    run_.stop = true;
    StopButton->setEnabled(false);
    StopButton->setText(QStringLiteral("Прерывается..."));
}

void CalculationDialog::reject() {
    // The window closes only when the search has ended; until then Esc asks for a stop.
    StopButtonClick();
}

void CalculationDialog::closeEvent(QCloseEvent* event) {
    bool done = false;
    {
        const std::lock_guard lock(run_.mutex);
        done = run_.done;
    }
    if (done) {
        QDialog::closeEvent(event);
        return;
    }
    StopButtonClick();
    event->ignore();
}

RoundTrip RunRouteSearch(QWidget* owner, const LegMatrix& legs) {
    SearchRun run;
    RoundTrip result;
    std::exception_ptr failure;
    const SearchFunction search = Search();

    std::unique_ptr<QThread> worker(QThread::create([&] {
        SearchControl control;
        control.stop = &run.stop;
        control.onProgress = [&run](const SearchProgress& progress) {
            const std::lock_guard lock(run.mutex);
            run.found = progress.found;
            run.bestTotal = progress.bestTotal;
            run.boundKnown = progress.boundKnown;
            run.lowerBound = progress.lowerBound;
        };
        try {
            result = search ? search(legs, control) : FindShortestRoundTrip(legs, control);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(run.mutex);
            run.done = true;
        }
        run.ended.notify_all();
    }));
    worker->setStackSize(kWorkerStackSize);
    // Whatever happens on this thread, the worker is stopped and joined before its state goes.
    struct Join {
        SearchRun& run;
        QThread& thread;
        ~Join() {
            run.stop = true;
            thread.wait();
        }
    } join{run, *worker};
    worker->start();

    bool done = false;
    {
        std::unique_lock lock(run.mutex);
        done = run.ended.wait_for(lock, ProgressDelay(), [&run] { return run.done; });
    }
    if (!done) {
        CalculationDialog dialog(owner, run);
        dialog.exec();
    }
    worker->wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

QString SearchResultText(const RoundTrip& trip, const std::vector<std::string>& names) {
    if (!trip.stopped) {
        return QString::fromStdString(RouteMessage(trip, names));
    }
    if (!trip.found) {
        return StoppedWithoutRouteText();
    }
    // The note comes first: a box listing many towns can be taller than the screen.
    return StoppedWithRouteNote() + QStringLiteral("\r\n\r\n") +
           QString::fromStdString(RouteMessage(trip, names));
}

QString StoppedWithRouteNote() {
    return QStringLiteral("Поиск прерван: маршрут может быть не самым коротким.");
}

QString StoppedWithoutRouteText() {
    return QStringLiteral("Поиск прерван: маршрут не найден.");
}

void SetProgressDelay(std::chrono::milliseconds delay) {
    ProgressDelay() = delay;
}

void SetSearchFunction(SearchFunction search) {
    Search() = std::move(search);
}

}  // namespace salesman::ui
