// SPDX-License-Identifier: MIT
// Reading the hive file through RegOpenKeyExA / RegQueryValueExA / RegCloseKey.
#include "HostileHives.h"
#include "RegistryTestSupport.h"
#include "platform/registry/WinRegistry.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace RegistryTest;

namespace {

// Writes hive texts to a temporary file, points the registry calls at it and compares what
// opening, querying and closing answer. The tables on parsing go through lookUp(), one full round
// of the three calls; tests of buffers, handles and snapshots call the functions themselves. The
// hive's place is handed over in environment variables, which the whole process shares, so the
// location tests gather their answers, put the variables back and only then compare. The last test
// sets a reading thread against one that keeps swapping the hive for a FIFO.
const QByteArray TestSection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n";

// A body every malformed row spoils in its own way; parsed alone it holds SOFTWARE\Test "v".
QByteArray goodBody()
{
    return TestSection + "\"v\"=\"ok\"\r\n";
}

// What one round of calls gave. The -1 defaults mark a call that was not reached, so a failed open
// leaves query at -1 and bytes empty.
struct Lookup
{
    LONG open = -1;
    LONG query = -1;
    DWORD type = 0;
    QByteArray bytes;
};

// Opens the key below HKEY_LOCAL_MACHINE, queries one value and closes the handle again. The
// handle is closed whether or not the query succeeds; after a failed open there is none to close.
Lookup lookUp(const QByteArray &key, const QByteArray &value)
{
    Lookup result;
    HKEY handle = 0;
    result.open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.constData(), 0, KEY_READ, &handle);
    if (result.open != ERROR_SUCCESS)
        return result;
    // Room for the small values of the tables. A value above 4096 bytes would come back as
    // ERROR_MORE_DATA with bytes left empty, which is why hostileHives() does not use this helper.
    unsigned char buffer[4096];
    DWORD size = sizeof buffer;
    result.query =
        RegQueryValueExA(handle, value.constData(), nullptr, &result.type, buffer, &size);
    // Built with the returned size and not as a C string, so zero bytes inside or at the end of
    // the data are kept for comparison.
    if (result.query == ERROR_SUCCESS)
        result.bytes = QByteArray(reinterpret_cast<const char *>(buffer), size);
    RegCloseKey(handle);
    return result;
}

} // namespace

// Every test starts from init(), which names a hive but does not create it; useText() or the test
// itself writes the file. Tests that move the hive elsewhere must point the variable back at
// hivePath() before they end.
class HiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void values_data();
    void values();
    void malformed_data();
    void malformed();
    void missingOrUnreadableHive_data();
    void missingOrUnreadableHive();
    void hostileHives_data();
    void hostileHives();
    void snapshot();

    void bufferSizes_data();
    void bufferSizes();
    void sizeAndTypeOnly();
    void badParameters();
    void handles();
    void openRelativeToOpenKey();
    void rootValues();
    void otherRoots_data();
    void otherRoots();
    void readAfreshAtEachOpen();

    void hiveLocation_data();
    void hiveLocation();
    void untrustedConfigFolder_data();
    void untrustedConfigFolder();
    void aFifoSwappedInNeverHoldsTheReader();

private:
    QString hivePath() const { return m_dir->filePath(QStringLiteral("registry.reg")); }
    // Replaces the hive's whole text and points the registry calls at it. Called twice in one
    // test, it plays a file that changes while keys or snapshots are held.
    void useText(const QByteArray &text)
    {
        QVERIFY(writeFile(hivePath(), text));
        useHive(hivePath());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void HiveTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A value inherited from the shell or left by another test must not lead the search to a real
    // configuration folder.
    qunsetenv("XDG_CONFIG_HOME");
    useHive(hivePath());
}

