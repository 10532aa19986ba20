// SPDX-License-Identifier: MIT
// The windows working together: the popup menu and its refusal while the alarm rings, the mode
// switches and their hand-over of the corner, always on top, the dialog commands, the Activate
// refreshes and the ways the program ends.
#include "app/ClockApp.h"
#include "core/ClockState.h"
#include "core/Colours.h"
#include "platform/windowpos/SetWindowPos.h"
#include "support/CleanStart.h"
#include "support/FakeClock.h"
#include "support/FakeSoundLibrary.h"
#include "voice/VoicePlayer.h"
#include "windows/DesktopWindows.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "windows/Form3.h"
#include "windows/Form4.h"
#include "windows/FrmAbout.h"
#include "windows/WindowMetrics.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The desktop windows with the two ends that would leave the test: the process end and the
// write error's message box.
class TestDesktop : public DesktopWindows
{
public:
    using DesktopWindows::DesktopWindows;
    // Counts the requests to end the process; endings() expects exactly one, whichever way the
    // program is closed.
    int ended = 0;
    int writeErrors = 0;
    // Counts and returns, so the test process lives on and the test can inspect the state and the
    // saved file afterwards.
    void endProcess() override { ++ended; }
    void showWriteError() override { ++writeErrors; }
};

// One full program on fakes, built afresh inside a test. Members are constructed in the order they
// are declared and hold references to the earlier ones, so the order matters: clock and sound come
// first, then windows, voice and app. Destruction runs the other way round.
struct Rig
{
    FakeClock clock;
    FakeSoundLibrary sound;
    TestDesktop windows{nullptr};
    VoicePlayer voice{sound, windows, clock};
    ClockApp app{clock, windows, voice, nullptr};
    // The app needs the windows for its construction and the windows need the app for their
    // commands. The second half of that circle can be closed only here, once both exist.
    Rig() { windows.attach(app); }

    // The window of the mode, placed at the corner and shown, as start-up leaves it.
    void startIn(int16_t mode, double top, double left)
    {
        // The state is filled before any window is loaded or placed, so nothing that runs during
        // start-up meets values left from elsewhere. The casts to int16_t hold for the positions
        // used here; the largest is 25005, below the limit of 32767.
        ClockState &s = clockState();
        s.DisplayMode = mode;
        s.WinTop = int16_t(top);
        s.WinLeft = int16_t(left);
        // The bar is loaded in character mode too, and tests take form2() before the first switch
        // to it.
        windows.loadCompactWindow();
        windows.placeWindow(mode, top, left);
        windows.showWindow(mode);
        // Delivers the events still queued from placing and showing, so that they are not mistaken
        // later for effects of the command under test.
        QCoreApplication::processEvents();
    }
    // Picks the window by the mode passed in, without looking at whether it is shown;
    // modeCommands() also uses it to reach the window that must be hidden. The cast gives both
    // branches of the conditional a common type.
    QWidget *visible(int16_t mode)
    {
        return mode == ModeCompact ? static_cast<QWidget *>(windows.form2()) : windows.form3();
    }
};

bool staysOnTop(QWidget *window)
{
    // Asks the platform layer about the native window rather than Qt about its flags, because the
    // program leaves Qt's stays-on-top flag off. winId() creates the native window if there is
    // none yet.
    return WindowPos::IsTopMost(static_cast<WindowPos::HWND>(window->winId()));
}

// Sends the activation directly, so the window's handler has finished when this returns and the
// result does not depend on whether the desktop really gives the window focus.
void activate(QWidget *window)
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &event);
}

// Counts what happens to a window: shows, hides and moves.
class WindowEvents : public QObject
{
public:
    // The watched window is also the parent, so the counter is deleted with it and tests can
    // create one with new and never delete it.
    explicit WindowEvents(QWidget *window) : QObject(window) { window->installEventFilter(this); }
    int shows = 0, hides = 0, moves = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each comparison adds 0 or 1, so an event of another type leaves the three counts alone.
        shows += event->type() == QEvent::Show;
        hides += event->type() == QEvent::Hide;
        moves += event->type() == QEvent::Move;
        // The base class returns false, which lets the event go on to the window; returning true
        // would swallow shows and moves and change what is being measured.
        return QObject::eventFilter(watched, event);
    }
};

