// Always-on-top through the QWindow's stays-on-top flag, which the X11 platform turns into
// _NET_WM_STATE_ABOVE. The QWidget's flags are not set again: that would recreate the native
// window and move a framed window by its frame.
#include "SetWindowPos.h"

#include <QWidget>
#include <QWindow>

namespace WindowPos {

int32_t SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags)
{
    QWidget *widget = QWidget::find(static_cast<WId>(window));
    if (!widget || !widget->isWindow())
        return 0;
    QWindow *handle = widget->windowHandle();
    if (!handle)
        return 0;
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        const bool on = insertAfter == HWND_TOPMOST;
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
        // The widget keeps its own copy of the flags and hands it to the window when it is
        // created again; that copy must not bring back the old state.
        widget->overrideWindowFlags(widget->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    }
    if (!(flags & SWP_NOMOVE))
        widget->move(x, y);
    if (!(flags & SWP_NOSIZE))
        widget->resize(cx, cy);
    if (flags & SWP_SHOWWINDOW)
        widget->show();
    return 1;
}

} // namespace WindowPos
