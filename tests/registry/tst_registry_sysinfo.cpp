// SPDX-License-Identifier: MIT
// GetKeyValue and StartSysInfo against hive files: which program starts, and when the message
// shows.
#include "RegistryTestSupport.h"
#include "platform/registry/SysInfo.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace RegistryTest;

namespace {

// Checks registry lookup and program start by running them against hive files and small marker
// programs in a temporary folder. Before each test row, init() builds a fresh folder of programs
// and fills a table of placeholders; the row's hive text is expanded with that table and written
// to the hive path. GetKeyValue is then judged by its result and output text, StartSysInfo by
// which marker files appear and how often its message callback runs. The last test passes a
// recorder in place of the real start, so it checks the exact path and argument list instead of
// markers.
const QByteArray MsinfoSection =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n";
const QByteArray LocationSection =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n";

// The data is already in hive syntax, so the caller supplies the quotes or the hex(1): or dword:
// prefix. The line end at the close lets sections be joined with + in either order.
QByteArray firstKey(const QByteArray &data)
{
    return MsinfoSection + "\"PATH\"=" + data + "\r\n";
}

// Unlike PATH, which holds a whole program path, this value holds a folder, and MSINFO32.EXE is
// looked for inside it: "%D%/second" leads to "%D%/second/MSINFO32.EXE".
QByteArray secondKey(const QByteArray &data)
{
    return LocationSection + "\"MSINFO\"=" + data + "\r\n";
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. One object serves all rows, so whatever init() does not rebuild carries
// over to the next row.
class SysInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void getKeyValue_data();
    void getKeyValue();
    void emptyValueThrows();
    void startSysInfo_data();
    void startSysInfo();
    void messageThatThrowsIsShownOnce();
    void oneReadingPerPress_data();
    void oneReadingPerPress();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString hivePath() const { return path(QStringLiteral("registry.reg")); }
    // Looks only at the top level of the folder. Programs in subfolders are therefore given marker
    // paths at the top, or their runs would go unnoticed. Sorting by name gives the list a fixed
    // order for comparison.
    QStringList markers() const
    {
        return QDir(m_dir->path()).entryList({QStringLiteral("*.ran")}, QDir::Files, QDir::Name);
    }
    QString makeLongProgram(int length, const QString &marker);
    QByteArray expand(QByteArray hive) const;

    // Held by pointer so that init() can replace it; destroying the old QTemporaryDir removes the
    // previous row's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Maps tokens such as %D% to bytes that are known only once the temporary folder exists. Row
    // tables are built without these values and use the tokens instead.
    QMap<QByteArray, QByteArray> m_placeholders;
};

// A program whose path is exactly 'length' bytes long, under a folder of its own.
QString SysInfoTest::makeLongProgram(int length, const QString &marker)
{
    QString program = path(QStringLiteral("L%1").arg(length));
    // The 1 is for the slash before the file name, so remaining counts just the characters still
    // open for folders and the name.
    int remaining = length - static_cast<int>(program.size()) - 1;
    // Linux limits one path component to 255 bytes, so the length is spread over folders. With a
    // start of 30 characters and a length of 1024, remaining is 993; four folders of 201
    // characters, slash included, bring it to 189, and 30 + 804 + 1 + 189 = 1024. The loop stops
    // at 250 or less, which still fits in one name.
    while (remaining > 250) {
        program += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        remaining -= 201;
    }
    program += QLatin1Char('/') + QString(remaining, QLatin1Char('p'));
    // A null string reports either a length that could not be met or a failed write; init() turns
    // it into a test failure.
    if (program.size() != length || !writeMarkerProgram(program, path(marker)))
        return QString();
    return program;
}

// Takes the hive by value and edits the copy, so the row's data stays as written. Each token is
// closed by percent signs and none contains another, so %HEX1024% cannot match inside %HEX1024+0%
// and the order of replacement does not matter.
QByteArray SysInfoTest::expand(QByteArray hive) const
{
    for (auto it = m_placeholders.begin(); it != m_placeholders.end(); ++it)
        hive.replace(it.key(), it.value());
    return hive;
}

// Runs before every row, so a marker left by one row cannot count for the next. A QVERIFY that
// fails here ends the setup, and the row's test is not run.
void SysInfoTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The hive path lies in the new folder, so it has to be set again each time the folder
    // changes.
    useHive(hivePath());
    const QDir dir(m_dir->path());