// The columns open and query hold the results expected of the two calls; -1 in query stands for a
// query that never takes place because the open fails. Where either call is expected to fail, type
// 0 and empty bytes are only fillers, as values() returns before comparing them.
void HiveTest::values_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("query");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray s = TestSection;
    const QByteArray k = "SOFTWARE\\Test";

    // The length is given so that the literal's zero byte counts: 17 characters of path and the
    // terminator make 18.
    QTest::newRow("text gets a terminating zero")
        << regedit4(s + "\"PATH\"=\"/usr/bin/hardinfo\"\r\n") << k << QByteArray("PATH")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("/usr/bin/hardinfo\0", 18);
    // Read through the C++ escapes, the file holds "a\\b\"c\\". Each pair gives one character, so
    // the data is a, backslash, b, quote, c, backslash and the zero: 7 bytes.
    QTest::newRow("escaped backslash and quote")
        << regedit4(s + "\"v\"=\"a\\\\b\\\"c\\\\\"\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("a\\b\"c\\\0", 7);
    QTest::newRow("escapes in the value name")
        << regedit4(s + "\"a\\\"b\\\\\"=\"x\"\r\n") << k << QByteArray("a\"b\\") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    // Empty text still gets its terminator, so the size is 1. Compare the hex(1) row with no
    // bytes, where the size is 0.
    QTest::newRow("empty text is one zero byte")
        << regedit4(s + "\"v\"=\"\"\r\n") << k << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS
        << REG_SZ << QByteArray("\0", 1);
    // The bytes above 0x7F come back untouched: two characters of three bytes each and the zero
    // make 7.
    QTest::newRow("text bytes kept as written")
        << regedit4(s + "\"v\"=\"\xE3\x82\xB7\xE3\x82\xB9\"\r\n") << k << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("\xE3\x82\xB7\xE3\x82\xB9\0", 7);
    QTest::newRow("key looked up in another case")
        << regedit4(s + "\"v\"=\"x\"\r\n") << QByteArray("software\\TEST") << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("section written in another case")
        << regedit4("[hkey_local_machine\\software\\test]\r\n\"v\"=\"x\"\r\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("value name in another case")
        << regedit4(s + "\"Path\"=\"x\"\r\n") << k << QByteArray("pATH") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("key path with spaces")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n"
                    "\"MSINFO\"=\"/opt/msinfo\"\n")
        << QByteArray("SOFTWARE\\Microsoft\\Shared Tools Location") << QByteArray("MSINFO")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("/opt/msinfo\0", 12);
    // Empty parts of the path are skipped when a caller looks a key up. Inside the file the same
    // doubled backslash is an error, as malformed_data() checks.
    QTest::newRow("stray backslashes in the looked-up key")
        << regedit4(s + "\"v\"=\"x\"\r\n") << QByteArray("\\SOFTWARE\\\\Test\\") << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    // The file writes the default value as @, and a caller asks for it with an empty name.
    QTest::newRow("default value")
        << regedit4(s + "@=\"d\"\r\n") << k << QByteArray() << ERROR_SUCCESS << ERROR_SUCCESS
        << REG_SZ << QByteArray("d\0", 2);
    // The digits 0000000a are the number 10, stored as 0a 00 00 00 whatever the byte order of the
    // machine.
    QTest::newRow("dword is four bytes, low first")
        << regedit4(s + "\"n\"=dword:0000000a\r\n") << k << QByteArray("n") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_DWORD << QByteArray("\x0a\0\0\0", 4);
    QTest::newRow("dword in capitals")
        << regedit4(s + "\"n\"=DWORD:DEADBEEF\r\n") << k << QByteArray("n") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_DWORD << QByteArray("\xef\xbe\xad\xde", 4);
    // Hex data is taken as it stands: 41,42 gives the two bytes "AB". A caller therefore cannot
    // count on REG_SZ data ending in a zero.
    QTest::newRow("hex(1) is text without an added zero")
        << regedit4(s + "\"v\"=hex(1):41,42\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("AB");
    QTest::newRow("hex(1) with no bytes")
        << regedit4(s + "\"v\"=hex(1):\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray();
    // One digit is enough for a byte, so the final 7 reads as 0x07.
    QTest::newRow("hex is binary")
        << regedit4(s + "\"v\"=hex:00,ff,7\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_BINARY << QByteArray("\0\xff\x07", 3);
    QTest::newRow("hex(4) is a dword")
        << regedit4(s + "\"v\"=hex(4):01,02,03,04\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_DWORD << QByteArray("\x01\x02\x03\x04");
    // Three lines joined into one list, 41,42,43,44, which gives "ABCD". The next row checks that
    // the line after such a list is again read as a value of its own.
    QTest::newRow("hex list continued over lines")
        << regedit4(s + "\"v\"=hex(1):41,42,\\\r\n  43,\\\r\n  44\r\n\"w\"=\"after\"\r\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("ABCD");
    QTest::newRow("value after a continued list")
        << regedit4(s + "\"v\"=hex(1):41,42,\\\n  43\n\"w\"=\"after\"\n") << k << QByteArray("w")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("after\0", 6);
    QTest::newRow("comments and blank lines")
        << regedit4("; a comment\r\n\r\n" + s + "; between\r\n   \r\n\"v\"=\"x\"\r\n;end\r\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("LF line ends")
        << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"v\"=\"x\"\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    // The last line counts even though nothing ends it.
    QTest::newRow("no line end at the end of the file")
        << QByteArray("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n\"v\"=\"x\"") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("version 5 header")
        << QByteArray("Windows Registry Editor Version 5.00\r\n\r\n" + s + "\"v\"=\"x\"\r\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("UTF-8 byte order mark before the header")
        << QByteArray("\xEF\xBB\xBFREGEDIT4\r\n" + s + "\"v\"=\"x\"\r\n") << k << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    QTest::newRow("blanks around the equals sign")
        << regedit4(s + "\"v\" = \"x\"\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    // Names match without regard to case, so "V" replaces "v" rather than standing beside it.
    QTest::newRow("later value wins")
        << regedit4(s + "\"v\"=\"one\"\r\n\"V\"=\"two\"\r\n") << k << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("two\0", 4);
    // The second section of the same name must not start the key afresh: "a", set in the first, is
    // still there after it.
    QTest::newRow("repeated section adds to the key")
        << regedit4(s + "\"a\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n" + s +
                    "\"b\"=\"2\"\r\n")
        << k << QByteArray("a") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("1\0", 2);
    // Only the deepest key is written in the file. Its ancestors exist too, so the open succeeds,
    // but they have no values and the query finds nothing.
    QTest::newRow("parent of a section exists")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Deep\\Deeper]\r\n") << k
        << QByteArray("v") << ERROR_SUCCESS << ERROR_FILE_NOT_FOUND << 0u << QByteArray();
    QTest::newRow("removed key")
        << regedit4(s + "\"v\"=\"x\"\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n") << k
        << QByteArray("v") << ERROR_FILE_NOT_FOUND << -1 << 0u << QByteArray();
    QTest::newRow("removing a key leaves its parent")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n"
                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n")
        << k << QByteArray("v") << ERROR_SUCCESS << ERROR_FILE_NOT_FOUND << 0u << QByteArray();
    // The child was given by a section of its own and is still gone once its parent is removed.
    QTest::newRow("removing a key removes its subkeys")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n\"v\"=\"x\"\r\n"
                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n")
        << QByteArray("SOFTWARE\\Test\\Child") << QByteArray("v") << ERROR_FILE_NOT_FOUND << -1
        << 0u << QByteArray();
    // Testing begins with the same letters as Test but is not below it. Removal by comparing the
    // start of the path alone would take it as well.
    QTest::newRow("removing a key keeps a sibling that shares its name's start")
        << regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Testing]\r\n\"v\"=\"x\"\r\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n"
                    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n")
        << QByteArray("SOFTWARE\\Testing") << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS
        << REG_SZ << QByteArray("x\0", 2);
    // Walking down to a key in order to remove it must not create the keys on the way: Test is
    // still missing afterwards.
    QTest::newRow("removing a missing key makes nothing")
        << regedit4(
               "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Child]\r\n")
        << k << QByteArray("v") << ERROR_FILE_NOT_FOUND << -1 << 0u << QByteArray();
    // The removal two levels up takes the old "v" with it. The key made afterwards has "w" alone,
    // so it opens but has no "v".
    QTest::newRow("a key made again after its removal has only its new values")
        << regedit4(s + "\"v\"=\"x\"\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n" + s +
                    "\"w\"=\"y\"\r\n")
        << k << QByteArray("v") << ERROR_SUCCESS << ERROR_FILE_NOT_FOUND << 0u << QByteArray();
    // After a removal line there is no current key. The "v" that follows is read without error,
    // but neither changes SOFTWARE\Test nor creates SOFTWARE\Other.
    QTest::newRow("values after a removal go nowhere")
        << regedit4(s + "\"v\"=\"x\"\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
                        "\"v\"=\"y\"\r\n")
        << k << QByteArray("v") << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("x\0", 2);
    // Blanks next to the commas are dropped. A blank between the two digits of one byte is an
    // error, see malformed_data().
    QTest::newRow("hex list with blanks around its bytes")
        << regedit4(s + "\"v\"=hex(1): 41 , 42,\\\r\n 43 \r\n") << k << QByteArray("v")
        << ERROR_SUCCESS << ERROR_SUCCESS << REG_SZ << QByteArray("ABC");
    // The lines are joined, without the second one's indent, before the bytes are read: 4 and 1
    // become 41, the letter A.
    QTest::newRow("hex byte split over a continuation")
        << regedit4(s + "\"v\"=hex(1):4\\\r\n  1\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray("A");
    // The backslash joins an empty line, so the list ends with no bytes at all, and that is valid.
    QTest::newRow("hex list that is only a continuation")
        << regedit4(s + "\"v\"=hex(1):\\\r\n\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_SUCCESS << REG_SZ << QByteArray();
    QTest::newRow("removed value")
        << regedit4(s + "\"v\"=\"x\"\r\n\"v\"=-\r\n") << k << QByteArray("v") << ERROR_SUCCESS
        << ERROR_FILE_NOT_FOUND << 0u << QByteArray();
    // SOFTWARE\Tes is the start of an existing key's name, which must not be enough to open it.
    QTest::newRow("missing key") << regedit4(s + "\"v\"=\"x\"\r\n") << QByteArray("SOFTWARE\\Tes")
                                 << QByteArray("v") << ERROR_FILE_NOT_FOUND << -1 << 0u
                                 << QByteArray();
    QTest::newRow("missing value") << regedit4(s + "\"v\"=\"x\"\r\n") << k << QByteArray("w")
                                   << ERROR_SUCCESS << ERROR_FILE_NOT_FOUND << 0u << QByteArray();
    // The section is read without error but belongs to another root, so the same path below
    // HKEY_LOCAL_MACHINE does not exist.
    QTest::newRow("other roots are not the local machine")
        << regedit4("[HKEY_CURRENT_USER\\SOFTWARE\\Test]\r\n\"v\"=\"x\"\r\n") << k
        << QByteArray("v") << ERROR_FILE_NOT_FOUND << -1 << 0u << QByteArray();
}

void HiveTest::values()
{
    QFETCH(QByteArray, hive);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, open);
    QFETCH(int, query);
    QFETCH(uint, type);
    QFETCH(QByteArray, bytes);

    useText(hive);
    const Lookup found = lookUp(key, value);
    QCOMPARE(found.open, open);
    // An expected failure has been confirmed by now, and there is no type or data to compare.
    if (open != ERROR_SUCCESS)
        return;
    QCOMPARE(found.query, query);
    if (query != ERROR_SUCCESS)
        return;
    QCOMPARE(found.type, type);
    QCOMPARE(found.bytes, bytes);
}

// Apart from the control, each row has one fault that must void the whole file. Where the fault
// follows the good body, a reader that kept what it had parsed so far would still find
// SOFTWARE\Test and fail the test.
void HiveTest::malformed_data()
{
    QTest::addColumn<QByteArray>("hive");

    const QByteArray good = goodBody();
    // Shows that the body itself is valid, so the rows below fail for their own fault and not for
    // a mistake in goodBody().
    QTest::newRow("control: the good body parses") << regedit4(good);
    QTest::newRow("no header") << good;
    QTest::newRow("wrong header") << QByteArray("REGEDIT5\r\n" + good);
    QTest::newRow("header after a blank line") << QByteArray("\r\nREGEDIT4\r\n" + good);
    // The length is needed because of the zeros: 2 bytes of mark, 16 for REGEDIT4 and 4 for the
    // line end make 22. The literal is split before the 4 because "\04" would be read as a single
    // octal escape.
    QTest::newRow("UTF-16 export") << QByteArray("\xFF\xFER\0E\0G\0E\0D\0I\0T\0"
                                                 "4\0\r\0\n\0",
                                                 22);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("header only") << QByteArray("REGEDIT4");
    QTest::newRow("text not closed") << regedit4(good + "\"w\"=\"open\r\n");
    QTest::newRow("name not closed") << regedit4(good + "\"w=\"x\"\r\n");
    // A lone backslash before P is no escape; within quotes only a doubled backslash or a
    // backslash and a quote are known to the rows above.
    QTest::newRow("unescaped Windows path")
        << regedit4(good + "\"w\"=\"C:\\Program Files\\x.exe\"\r\n");
    // The backslash takes the closing quote as an escaped character, so the text never ends.
    QTest::newRow("backslash at the end of a text") << regedit4(good + "\"w\"=\"a\\\"\r\n");
    QTest::newRow("text after the value") << regedit4(good + "\"w\"=\"a\" junk\r\n");
    QTest::newRow("no equals sign") << regedit4(good + "\"w\" \"a\"\r\n");
    QTest::newRow("no data") << regedit4(good + "\"w\"=\r\n");
    QTest::newRow("unquoted data") << regedit4(good + "\"w\"=plain\r\n");
    // Here the fault comes first and good lines follow, so the reader may not recover at the next
    // section either.
    QTest::newRow("value before any section") << regedit4("\"w\"=\"a\"\r\n" + good);
    QTest::newRow("line that is nothing") << regedit4(good + "garbage\r\n");
    QTest::newRow("section not closed")
        << regedit4(good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\r\n");
    QTest::newRow("empty section") << regedit4(good + "[]\r\n");
    QTest::newRow("empty key name in a section")
        << regedit4(good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Other]\r\n");
    QTest::newRow("unknown root") << regedit4(good + "[HKEY_NOWHERE\\SOFTWARE]\r\n");
    QTest::newRow("dword with a bad digit") << regedit4(good + "\"n\"=dword:0000000g\r\n");
    // Nine digits, although the number itself would fit into 32 bits.
    QTest::newRow("dword too long") << regedit4(good + "\"n\"=dword:000000001\r\n");
    QTest::newRow("dword without digits") << regedit4(good + "\"n\"=dword:\r\n");
    QTest::newRow("hex with a bad byte") << regedit4(good + "\"b\"=hex:4g\r\n");
    QTest::newRow("hex with a long byte") << regedit4(good + "\"b\"=hex:414\r\n");
    QTest::newRow("hex with an empty byte") << regedit4(good + "\"b\"=hex:41,,42\r\n");
    QTest::newRow("hex with a blank inside a byte") << regedit4(good + "\"b\"=hex:4 1\r\n");
    QTest::newRow("hex ending in a comma") << regedit4(good + "\"b\"=hex:41,\r\n");
    QTest::newRow("hex starting with a comma") << regedit4(good + "\"b\"=hex:,41\r\n");
    // No comma stands before the backslash, so the joined list reads 41,4243 and its last item has
    // four digits.
    QTest::newRow("hex continued into a byte too long")
        << regedit4(good + "\"b\"=hex:41,42\\\r\n  43\r\n");
    QTest::newRow("hex with a bad type") << regedit4(good + "\"b\"=hex(z):41\r\n");
    QTest::newRow("hex without colon") << regedit4(good + "\"b\"=hex 41\r\n");
    // The backslash promises another line, but the file ends there.
    QTest::newRow("continued past the end of the file") << regedit4(good + "\"b\"=hex:41,\\");
    // The fault lies in a different section from the one looked up, and still the key from the
    // earlier section must not be found.
    QTest::newRow("broken line after good values")
        << regedit4(good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\More]\r\n\"x\"=\"y\r\n");
    QByteArray noise(4096, '\0');
    // A fixed formula gives the same noise on every run, with values from 0 to 250: the first byte
    // is 13, the second 7932 % 251 = 151.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    QTest::newRow("binary noise after the header") << regedit4(noise + "\r\n" + good);
    // A comment line is harmless in itself. Its 1048576 x characters alone are as many bytes as
    // the cap allows, so with the rest of the text the file is too long.
    QTest::newRow("over 1 MiB") << regedit4(
        good + QByteArray(";").append(qsizetype(1024) * 1024, 'x') + "\r\n");
}

void HiveTest::malformed()
{
    QFETCH(QByteArray, hive);

    useText(hive);
    // The row's name decides what is expected, so a row whose name starts with "control" must be
    // valid, and no other may be.
    const bool control = QByteArray(QTest::currentDataTag()).startsWith("control");
    const Lookup found = lookUp("SOFTWARE\\Test", "v");
    QCOMPARE(found.open, control ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    // The parent is looked up as well, to tell an empty registry from one that has lost a single
    // key.
    QCOMPARE(lookUp("SOFTWARE", "v").open, control ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (control)
        QCOMPARE(found.bytes, QByteArray("ok\0", 3));
}

void HiveTest::missingOrUnreadableHive_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("no such file") << QStringLiteral("absent.reg");
    QTest::newRow("a directory") << QStringLiteral("folder.reg");
    QTest::newRow("a file without read permission") << QStringLiteral("locked.reg");
}

void HiveTest::missingOrUnreadableHive()
{
    QFETCH(QString, where);

    // All three places are prepared in every row, and the row then picks one; absent.reg is the
    // one never made.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.reg")));
    const QString locked = m_dir->filePath(QStringLiteral("locked.reg"));
    QVERIFY(writeFile(locked, regedit4(goodBody())));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    // Replaces the pin set by init(), which names registry.reg.
    useHive(m_dir->filePath(where));
    if (where == QStringLiteral("locked.reg")) {
        // Root reads any file, so the lookup runs as an ordinary user.
        QVERIFY(Unprivileged::own(m_dir->path()));
        QVERIFY(Unprivileged::own(locked));
        // The answer is folded into a number that can be handed back: 0 for key not found, 1 for a
        // key that was found after all, 2 for any other result.
        const int found = Unprivileged::run([] {
            const LONG open = lookUp("SOFTWARE\\Test", "v").open;
            return open == ERROR_FILE_NOT_FOUND ? 0 : open == ERROR_SUCCESS ? 1 : 2;
        });
        QCOMPARE(found, 0);
        return;
    }
    QCOMPARE(lookUp("SOFTWARE\\Test", "v").open, ERROR_FILE_NOT_FOUND);
}

void HiveTest::hostileHives_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("absent");

    // all() builds its eight hives, of about 1 MiB each, at this point, and the table keeps the
    // data for the rows to fetch.
    for (const HostileHives::Hive &hive : HostileHives::all())
        QTest::newRow(hive.name) << hive.text << hive.key << hive.value << hive.bytes
                                 << hive.absent;
}

// Each hive is read in full and answers exactly: the key it holds with its value, and not the
// key it removed or never had. (How long the answer takes is the registry benchmark's figure.)
void HiveTest::hostileHives()
{
    QFETCH(QByteArray, hive);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, absent);

    QVERIFY(hive.size() <= HostileHives::Cap);
    // Guards the generators: a hive more than 1 KiB below the cap would no longer test the costly
    // case, and one above it would be refused for its size alone.
    QVERIFY(hive.size() > HostileHives::Cap - 1024);
    useText(hive);

    HKEY handle = 0;
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.constData(), 0, KEY_READ, &handle),
             ERROR_SUCCESS);
    // As large as a hive may be, and so large enough for any value written in one. The long hex
    // value comes to some 327,000 bytes: 25 bytes take 80 characters of file.
    std::vector<unsigned char> buffer(HostileHives::Cap);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD type = 0;
    QCOMPARE(RegQueryValueExA(handle, value.constData(), nullptr, &type, buffer.data(), &size),
             ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), size), bytes);
    QCOMPARE(RegCloseKey(handle), ERROR_SUCCESS);

    // A hive refused as a whole would also lack this key; that the first open succeeded shows this
    // answer is about the key.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, absent.constData(), 0, KEY_READ, &handle),
             ERROR_FILE_NOT_FOUND);
}

