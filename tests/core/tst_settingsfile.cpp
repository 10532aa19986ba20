// SPDX-License-Identifier: MIT
// zozeduv.ini: what each file content loads as, what each state writes, and a save that fails.
#include "core/ClockState.h"
#include "core/ScreenLayout.h"
#include "core/SettingsFile.h"
#include "support/FakeWindows.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The twelve settings a load fills and a save writes, as one plain value. Every initialiser is
// positional, so the member order matters: top before left, and VoiceIndex before the texts
// although in the file it follows them. The file's last four integers have no member here.
struct Fields
{
    int16_t WinTop, WinLeft, DisplayMode, AlarmHour, AlarmMinute, AlarmSecond, AlarmEnabled,
        ChimeEnabled, TopMost, VoiceIndex;
    QByteArray text1, text2;
};

// DisplayMode 1 is the one value that is not zero. The texts are null arrays, which describe()
// prints the same as empty ones, so rows may use either form.
const Fields Defaults{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {}, {}};
// Nine integers, two quoted texts, then five integers, sixteen fields in all. Empty texts still
// carry their quotes, and each line ends in CR LF.
const QByteArray DefaultFile("0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n");
const QByteArray Example("600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n");
const Fields ExampleFields{600, 750, 0, 7, 30, 0, 1, 1, 0, 2, "abc", ""};

// A 1920 x 1080 screen at 15 twips per pixel.
const QSizeF Screen(28800, 16200);

// The most the reader takes of a file.
constexpr qint64 ReadBound = qint64(64) << 20;

// A file that cannot be opened gives a marker text rather than an empty array, so a comparison
// with an empty file cannot pass by accident.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// WriteOnly truncates, so whatever stood in the file before is gone. A short write counts as
// failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What stands at a path, without following a link: "file", "link to X", "fifo", "directory",
// "device" or "nothing".
QString kindAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // lstat reports on the link itself; stat would follow it, and a link whose target is missing
    // would then look like nothing at all.
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink adds no terminating zero, so the length it returns bounds the text. On failure
        // n is -1 and the target comes out empty.
        const ssize_t n = ::readlink(name.constData(), target, sizeof target - 1);
        return QStringLiteral("link to ") + QString::fromLocal8Bit(target, n < 0 ? 0 : int(n));
    }
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("directory");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    return QStringLiteral("file");
}

// A settings file whose ReservedText1 is text, the other fields those of the worked example.
QByteArray exampleWithText(const QByteArray &text)
{
    // The text goes between the quotes as it is, so it must not hold a quote itself. The rest
    // takes 43 bytes, 25 before the text and 18 after it; with "abc" the result equals Example.
    return "600,750,0,7,30,0,1,1,0\r\n\"" + text + "\"\r\n\"\"\r\n2,0,0,0,0\r\n";
}

// Copies the saved part of the program's one shared state. The braces follow the member order of
// Fields, so the two lists have to change together.
Fields current()
{
    const ClockState &s = clockState();
    return {s.WinTop,      s.WinLeft,     s.DisplayMode,   s.AlarmHour,
            s.AlarmMinute, s.AlarmSecond, s.AlarmEnabled,  s.ChimeEnabled,
            s.TopMost,     s.VoiceIndex,  s.ReservedText1, s.ReservedText2};
}

// Sets the twelve saved fields and leaves the rest of ClockState alone. Run-time fields such as
// AlarmState therefore survive a call, and init() has to reset them separately.
void store(const Fields &f)
{
    ClockState &s = clockState();
    s.WinTop = f.WinTop;
    s.WinLeft = f.WinLeft;
    s.DisplayMode = f.DisplayMode;
    s.AlarmHour = f.AlarmHour;
    s.AlarmMinute = f.AlarmMinute;
    s.AlarmSecond = f.AlarmSecond;
    s.AlarmEnabled = f.AlarmEnabled;
    s.ChimeEnabled = f.ChimeEnabled;
    s.TopMost = f.TopMost;
    s.VoiceIndex = f.VoiceIndex;
    s.ReservedText1 = f.text1;
    s.ReservedText2 = f.text2;
}

// One line of text per state, so QCOMPARE can compare two states and print both when they differ.
// The texts appear in hex, which shows every byte exactly and brings in no percent sign that a
// later arg() could take for a place marker.
QString describe(const Fields &f)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9 voice %10 [%11] [%12]")
        .arg(f.WinTop)
        .arg(f.WinLeft)
        .arg(f.DisplayMode)
        .arg(f.AlarmHour)
        .arg(f.AlarmMinute)
        .arg(f.AlarmSecond)
        .arg(f.AlarmEnabled)
        .arg(f.ChimeEnabled)
        .arg(f.TopMost)
        .arg(f.VoiceIndex)
        .arg(QString::fromLatin1(f.text1.toHex()))
        .arg(QString::fromLatin1(f.text2.toHex()));
}

