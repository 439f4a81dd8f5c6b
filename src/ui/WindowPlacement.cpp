#include "WindowPlacement.h"

#include <QMargins>
#include <QWidget>
#include <QWindow>

namespace salesman::ui {

void PlaceWindow(QWidget& window, const QRect& outer) {
    QMargins frame;
    if (const QWindow* handle = window.windowHandle()) {
        frame = handle->frameMargins();
    }
    // move() places the frame; resize() sizes the client area inside it.
    window.move(outer.topLeft());
    window.resize(outer.width() - frame.left() - frame.right(),
                  outer.height() - frame.top() - frame.bottom());
}

}  // namespace salesman::ui
