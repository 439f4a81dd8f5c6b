#include "CalculationDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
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

constexpr int kFullBar = 1000;

QString StageText(SearchStage stage, std::uint64_t openNodes) {
    switch (stage) {
        case SearchStage::kFirstRoundTrip:
            return QStringLiteral("Этап: поиск первого маршрута");
        case SearchStage::kRootBound:
            return QStringLiteral("Этап: оценка длины снизу");
        case SearchStage::kBranching:
            return QStringLiteral("Этап: перебор вариантов, ждут проверки: %1")
                .arg(QLocale(QLocale::Russian).toString(static_cast<qulonglong>(openNodes)));
        case SearchStage::kFirstInOrder:
            return QStringLiteral("Этап: длина доказана, выбор первого из кратчайших");
    }
    return {};
}

}  // namespace

ProgressFigures DescribeProgress(SearchStage stage, bool found, std::int64_t bestTotal,
                                 bool boundKnown, std::int64_t lowerBound,
                                 std::uint64_t openNodes) {
    ProgressFigures figures;
    figures.stage = StageText(stage, openNodes);
    figures.best = found ? QStringLiteral("Лучший найденный маршрут: %1").arg(bestTotal)
                         : QStringLiteral("Маршрут пока не найден");
    figures.bound = boundKnown
                        ? QStringLiteral("Ни один маршрут не короче, чем: %1").arg(lowerBound)
                        : QStringLiteral("Нижняя граница длины пока не известна");
    if (!found || !boundKnown) {
        figures.gap = QStringLiteral("Разрыв пока не известен");
        return figures;
    }
    if (lowerBound >= bestTotal) {
        // The bound has reached the best total: it is the shortest.
        figures.gapPermille = kFullBar;
        figures.gap = QStringLiteral("Разрыв 0 %: маршрут кратчайший");
        return figures;
    }
    const QLocale russian(QLocale::Russian);
    if (bestTotal <= 0) {
        // Negative lengths: no share of the total makes sense, the difference itself does.
        figures.gap = QStringLiteral("Разрыв %1")
                          .arg(russian.toString(static_cast<qlonglong>(bestTotal - lowerBound)));
        return figures;
    }
    const double share =
        static_cast<double>(std::max<std::int64_t>(lowerBound, 0)) / static_cast<double>(bestTotal);
    // Never full before the two meet, never empty once both are known and the bound is real.
    figures.gapPermille = std::clamp(static_cast<int>(share * kFullBar), 0, kFullBar - 1);
    const double gap =
        100.0 * static_cast<double>(bestTotal - lowerBound) / static_cast<double>(bestTotal);
    // One decimal; a gap too small for it is still no proof, so it never reads as 0.
    figures.gap = gap >= 0.1
                      ? QStringLiteral("Разрыв %1 %").arg(russian.toString(gap, 'f', 1))
                      : QStringLiteral("Разрыв меньше %1 %").arg(russian.toString(0.1, 'f', 1));
    return figures;
}

QString ElapsedText(std::chrono::steady_clock::duration elapsed) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const auto s = seconds % 60;
    const auto m = (seconds / 60) % 60;
    const auto h = seconds / 3600;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

CalculationDialog::CalculationDialog(QWidget* owner, SearchRun& run)
    : QDialog(owner), run_(run), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("CalculationDialog"));
    setWindowTitle(ApplicationTitle());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Идёт поиск кратчайшего маршрута..."), this);
    StageLabel = new QLabel(this);
    StageLabel->setObjectName(QStringLiteral("StageLabel"));
    BestLabel = new QLabel(this);
    BestLabel->setObjectName(QStringLiteral("BestLabel"));
    BoundLabel = new QLabel(this);
    BoundLabel->setObjectName(QStringLiteral("BoundLabel"));
    GapBar = new QProgressBar(this);
    GapBar->setObjectName(QStringLiteral("GapBar"));
    GapBar->setRange(0, kFullBar);
    GapBar->setTextVisible(true);
    GapBar->setAlignment(Qt::AlignCenter);
    TimeLabel = new QLabel(this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    StopButton = new QPushButton(QStringLiteral("Прервать"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setAutoDefault(false);
    connect(StopButton, &QPushButton::clicked, this, &CalculationDialog::StopButtonClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(TimeLabel);
    bottom->addStretch();
    bottom->addWidget(StopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(StageLabel);
    layout->addSpacing(4);
    layout->addWidget(BestLabel);
    layout->addWidget(BoundLabel);
    layout->addWidget(GapBar);
    layout->addSpacing(4);
    layout->addLayout(bottom);
    setMinimumWidth(400);

    // The figures come twice a second at least; the clock wants a finer tick.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &CalculationDialog::Refresh);
    timer_->start();
    Refresh();
}

void CalculationDialog::Refresh() {
    bool done = false;
    SearchStage stage = SearchStage::kFirstRoundTrip;
    bool found = false;
    bool boundKnown = false;
    std::int64_t bestTotal = 0;
    std::int64_t lowerBound = 0;
    std::uint64_t openNodes = 0;
    std::chrono::steady_clock::time_point started;
    {
        const std::lock_guard lock(run_.mutex);
        done = run_.done;
        stage = run_.stage;
        found = run_.found;
        bestTotal = run_.bestTotal;
        boundKnown = run_.boundKnown;
        lowerBound = run_.lowerBound;
        openNodes = run_.openNodes;
        started = run_.started;
    }
    const ProgressFigures figures =
        DescribeProgress(stage, found, bestTotal, boundKnown, lowerBound, openNodes);
    StageLabel->setText(figures.stage);
    BestLabel->setText(figures.best);
    BoundLabel->setText(figures.bound);
    GapBar->setValue(figures.gapPermille);
    GapBar->setFormat(figures.gap);
    TimeLabel->setText(QStringLiteral("Время поиска: ") +
                       ElapsedText(std::chrono::steady_clock::now() - started));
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
    // The progress window while it is shown. The worker's word that the search has ended
    // reaches it through the relay at once, not at the window's next tick; a word still on
    // its way when the relay goes is dropped with it.
    CalculationDialog* shown = nullptr;
    QObject relay;

    std::unique_ptr<QThread> worker(QThread::create([&] {
        SearchControl control;
        control.stop = &run.stop;
        control.onProgress = [&run](const SearchProgress& progress) {
            const std::lock_guard lock(run.mutex);
            run.stage = progress.stage;
            run.found = progress.found;
            run.bestTotal = progress.bestTotal;
            run.boundKnown = progress.boundKnown;
            run.lowerBound = progress.lowerBound;
            run.openNodes = progress.openNodes;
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
        QMetaObject::invokeMethod(
            &relay,
            [&shown] {
                if (shown != nullptr) {
                    shown->Refresh();
                }
            },
            Qt::QueuedConnection);
    }));
    worker->setStackSize(kWorkerStackSize);
    run.started = std::chrono::steady_clock::now();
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
        shown = &dialog;
        dialog.exec();
        shown = nullptr;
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
