// Main: the single-instance check, the program's directory, then StartClock.
#include "Main.h"

#include "ClockApp.h"
#include "core/Clock.h"
#include "platform/display/DisplayProbe.h"
#include "platform/instance/SingleInstance.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"
#include "windows/DesktopWindows.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

// Window positions and always-on-top need X11, so under Wayland the clock runs through
// XWayland unless the user chose a platform. Without a display, say so in one line instead
// of letting Qt abort.
bool choosePlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString problem = DisplayProbe::problem();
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
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    SystemClock clock;
    VbDSnd2Library soundLibrary(QCoreApplication::applicationDirPath());
    DesktopWindows windows(&app);
    VoicePlayer voice(soundLibrary, windows, clock);
    ClockApp clockApp(clock, windows, voice, &app);
    windows.attach(clockApp);

    clockApp.StartClock();
    return app.exec();
}