    QVERIFY(writeMarkerProgram(path(QStringLiteral("first")), path(QStringLiteral("first.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("second/MSINFO32.EXE")),
                               path(QStringLiteral("second.ran"))));
    // The folders from here to noexec are near misses for the second key: no tool, a dotted name,
    // a directory of the right name, small letters, and a file without execute permission. Those
    // that hold a program have a marker of their own, so a wrong match shows which one ran.
    QVERIFY(dir.mkdir(QStringLiteral("none")));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("hidden/.MSINFO32.EXE")),
                               path(QStringLiteral("hidden.ran"))));
    QVERIFY(dir.mkpath(QStringLiteral("dirnamed/MSINFO32.EXE")));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("lowercase/msinfo32.exe")),
                               path(QStringLiteral("lowercase.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("noexec/MSINFO32.EXE")),
                               path(QStringLiteral("noexec.ran")), false));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("prog")), path(QStringLiteral("prog.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("with space/prog")),
                               path(QStringLiteral("spaced.ran"))));
    // Names that are bytes, not text: a byte that is no UTF-8, and the name that decoding that
    // byte as UTF-8 would give (U+FFFD in its place).
    const QByteArray raw = QFile::encodeName(m_dir->path());
    // The path is put together as bytes because a QString cannot carry the lone byte 0xff through
    // unchanged. In the literal, the letter o is no hex digit and so ends the escape.
    QVERIFY(writeMarkerProgramAt(raw + "/t\xffool", path(QStringLiteral("raw.ran"))));
    QVERIFY(writeMarkerProgramAt(raw + "/t\xef\xbf\xbdool", path(QStringLiteral("decoded.ran"))));
    for (const QByteArray &name : {QByteArray("d\xff"), QByteArray("d\xef\xbf\xbd")}) {
        // Plain mkdir takes the bytes as they are, where QDir would need the name as a QString.
        QVERIFY(::mkdir((raw + '/' + name).constData(), 0700) == 0);
        QVERIFY(writeMarkerProgramAt(raw + '/' + name + "/MSINFO32.EXE",
                                     path(name == "d\xff" ? QStringLiteral("rawdir.ran")
                                                          : QStringLiteral("decodeddir.ran"))));
    }

    // These lengths lie around the 1024-byte limit that the rows probe: one below, exactly on it
    // and one above.
    const QString p1023 = makeLongProgram(1023, QStringLiteral("L1023.ran"));
    const QString p1024 = makeLongProgram(1024, QStringLiteral("L1024.ran"));
    const QString p1025 = makeLongProgram(1025, QStringLiteral("L1025.ran"));
    QVERIFY(!p1023.isEmpty() && !p1024.isEmpty() && !p1025.isEmpty());

    m_placeholders.clear();
    m_placeholders["%D%"] = QFile::encodeName(m_dir->path());
    m_placeholders["%P1023%"] = QFile::encodeName(p1023);
    m_placeholders["%P1024%"] = QFile::encodeName(p1024);
    m_placeholders["%HEX1024%"] = hexList(QFile::encodeName(p1024));
    m_placeholders["%HEX1025%"] = hexList(QFile::encodeName(p1025));
    // Adds an explicit zero byte, making 1025 bytes of data from a path of 1024.
    m_placeholders["%HEX1024+0%"] = hexList(QFile::encodeName(p1024) + '\0');
    // The data is the path of the runnable program "first", a zero byte and an x. Code that cut
    // the value at the zero would start "first", so the row using this can tell a cut from a
    // refusal. The length 2 is needed because the literal would otherwise end at its zero.
    m_placeholders["%HEXNUL%"] =
        hexList(QFile::encodeName(path(QStringLiteral("first"))) + QByteArray("\0x", 2));
}

