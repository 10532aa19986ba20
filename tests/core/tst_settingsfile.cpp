// zozeduv.ini: what each file content loads as, what each state writes, and a save that fails.
#include "core/ClockState.h"
#include "core/SettingsFile.h"
#include "support/FakeWindows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fields
{
    int16_t WinTop, WinLeft, DisplayMode, AlarmHour, AlarmMinute, AlarmSecond, AlarmEnabled,
        ChimeEnabled, TopMost, VoiceIndex;
    QByteArray text1, text2;
};

const Fields Defaults{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {}, {}};
const QByteArray DefaultFile("0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n");
const QByteArray Example("600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n");
const Fields ExampleFields{600, 750, 0, 7, 30, 0, 1, 1, 0, 2, "abc", ""};

// A 1920 x 1080 screen at 15 twips per pixel.
const QSizeF Screen(28800, 16200);

Fields current()
{
    const ClockState &s = clockState();
    return {s.WinTop,      s.WinLeft,     s.DisplayMode,   s.AlarmHour,
            s.AlarmMinute, s.AlarmSecond, s.AlarmEnabled,  s.ChimeEnabled,
            s.TopMost,     s.VoiceIndex,  s.ReservedText1, s.ReservedText2};
}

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

} // namespace

Q_DECLARE_METATYPE(Fields)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clockState() = ClockState{};
        // Start from values that no row expects, so a load that keeps nothing shows up.
        store({1, 2, 0, 3, 4, 5, 1, 1, 1, 2, "old", "old"});
    }
    void cleanup() { clockState() = ClockState{}; }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Fields>("expected");

        QTest::newRow("the default file") << DefaultFile << Defaults;
        QTest::newRow("the worked example") << Example << ExampleFields;
        QTest::newRow("empty file") << QByteArray() << Defaults;
        QTest::newRow("fifteen fields")
            << QByteArray("600,750,0,7,30,0,1,1,0\r\n\"abc\"\r\n\"\"\r\n2,0,0,0\r\n") << Defaults;
        QTest::newRow("negative WinTop")
            << QByteArray("-15,750,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n") << Defaults;
        QTest::newRow("WinLeft beyond the screen")
            << QByteArray("0,28801,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n") << Defaults;
        QTest::newRow("WinTop equal to the screen height")
            << QByteArray("16200,28800,0,7,30,0,1,1,0\r\n\"\"\r\n\"\"\r\n2,0,0,0,0\r\n")
            << Fields{16200, 28800, 0, 7, 30, 0, 1, 1, 0, 2, "", ""};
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
        QTest::newRow("trailing 32768 overflows")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,32768\r\n") << Defaults;
        QTest::newRow("trailing -32768 is accepted")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,-32768\r\n")
            << Fields{0, 0, 0, 7, 0, 0, 1, 0, 0, 1, "", ""};
        QTest::newRow("negative trailing field accepted")
            << QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,-5,0,0,0\r\n")
            << Fields{0, 0, 0, 7, 0, 0, 1, 0, 0, 1, "", ""};
        QTest::newRow("quoted comma")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"a,b\"\r\n\"\"\r\n0,0,0,0,0\r\n")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "a,b", ""};
        QTest::newRow("all sixteen on one line")
            << QByteArray("600,750,0,7,30,0,1,1,0,\"abc\",\"\",2,0,0,0,0\r\n") << ExampleFields;
        QTest::newRow("more lines than four")
            << QByteArray(
                   "600,750,0\r\n7,30,0\r\n1,1,0\r\n\"abc\"\r\n\"\"\r\n2\r\n0\r\n0\r\n0\r\n0\r\n")
            << ExampleFields;
        QTest::newRow("text after the sixteenth field") << Example + "garbage,\"x\r\nmore\r\n"
                                                        << ExampleFields;
        QTest::newRow("LF line ends") << QByteArray(Example).replace("\r\n", "\n") << ExampleFields;
        QTest::newRow("no line end after the last field")
            << Example.left(Example.size() - 2) << ExampleFields;
        QTest::newRow("spaces before fields")
            << QByteArray(" 600, 750,0,7,30,0,1,1,0\r\n \"abc\"\r\n\"\"\r\n2,0,0,0,0\r\n")
            << ExampleFields;
        QTest::newRow("a letter in an integer")
            << QByteArray("0,0,1,0,0,x,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("a plus sign")
            << QByteArray("0,0,+1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("an empty integer field")
            << QByteArray("0,,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n") << Defaults;
        QTest::newRow("an unclosed quote")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"abc\r\n") << Defaults;
        QTest::newRow("bytes of another code page kept")
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"\x83\x7e\x83\x7c\"\r\n\"\xff\"\r\n0,0,0,0,0\r\n")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "\x83\x7e\x83\x7c", "\xff"};
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Fields, expected);
        SettingsFile::loadFromBytes(bytes, Screen);
        QCOMPARE(describe(current()), describe(expected));
    }

    void loadKeepsRunTimeFields()
    {
        clockState().AlarmState = AlarmRinging;
        clockState().LastSecond = 7;
        SettingsFile::loadFromBytes(DefaultFile, Screen);
        QCOMPARE(clockState().AlarmState, int16_t(AlarmRinging));
        QCOMPARE(clockState().LastSecond, int16_t(7));
    }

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
        QTest::newRow("all defaults: 38 bytes") << Defaults << DefaultFile;
        QTest::newRow("the worked example") << ExampleFields << Example;
        QTest::newRow("quoted comma written back")
            << Fields{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "a,b", ""}
            << QByteArray("0,0,1,0,0,0,0,0,0\r\n\"a,b\"\r\n\"\"\r\n0,0,0,0,0\r\n");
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
        if (expected == DefaultFile)
            QCOMPARE(expected.size(), 38);
    }

    void trailingNegativeWrittenAsZero()
    {
        SettingsFile::loadFromBytes("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,-5,7,0,0\r\n", Screen);
        QCOMPARE(SettingsFile::toBytes(),
                 QByteArray("0,0,0,7,0,0,1,0,0\r\n\"\"\r\n\"\"\r\n1,0,0,0,0\r\n"));
    }

    void textAfterLastFieldNotWrittenBack()
    {
        SettingsFile::loadFromBytes(Example + "5,5,5\r\n", Screen);
        QCOMPARE(SettingsFile::toBytes(), Example);
    }

    void saveTakesTheVisibleWindowsPosition_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("compact");
        QTest::addColumn<QPointF>("character");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::newRow("compact") << 0 << QPointF(750, 600) << QPointF(1, 1) << 600 << 750;
        QTest::newRow("character") << 1 << QPointF(1, 1) << QPointF(750, 600) << 600 << 750;
        QTest::newRow("halves round to even") << 1 << QPointF() << QPointF(2.5, 3.5) << 4 << 2;
        QTest::newRow("beyond 16 bits saturates")
            << 0 << QPointF(-40000, 40000) << QPointF() << 32767 << -32768;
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
        clockState().DisplayMode = int16_t(mode);
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        SaveSettings(windows, path);
        QCOMPARE(windows.writeErrors, 0);
        QCOMPARE(clockState().WinTop, int16_t(top));
        QCOMPARE(clockState().WinLeft, int16_t(left));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(QByteArray::number(top) + ',' + QByteArray::number(left) +
                                          ','));
    }

    void saveReplacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
        old.close();
        FakeWindows windows;
        store(Defaults);
        SaveSettings(windows, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), DefaultFile);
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
        if (::geteuid() == 0)
            QSKIP("root writes into any directory, so no temporary file can be refused here");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zozeduv.ini"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(Example);
        old.close();
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        FakeWindows windows;
        store(Defaults);
        SaveSettings(windows, path);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QCOMPARE(windows.writeErrors, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), DefaultFile);
    }

    void missingDirectoryFails()
    {
        FakeWindows windows;
        SaveSettings(windows, QStringLiteral("/nonexistent-dir-for-zozeduv/zozeduv.ini"));
        QCOMPARE(windows.writeErrors, 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