// Runs the check on the modal dialog once it is up, then closes it as Cancel would.
void whileDialogOpen(QObject *context, std::function<void(QDialog *)> check)
{
    // Must be called before the command that opens the dialog, since that command blocks until the
    // dialog closes. The zero timer waits for an event loop and so fires inside the dialog's own.
    // It is dropped if context is destroyed first.
    QTimer::singleShot(0, context, [check = std::move(check)] {
        // Null when no modal widget is up or when it is not a QDialog; the check is still called
        // and has to cope with that.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A failed QCOMPARE or QVERIFY inside the check returns from the check alone, so the
        // reject below still runs and the blocked command can return.
        check(dialog);
        if (dialog)
            dialog->reject();
    });
}

} // namespace

// Each test builds its own Rig on the stack, while the clock state is reached through the global
// clockState(). m_start therefore brackets every run, from init() to cleanup().
class DesktopWindowsTest : public QObject
{
    Q_OBJECT

    CleanStart m_start;

private slots:
    void init();
    void cleanup();

    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row, so the two names must stay in step.
    void popupMenu_data();
    void popupMenu();
    void modeSwitchHandsOverTheCorner_data();
    void modeSwitchHandsOverTheCorner();
    void modeCommands_data();
    void modeCommands();
    void topMostCommand_data();
    void topMostCommand();
    void dialogCommands_data();
    void dialogCommands();
    void compactActivateRefresh_data();
    void compactActivateRefresh();
    void characterActivateRefresh_data();
    void characterActivateRefresh();
    void stopButton();
    void endings_data();
    void endings();
};

// Runs before each data row, not just once for each test. A failed check here makes Qt Test skip
// the test body.
void DesktopWindowsTest::init()
{
    QVERIFY(m_start.start());
    // The positions in the tables are in twips and their expected values assume 15 to a pixel:
    // 1200 is pixel 80 and 1500 is pixel 100. On another scale the numbers would fail for no fault
    // of the windows.
    QCOMPARE(WindowMetrics::twipsPerPixel(), 15.0);
}

void DesktopWindowsTest::cleanup()
{
    // A failed check inside a dialog or a menu must not leave it open for the next test.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Comes after the popups are closed, so no menu is still open while the start conditions are
    // wound up.
    m_start.finish();
}

// Twelve rows: six combinations of state and mode, each by mouse and by keyboard. The menu opens
// while the alarm is idle or suspended and is refused while it rings or is stopped.
void DesktopWindowsTest::popupMenu_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("alarmState");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("opens");
    for (const bool keyboard : {false, true}) {
        const char *how = keyboard ? "keyboard" : "right button";
        QTest::addRow("%s, idle, compact", how)
            << int(ModeCompact) << int(AlarmIdle) << keyboard << true;
        QTest::addRow("%s, idle, character", how)
            << int(ModeCharacter) << int(AlarmIdle) << keyboard << true;
        QTest::addRow("%s, suspended", how)
            << int(ModeCharacter) << int(AlarmSuspended) << keyboard << true;
        QTest::addRow("%s, ringing, character", how)
            << int(ModeCharacter) << int(AlarmRinging) << keyboard << false;
        QTest::addRow("%s, ringing, compact", how)
            << int(ModeCompact) << int(AlarmRinging) << keyboard << false;
        QTest::addRow("%s, stopped", how)
            << int(ModeCharacter) << int(AlarmStopped) << keyboard << false;
    }
}