// Rows for one value under one key. Where found is false, the expected text is empty even if
// KeyVal held "old" before, so a failed lookup must clear it, not leave it alone.
void SysInfoTest::getKeyValue_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QByteArray>("keyName");
    QTest::addColumn<QByteArray>("valueName");
    QTest::addColumn<QByteArray>("before"); // KeyVal as passed in
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("after"); // KeyVal afterwards; %P1024% etc. expanded

    const QByteArray test = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n";
    const QByteArray k = "SOFTWARE\\Test";
    const QByteArray v = "v";
    // Leaves off the final line end, which getKeyValue() adds when it writes the file. The
    // malformed row relies on this helper too: its quote is still open when the line ends.
    const auto value = [&](const QByteArray &data) { return regedit4(test + "\"v\"=" + data); };

    QTest::newRow("text") << value("\"abc\"") << k << v << QByteArray("old") << true
                          << QByteArray("abc");
    QTest::newRow("empty text") << value("\"\"") << k << v << QByteArray("old") << true
                                << QByteArray();
    // Quoted text is stored with a closing zero, so 1023 bytes take up 1024, the largest size
    // accepted. One more character makes 1025 and the lookup fails.
    QTest::newRow("text of 1023 bytes fills the buffer with its zero")
        << value("\"%P1023%\"") << k << v << QByteArray() << true << QByteArray("%P1023%");
    QTest::newRow("text of 1024 bytes does not fit")
        << value("\"%P1024%\"") << k << v << QByteArray("old") << false << QByteArray();
    // Data given as hex(1) gets no zero added, so all 1024 bytes can be text, and the last one
    // must not be dropped.
    QTest::newRow("1024 bytes without a zero taken whole")
        << value("hex(1):%HEX1024%") << k << v << QByteArray() << true << QByteArray("%P1024%");
    QTest::newRow("1024 bytes plus a zero does not fit")
        << value("hex(1):%HEX1024+0%") << k << v << QByteArray("old") << false << QByteArray();
    QTest::newRow("1025 bytes does not fit")
        << value("hex(1):%HEX1025%") << k << v << QByteArray("old") << false << QByteArray();
    // The data is A, zero, B, zero. Only the final zero goes, leaving three bytes with a zero in
    // the middle; the explicit length keeps the expected literal from ending at that zero.
    QTest::newRow("text with its own zero loses only the last")
        << value("hex(1):41,00,42,00") << k << v << QByteArray() << true << QByteArray("A\0B", 3);
    QTest::newRow("dword 10") << value("dword:0000000a") << k << v << QByteArray() << true
                              << QByteArray("10");
    QTest::newRow("dword 0") << value("dword:00000000") << k << v << QByteArray() << true
                             << QByteArray("0");
    // The stored bytes are 0a 00 00 00. Dropping the last zero and writing the rest from high to
    // low without padding gives 00A; after the old "1" this reads as hex 100A, which is 4106.
    QTest::newRow("dword appended to what KeyVal held")
        << value("dword:0000000a") << k << v << QByteArray("1") << true << QByteArray("4106");
    // Bytes below 0x10 give a single digit. The bytes 01 10 00, taken from the high end, become 0,
    // 10 and 1, so the result is hex 0101, or 257, and not the 4097 that the dword stands for.
    QTest::newRow("dword with an inner byte below 0x10")
        << value("dword:00001001") << k << v << QByteArray() << true << QByteArray("257");
    // Hex FFFF fits in 16 bits and is read as signed, giving -1 instead of 65535. The next row
    // needs a fifth digit and so keeps its positive value.
    QTest::newRow("dword of four digits is a signed Integer")
        << value("dword:0000ffff") << k << v << QByteArray() << true << QByteArray("-1");
    QTest::newRow("dword of five digits is a Long")
        << value("dword:00012345") << k << v << QByteArray() << true << QByteArray("74565");
    // The last stored byte is 80, not zero, so nothing is dropped. The digits 80, 0, 0, 0 form hex
    // 80000, which is 524288.
    QTest::newRow("dword with the top byte set")
        << value("dword:80000000") << k << v << QByteArray() << true << QByteArray("524288");
    QTest::newRow("dword all ones")
        << value("dword:ffffffff") << k << v << QByteArray() << true << QByteArray("-1");
    // The digits 00A are still appended, but &hxy00A is no number, so the text stays as it is,
    // prefix included.
    QTest::newRow("dword after text that is not hex stays text")
        << value("dword:0000000a") << k << v << QByteArray("xy") << true << QByteArray("&hxy00A");
    // The lookup counts as found although the text is not touched, so a caller sees whatever it
    // passed in.
    QTest::newRow("binary leaves KeyVal alone")
        << value("hex:41,42") << k << v << QByteArray("keep") << true << QByteArray("keep");
    QTest::newRow("key in another case")
        << value("\"abc\"") << QByteArray("software\\test") << QByteArray("V") << QByteArray()
        << true << QByteArray("abc");
    QTest::newRow("missing key") << value("\"abc\"") << QByteArray("SOFTWARE\\Nope") << v
                                 << QByteArray("old") << false << QByteArray();
    QTest::newRow("missing value")
        << value("\"abc\"") << k << QByteArray("w") << QByteArray("old") << false << QByteArray();
    QTest::newRow("malformed hive")
        << value("\"abc") << k << v << QByteArray("old") << false << QByteArray();
}

