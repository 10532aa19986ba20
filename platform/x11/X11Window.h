// SPDX-License-Identifier: MIT
// Questions to the X server about our own top-level windows, where Qt's cached answer can lag,
// and the one window manager hint that Qt has no word for.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <optional>

namespace X11Window {

// Positions are in Qt's logical pixels, as the program's own. Every call takes the QWindow and
// reads its native id at the moment of the call, so that no request can reach an id the window no
// longer has. A window without a native window, or a program not on X11, makes each call do nothing
// (or answer nothing).

// True when the program runs on the X11 (xcb) platform.
bool available();

// Where the window's client area stands on the screen, asked of the server. A window manager
// that moves a borderless window inside its own frame does not always tell the client, so
// Qt's own idea of the position can be stale.
std::optional<QPoint> clientRootPosition(const QWindow *window);

// Where the window's outer corner stands on the screen, asked of the server: the corner of the
// frame as the window manager draws it. Where the window manager announces the frame's extents
// (_NET_FRAME_EXTENTS) that is the client's corner less the left and top extents, since the
// frame window of metacity and mutter reaches further, by invisible resize borders; without
// them it is the corner of the window manager's frame window (the ancestor that is a child of
// the root window), or the client's own corner when nothing frames it. Qt's frame margins are
// recomputed lazily after the window manager changes a frame, so its own pos() of a framed
// window can briefly be the client's corner.
std::optional<QPoint> frameRootPosition(const QWindow *window);

// The frame's extents round the window's client area while the window manager frames it, as
// it announces them (_NET_FRAME_EXTENTS), in the server's pixels. Nothing for a window out of
// its frame: a window manager takes a hidden window out of its frame and may leave the
// property behind, emptied (openbox leaves zeros).
std::optional<QMargins> frameExtents(const QWindow *window);

// The extents, in the server's pixels, that the window manager says it would give the window
// if it framed it now, asked with _NET_REQUEST_FRAME_EXTENTS, for a window that is not on the
// screen; the window manager is given up to timeoutMs to answer. Nothing when no answer comes.
std::optional<QMargins> requestFrameExtents(const QWindow *window, int timeoutMs);

// Asks the window manager, without waiting for it, for the extents it would give the window's
// frame (_NET_REQUEST_FRAME_EXTENTS). Its answer comes as a change of the window's
// _NET_FRAME_EXTENTS, which a FrameExtentsWatch hears of; so does every later change.
void askForFrameExtents(const QWindow *window);

// The extents the window manager announces for the window now, in the server's pixels: those of
// its frame while it frames the window, or before the window is first framed, the answer to
// askForFrameExtents. Nothing when it announces none, or only the empty extents that a window
// manager leaves on a window it has taken out of its frame.
std::optional<QMargins> announcedFrameExtents(const QWindow *window);

// Tells, as the X server reports it, each time the window manager announces the frame extents
// of the window (its _NET_FRAME_EXTENTS changes). Qt reads a window's frame margins again only
// after the window is configured, so extents announced after that stay unknown to it until the
// next move. The news comes through the event loop, after Qt has dealt with the X events read
// with it; nothing ever waits for the window manager. Off X11 it never tells anything.
class FrameExtentsWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    FrameExtentsWatch(QWindow *window, QObject *parent);
    ~FrameExtentsWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // The extents now announced (announcedFrameExtents), in the server's pixels.
    void announced(const QMargins &extents);

private:
    void report();

    QPointer<QWindow> m_window;
    uint32_t m_property = 0;
    bool m_reportPending = false;
};

// Where the client area goes, in the program's pixels, for the frame with the given extents
// (the server's pixels) to stand at outer. On a scaled screen the client can stand only where
// one of the program's pixels begins, and the extents need not fill whole ones: the place is
// the one from which frameRootPosition reads outer back, so a window placed and read again
// stays where it was.
QPoint clientPositionFor(const QWindow *window, const QPoint &outer, const QMargins &extents);

// Waits until the server has the window's client area at the given place, which happens once
// the window manager has carried out a move that the program asked for. False when that does
// not happen within the time, for instance because the window manager chose another place.
bool waitForClientPosition(const QWindow *window, const QPoint &position, int timeoutMs);

// Asks the window manager to keep the window out of the task bar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). A window manager drops the hint when
// the window is hidden, so this belongs just before every show; on a window already on the
// screen it asks the window manager directly.
void skipTaskbar(const QWindow *window);

// Asks the window manager to keep the window above the others (_NET_WM_STATE_ABOVE), or no
// longer. On a window on the screen this is the window manager's request; on a hidden one it is
// written into the window's own state, which the window manager reads when the window is shown
// (and drops when it is hidden, so a kept state belongs before every show as well).
void setAbove(const QWindow *window, bool on);

// Asks the window manager for a title bar with the window menu and the close box alone: no
// minimise or maximise box and no resizing (_MOTIF_WM_HINTS, its functions and decorations,
// keeping the input mode Qt gives a modal dialog). Openbox takes from these hints only whether
// to frame the window at all; it keeps the minimise box of every normal window and dialog, and
// draws the maximise box beside it, greyed. It leaves both off a toolbar, so with asToolbar a
// window is typed as one under openbox (_NET_WM_WINDOW_TYPE_TOOLBAR), which suits a window that
// has no task bar entry: task bars leave toolbars out. Both properties are the window's own and
// last over hides and shows; Qt writes them anew only when the window's flags change, so this
// belongs before every show.
void askForCloseBoxOnly(const QWindow *window, bool asToolbar);

} // namespace X11Window
