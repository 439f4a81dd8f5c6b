#pragma once

#include <QRect>

class QWidget;

namespace salesman::ui {

// Gives a top-level window its place and outer size (frame included) in screen pixels. The
// frame is known only once the window is shown, so call it again from the first show.
void PlaceWindow(QWidget& window, const QRect& outer);

}  // namespace salesman::ui