void SysInfoTest::getKeyValue()
{
    QFETCH(QByteArray, hive);
    QFETCH(QByteArray, keyName);
    QFETCH(QByteArray, valueName);
    QFETCH(QByteArray, before);
    QFETCH(bool, found);
    QFETCH(QByteArray, after);

    QVERIFY(writeFile(hivePath(), expand(hive) + "\r\n"));
    // The arguments are named variables so that they can be looked at after the call: keyVal
    // carries the result, and root must come back unchanged.
    HKEY root = HKEY_LOCAL_MACHINE;
    QByteArray keyVal = before;
    QCOMPARE(GetKeyValue(root, keyName, valueName, keyVal), found);
    QCOMPARE(keyVal, expand(after));
    QCOMPARE(root, HKEY_LOCAL_MACHINE);
}

// A value with no bytes at all is an error of its own, unlike empty quoted text, which still has
// its closing zero and is found as an empty string.
void SysInfoTest::emptyValueThrows()
{
    QVERIFY(writeFile(hivePath(), regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
                                           "\"v\"=hex(1):\r\n")));
    HKEY root = HKEY_LOCAL_MACHINE;
    QByteArray keyName = "SOFTWARE\\Test";
    QByteArray valueName = "v";
    QByteArray keyVal = "old";
    QVERIFY_THROWS_EXCEPTION(RegistryValueError, GetKeyValue(root, keyName, valueName, keyVal));
}