// Screens of 1280 x 1024 and 1280 x 512 pixels at 15 twips per pixel, and the display windows'
// sizes as the program has them.
const QRectF Primary(0, 0, 19200, 15360);
// This screen spans x from 19200 to 38400, so part of it lies beyond 32767, the largest left that
// int16_t can hold.
const QRectF RightOfIt(19200, 0, 19200, 15360);
// Half the primary's height: below y = 7680 there is no screen to the right of the primary.
const QRectF ShortRightOfIt(19200, 0, 19200, 7680);

// The index into windowSizes is the DisplayMode: mode 0 shows the bar of 2415 x 255 twips, mode 1
// the window of 4815 x 1830.
ScreenLayout layoutOf(const QList<QRectF> &screens)
{
    ScreenLayout layout;
    layout.screens = screens;
    layout.windowSizes[0] = QSizeF(2415, 255);
    layout.windowSizes[1] = QSizeF(4815, 1830);
    return layout;
}

// A file of the worked example's settings (the alarm at 7:30 on, the chime on) with the corner
// and the mode given.
QByteArray exampleAt(int top, int left, int mode)
{
    // The top comes first, as in the file, although points elsewhere are given as x, then y.
    // exampleAt(600, 750, 0) gives exactly Example.
    return QByteArray::number(top) + ',' + QByteArray::number(left) + ',' +
           QByteArray::number(mode) + ",7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n";
}

// What exampleAt() with the same arguments should load as when the corner is kept. Braces refuse
// narrowing from int, hence the casts; the arguments must fit in 16 bits.
Fields exampleFieldsAt(int top, int left, int mode)
{
    return {int16_t(top), int16_t(left), int16_t(mode), 7, 30, 0, 1, 1, 0, 2, "abc", ""};
}

} // namespace

