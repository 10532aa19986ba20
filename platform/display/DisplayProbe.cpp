// SPDX-License-Identifier: MIT
// The platform choice, and a throw-away xcb connection telling whether DISPLAY answers.
#include "DisplayProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QStringList>
#include <xcb/xcb.h>

namespace {

// The name of the first platform in a QT_QPA_PLATFORM value ("wayland;xcb", "xcb:option").
QByteArray firstPlatform(const QByteArray &value)
{
    // An empty value still splits into one empty part, so constFirst() has an element to return. "
    // xcb:a;offscreen" gives " xcb:a", then " xcb", then "xcb".
    const QByteArray first = value.split(';').constFirst();
    return first.split(':').constFirst().trimmed();
}

// Where Qt looks for platforms/libqxcb.so before a QApplication exists: QT_PLUGIN_PATH, then
// its own plugin directory.
bool xcbPluginInstalled()
{
    // Empty parts are skipped because one would turn into the path /platforms/libqxcb.so at the
    // root of the file system.
    QStringList directories =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    directories << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &directory : directories) {
        if (QFileInfo(directory + QStringLiteral("/platforms/libqxcb.so")).isFile())
            return true;
    }
    return false;
}

} // namespace

namespace DisplayProbe {

PlatformChoice choosePlatform(const QByteArray &requested)
{
    const QByteArray first = firstPlatform(requested);
    // Only the first entry decides: ";offscreen" also lands here and becomes xcb.
    if (first.isEmpty())
        return {"xcb", false};
    // The prefix test also takes names such as "wayland-egl". A later entry does not count, so
    // "xcb;wayland" passes through below unchanged, with its options and alternatives kept.
    if (first.startsWith("wayland"))
        return {"xcb", true};
    return {requested, false};
}

QString waylandRefusedLine()
{
    return QStringLiteral("zozeduv: runs through XWayland, not native Wayland as QT_QPA_PLATFORM "
                          "asks: it places its windows itself, which Wayland does not allow.");
}

QString problem(const QByteArray &platform)
{
    // Parsed the same way as in choosePlatform(), so "xcb:option" is still probed.
    if (firstPlatform(platform) != "xcb")
        return {};
    if (!xcbPluginInstalled())
        return QStringLiteral("zozeduv: Qt's X11 platform plugin (platforms/libqxcb.so) is "
                              "missing; on Debian it comes with libqt6gui6.");
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return QStringLiteral(
                "zozeduv: no X display to open: DISPLAY is not set (under "
                "Wayland the clock runs through XWayland, which is not running).");
        return QStringLiteral("zozeduv: no display to open: DISPLAY is not set.");
    }
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect() does not return null on failure: the error is kept in the connection object,
    // so it is read before xcb_disconnect() frees that object, which is needed after a failed
    // connection too.
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("zozeduv: cannot open the display DISPLAY=%1.")
            .arg(QString::fromLocal8Bit(display));
    return {};
}

} // namespace DisplayProbe
