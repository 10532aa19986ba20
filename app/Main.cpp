// SPDX-License-Identifier: MIT
// Main: the single-instance check, the program's directory, then StartClock.
#include "Main.h"

#include "ClockApp.h"
#include "core/Clock.h"
#include "core/SettingsDirectory.h"
#include "platform/display/DisplayProbe.h"
#include "platform/display/FontConfigWarmUp.h"
#include "platform/instance/SingleInstance.h"
#include "platform/session/EndSignals.h"
#include "voice/VbDSnd2Library.h"
#include "voice/VoicePlayer.h"
#include "windows/DesktopWindows.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <csignal>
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
    // Pipes and sockets close under a desktop program: stderr piped into a pager that quit, a
    // sound server or a recording pipe that went away. A write to one then fails with EPIPE,
    // which every writer here copes with, instead of ending the clock before it could save.
    // Programs that the clock starts get the default action back.
    ::signal(SIGPIPE, SIG_IGN);

    SingleInstance instance;
    switch (instance.acquire()) {
    case SingleInstance::Result::Acquired:
        break;
    case SingleInstance::Result::HeldByOther:
        return 0;
    case SingleInstance::Result::Failed:
        std::fprintf(stderr, "%s\n", qPrintable(instance.error()));
        return 1;
    }
    if (!choosePlatform())
        return 1;

    // The clock reads no command line, so Qt is handed only the program's name: options such
    // as -platform, -style or -stylesheet must not change how the clock runs.
    static int qtArgc = 1;
    static char programName[] = "zozeduv";
    static char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    FontConfigWarmUp fontConfig;
    QApplication app(qtArgc, qtArgv);
    fontConfig.wait();
    // The clock ends only through EndClock, which saves first; a dialog closing over the
    // compact bar (which Qt does not count as a main window) must not quit the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The window class and the title of a message box without one, whatever the program's
    // file is called.
    QCoreApplication::setApplicationName(QStringLiteral("zozeduv"));
    // Task bars and window managers match the windows to zozeduv.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zozeduv"));
    // The settings file is opened by its bare name, so the current directory is where it lives.
    const SettingsDirectory::Place settings =
        SettingsDirectory::choose(QCoreApplication::applicationDirPath());
    if (settings.refusal.isEmpty())
        QDir::setCurrent(settings.directory);
    else
        std::fprintf(stderr, "%s\n", qPrintable(settings.refusalLine(false)));

    SystemClock clock(&app);
    VbDSnd2Library soundLibrary(QCoreApplication::applicationDirPath(), &app);
    DesktopWindows windows(&app);
    VoicePlayer voice(soundLibrary, windows, clock);
    ClockApp clockApp(clock, windows, voice, &app);
    windows.attach(clockApp);
    clockApp.setSettingsPlace(settings);

    // The session's end is a close of the character window: save, then end at once. A signal
    // of the three is handled by the event loop, also inside a modal dialog or a clip's wait.
    EndSignals endSignals(&app);
    QObject::connect(&endSignals, &EndSignals::endRequested, &clockApp, &ClockApp::EndSession);
    // The session manager first asks for the data (at a logout, but also at a checkpoint, which
    // Qt does not tell apart), then, at a logout, tells the program to die, which Qt turns into
    // a quit of the event loop.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &clockApp,
        [&clockApp](QSessionManager &) { clockApp.CommitSession(); }, Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &clockApp, &ClockApp::EndSession,
                     Qt::DirectConnection);

    clockApp.StartClock();
    return app.exec();
}
