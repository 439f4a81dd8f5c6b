#include "WindowPlacement.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace salesman::ui {

namespace {

QMargins FrameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Watches a just shown window until its frame is known, then places it again once. A window
// that never gets a frame (no window manager) is left alone after a while.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget& window, const QRect& outer)
        : QObject(&window), window_(&window), outer_(outer), used_(FrameMargins(window)) {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The window manager's move of the framed window comes before the first expose.
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) {
            Correct();
        }
        if (type == QEvent::Expose && !leaving_) {
            leaving_ = true;
            QTimer::singleShot(kPatienceMs, this, [this] { deleteLater(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kPatienceMs = 2000;

    void Correct() {
        if (window_ == nullptr || done_) {
            return;
        }
        const QMargins frame = FrameMargins(*window_);
        if (frame == used_ || frame.isNull()) {
            return;
        }
        done_ = true;
        used_ = frame;
        PlaceWindow(*window_, outer_);
        deleteLater();
    }

    QPointer<QWidget> window_;
    QRect outer_;
    QMargins used_;
    bool leaving_ = false;
    bool done_ = false;
};

}  // namespace

void PlaceWindow(QWidget& window, const QRect& outer) {
    const QMargins frame = FrameMargins(window);
    // move() places the frame; resize() sizes the client area inside it.
    window.move(outer.topLeft());
    window.resize(outer.width() - frame.left() - frame.right(),
                  outer.height() - frame.top() - frame.bottom());
}

void PlaceShownWindow(QWidget& window, const QRect& outer) {
    PlaceWindow(window, outer);
    if (window.windowHandle() != nullptr && FrameMargins(window).isNull()) {
        new FramePlacer(window, outer);
    }
}

}  // namespace salesman::ui