// While a snapshot lives the calls answer from the reading it took, not from the file; once it
// is gone they read the file again.
void HiveTest::snapshot()
{
    useText(regedit4(TestSection + "\"v\"=\"old\"\r\n"));
    {
        const RegistrySnapshot taken;
        // The file changes while the snapshot is alive, which is what makes "old" and "new" tell
        // the two sources apart.
        useText(regedit4(TestSection + "\"v\"=\"new\"\r\n"));
        QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("old\0", 4));
        {
            // Takes no bytes of its own and must share the outer reading. Had it read the file
            // again, the answer would be "new".
            const RegistrySnapshot inner;
            QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("old\0", 4));
        }
        {
            // Bytes passed in take the place of the outer reading for as long as this object
            // lives; the file plays no part.
            const RegistrySnapshot given(regedit4(TestSection + "\"v\"=\"given\"\r\n"));
            QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("given\0", 6));
        }
        // The inner snapshots are gone, and the outer reading must be back in force rather than
        // the file.
        QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("old\0", 4));
        {
            // Given bytes read as the file would: one broken line and the registry is empty.
            const RegistrySnapshot broken(regedit4(TestSection + "\"v\"=\"x\r\n"));
            QCOMPARE(lookUp("SOFTWARE\\Test", "v").open, ERROR_FILE_NOT_FOUND);
        }
    }
    // The last snapshot ended with the block above, so this lookup goes to the file.
    QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("new\0", 4));
}