// The rows draw one line throughout. A first value that cannot be found, or is too long, leads on
// to the second key; one that is found but names nothing runnable ends in the message, even when
// the second key would work.
void SysInfoTest::startSysInfo_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QString>("ran"); // the one marker that must appear; empty: message instead

    const QString first = QStringLiteral("first.ran");
    const QString second = QStringLiteral("second.ran");
    const QByteArray toFirst = firstKey("\"%D%/first\"");
    const QByteArray toSecond = secondKey("\"%D%/second\"");

    QTest::newRow("first key starts its program and the second is not looked at")
        << regedit4(toFirst + toSecond) << first;
    QTest::newRow("first key with the second written before it")
        << regedit4(toSecond + toFirst) << first;
    QTest::newRow("first key naming a missing program gives the message")
        << regedit4(firstKey("\"%D%/absent\"") + toSecond) << QString();
    QTest::newRow("first key naming a directory gives the message")
        << regedit4(firstKey("\"%D%/second\"") + toSecond) << QString();
    // Four backslashes in the source are two in the hive, which stand for one in the value. That
    // single backslash must work as a folder separator for "first" to start.
    QTest::newRow("first key with backslash separators")
        << regedit4(firstKey("\"%D%\\\\first\"")) << first;
    QTest::newRow("first key path with a space")
        << regedit4(firstKey("\"%D%/with space/prog\"")) << QStringLiteral("spaced.ran");
    QTest::newRow("first key naming a file by a byte that is not UTF-8")
        << regedit4(firstKey("\"%D%/t\xffool\"") + toSecond) << QStringLiteral("raw.ran");
    // Decoded as UTF-8, both 0xfe and 0xff would turn into U+FFFD, and a file with that name
    // exists. Only a lookup by raw bytes finds nothing here.
    QTest::newRow("first key one such byte away from an existing file gives the message")
        << regedit4(firstKey("\"%D%/t\xfeool\"") + toSecond) << QString();
    QTest::newRow("first key naming a file by its UTF-8 name")
        << regedit4(firstKey("\"%D%/t\xef\xbf\xbdool\"")) << QStringLiteral("decoded.ran");
    // The whole value is one path. Since prog does exist, splitting at the semicolon or at a space
    // would leave prog.ran, and running the text through a shell would create "pwned";
    // startSysInfo() checks for both.
    QTest::newRow("first key with a semicolon and a command")
        << regedit4(firstKey("\"%D%/prog; touch %D%/pwned\"")) << QString();
    QTest::newRow("first key with a program and an argument")
        << regedit4(firstKey("\"%D%/prog --help\"")) << QString();
    QTest::newRow("first key with command substitution")
        << regedit4(firstKey("\"$(touch %D%/pwned)\"")) << QString();
    QTest::newRow("first key with a NUL inside")
        << regedit4(firstKey("hex(1):%HEXNUL%")) << QString();

    QTest::newRow("only the second key, tool present") << regedit4(toSecond) << second;
    // The folder already ends in a separator, and adding the tool's name must still give a path
    // that opens.
    QTest::newRow("only the second key, directory ending in a backslash")
        << regedit4(secondKey("\"%D%/second\\\\\"")) << second;
    QTest::newRow("only the second key, directory named by a byte that is not UTF-8")
        << regedit4(secondKey("\"%D%/d\xff\"")) << QStringLiteral("rawdir.ran");
    QTest::newRow("only the second key, one such byte away from an existing directory")
        << regedit4(secondKey("\"%D%/d\xfe\"")) << QString();
    QTest::newRow("only the second key, directory without the tool")
        << regedit4(secondKey("\"%D%/none\"")) << QString();
    QTest::newRow("only the second key, only a hidden .MSINFO32.EXE")
        << regedit4(secondKey("\"%D%/hidden\"")) << QString();
    QTest::newRow("only the second key, a directory named MSINFO32.EXE")
        << regedit4(secondKey("\"%D%/dirnamed\"")) << QString();
    QTest::newRow("only the second key, msinfo32.exe in small letters")
        << regedit4(secondKey("\"%D%/lowercase\"")) << QString();
    QTest::newRow("only the second key, tool not executable")
        << regedit4(secondKey("\"%D%/noexec\"")) << QString();
    QTest::newRow("only the second key, missing directory")
        << regedit4(secondKey("\"%D%/absent\"")) << QString();
    // The first key exists but has no PATH, which counts the same as a missing key.
    QTest::newRow("second key under a first key without PATH")
        << regedit4(MsinfoSection + "\"OTHER\"=\"%D%/first\"\r\n" + toSecond) << second;

    QTest::newRow("neither key") << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n")
                                 << QString();
    QTest::newRow("both keys without their values")
        << regedit4(MsinfoSection + LocationSection) << QString();
    QTest::newRow("keys under another root")
        << QByteArray(regedit4(toFirst + toSecond))
               .replace("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER")
        << QString();
    // Empty hive data tells startSysInfo() to write no file at all.
    QTest::newRow("no hive at all") << QByteArray() << QString();

    QTest::newRow("value of exactly 1024 bytes without a zero is taken whole")
        << regedit4(firstKey("hex(1):%HEX1024%")) << QStringLiteral("L1024.ran");
    QTest::newRow("text of 1023 bytes plus its zero")
        << regedit4(firstKey("\"%P1023%\"")) << QStringLiteral("L1023.ran");
    QTest::newRow("text of 1024 bytes plus its zero is too long")
        << regedit4(firstKey("\"%P1024%\"")) << QString();
    QTest::newRow("value of 1025 bytes is too long")
        << regedit4(firstKey("hex(1):%HEX1025%")) << QString();
    // The first value is a runnable program's path, but with its zero it takes 1025 bytes. The
    // lookup fails, so the second key is used.
    QTest::newRow("a too long first value counts as missing")
        << regedit4(firstKey("\"%P1024%\"") + toSecond) << second;

    QTest::newRow("empty text gives the message, not the second key")
        << regedit4(firstKey("\"\"") + toSecond) << QString();
    QTest::newRow("zero-byte value gives the message, not the second key")
        << regedit4(firstKey("hex(1):") + toSecond) << QString();
    QTest::newRow("zero-byte second value gives the message")
        << regedit4(secondKey("hex(1):")) << QString();
    // The dword turns into the text 10, which is found but is no program, so the second key is not
    // tried.
    QTest::newRow("dword first value names no program")
        << regedit4(firstKey("dword:0000000a") + toSecond) << QString();
    QTest::newRow("binary first value names no program")
        << regedit4(firstKey("hex:41") + toSecond) << QString();

    // The broken line comes after two good sections, yet neither is used: one bad line spoils the
    // whole file.
    QTest::newRow("malformed hive") << regedit4(toFirst + toSecond + "\"broken\r\n") << QString();
    QTest::newRow("hive without header") << QByteArray(toFirst + toSecond) << QString();
}