// An open menu blocks the call that opened it, so a timer queued beforehand looks at it from
// within the menu's event loop. If the menu is refused, the call returns without running that
// timer, and openDuringCall stays null.
void DesktopWindowsTest::popupMenu()
{
    QFETCH(int, mode);
    QFETCH(int, alarmState);
    QFETCH(bool, keyboard);
    QFETCH(bool, opens);
    Rig rig;
    rig.startIn(int16_t(mode), 1200, 1500);
    clockState().AlarmState = int16_t(alarmState);
    QWidget *window = rig.visible(int16_t(mode));
    // The centre differs from the top-left corner, so the two expected opening places cannot be
    // confused.
    const QPoint pointer = window->geometry().center();
    QCursor::setPos(pointer);

    bool inCall = true;
    QWidget *openDuringCall = nullptr;
    QPoint openedAt;
    QTimer::singleShot(0, &rig.windows, [&] {
        // After a refusal the timer fires only in the processEvents() below; a popup seen then
        // would not belong to the call being tested.
        if (!inCall)
            return;
        openDuringCall = QApplication::activePopupWidget();
        if (openDuringCall) {
            openedAt = openDuringCall->pos();
            openDuringCall->close(); // no choice: nothing happens
        }
    });
    // A copy, not a reference, so the comparisons at the end see any change the menu made.
    const ClockState before = clockState();
    if (keyboard) {
        // The Menu key on the window, as the keyboard sends it.
        QTest::keyClick(window, Qt::Key_Menu);
    } else {
        rig.windows.ShowPopupMenu();
    }
    inCall = false;
    // Lets a timer left over from a refusal fire now, while the locals it captured by reference
    // still exist.
    QCoreApplication::processEvents();

    QCOMPARE(openDuringCall != nullptr, opens);
    if (opens) {
        QCOMPARE(openDuringCall, rig.windows.form1()->mnuFile);
        // From the right button its left edge at the pointer; from the keyboard at the window's
        // top-left client corner.
        QCOMPARE(openedAt, keyboard ? window->mapToGlobal(QPoint(0, 0)) : pointer);
        QVERIFY(window->geometry().contains(openedAt));
    }
    QCOMPARE(clockState().DisplayMode, before.DisplayMode);
    QCOMPARE(clockState().AlarmState, before.AlarmState);
    QCOMPARE(clockState().TopMost, before.TopMost);
    QVERIFY(window->isVisible());
}

void DesktopWindowsTest::modeSwitchHandsOverTheCorner_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("expectedTop");
    QTest::addColumn<int>("expectedLeft");
    QTest::newRow("at the screen's corner") << 0 << 0 << 0 << 0;
    QTest::newRow("on the pixel grid") << 1200 << 1500 << 1200 << 1500;
    // 1207 / 15 is 80.47, so the window stands on pixel 80, or 1200 twips; 1493 / 15 is 99.53,
    // which gives pixel 100, or 1500. One value goes down and the other up, which tells rounding
    // from cutting off.
    QTest::newRow("between pixels: the whole pixel it stands on") << 1207 << 1493 << 1200 << 1500;
    // 25005 is pixel 1667 exactly, and even with the 45 added later it stays within int16_t.
    QTest::newRow("far right") << 300 << 25005 << 300 << 25005;
}

// Goes from character to compact and back. After each switch it compares the stored corner and the
// window now shown with the place where the other window stood.
void DesktopWindowsTest::modeSwitchHandsOverTheCorner()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, expectedTop);
    QFETCH(int, expectedLeft);
    Rig rig;
    rig.startIn(ModeCharacter, top, left);
    Form2 *bar = rig.windows.form2();
    Form3 *character = rig.windows.form3();
    QCOMPARE(character->Top(), double(expectedTop));

    rig.windows.ShowCompact();
    QCoreApplication::processEvents();
    QCOMPARE(clockState().DisplayMode, int16_t(ModeCompact));
    // In the row between pixels WinTop began as 1207, so finding 1200 shows that the switch stored
    // the window's real place and did not keep the old number.
    QCOMPARE(clockState().WinTop, int16_t(expectedTop));
    QCOMPARE(clockState().WinLeft, int16_t(expectedLeft));
    QVERIFY(character->isHidden());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->Top(), double(expectedTop));
    QCOMPARE(bar->Left(), double(expectedLeft));

    // The bar moves (a drag would), and the way back hands its corner over.
    bar->setLeft(expectedLeft + 45);
    // 30 twips are 2 pixels and the 45 above are 3, so neither is rounded. The amounts differ so
    // that a swap of top and left would show.
    bar->setTop(expectedTop + 30);
    rig.windows.ShowCharacter();
    QCoreApplication::processEvents();
    QCOMPARE(clockState().DisplayMode, int16_t(ModeCharacter));
    QCOMPARE(clockState().WinTop, int16_t(expectedTop + 30));
    QCOMPARE(clockState().WinLeft, int16_t(expectedLeft + 45));
    QVERIFY(bar->isHidden());
    QVERIFY(character->isVisible());
    QCOMPARE(character->Top(), double(expectedTop + 30));
    QCOMPARE(character->Left(), double(expectedLeft + 45));
}

