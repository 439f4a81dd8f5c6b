#pragma once

#include <cstdint>

namespace salesman {

// What fitting needs of the main window: its size and place, and the screen's size. The
// window system may adjust a requested size (a minimum, for instance); reading back gives the
// size the window actually took.
class MainWindowFrame {
public:
    virtual ~MainWindowFrame() = default;

    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    [[nodiscard]] virtual int ScreenWidth() const = 0;
    [[nodiscard]] virtual int ScreenHeight() const = 0;
};

// Sizes the main window for a table of n towns (60 pixels a column, 20 a row), at most as
// wide as the screen and 40 pixels less high, and centres it, halves rounded to the even
// neighbour. Any n works, negative too: sizes are worked out in 64 bits and clamped.
void FitMainWindow(MainWindowFrame& frame, std::int32_t n);

}  // namespace salesman