void HiveTest::bufferSizes_data()
{
    QTest::addColumn<uint>("bufferSize");
    QTest::addColumn<int>("result");

    // The value is "abc" plus its zero: 4 bytes.
    QTest::newRow("roomy buffer") << 64u << ERROR_SUCCESS;
    // Four bytes fit into four: the terminating zero counts towards the size and nothing beyond it
    // is needed.
    QTest::newRow("exact fit") << 4u << ERROR_SUCCESS;
    QTest::newRow("one byte short") << 3u << ERROR_MORE_DATA;
    QTest::newRow("no room at all") << 0u << ERROR_MORE_DATA;
}

void HiveTest::bufferSizes()
{
    QFETCH(uint, bufferSize);
    QFETCH(int, result);

    useText(regedit4(TestSection + "\"v\"=\"abc\"\r\n"));
    HKEY key = 0;
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    unsigned char buffer[64];
    // A known filling shows afterwards which bytes the call wrote.
    std::memset(buffer, 0xCC, sizeof buffer);
    // Goes in as the room there is and comes out as the size of the data. The buffer behind it is
    // always 64 bytes, so even a wrong write in the short rows stays inside it.
    DWORD size = bufferSize;
    DWORD type = 0;
    QCOMPARE(RegQueryValueExA(key, "v", nullptr, &type, buffer, &size), result);
    // Holds for the failing rows too: offered 3 bytes, the call answers ERROR_MORE_DATA and sets
    // size to 4, so the caller knows what to bring next time.
    QCOMPARE(size, 4u);
    QCOMPARE(type, REG_SZ);
    if (result == ERROR_SUCCESS) {
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 4), QByteArray("abc\0", 4));
        // The first byte after the data is still the filling, so nothing was written past the
        // value's own four bytes.
        QCOMPARE(buffer[4], static_cast<unsigned char>(0xCC));
    } else {
        // Nothing usable: the buffer is left as it was.
        for (const unsigned char byte : buffer)
            QCOMPARE(byte, static_cast<unsigned char>(0xCC));
    }
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
}