// The command column holds the object name of the menu action, by which modeCommands() finds it. A
// command for the mode already in force must do nothing.
void DesktopWindowsTest::modeCommands_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("switches");
    QTest::newRow("コンパクトモード in compact mode") << int(ModeCompact) << "modeCompact" << false;
    QTest::newRow("ミポちゃんモード in character mode")
        << int(ModeCharacter) << "modeMipochan" << false;
    QTest::newRow("コンパクトモード in character mode")
        << int(ModeCharacter) << "modeCompact" << true;
    QTest::newRow("ミポちゃんモード in compact mode") << int(ModeCompact) << "modeMipochan" << true;
}

void DesktopWindowsTest::modeCommands()
{
    QFETCH(int, mode);
    QFETCH(QString, command);
    QFETCH(bool, switches);
    Rig rig;
    rig.startIn(int16_t(mode), 1200, 1500);
    Form1 *menu = rig.windows.form1();
    // Activation sets the menu's check marks for the mode, which gives the comparisons below a
    // known start.
    activate(rig.visible(int16_t(mode)));
    const bool compactChecked = menu->modeCompact->isChecked();
    QCOMPARE(compactChecked, mode == ModeCompact);
    // WinTop is not where the window stands, so a hand-over would show.
    clockState().WinTop = 3000;
    // Installed after startIn() has delivered its events, so the counts start at zero and cover
    // the command alone.
    auto *barEvents = new WindowEvents(rig.windows.form2());
    auto *characterEvents = new WindowEvents(rig.windows.form3());

    // findChild() returns null for an unknown name and the call would then crash, so the names in
    // the table must match the actions' object names.
    menu->findChild<QAction *>(command)->trigger();
    // Read before events are processed, because a window shown by the command may be activated
    // there and change the marks.
    const bool compactCheckedAfterCommand = menu->modeCompact->isChecked();
    QCoreApplication::processEvents();

    if (!switches) {
        QCOMPARE(clockState().DisplayMode, int16_t(mode));
        // Still the planted 3000; a hand-over would have written 1200, where the window stands.
        QCOMPARE(clockState().WinTop, int16_t(3000));
        for (const WindowEvents *events : {barEvents, characterEvents}) {
            QCOMPARE(events->shows, 0);
            QCOMPARE(events->hides, 0);
            QCOMPARE(events->moves, 0);
        }
        // The command leaves the check marks as they were.
        QCOMPARE(menu->modeCompact->isChecked(), compactChecked);
        QCOMPARE(menu->modeMipochan->isChecked(), !compactChecked);
    } else {
        const int16_t other = mode == ModeCompact ? ModeCharacter : ModeCompact;
        QCOMPARE(clockState().DisplayMode, other);
        // The planted 3000 has been replaced by the place of the window that was left, 1200.
        QCOMPARE(clockState().WinTop, int16_t(1200));
        QVERIFY(rig.visible(other)->isVisible());
        QVERIFY(rig.visible(int16_t(mode))->isHidden());
        // The marks follow from the activation of the window shown, not from the command.
        QCOMPARE(compactCheckedAfterCommand, compactChecked);
        // Sent by hand so that the marks are updated even if the desktop did not activate the new
        // window.
        activate(rig.visible(other));
        QCOMPARE(menu->modeCompact->isChecked(), other == ModeCompact);
        QCOMPARE(menu->modeMipochan->isChecked(), other == ModeCharacter);
    }
}

void DesktopWindowsTest::topMostCommand_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("topMost");
    QTest::newRow("off, compact") << int(ModeCompact) << 0;
    QTest::newRow("on, compact") << int(ModeCompact) << 1;
    QTest::newRow("off, character") << int(ModeCharacter) << 0;
    QTest::newRow("on, character") << int(ModeCharacter) << 1;
}