void SysInfoTest::startSysInfo()
{
    QFETCH(QByteArray, hive);
    QFETCH(QString, ran);

    if (!hive.isEmpty())
        QVERIFY(writeFile(hivePath(), expand(hive)));
    int messages = 0;
    StartSysInfo([&messages] { ++messages; });

    QCOMPARE(messages, ran.isEmpty() ? 1 : 0);
    if (!ran.isEmpty()) {
        // The program runs on its own after StartSysInfo returns, so its marker may take a moment
        // to appear.
        QVERIFY(waitForFile(path(ran)));
        QCOMPARE(readFile(path(ran)), QByteArray("0")); // started with no arguments
    }
    settle();
    // Compares the complete list, after settle(), so that an extra program started beside the
    // expected one fails the row as well.
    QCOMPARE(markers(), ran.isEmpty() ? QStringList() : QStringList{ran});
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("pwned"))));
}

// With neither key present the callback is called, and its exception must reach the caller. If
// StartSysInfo answered that exception with the message again, the count would be 2.
void SysInfoTest::messageThatThrowsIsShownOnce()
{
    QVERIFY(writeFile(hivePath(), regedit4("")));
    int messages = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, StartSysInfo([&messages] {
                                 ++messages;
                                 throw std::runtime_error("no message box today");
                             }));
    QCOMPARE(messages, 1);
}

// Every row supplies a hive, because the watch in the test cannot be placed on a file that does
// not exist.
void SysInfoTest::oneReadingPerPress_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QByteArray>("started"); // the path handed to the start; empty: none

    const QByteArray toFirst = firstKey("\"%D%/first\"");
    const QByteArray toSecond = secondKey("\"%D%/second\"");
    QTest::newRow("first key present") << regedit4(toFirst + toSecond) << QByteArray("%D%/first");
    QTest::newRow("first key missing, second key used")
        << regedit4(toSecond) << QByteArray("%D%/second/MSINFO32.EXE");
    QTest::newRow("first key without its value, second key used")
        << regedit4(MsinfoSection + toSecond) << QByteArray("%D%/second/MSINFO32.EXE");
    QTest::newRow("neither key") << regedit4("") << QByteArray();
    QTest::newRow("malformed hive") << regedit4(toFirst + "\"broken\r\n") << QByteArray();
}

// The file is opened once per press, whichever way the lookup goes: counted by the kernel's
// open events on the file, with the start replaced by a recorder so that nothing runs.
void SysInfoTest::oneReadingPerPress()
{
    QFETCH(QByteArray, hive);
    QFETCH(QByteArray, started);

    QVERIFY(writeFile(hivePath(), expand(hive)));
    // Non-blocking, so that reading the events ends once none are left instead of waiting for
    // more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // A failed check returns from the function at once; the guard closes the descriptor on those
    // paths too.
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // Placed after the hive is written, so the opening done by writeFile() is not among the
    // events.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(hivePath()).constData(), IN_OPEN) >= 0);

    std::vector<std::vector<QByteArray>> starts;
    int messages = 0;
    StartSysInfo([&messages] { ++messages; },
                 [&starts](const char *program, char *const argv[]) {
                     std::vector<QByteArray> call{program};
                     for (char *const *arg = argv; *arg != nullptr; ++arg)
                         call.emplace_back(*arg);
                     starts.push_back(call);
                     return true;
                 });

    int opens = 0;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if (event->mask & IN_OPEN)
                ++opens;
            // A record can be followed by a name of len bytes, so the step to the next one has to
            // include it.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    QCOMPARE(opens, 1);
    if (started.isEmpty()) {
        QCOMPARE(starts.size(), std::size_t(0));
        QCOMPARE(messages, 1);
    } else {
        const QByteArray program = expand(started);
        QCOMPARE(starts.size(), std::size_t(1));
        // The first entry is the program, the second argv[0]; they must be equal, with no further
        // argument. The size check above has to come first, as starts[0] needs an element. The
        // outer parentheses keep the macro from splitting at the comma.
        QCOMPARE(starts[0], (std::vector<QByteArray>{program, program}));
        QCOMPARE(messages, 0);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(SysInfoTest)
#include "tst_registry_sysinfo.moc"