// Test data columns travel through QVariant, so both types must be known to the meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(ScreenLayout)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row as well as every plain test, so no row sees the state an earlier
    // one left.
    void init()
    {
        // Resets the whole shared state first, run-time fields included, because store() does not
        // touch those.
        clockState() = ClockState{};
        // Start from values that no row expects, so a load that keeps nothing shows up.
        store({1, 2, 0, 3, 4, 5, 1, 1, 1, 2, "old", "old"});
    }
    void cleanup() { clockState() = ClockState{}; }

    // Most rows turn on one rule: a single bad field discards the whole file, not just that field.
    // A corner too far right is the exception, being moved while the rest is kept.
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Fields>("expected");

        QTest::newRow("the default file") << DefaultFile << Defaults;
        QTest::newRow("the worked example") << Example << ExampleFields;
        QTest::newRow("empty file") << QByteArray() << Defaults;
        // The last trailing integer is missing. The fifteen good fields before it are dropped too.
        QTest::newRow("fifteen fields")
            << QByteArray("600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0\r\n") << Defaults;
        // A negative corner is refused, unlike one that is too large, which is moved.
        QTest::newRow("negative WinTop")
            << QByteArray("-15,750,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n") << Defaults;
        // One twip too far, 28801, becomes 28800. With a bare screen size the corner goes to the
        // edge itself; the window's own width is not taken off as it is with a ScreenLayout.
        QTest::newRow("WinLeft beyond the screen brought onto it, the rest kept")
            << QByteArray("0,28801,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n")
            << Fields{0, 28800, 0, 7, 30, 0, 1, 1, 0, 2, "", ""};
        // The limit is inclusive: 16200 and 28800 are exactly the screen's height and width and
        // stay as they are.
        QTest::newRow("WinTop equal to the screen height")
            << QByteArray("16200,28800,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n")
            << Fields{16200, 28800, 0, 7, 30, 0, 1, 1, 0, 2, "", ""};
        // One past the highest index that loads in these rows, the 2 of the worked example.
        QTest::newRow("VoiceIndex 3")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n3,0,0,0,0\r\n") << Defaults;
        QTest::newRow("DisplayMode 2")
            << QByteArray("0,0,2,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("AlarmHour 24")
            << QByteArray("0,0,1,24,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("AlarmSecond 60")
            << QByteArray("0,0,1,0,0,60,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("TopMost 2")
            << QByteArray("0,0,1,0,0,0,0,0,2\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        // 32768 is one more than int16_t holds. Mode, hour, alarm and voice differ from the
        // defaults here, so the result shows that the good fields went as well.
        QTest::newRow("trailing 32768 overflows")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,32768\r\n") << Defaults;
        // The lowest int16_t value passes: the trailing fields need only fit in 16 bits, and
        // negative ones are allowed.
        QTest::newRow("trailing -32768 is accepted")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,-32768\r\n")
            << Fields{0, 0, 0, 7, 0, 0, 1, 0, 0, 1, "", ""};
        QTest::newRow("negative trailing field accepted")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,-5,0,0,0\r\n")
            << Fields{0, 0, 0, 7, 0, 0, 1, 0, 0, 1, "", ""};
        QTest::newRow("quoted comma")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"a,b\"\r\n\"\"\r\n0,0,0,0,0\r\n")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "a,b", ""};
        // A comma and a line end separate fields equally, so the fields are counted without regard
        // to lines.
        QTest::newRow("all sixteen on one line")
            << QByteArray("600,750,0,7,30,0,1,1,0,\"abc\",\"\",2,0,0,0,0\r\n") << ExampleFields;
        QTest::newRow("more lines than four")
            << QByteArray(
                   "600,750,0\r\n7,30,0\r\n1,1,0\r\n\"abc\"\r\n\"\"\r\n2\r\n0\r\n0\r\n0\r\n0\r\n")
            << ExampleFields;
        // Reading stops at the sixteenth field. The unclosed quote after it would spoil the file
        // if it were still parsed.
        QTest::newRow("text after the sixteenth field") << Example + "garbage,\"x\r\nmore\r\n"
                                                        << ExampleFields;
        // replace() changes the array it is called on, so it works on a copy of the constant.
        QTest::newRow("LF line ends") << QByteArray(Example).replace("\r\n", "\n") << ExampleFields;
        QTest::newRow("no line end after the last field")
            << Example.left(Example.size() - 2) << ExampleFields;
        // Blanks are skipped before a number and before an opening quote.
        QTest::newRow("spaces before fields")
            << QByteArray(" 600, 750,0,7,30,0,1,1,0\r\n \"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n")
            << ExampleFields;
        QTest::newRow("a letter in an integer")
            << QByteArray("0,0,1,0,0,x,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        // A leading minus is understood in a trailing field, but a leading plus makes the field
        // invalid.
        QTest::newRow("a plus sign")
            << QByteArray("0,0,+1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        // Nothing between two commas is an error, not a zero.
        QTest::newRow("an empty integer field")
            << QByteArray("0,,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        // The text never closes, so it runs to the end of the data and the fields after it are
        // missing.
        QTest::newRow("an unclosed quote")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"abc\r\n") << Defaults;
        // The end of a longer old file left behind the new content does no harm, since it comes
        // after the sixteenth field.
        QTest::newRow("new content written over the start of a longer old file")
            << Example + QByteArray("xyz\"\r\n\"q\"\r\n1,0,0,0,0\r\n") << ExampleFields;
        // Bytes above 0x7f pass through undecoded. A conversion to Unicode and back could change
        // them, and the hex in describe() would show it.
        QTest::newRow("bytes of another code page kept")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"\x83\x7e\x83\x7c\"\r\n\"\xff\"\r\n0,0,0,0,0\r\n")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "\x83\x7e\x83\x7c", "\xff"};
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Fields, expected);
        // Goes straight to the parser, with no file involved.
        SettingsFile::loadFromBytes(bytes, Screen);
        QCOMPARE(describe(current()), describe(expected));
    }

    // Corners are in twips, top before left. A corner within the primary's size or on a monitor
    // stays; another is brought onto the nearest screen so that the whole window fits; a negative
    // one still discards the file.
    void loadOnScreens_data()
    {
        QTest::addColumn<ScreenLayout>("layout");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Fields>("expected");

        const ScreenLayout one = layoutOf({Primary});
        const ScreenLayout two = layoutOf({Primary, RightOfIt});
        const ScreenLayout shortSecond = layoutOf({Primary, ShortRightOfIt});
        QTest::newRow("within the primary's size on two monitors: as saved")
            << two << exampleAt(600, 750, 1) << exampleFieldsAt(600, 750, 1);
        // The point (19200, 15360) is the very corner of the screen, so the window itself lies
        // outside it. It is kept all the same, because the limits include the edge.
        QTest::newRow("the lone screen's right and bottom edges: as saved, as ever")
            << one << exampleAt(15360, 19200, 0) << exampleFieldsAt(15360, 19200, 0);
        // x = 30000 lies between 19200 and 38400, on the second screen.
        QTest::newRow("on the second monitor: as saved")
            << two << exampleAt(4500, 30000, 1) << exampleFieldsAt(4500, 30000, 1);
        // Left 30000 is past the lone screen's 19200, so it becomes 19200 - 4815 = 14385. Top 4500
        // stays, since 4500 + 1830 still fits in 15360.
        QTest::newRow("the second monitor unplugged: onto the primary, the alarm kept")
            << one << exampleAt(4500, 30000, 1) << exampleFieldsAt(4500, 19200 - 4815, 1);
        // x = 27000 is already above the second screen's range, so only the top changes: 15360 -
        // 255 = 15105.
        QTest::newRow("below both monitors: up onto the nearer, the bar whole")
            << two << exampleAt(20000, 27000, 0) << exampleFieldsAt(15360 - 255, 27000, 0);
        // The corner is 12000 - 7680 = 4320 below the short screen but 27000 - 19200 = 7800 right
        // of the primary. The short one is nearer, and the top becomes 7680 - 255 = 7425.
        QTest::newRow("below a short second monitor: onto it, not the taller primary")
            << shortSecond << exampleAt(12000, 27000, 0) << exampleFieldsAt(7680 - 255, 27000, 0);
        // Here the primary is only 300 away and the short screen 4320. Left becomes 19200 - 2415 =
        // 16785, and top 12000 already fits.
        QTest::newRow("below a short second monitor near the primary: onto the primary")
            << shortSecond << exampleAt(12000, 19500, 0) << exampleFieldsAt(12000, 19200 - 2415, 0);
        QTest::newRow("a negative corner on two monitors: the defaults, as ever")
            << two << exampleAt(600, -15, 1) << Defaults;
        // 3000 - 4815 and 1500 - 1830 are both negative, so the corner stops at the screen's
        // origin instead of going off its top left.
        QTest::newRow("a window larger than the screen: at the screen's corner")
            << layoutOf({QRectF(0, 0, 3000, 1500)}) << exampleAt(4000, 4000, 1)
            << exampleFieldsAt(0, 0, 1);
    }

    void loadOnScreens()
    {
        QFETCH(ScreenLayout, layout);
        QFETCH(QByteArray, bytes);
        QFETCH(Fields, expected);
        SettingsFile::loadFromBytes(bytes, layout);
        QCOMPARE(describe(current()), describe(expected));
    }

    void originalRangeReadAsBefore()
    {
        // Every corner that one screen accepts loads the same on a layout with another screen
        // beside it, beneath it, or none.
        const ScreenLayout one = layoutOf({Primary});
        // The third layout puts the extra screen directly beneath the primary, starting at y =
        // 15360.
        const QList<ScreenLayout> others = {layoutOf({Primary, RightOfIt}),
                                            layoutOf({Primary, ShortRightOfIt}),
                                            layoutOf({Primary, QRectF(0, 15360, 19200, 15360)})};
        // Both loops take nine steps and include 0 and the far edge, which gives 81 corners, each
        // loaded once alone and once on each other layout.
        for (int top = 0; top <= 15360; top += 1920) {
            for (int left = 0; left <= 19200; left += 2400) {
                SettingsFile::loadFromBytes(exampleAt(top, left, 1), one);
                const QString alone = describe(current());
                // Checks the lone-screen result against known values first; otherwise the layouts
                // could agree with each other on a wrong one.
                QCOMPARE(alone, describe(exampleFieldsAt(top, left, 1)));
                for (const ScreenLayout &layout : others) {
                    SettingsFile::loadFromBytes(exampleAt(top, left, 1), layout);
                    QCOMPARE(describe(current()), alone);
                }
            }
        }
    }

    // The point is x, then y, while the next two columns are top, then left, so the numbers appear
    // swapped along a row.
    void saveOnScreens_data()
    {
        QTest::addColumn<QPointF>("character");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::newRow("on the second monitor saves its place")
            << QPointF(27000, 4500) << 4500 << 27000;
        // x = -600 goes up to 0, and y = 20000 comes down to the desktop's height of 15360.
        QTest::newRow("past the desktop's left and bottom edges: clamped to them")
            << QPointF(-600, 20000) << 15360 << 0;
        // 32767 is the largest left that WinLeft can hold and lies inside the 38400 twips of the
        // two screens, so it is saved unchanged.
        QTest::newRow("the desktop's right edge is kept") << QPointF(32767, 0) << 0 << 32767;
    }

    void saveOnScreens()
    {
        QFETCH(QPointF, character);
        QFETCH(int, top);
        QFETCH(int, left);
        QTemporaryDir dir;
        FakeWindows windows;
        windows.layout = layoutOf({Primary, RightOfIt});
        windows.positions[1] = character;
        store(ExampleFields);
        // ExampleFields has mode 0, so this must follow store(). Mode 1 makes the save read
        // positions[1].
        clockState().DisplayMode = 1;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QVERIFY(SaveSettings(windows, path));
        QCOMPARE(contentOf(path), exampleAt(top, left, 1));
        // And the next start on the same monitors loads it whole, the corner as saved.
        store(Defaults);
        // The state was set back to the defaults just before, so what is compared next can only
        // have come from the file.
        LoadSettings(windows, path);
        QCOMPARE(describe(current()), describe(exampleFieldsAt(top, left, 1)));
    }

    // A load fills the saved settings and nothing else; an alarm that is ringing keeps ringing
    // through it.
    void loadKeepsRunTimeFields()
    {
        clockState().AlarmState = AlarmRinging;
        clockState().LastSecond = 7;
        SettingsFile::loadFromBytes(DefaultFile, Screen);
        QCOMPARE(clockState().AlarmState, int16_t(AlarmRinging));
        QCOMPARE(clockState().LastSecond, int16_t(7));
    }

    // The directory is new and empty. init() left other values in the state, so the defaults seen
    // afterwards were set by the load.
    void loadMissingFile()
    {
        QTemporaryDir dir;
        FakeWindows windows;
        LoadSettings(windows, dir.filePath(QStringLiteral("zozeduv.ini")));
        QCOMPARE(describe(current()), describe(Defaults));
    }

    void loadUnreadableFile()
    {
        QTemporaryDir dir;
        FakeWindows windows;
        // A directory in the file's place cannot be read as a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zozeduv.ini")));
        LoadSettings(windows, dir.filePath(QStringLiteral("zozeduv.ini")));
        QCOMPARE(describe(current()), describe(Defaults));
    }

    void write_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("all defaults") << Defaults << DefaultFile;
        QTest::newRow("the worked example") << ExampleFields << Example;
        QTest::newRow("quoted comma written back")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "a,b", ""}
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"a,b\"\r\n\"\"\r\n0,0,0,0,0\r\n");
        // toBytes() writes the position as it stands, even though a load would refuse these
        // negative values. Keeping the corner in range is part of SaveSettings.
        QTest::newRow("negative position")
            << Fields{-32768, -1, 0, 23, 59, 59, 1, 0, 1, 1, "", ""}
            << QByteArray("-32768,-1,0,23,59,59,1,0,1\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n");
    }

    void write()
    {
        QFETCH(Fields, fields);
        QFETCH(QByteArray, expected);
        store(fields);
        QCOMPARE(SettingsFile::toBytes(), expected);
        // The save puts exactly these bytes on disk, over an older, longer file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        // The old file has 143 bytes, more than any row writes, so a save that failed to cut it
        // off would leave a visible tail.
        QVERIFY(writeBytes(path, exampleWithText(QByteArray(100, 'o'))));
        QVERIFY(SettingsFile::writeFile(path, SettingsFile::toBytes()));
        QCOMPARE(contentOf(path), expected);
    }

    void trailingNegativeWrittenAsZero()
    {
        // -5 and 7 are valid and do not spoil the load, but their values are not kept: the save
        // writes zeros there, while VoiceIndex 1 in front of them survives.
        SettingsFile::loadFromBytes("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,-5,7,0,0\r\n", Screen);
        QCOMPARE(SettingsFile::toBytes(),
                 QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n"));
    }

    void textAfterLastFieldNotWrittenBack()
    {
        SettingsFile::loadFromBytes(Example + "5,5,5\r\n", Screen);
        QCOMPARE(SettingsFile::toBytes(), Example);
    }

    // The window that is not shown stands at a different place where it matters, so a save that
    // read the wrong one would give the wrong numbers.
    void saveTakesTheVisibleWindowsPosition_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("compact");
        QTest::addColumn<QPointF>("character");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::newRow("compact") << 0 << QPointF(750, 600) << QPointF(1, 1) << 600 << 750;
        QTest::newRow("character") << 1 << QPointF(1, 1) << QPointF(750, 600) << 600 << 750;
        // A plain round-half-up would give 3 for the left; to even, 2.5 goes to 2 and 3.5 to 4.
        QTest::newRow("halves round to even") << 1 << QPointF() << QPointF(2.5, 3.5) << 4 << 2;
        // Neither number fits in int16_t, so the clamp has to come before the narrowing. Narrowed
        // first, 40000 would turn into -25536 and end at 0 instead of 16200.
        QTest::newRow("far beyond the screen clamps to its edges")
            << 0 << QPointF(-40000, 40000) << QPointF() << 16200 << 0;
        QTest::newRow("dragged to x = -40 px saves left 0")
            << 0 << QPointF(-600, 750) << QPointF() << 750 << 0;
        QTest::newRow("partly above the top saves top 0")
            << 1 << QPointF() << QPointF(750, -45) << 0 << 750;
        // The test sets no second screen, so x = 30000 comes back to 28800. With both monitors in
        // the layout, as in saveOnScreens(), such a place is kept.
        QTest::newRow("on a monitor right of the primary saves its right edge")
            << 1 << QPointF() << QPointF(30000, 600) << 600 << 28800;
        QTest::newRow("exactly at the screen's size is kept")
            << 0 << QPointF(28800, 16200) << QPointF() << 16200 << 28800;
    }

    void saveTakesTheVisibleWindowsPosition()
    {
        QFETCH(int, mode);
        QFETCH(QPointF, compact);
        QFETCH(QPointF, character);
        QFETCH(int, top);
        QFETCH(int, left);
        QTemporaryDir dir;
        FakeWindows windows;
        windows.positions[0] = compact;
        windows.positions[1] = character;
        store(Defaults);
        // Must come after store(Defaults), which sets mode 1.
        clockState().DisplayMode = int16_t(mode);
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 0);
        // The save also puts the rounded and clamped corner back into the shared state, not just
        // into the file.
        QCOMPARE(clockState().WinTop, int16_t(top));
        QCOMPARE(clockState().WinLeft, int16_t(left));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(QByteArray::number(top) + ',' + QByteArray::number(left) +
                                          ','));
        // What the program writes, the next start loads whole.
        store({1, 2, 1, 3, 4, 5, 1, 1, 1, 2, "old", "old"});
        LoadSettings(windows, path);
        QCOMPARE(describe(current()),
                 describe(Fields{
                     int16_t(top), int16_t(left), int16_t(mode), 0, 0, 0, 0, 0, 0, 0, {}, {}}));
    }

    void saveReplacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
        // Closing flushes QFile's buffer, so all 500 bytes are on disk before the save begins.
        old.close();
        FakeWindows windows;
        store(Defaults);
        SaveSettings(windows, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), DefaultFile);
        // A single entry, hidden ones included, shows that the save left no temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("zozeduv.ini")});
    }

    void readOnlyFileKeepsItsContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(Example);
        old.close();
        // The directory remains writable, so renaming a new file over this one would work. The
        // save has to respect the file's own mode, report one error and leave the bytes alone.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        FakeWindows windows;
        store(Defaults);
        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Example);
    }

    void unwritableDirectoryWritesInPlace()
    {
        // Root writes into any directory, so the save runs as an ordinary user.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QVERIFY(writeBytes(path, Example));
        QVERIFY(Unprivileged::own(path));
        QVERIFY(Unprivileged::own(dir.path()));
        // Last of the preparations, since the file could not be created once its directory is
        // closed to writing.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        store(Defaults);
        const int writeErrors = Unprivileged::run([&] {
            FakeWindows windows;
            SaveSettings(windows, path);
            return windows.writeErrors;
        });
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // The directory's mode is restored before the checks, because a failing check leaves the
        // function at once and QTemporaryDir could then not remove the file.
        QCOMPARE(writeErrors, 0);
        QCOMPARE(contentOf(path), DefaultFile);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("zozeduv.ini")});
    }

    // Something other than a regular file in the file's place is neither read (a FIFO would
    // hold start-up in open() for good, a device never ends) nor replaced.
    void specialFiles_data()
    {
        // These texts are both the instruction for what to create and the answer expected from
        // kindAt(), so they must keep its exact wording.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a directory") << QStringLiteral("directory");
        QTest::newRow("a symbolic link to /dev/zero") << QStringLiteral("link to /dev/zero");
        QTest::newRow("a symbolic link to nothing") << QStringLiteral("link to missing.ini");
    }

    void specialFiles()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0644) == 0);
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zozeduv.ini")));
        else
            QVERIFY(::symlink(QFile::encodeName(kind.mid(8)).constData(), name.constData()) == 0);
        // Confirms the setup before the load. For links, the target was the text after the eight
        // characters of "link to ".
        QCOMPARE(kindAt(path), kind);

        FakeWindows windows;
        ::alarm(20); // a load blocked in open() ends the test instead of hanging it
        // If this call blocks for 20 seconds, SIGALRM ends the process. The alarm is cancelled
        // straight afterwards so it cannot strike a later test.
        LoadSettings(windows, path);
        ::alarm(0);
        QCOMPARE(describe(current()), describe(Defaults));

        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 1);
        QCOMPARE(kindAt(path), kind);
        // A write through the dangling link would have created its target.
        QCOMPARE(kindAt(dir.filePath(QStringLiteral("missing.ini"))), QStringLiteral("nothing"));
        // Without QDir::System the listing would omit FIFOs and broken links, and the object under
        // test would be missing from it.
        const QStringList left =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("zozeduv.ini")});
    }

    void symbolicLinkKeepsItsLinkAndItsTargetIsReplaced()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept")));
        const QString target = dir.filePath(QStringLiteral("kept/clock.ini"));
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QVERIFY(writeBytes(target, Example));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        // The target is relative, so it is resolved from the link's own directory and not from the
        // process's working directory.
        QVERIFY(::symlink("kept/clock.ini", QFile::encodeName(path).constData()) == 0);

        FakeWindows windows;
        LoadSettings(windows, path);
        QCOMPARE(describe(current()), describe(ExampleFields));
        store(Defaults);
        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 0);
        QCOMPARE(kindAt(path), QStringLiteral("link to kept/clock.ini"));
        QCOMPARE(contentOf(target), DefaultFile);
        QFileInfo info(target);
        // The mask keeps the read, write and execute bits of all four groups. The "user" bits are
        // those of the running process, which owns the file, so they repeat the owner's.
        QCOMPARE(int(info.permissions() & 0x7777),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                     QFile::ReadGroup));
        // The temporary file of a replacement would lie in the target's directory, so that is
        // where leftovers are looked for.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("clock.ini")});
    }

    void saveKeepsTheFilesPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QVERIFY(writeBytes(path, Example));
        // An unusual mode, with nothing for the group but read for others. A new file made with
        // common defaults would not end up with it by chance.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
        FakeWindows windows;
        store(Defaults);
        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 0);
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // The mask removes the file type and keeps the permission bits along with set-id and
        // sticky.
        QCOMPARE(int(st.st_mode & 07777), 0604);
        QCOMPARE(contentOf(path), DefaultFile);
    }

    // In a directory the user may not write, the file is rewritten in place: the same file,
    // the new content whole and nothing of the old after it, whether the old was longer or
    // shorter.
    void inPlaceRewrite_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        // 343 bytes are replaced by 41, so the file has to be cut.
        QTest::newRow("old file longer")
            << exampleWithText(QByteArray(300, 'o')) << QByteArray("n");
        // 46 bytes are replaced by 343, so the file has to grow.
        QTest::newRow("old file shorter") << Example << QByteArray(300, 'n');
        QTest::newRow("old file empty") << QByteArray() << QByteArray("n");
    }

    void inPlaceRewrite()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QVERIFY(writeBytes(path, old));
        QVERIFY(Unprivileged::own(path));
        QVERIFY(Unprivileged::own(dir.path()));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        struct stat before
        {
        };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);

        store(ExampleFields);
        clockState().ReservedText1 = text;
        // Built before the switch of user, so the bytes written and the bytes compared are the
        // same array.
        const QByteArray expected = SettingsFile::toBytes();
        const int result =
            Unprivileged::run([&] { return SettingsFile::writeFile(path, expected) ? 0 : 1; });
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QCOMPARE(result, 0);
        QCOMPARE(contentOf(path), expected);
        struct stat after
        {
        };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
        // The same inode means the file itself was rewritten. A new file renamed into its place
        // would have another number.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("zozeduv.ini")});
    }

    // Rewriting in place needs a file that exists. With none there and a directory that takes no
    // new entries, writeFile() has to return false, seen here as 1.
    void inPlaceRefusesANewFile()
    {
        QTemporaryDir dir;
        QVERIFY(Unprivileged::own(dir.path()));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        const int result =
            Unprivileged::run([&] { return SettingsFile::writeFile(path, DefaultFile) ? 0 : 1; });
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QCOMPARE(result, 1);
        QCOMPARE(kindAt(path), QStringLiteral("nothing"));
    }

    // Texts of many megabytes come back byte for byte; fields that do not end within the
    // reader's bound give the defaults.
    void longTexts_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("loads");
        QTest::newRow("10 MB ReservedText1 round-trips") << qint64(10'000'000) << true;
        // The 43 bytes around the text bring the file to 17 bytes below the bound, so all sixteen
        // fields are read.
        QTest::newRow("text ending just inside the bound") << ReadBound - 60 << true;
        // The text alone fills the bound, so its closing quote is never reached.
        QTest::newRow("text running past the bound") << ReadBound << false;
    }

    void longTexts()
    {
        QFETCH(qint64, length);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QByteArray text(qsizetype(length), 'x');
        // Every 997th byte gets a letter that depends on its position: a at 0, j at 997, s at
        // 1994.
        for (qsizetype i = 0; i < text.size(); i += 997)
            text[i] = char('a' + i % 26); // not all one byte, so a shift would show
        const QByteArray bytes = exampleWithText(text);
        QVERIFY(writeBytes(path, bytes));
        FakeWindows windows;
        LoadSettings(windows, path);
        if (!loads) {
            QCOMPARE(describe(current()), describe(Defaults));
            return;
        }
        // A bare truth check, since QCOMPARE would format megabytes of text for its message on a
        // failure.
        QVERIFY(clockState().ReservedText1 == text);
        QCOMPARE(clockState().AlarmHour, int16_t(7));
        // The save takes the corner from the visible window, here the one of mode 0. It must stand
        // at left 750, top 600 for the copy to match the first file byte for byte.
        windows.positions[0] = QPointF(750, 600);
        const QString copy = dir.filePath(QStringLiteral("copy.ini"));
        SaveSettings(windows, copy);
        QCOMPARE(windows.writeErrors, 0);
        QVERIFY(contentOf(copy) == bytes);
    }

    // A last field that the bound cuts in two is not taken for a whole one.
    void lastFieldCutByTheBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        const QByteArray head = "600,750,0,7,30,0,1,1,0\r\n\"";
        // Both 12345 and a cut-off 123 are valid 16-bit numbers, so the value alone cannot reveal
        // the cut; the reader has to notice that the field did not end. Dropping the last four
        // bytes, "45" and CR LF, leaves 18 bytes of tail, and 25 + text + 18 is exactly the bound.
        const QByteArray tail = "\"\r\n\"\"\r\n2,0,0,0,12345\r\n";
        // The bound falls after "123" of the last field.
        const qint64 textLength = ReadBound - head.size() - (tail.size() - 4);
        QVERIFY(writeBytes(path, head + QByteArray(qsizetype(textLength), 't') + tail));
        FakeWindows windows;
        LoadSettings(windows, path);
        QCOMPARE(describe(current()), describe(Defaults));
    }

    // What saves killed part way left beside the file: only the user's own files of the
    // save's pattern whose writer has ended go.
    void staleTemporaries_data()
    {
        // The removable name has the settings file's name, a process id, a part of small letters
        // and digits, and "new". Each row that stays differs from the first in one respect.
        QTest::addColumn<QString>("name"); // %dead%: an ended process, %live%: this one
        QTest::addColumn<QString>("kind"); // "file", "foreign file", "directory"
        QTest::addColumn<bool>("removed");

        QTest::newRow("a leftover of an ended save is removed") << "zozeduv.ini.%dead%.k3x9a.new"
                                                                << "file" << true;
        // The test's own process id stands for a save still at work, whose file must not be pulled
        // away from under it.
        QTest::newRow("the file of a save that still runs stays") << "zozeduv.ini.%live%.k3x9a.new"
                                                                  << "file" << false;
        QTest::newRow("another user's leftover stays") << "zozeduv.ini.%dead%.k3x9a.new"
                                                       << "foreign file" << false;
        QTest::newRow("a directory of the pattern stays") << "zozeduv.ini.%dead%.k3x9a.new"
                                                          << "directory" << false;
        QTest::newRow("another ending stays") << "zozeduv.ini.%dead%.k3x9a.old"
                                              << "file" << false;
        QTest::newRow("a number that is no process id stays") << "zozeduv.ini.x%dead%.k3x9a.new"
                                                              << "file" << false;
        QTest::newRow("capitals are not the save's") << "zozeduv.ini.%dead%.K3X9A.new"
                                                     << "file" << false;
        QTest::newRow("a part too many stays") << "zozeduv.ini.%dead%.k3.x9a.new"
                                               << "file" << false;
        QTest::newRow("another file's leftover stays") << "other.ini.%dead%.k3x9a.new"
                                                       << "file" << false;
    }

    void staleTemporaries()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        if (kind == QLatin1String("foreign file") && ::geteuid() != 0)
            QFAIL("makes a file of another user, so it runs as root, as CI does");

        // Gives a process id whose owner is known to have ended. The child leaves through _exit,
        // so it runs none of the test program's exit handlers and flushes none of its buffers a
        // second time.
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        QVERIFY(ended > 0);
        int status = 0;
        // Until it is waited for, an ended child remains as a zombie and its id still counts as
        // existing, so this must come before the save.
        QCOMPARE(::waitpid(ended, &status, 0), ended);
        name.replace(QLatin1String("%dead%"), QString::number(ended));
        name.replace(QLatin1String("%live%"), QString::number(::getpid()));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        const QString leftover = dir.filePath(name);
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            QVERIFY(writeBytes(leftover, "half a save"));
            if (kind == QLatin1String("foreign file"))
                QVERIFY(Unprivileged::own(leftover));
        }
        QVERIFY(writeBytes(path, Example));

        FakeWindows windows;
        store(Defaults);
        // The leftovers are dealt with as part of an ordinary save, which has to succeed whatever
        // lies beside the file.
        QVERIFY(SaveSettings(windows, path));
        QCOMPARE(contentOf(path), DefaultFile);
        QCOMPARE(QFileInfo::exists(leftover), !removed);
    }

    void missingDirectoryFails()
    {
        FakeWindows windows;
        // The return value is not looked at here; the failure must show as one error reported
        // through the windows object.
        SaveSettings(windows, QStringLiteral("/nonexistent-dir-for-zozeduv/zozeduv.ini"));
        QCOMPARE(windows.writeErrors, 1);
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display. The include after it
// brings in the moc output that a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
