/*
 * Sizes the window from the town count, limits it to the screen, then centres it. Position comes
 * last because it uses the size read back from the frame.
 */
#include "FitMainWindow.h"

#include <algorithm>
#include <limits>

namespace salesman {

namespace {

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// value / 2, an exact half going to the even neighbour (211.5 gives 212, 210.5 gives 210).
std::int64_t HalfToEven(std::int64_t value) {
    const std::int64_t floor = value >> 1;  // arithmetic shift: rounds towards minus infinity
    // Negative values work too: -3 has floor -2, which is even, so -1.5 gives -2.
    if (value % 2 == 0 || floor % 2 == 0) return floor;
    return floor + 1;
}

}  // namespace

void FitMainWindow(MainWindowFrame& frame, std::int32_t n) {
    const std::int64_t screenWidth = frame.ScreenWidth();
    const std::int64_t screenHeight = frame.ScreenHeight();

    frame.SetWidth(ClampToInt(std::int64_t{n} * 60 + 120));
    if (screenWidth < frame.Width()) frame.SetWidth(ClampToInt(screenWidth));
    frame.SetHeight(ClampToInt(std::int64_t{n} * 20 + 190));
    if (screenHeight - 40 < frame.Height()) frame.SetHeight(ClampToInt(screenHeight - 40));

    frame.SetLeft(ClampToInt(HalfToEven(screenWidth - frame.Width())));
    // The 40 pixels kept free stay below the window: 10 towns on a 1080-pixel-high screen give
    // height 390 and top 325.
    frame.SetTop(ClampToInt(HalfToEven(screenHeight - frame.Height() - 40)));
}

}  // namespace salesman
