// Main: the single-instance check, the program's directory, then StartClock.
#include "Main.h"

#include "ClockApp.h"
#include "core/Clock.h"
#include "core/SettingsDirectory.h"
#include "platform/display/DisplayProbe.h"
#include "platform/instance/SingleInstance.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"
#include "windows/DesktopWindows.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

// Window positions and always-on-top need X11, so the clock runs through XWayland even when
// native Wayland is asked for. Without a display or Qt's X11 plugin, say so in one line instead
// of letting Qt abort.
bool choosePlatform()
{
    const DisplayProbe::PlatformChoice choice =
        DisplayProbe::choosePlatform(qgetenv("QT_QPA_PLATFORM"));
    if (choice.waylandRefused)
        std::fprintf(stderr, "%s\n", qPrintable(DisplayProbe::waylandRefusedLine()));
    qputenv("QT_QPA_PLATFORM", choice.platform);
    const QString problem = DisplayProbe::problem(choice.platform);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return false;
    }
    return true;
}

} // namespace

int Main(int argc, char *argv[])
{
    SingleInstance instance;
    if (!instance.acquire())
        return 0;
    if (!choosePlatform())
        return 1;

    QApplication app(argc, argv);
    // The clock ends only through EndClock, which saves first; a dialog closing over the
    // compact bar (which Qt does not count as a main window) must not quit the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The window class and the title of a message box without one, whatever the program's
    // file is called.
    QCoreApplication::setApplicationName(QStringLiteral("zozeduv"));
    // Task bars and window managers match the windows to zozeduv.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zozeduv"));
    // The settings file is opened by its bare name, so the current directory is where it lives.
    QDir::setCurrent(SettingsDirectory::choose(QCoreApplication::applicationDirPath()));

    SystemClock clock;
    VbDSnd2Library soundLibrary(QCoreApplication::applicationDirPath());
    DesktopWindows windows(&app);
    VoicePlayer voice(soundLibrary, windows, clock);
    ClockApp clockApp(clock, windows, voice, &app);
    windows.attach(clockApp);

    clockApp.StartClock();
    return app.exec();
}