void DesktopWindowsTest::topMostCommand()
{
    QFETCH(int, mode);
    QFETCH(int, topMost);
    Rig rig;
    // The check mark and TopMost are separate values, so both are set, and they must agree before
    // the first toggle.
    rig.windows.setTopMostChecked(topMost != 0);
    clockState().TopMost = int16_t(topMost);
    rig.startIn(int16_t(mode), 1200, 1500);
    QWidget *window = rig.visible(int16_t(mode));
    activate(window);
    QCOMPARE(staysOnTop(window), topMost != 0);
    // Kept for comparison: if the command made Qt recreate the window, the handle would normally
    // be a different one.
    const WId nativeWindow = window->winId();
    const QPoint place = window->pos();
    QAction *item = rig.windows.form1()->mnuFileTopMost;

    // Two toggles cover both directions from either start and end where they began.
    for (int toggle = 1; toggle <= 2; ++toggle) {
        // The first toggle inverts the start value and the second restores it. With topMost 1,
        // toggle 1 gives true != true, which is off, and toggle 2 gives true != false, which is
        // on.
        const bool on = (topMost != 0) != (toggle == 1);
        item->trigger();
        QCOMPARE(item->isChecked(), on);
        QCOMPARE(clockState().TopMost, int16_t(on ? 1 : 0));
        QCOMPARE(staysOnTop(window), on);
        // The window kept its native window, its place and its size, and is shown.
        QCOMPARE(window->winId(), nativeWindow);
        QCOMPARE(window->pos(), place);
        QVERIFY(window->isVisible());
        // Qt's own stays-on-top flag stays off: changing it would replace the native window.
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The QWindow carries its own flags besides the widget's, so both are checked.
        QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

void DesktopWindowsTest::dialogCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("topMost");
    QTest::addColumn<int>("alarmState");
    QTest::addColumn<int>("mode");
    QTest::newRow("about, always on top off")
        << "mnuFileVersion" << 0 << int(AlarmIdle) << int(ModeCharacter);
    QTest::newRow("about, always on top on")
        << "mnuFileVersion" << 1 << int(AlarmIdle) << int(ModeCompact);
    QTest::newRow("settings, always on top off")
        << "mnuFileAlarmSet" << 0 << int(AlarmIdle) << int(ModeCharacter);
    QTest::newRow("settings, always on top on")
        << "mnuFileAlarmSet" << 1 << int(AlarmIdle) << int(ModeCompact);
    // Starts from a state other than idle, so a command that simply reset the alarm to idle
    // afterwards would fail.
    QTest::newRow("settings while the alarm is stopped")
        << "mnuFileAlarmSet" << 1 << int(AlarmStopped) << int(ModeCharacter);
}

// Both commands drop always on top while their dialog is open and restore it afterwards. The
// settings command also suspends the alarm for that time; the about command leaves the alarm state
// alone.
void DesktopWindowsTest::dialogCommands()
{
    QFETCH(QString, command);
    QFETCH(int, topMost);
    QFETCH(int, alarmState);
    QFETCH(int, mode);
    const bool settings = command == QLatin1String("mnuFileAlarmSet");
    Rig rig;
    rig.windows.setTopMostChecked(topMost != 0);
    clockState().TopMost = int16_t(topMost);
    rig.startIn(int16_t(mode), 1200, 1500);
    QWidget *window = rig.visible(int16_t(mode));
    activate(window);
    // Set after the window is up and activated, so the command meets exactly the state from the
    // table.
    clockState().AlarmState = int16_t(alarmState);

    bool dialogOpened = false;
    // Queued before the trigger, which returns only when the dialog has closed. The captured
    // locals therefore outlive the check.
    whileDialogOpen(&rig.windows, [&](QDialog *dialog) {
        dialogOpened = settings ? qobject_cast<Form4 *>(dialog) != nullptr
                                : qobject_cast<FrmAbout *>(dialog) != nullptr;
        QCOMPARE(clockState().TopMost, int16_t(0));
        QVERIFY(!staysOnTop(window));
        QCOMPARE(clockState().AlarmState, int16_t(settings ? AlarmSuspended : alarmState));
        // Whatever the state becomes meanwhile, the settings command puts back its own.
        clockState().AlarmState = AlarmRinging;
    });
    rig.windows.form1()->findChild<QAction *>(command)->trigger();

    // Stays false if no dialog came up or if it was of the wrong class, because the cast then
    // gives null.
    QVERIFY(dialogOpened);
    QCOMPARE(clockState().TopMost, int16_t(topMost));
    QCOMPARE(staysOnTop(window), topMost != 0);
    // In the stopped row the state goes from stopped to suspended, is forced to ringing by the
    // check, and must end as stopped. After the about dialog the forced ringing must remain, as
    // that command restores nothing.
    QCOMPARE(clockState().AlarmState, int16_t(settings ? alarmState : AlarmRinging));
    // Neither command touches the check mark.
    QCOMPARE(rig.windows.form1()->mnuFileTopMost->isChecked(), topMost != 0);
    QVERIFY(window->isVisible());
}

void DesktopWindowsTest::compactActivateRefresh_data()
{
    QTest::addColumn<int>("alarmEnabled");
    QTest::addColumn<int>("topMost");
    QTest::addColumn<uint>("colour");
    QTest::newRow("alarm off: green") << 0 << 0 << uint(Colours::Green);
    QTest::newRow("alarm on: cyan, always on top") << 1 << 1 << uint(Colours::Cyan);
}

void DesktopWindowsTest::compactActivateRefresh()
{
    QFETCH(int, alarmEnabled);
    QFETCH(int, topMost);
    QFETCH(uint, colour);
    Rig rig;
    rig.startIn(ModeCompact, 600, 750);
    Form2 *bar = rig.windows.form2();
    Form1 *menu = rig.windows.form1();
    // The marks are deliberately set to the wrong mode, so finding them right afterwards proves
    // that the activation set them.
    menu->modeCompact->setChecked(false);
    menu->modeMipochan->setChecked(true);
    // Changed after start-up, so the window still shows the old values until it is activated
    // below.
    clockState().AlarmEnabled = int16_t(alarmEnabled);
    clockState().TopMost = int16_t(topMost);

    activate(bar);

    QCOMPARE(WindowMetrics::backColor(bar), uint32_t(colour));
    QCOMPARE(WindowMetrics::backColor(bar->Label1), uint32_t(colour));
    QVERIFY(menu->modeCompact->isChecked());
    QVERIFY(!menu->modeMipochan->isChecked());
    QCOMPARE(staysOnTop(bar), topMost != 0);
}

void DesktopWindowsTest::characterActivateRefresh_data()
{
    QTest::addColumn<int>("alarmEnabled");
    QTest::addColumn<int>("chimeEnabled");
    QTest::addColumn<bool>("stopShown");
    QTest::addColumn<uint>("colour");
    QTest::newRow("alarm off, chime on: unlit bulb and clock, green")
        << 0 << 1 << false << uint(Colours::Green);
    QTest::newRow("alarm on, chime off: only the lit bulb, cyan")
        << 1 << 0 << false << uint(Colours::Cyan);
    QTest::newRow("both off") << 0 << 0 << false << uint(Colours::Green);
    QTest::newRow("both on, the Stop button left as it is")
        << 1 << 1 << true << uint(Colours::Cyan);
}

// Puts the menu marks, the colours and the alarm settings out of step with the window, then
// expects one activation to bring them into line.
void DesktopWindowsTest::characterActivateRefresh()
{
    QFETCH(int, alarmEnabled);
    QFETCH(int, chimeEnabled);
    QFETCH(bool, stopShown);
    QFETCH(uint, colour);
    Rig rig;
    rig.startIn(ModeCharacter, 600, 750);
    Form3 *character = rig.windows.form3();
    Form1 *menu = rig.windows.form1();
    menu->modeCompact->setChecked(true);
    menu->modeMipochan->setChecked(false);
    if (stopShown)
        character->ShowStopButton();
    // Orange is expected in none of the rows, so a label that the activation failed to recolour
    // cannot pass by chance.
    character->SetDateTimeBackColor(Colours::Orange);
    ClockState &s = clockState();
    s.AlarmEnabled = int16_t(alarmEnabled);
    s.ChimeEnabled = int16_t(chimeEnabled);
    // Hour, minute and second have one digit each and all differ, so the text 07:05:09 proves both
    // the zero padding and the order.
    s.AlarmHour = 7;
    s.AlarmMinute = 5;
    s.AlarmSecond = 9;
    s.TopMost = 1;

    activate(character);

    QCOMPARE(character->Picture2[0]->isVisible(), alarmEnabled == 0);
    QCOMPARE(character->Picture2[1]->isVisible(), alarmEnabled != 0);
    QCOMPARE(character->Picture2[2]->isVisible(), chimeEnabled != 0);
    QCOMPARE(WindowMetrics::backColor(character->Label1[0]), uint32_t(colour));
    QCOMPARE(WindowMetrics::backColor(character->Label1[1]), uint32_t(colour));
    // The alarm time label is pink whether the alarm is on or off, unlike the other two labels.
    QCOMPARE(WindowMetrics::backColor(character->Label1[2]), Colours::Pink);
    QVERIFY(!menu->modeCompact->isChecked());
    QVERIFY(menu->modeMipochan->isChecked());
    QCOMPARE(character->Label1[2]->text(), QStringLiteral("07:05:09"));
    // The label must be resized to fit after its text is set.
    QCOMPARE(character->Label1[2]->size(), character->Label1[2]->sizeHint());
    QVERIFY(staysOnTop(character));
    // Activation neither shows nor hides the Stop button; it stays as the row left it.
    QCOMPARE(character->Command1->isVisible(), stopShown);
}

void DesktopWindowsTest::stopButton()
{
    Rig rig;
    rig.startIn(ModeCharacter, 600, 750);
    Form3 *character = rig.windows.form3();
    clockState().AlarmState = AlarmRinging;
    rig.windows.showStopButton();
    rig.windows.focusStopButton();
    QVERIFY(character->Command1->isVisible());
    // focusWidget() names the child that has the focus within its window, even if the desktop has
    // not made that window active.
    QCOMPARE(character->focusWidget(), character->Command1);
    // A real press and release on the button, so the path from the click to the alarm state is
    // covered too.
    QTest::mouseClick(character->Command1, Qt::LeftButton);
    QVERIFY(character->Command1->isHidden());
    QCOMPARE(clockState().AlarmState, int16_t(AlarmStopped));
}

void DesktopWindowsTest::endings_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");
    QTest::newRow("終了 in compact mode") << int(ModeCompact) << "exit";
    QTest::newRow("終了 in character mode") << int(ModeCharacter) << "exit";
    QTest::newRow("closing the character window") << int(ModeCharacter) << "close";
    QTest::newRow("a close request to the bar") << int(ModeCompact) << "close";
}