void HiveTest::sizeAndTypeOnly()
{
    useText(regedit4(TestSection + "\"n\"=dword:00000001\r\n"));
    HKEY key = 0;
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    DWORD type = 0;
    // With no buffer, a size of 0 going in is not a shortage: the call succeeds and reports how
    // much room the value needs.
    QCOMPARE(RegQueryValueExA(key, "n", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(size, 4u);
    QCOMPARE(type, REG_DWORD);
    // With every output left out, the call only answers whether the value exists.
    QCOMPARE(RegQueryValueExA(key, "n", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
}

void HiveTest::badParameters()
{
    useText(regedit4(goodBody()));
    // Without a place to put the handle the open is refused, although the key exists.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, nullptr),
             ERROR_INVALID_PARAMETER);
    HKEY key = 0;
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    unsigned char buffer[16];
    DWORD size = sizeof buffer;
    DWORD reserved = 0;
    // The reserved argument must be null; a pointer to a zero is refused as well.
    QCOMPARE(RegQueryValueExA(key, "v", &reserved, nullptr, buffer, &size),
             ERROR_INVALID_PARAMETER);
    // A buffer without a size says nothing about its room, so the call must not write to it.
    QCOMPARE(RegQueryValueExA(key, "v", nullptr, nullptr, buffer, nullptr),
             ERROR_INVALID_PARAMETER);
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
}

void HiveTest::handles()
{
    useText(regedit4(goodBody()));
    HKEY first = 0;
    HKEY second = 0;
    // A plain number as the access mask instead of KEY_READ; the open has to succeed with it as
    // well.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, 0x2003F, &first),
             ERROR_SUCCESS);
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, 0x2003F, &second),
             ERROR_SUCCESS);
    QVERIFY(first != 0);
    // Two opens of one key give two handles, so closing one of them cannot end the other.
    QVERIFY(first != second);
    QVERIFY(first != HKEY_LOCAL_MACHINE);

    QCOMPARE(RegCloseKey(first), ERROR_SUCCESS);
    // A closed handle is unknown from then on, and a second close says so rather than succeeding
    // quietly.
    QCOMPARE(RegCloseKey(first), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    QCOMPARE(RegQueryValueExA(first, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // The second handle still answers after the first was closed, although both stand for the same
    // key.
    QCOMPARE(RegQueryValueExA(second, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(second), ERROR_SUCCESS);

    QCOMPARE(RegQueryValueExA(0, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    QCOMPARE(RegCloseKey(0x12345), ERROR_INVALID_HANDLE);
    // Starts at a value that is not 0, so the check below can see that a failed open clears the
    // caller's handle.
    HKEY result = 99;
    QCOMPARE(RegOpenKeyExA(0x12345, "SOFTWARE", 0, KEY_READ, &result), ERROR_INVALID_HANDLE);
    QCOMPARE(result, HKEY(0));
    // The predefined root is not opened by anyone, and closing it succeeds all the same.
    QCOMPARE(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

void HiveTest::openRelativeToOpenKey()
{
    useText(regedit4("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                     "\"PATH\"=\"/usr/bin/hardinfo\"\r\n"));
    HKEY software = 0;
    // No section names this key; it exists as an ancestor of the one that is written, and in
    // another case.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    HKEY msinfo = 0;
    // The path is taken from the handle's key, so only the rest of it is given. It may run over
    // several levels.
    QCOMPARE(RegOpenKeyExA(software, "microsoft\\shared tools\\msinfo", 0, KEY_READ, &msinfo),
             ERROR_SUCCESS);
    unsigned char buffer[64];
    DWORD size = sizeof buffer;
    QCOMPARE(RegQueryValueExA(msinfo, "PATH", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), size),
             QByteArray("/usr/bin/hardinfo\0", 18));
    HKEY same = 0;
    // An empty path opens the handle's own key again.
    QCOMPARE(RegOpenKeyExA(msinfo, "", 0, KEY_READ, &same), ERROR_SUCCESS);
    QCOMPARE(RegOpenKeyExA(msinfo, "Missing", 0, KEY_READ, &same), ERROR_FILE_NOT_FOUND);
    QCOMPARE(RegCloseKey(msinfo), ERROR_SUCCESS);
    QCOMPARE(RegCloseKey(software), ERROR_SUCCESS);
}

void HiveTest::rootValues()
{
    // A section may name the root alone. Its values are then read through the predefined handle,
    // with no open beforehand.
    useText(regedit4("[HKEY_LOCAL_MACHINE]\r\n\"top\"=\"t\"\r\n"));
    unsigned char buffer[8];
    DWORD size = sizeof buffer;
    QCOMPARE(RegQueryValueExA(HKEY_LOCAL_MACHINE, "top", nullptr, nullptr, buffer, &size),
             ERROR_SUCCESS);
    // One letter and the terminating zero.
    QCOMPARE(size, 2u);
}

void HiveTest::otherRoots_data()
{
    // The roots are handles, carried here as plain integers wide enough for a pointer.
    QTest::addColumn<quintptr>("root");

    QTest::newRow("classes root") << quintptr(HKEY_CLASSES_ROOT);
    QTest::newRow("current user") << quintptr(HKEY_CURRENT_USER);
    QTest::newRow("users") << quintptr(HKEY_USERS);
    QTest::newRow("current config") << quintptr(HKEY_CURRENT_CONFIG);
}

void HiveTest::otherRoots()
{
    QFETCH(quintptr, root);

    // The file has a section for each of the roots in the table, so a not-found answer comes from
    // the root itself and not from a missing key.
    useText(regedit4("[HKEY_CURRENT_USER\\SOFTWARE\\Test]\r\n\"v\"=\"x\"\r\n"
                     "[HKEY_CLASSES_ROOT\\SOFTWARE\\Test]\r\n[HKEY_USERS\\SOFTWARE\\Test]\r\n"
                     "[HKEY_CURRENT_CONFIG\\SOFTWARE\\Test]\r\n"));
    HKEY key = 0;
    QCOMPARE(RegOpenKeyExA(root, "SOFTWARE\\Test", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Even the root's own key, asked for by an empty path, cannot be opened.
    QCOMPARE(RegOpenKeyExA(root, "", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

void HiveTest::readAfreshAtEachOpen()
{
    useText(regedit4(TestSection + "\"v\"=\"old\"\r\n"));
    HKEY before = 0;
    // This handle is kept open while the file is rewritten and is queried again at the end.
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, &before),
             ERROR_SUCCESS);

    useText(regedit4(TestSection + "\"v\"=\"new\"\r\n"));
    // A new open sees the new text at once; nothing read for the earlier handle is used again.
    QCOMPARE(lookUp("SOFTWARE\\Test", "v").bytes, QByteArray("new\0", 4));

    // A key opened earlier answers with the values it had when it was opened.
    unsigned char buffer[16];
    DWORD size = sizeof buffer;
    QCOMPARE(RegQueryValueExA(before, "v", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), size), QByteArray("old\0", 4));
    QCOMPARE(RegCloseKey(before), ERROR_SUCCESS);

    // With the file gone the registry is empty, even though it was read successfully a moment ago.
    QVERIFY(QFile::remove(hivePath()));
    QCOMPARE(lookUp("SOFTWARE\\Test", "v").open, ERROR_FILE_NOT_FOUND);
}

void HiveTest::hiveLocation_data()
{
    QTest::addColumn<QString>("pinned");       // ZOZEDUV_REGISTRY, "-" for unset
    QTest::addColumn<QString>("configHome");   // XDG_CONFIG_HOME, "-" for unset
    QTest::addColumn<QStringList>("existing"); // files made in the temporary directory
    QTest::addColumn<QString>("expected");     // "" for whatever the fallback gives

    // The two user places: below XDG_CONFIG_HOME when that is cfg, and below .config in the home
    // folder.
    const QString user = QStringLiteral("cfg/zozeduv/registry.reg");
    const QString home = QStringLiteral("home/.config/zozeduv/registry.reg");
    QTest::newRow("pinned file wins")
        << QStringLiteral("pinned.reg") << QStringLiteral("cfg")
        << QStringList{QStringLiteral("pinned.reg"), user} << QStringLiteral("pinned.reg");
    // The user's file exists and is still not used: a pin is final, and its path is given back
    // even when no file is there.
    QTest::newRow("pinned file missing is still the one")
        << QStringLiteral("pinned.reg") << QStringLiteral("cfg") << QStringList{user}
        << QStringLiteral("pinned.reg");
    QTest::newRow("empty pin counts as unset")
        << QString() << QStringLiteral("cfg") << QStringList{user} << user;
    QTest::newRow("XDG config home")
        << QStringLiteral("-") << QStringLiteral("cfg") << QStringList{user, home} << user;
    QTest::newRow("home config without XDG")
        << QStringLiteral("-") << QStringLiteral("-") << QStringList{home} << home;
    // The value in use is "relative/cfg". As it does not start at the root it counts as unset, and
    // the home folder's file is found.
    QTest::newRow("relative XDG config home ignored")
        << QStringLiteral("-") << QStringLiteral("relative") << QStringList{home} << home;
    // A usable XDG_CONFIG_HOME replaces the home folder as a place to look. With no file there,
    // the one below home is passed over and the search goes on outside the user's folders.
    QTest::newRow("XDG config home without the file falls back")
        << QStringLiteral("-") << QStringLiteral("cfg") << QStringList{home} << QString();
}

void HiveTest::hiveLocation()
{
    QFETCH(QString, pinned);
    QFETCH(QString, configHome);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    const QDir dir(m_dir->path());
    for (const QString &file : existing) {
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(file)).path()));
        QVERIFY(writeFile(dir.filePath(file), regedit4(goodBody())));
    }
    // Kept so that it can be put back below; the tests that follow run in the same process.
    const QByteArray oldHome = qgetenv("HOME");
    // Set for every row, so the tester's real home folder and any hive in it stay out of the
    // result.
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    if (pinned == QStringLiteral("-"))
        qunsetenv("ZOZEDUV_REGISTRY");
    else
        qputenv("ZOZEDUV_REGISTRY",
                QFile::encodeName(pinned.isEmpty() ? pinned : dir.filePath(pinned)));
    if (configHome == QStringLiteral("-"))
        qunsetenv("XDG_CONFIG_HOME");
    else if (configHome == QStringLiteral("relative"))
        qputenv("XDG_CONFIG_HOME", "relative/cfg");
    else
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(configHome)));

    // Asked once while the row's variables are in force. They are put back before the first
    // comparison, because a failing QCOMPARE returns from the test at once.
    const QString found = registryHivePath();
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
    useHive(hivePath());

    // The fallback is a file of the machine, which the test neither makes nor removes, so the
    // expected answer depends on whether it exists.
    if (expected.isEmpty()) {
        const QString system = QStringLiteral("/etc/zozeduv/registry.reg");
        QCOMPARE(found, QFileInfo::exists(system) ? system : QString());
    } else {
        QCOMPARE(found, dir.filePath(expected));
    }
}

// The words in the folder column are taken apart by the test: a leading "foreign" changes the
// owner, a trailing "link" puts a link in the folder's place, and "0777" sets the mode.
void HiveTest::untrustedConfigFolder_data()
{
    QTest::addColumn<QString>("folder"); // how cfg/zozeduv is made
    QTest::addColumn<bool>("used");

    QTest::newRow("the user's own folder is used") << "own" << true;
    QTest::newRow("a folder open to all gives an empty registry") << "0777" << false;
    QTest::newRow("a folder another user owns gives an empty registry") << "foreign" << false;
    QTest::newRow("a link of another user's to the folder gives an empty registry")
        << "foreign link" << false;
    QTest::newRow("a link of the user's to a folder of the user's is followed")
        << "own link" << true;
}

void HiveTest::untrustedConfigFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, used);
    // Only root may give files away. The rows fail rather than skip without it, so they cannot go
    // unnoticed.
    if (folder.startsWith(QLatin1String("foreign")) && ::geteuid() != 0)
        QFAIL("makes files of another user, so it runs as root, as CI does");

    const QDir dir(m_dir->path());
    // The target of the link rows, outside cfg. It stays the user's own in both of them.
    const QString real = dir.filePath(QStringLiteral("real"));
    const QString config = dir.filePath(QStringLiteral("cfg/zozeduv"));
    QVERIFY(dir.mkpath(QStringLiteral("cfg")));
    const bool linked = folder.endsWith(QLatin1String("link"));
    QVERIFY(QDir().mkpath(linked ? real : config));
    // Written before the owner or mode changes, and valid in every row, so an empty registry below
    // can only come from the folder.
    QVERIFY(writeFile((linked ? real : config) + QStringLiteral("/registry.reg"),
                      regedit4(goodBody())));
    if (linked)
        QCOMPARE(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(config)), 0);
    // chmod is not subject to the umask, so the folder really is open to all.
    if (folder == QLatin1String("0777"))
        QCOMPARE(::chmod(QFile::encodeName(config).constData(), 0777), 0);
    // lchown changes the link itself and not what it points to. In the "foreign link" row only the
    // link belongs to the other user, and that alone must be enough to refuse it.
    if (folder.startsWith(QLatin1String("foreign")))
        QCOMPARE(::lchown(QFile::encodeName(config).constData(), Unprivileged::NobodyId,
                          Unprivileged::NobodyId),
                 0);
    // The pin set by init() would win over the configuration folder, and the folder would never be
    // looked at.
    qunsetenv("ZOZEDUV_REGISTRY");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cfg"))));

    const QString found = registryHivePath();
    // Both the path and an actual lookup are taken, as they must agree: a refused folder gives an
    // empty path and an empty registry.
    const Lookup lookup = lookUp("SOFTWARE\\Test", "v");
    qunsetenv("XDG_CONFIG_HOME");
    useHive(hivePath());

    // For the followed link the path is the one through cfg/zozeduv, not the link's target.
    QCOMPARE(found, used ? config + QStringLiteral("/registry.reg") : QString());
    QCOMPARE(lookup.open, used ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

void HiveTest::aFifoSwappedInNeverHoldsTheReader()
{
    // The hive's name stands in turn for a regular file and for a FIFO that nobody writes. A
    // reader that checked the name and then opened it would sooner or later wait in open() for
    // a writer that never comes.
    const QByteArray hive = QFile::encodeName(hivePath());
    const QByteArray regular = QFile::encodeName(m_dir->filePath(QStringLiteral("regular")));
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("fifo")));
    // A second name in the same folder, so the rename onto the hive stays within one file system.
    const QByteArray aside = hive + ".aside";
    // Valid and holding the key, so an open that meets the regular file succeeds and is counted.
    QVERIFY(writeFile(QFile::decodeName(regular), regedit4(goodBody())));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

    std::atomic<bool> stop{false};
    // link() cannot replace an existing name, so each round makes the new link aside and renames
    // it over the hive. The rename is atomic: once the first has succeeded, the name always stands
    // for one file or the other and is never missing.
    std::thread swapper([&] {
        while (!stop) {
            for (const QByteArray *next : {&regular, &fifo}) {
                ::unlink(aside.constData());
                // Both sources keep their own names, so they can be linked again in every round.
                if (::link(next->constData(), aside.constData()) == 0)
                    ::rename(aside.constData(), hive.constData());
            }
        }
    });
    // Counts the opens that succeeded, that is, those that met the regular file.
    std::atomic<int> read{0};
    std::atomic<bool> done{false};
    std::atomic<bool> quit{false};
    std::thread reader([&] {
        // Many rounds, since a swap has to fall just between a check and an open to matter. quit
        // ends the loop early once a held reader has been let go.
        for (int i = 0; i < 20000 && !quit; ++i) {
            HKEY key = 0;
            // Failing is a valid answer here, when the FIFO or no file yet stands in the hive's
            // place; waiting is not.
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, KEY_READ, &key) ==
                ERROR_SUCCESS) {
                RegCloseKey(key);
                ++read;
            }
        }
        done = true;
    });
    // Only a reader held in open() never gets done; the wait ends nothing that runs.
    QDeadlineTimer deadline(120000);
    while (!done && !deadline.hasExpired())
        QThread::msleep(10);
    // The swapping ends and its thread is joined before the release below, or another rename could
    // put the FIFO back in front of the reader.
    stop = true;
    swapper.join();
    // Taken after the swapper is gone, so a reader that finished in the meantime does not count as
    // held.
    const bool held = !done;
    if (held) {
        // The regular file back in place and a writer's open and close let the held reader go
        // (it then reads the FIFO's end), so that the test can end.
        quit = true;
        // If the hive is already a link to this same file, rename does nothing and still returns
        // 0.
        QCOMPARE(::rename(regular.constData(), hive.constData()), 0);
        // The hive's FIFO is a hard link to this one, so opening it here wakes a reader waiting at
        // the other name. With O_NONBLOCK the open fails when no reader is there, instead of
        // waiting in its turn.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Must come before the checks: a failing one returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    reader.join();
    QVERIFY2(!held, "a FIFO in the hive's place held the reader in open()");
    // Without a single successful open the reader would have finished without ever meeting the
    // regular file, and the test would prove nothing.
    QVERIFY(read > 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(HiveTest)
#include "tst_registry_hive.moc"
