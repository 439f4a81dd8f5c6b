#include "FitMainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace salesman {
namespace {

// A window on a screen of the given size that may refuse sizes below a minimum, as a window
// system does. It records every change so the order of the steps can be checked.
class FakeFrame : public MainWindowFrame {
public:
    FakeFrame(int screenWidth, int screenHeight, int minWidth = INT_MIN, int minHeight = INT_MIN)
        : screenWidth_(screenWidth),
          screenHeight_(screenHeight),
          minWidth_(minWidth),
          minHeight_(minHeight) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override {
        width_ = std::max(width, minWidth_);
        calls.push_back("W" + std::to_string(width));
    }
    void SetHeight(int height) override {
        height_ = std::max(height, minHeight_);
        calls.push_back("H" + std::to_string(height));
    }
    void SetLeft(int left) override {
        left_ = left;
        calls.push_back("L" + std::to_string(left));
    }
    void SetTop(int top) override {
        top_ = top;
        calls.push_back("T" + std::to_string(top));
    }
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }

    int Left() const { return left_; }
    int Top() const { return top_; }

    std::vector<std::string> calls;

private:
    int screenWidth_;
    int screenHeight_;
    int minWidth_;
    int minHeight_;
    int width_ = 500;
    int height_ = 400;
    int left_ = -999;
    int top_ = -999;
};

struct FitCase {
    int n;
    int screenWidth;
    int screenHeight;
    int minWidth;
    int minHeight;
    int width;
    int height;
    int left;
    int top;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << "n " << c.n << " on " << c.screenWidth << "x" << c.screenHeight;
}

class FitMainWindowTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitMainWindowTest, SizesAndCentresTheWindow) {
    const FitCase& c = GetParam();
    FakeFrame frame(c.screenWidth, c.screenHeight, c.minWidth, c.minHeight);
    FitMainWindow(frame, c.n);
    EXPECT_EQ(frame.Width(), c.width);
    EXPECT_EQ(frame.Height(), c.height);
    EXPECT_EQ(frame.Left(), c.left);
    EXPECT_EQ(frame.Top(), c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitMainWindowTest,
    testing::Values(
        // The results on a 1024 x 768 screen.
        FitCase{3, 1024, 768, INT_MIN, INT_MIN, 300, 250, 362, 239},
        FitCase{10, 1024, 768, INT_MIN, INT_MIN, 720, 390, 152, 169},
        FitCase{20, 1024, 768, INT_MIN, INT_MIN, 1024, 590, 0, 69},
        FitCase{50, 1024, 768, INT_MIN, INT_MIN, 1024, 728, 0, 0},
        // Odd spare space: 361.5 and 362.5 both go to 362, 238.5 to 238.
        FitCase{3, 1023, 767, INT_MIN, INT_MIN, 300, 250, 362, 238},
        FitCase{3, 1025, 768, INT_MIN, INT_MIN, 300, 250, 362, 239},
        // An empty table, and a window system that keeps windows at least 136 x 39.
        FitCase{0, 1024, 768, INT_MIN, INT_MIN, 120, 190, 452, 269},
        FitCase{0, 1024, 768, 136, 39, 136, 190, 444, 269},
        FitCase{-5, 1024, 768, 136, 39, 136, 90, 444, 319},
        FitCase{-1000, 1024, 768, 136, 39, 136, 39, 444, 344},
        // The extremes of a 32-bit count neither overflow nor wrap around.
        FitCase{INT_MAX, 1920, 1080, INT_MIN, INT_MIN, 1920, 1040, 0, 0},
        FitCase{INT_MIN, 1920, 1080, 136, 39, 136, 39, 892, 500}));

TEST(FitMainWindowOrderTest, ReadsTheSizeBackAfterEachStepAndSetsThePlaceLast) {
    // The window system raises the width to 800: no clamp to the screen is needed then,
    // and the left edge follows the width the window took, not the one asked for.
    FakeFrame frame(1024, 768, 800, INT_MIN);
    FitMainWindow(frame, 3);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"W300", "H250", "L112", "T239"}));

    FakeFrame big(1024, 768);
    FitMainWindow(big, 50);
    EXPECT_EQ(big.calls, (std::vector<std::string>{"W3120", "W1024", "H1190", "H728", "L0", "T0"}));
}

}  // namespace
}  // namespace salesman