void DesktopWindowsTest::endings()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    Rig rig;
    rig.startIn(int16_t(mode), 600, 750);
    ClockState &s = clockState();
    s.AlarmHour = 7;
    s.AlarmMinute = 30;
    s.AlarmEnabled = 1;
    // The window stands elsewhere than WinTop/WinLeft say: saving takes its place.
    QWidget *window = rig.visible(int16_t(mode));
    // 10 pixels right and 20 down are 150 and 300 twips: left goes from 750 to 900 and top from
    // 600 to 900. Hence the two 900s at the start of the saved file.
    window->move(window->pos() + QPoint(10, 20));

    if (how == QLatin1String("exit"))
        rig.windows.form1()->mnuFileExit->trigger();
    else
        window->close();

    QCOMPARE(rig.windows.ended, 1);
    QCOMPARE(rig.windows.writeErrors, 0);
    QFile file(m_start.settingsPath());
    // Opened without QIODevice::Text, so line ends are not translated and the carriage returns are
    // compared as well.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the whole file byte for byte, so a change in field order, quoting or line ends
    // fails here. The mode takes the place of %1, after the two positions.
    QCOMPARE(file.readAll(),
             QStringLiteral("900,900,%1,7,30,0,1,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n")
                 .arg(mode)
                 .toLatin1());
}

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DesktopWindowsTest)
#include "tst_desktopwindows.moc"
