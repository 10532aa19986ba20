// A throw-away xcb connection tells whether DISPLAY names a display that answers.
#include "DisplayProbe.h"

#include <QByteArray>
#include <xcb/xcb.h>

namespace DisplayProbe {

QString problem()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("zozeduv: no display to open: DISPLAY is not set.");
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("zozeduv: cannot open the display DISPLAY=%1.")
            .arg(QString::fromLocal8Bit(display));
    return {};
}

} // namespace DisplayProbe
