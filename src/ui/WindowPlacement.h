#pragma once

#include <QRect>

class QWidget;

namespace salesman::ui {

// Gives a top-level window its place and outer size (frame included) in screen pixels, with
// the frame as far as it is known now.
void PlaceWindow(QWidget& window, const QRect& outer);

// PlaceWindow for a window that is being shown: the window manager frames a window only once
// it is mapped, so the frame counts as nothing now. It is placed again as soon as its frame
// is known, which comes before its first paint; the outer size is then exact.
void PlaceShownWindow(QWidget& window, const QRect& outer);

}  // namespace salesman::ui
