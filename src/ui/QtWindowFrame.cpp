#include "QtWindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace salesman::ui {

namespace {

// The frame's extra width and height over the client area (nothing before the first show).
QSize FrameExtra(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize();
}

}  // namespace

int QtWindowFrame::Width() const {
    return window_.frameGeometry().width();
}

int QtWindowFrame::Height() const {
    return window_.frameGeometry().height();
}

void QtWindowFrame::SetWidth(int width) {
    window_.resize(width - FrameExtra(window_).width(), window_.height());
}

void QtWindowFrame::SetHeight(int height) {
    window_.resize(window_.width(), height - FrameExtra(window_).height());
}

// move() places the frame's top left corner.
void QtWindowFrame::SetLeft(int left) {
    window_.move(left, window_.frameGeometry().top());
}

void QtWindowFrame::SetTop(int top) {
    window_.move(window_.frameGeometry().left(), top);
}

int QtWindowFrame::ScreenWidth() const {
    return ScreenSize().width();
}

int QtWindowFrame::ScreenHeight() const {
    return ScreenSize().height();
}

}  // namespace salesman::ui
