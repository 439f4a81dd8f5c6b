#pragma once

#include "FitMainWindow.h"

class QWidget;

namespace salesman::ui {

// The main window's outer frame and the primary screen, as FitMainWindow sees them. Sizes and
// places are those of the frame (title bar and borders included); reading back gives what the
// window took, after its minimum size and the window system had their say.
class QtWindowFrame : public MainWindowFrame {
public:
    explicit QtWindowFrame(QWidget& window) : window_(window) {}

    [[nodiscard]] int Width() const override;
    [[nodiscard]] int Height() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetLeft(int left) override;
    void SetTop(int top) override;
    [[nodiscard]] int ScreenWidth() const override;
    [[nodiscard]] int ScreenHeight() const override;

private:
    QWidget& window_;
};

}  // namespace salesman::ui
