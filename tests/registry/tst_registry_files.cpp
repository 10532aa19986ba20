// SPDX-License-Identifier: MIT
// The ordinary-file test and the no-shell program start behind the system information launcher.
#include "RegistryTestSupport.h"
#include "platform/registry/Files.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace RegistryTest;

// Checks how path bytes become a local path, which paths count as ordinary files, and that a
// program is started directly, without a shell. init() builds the same set of files, links and
// programs before each row; a program that runs leaves a *.ran marker holding its argument count.
// startProgram() compares the returned answer first, then the markers, because a wrongly started
// program shows itself only by a marker nobody expected. Names travel as bytes, so that those
// which are not UTF-8 reach the calls unchanged.
class FilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void toLocalPath();
    void isOrdinaryFile_data();
    void isOrdinaryFile();
    void startProgram_data();
    void startProgram();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList markers() const
    {
        // Sorted names of the finished markers. A marker still being written ends in ".ran.part"
        // and does not match the filter.
        return QDir(m_dir->path()).entryList({QStringLiteral("*.ran")}, QDir::Files, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void FilesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(path(QStringLiteral("plain")), "x"));
    QVERIFY(writeFile(path(QStringLiteral(".hidden")), "x"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(path(QStringLiteral("plain")), path(QStringLiteral("link-to-file"))));
    QVERIFY(QFile::link(path(QStringLiteral("folder")), path(QStringLiteral("link-to-folder"))));

    QVERIFY(writeMarkerProgram(path(QStringLiteral("prog")), path(QStringLiteral("prog.ran"))));
    // The space and, below, the semicolon are part of the file's name. A shell would split at
    // them, so these programs run only if the path is used whole.
    QVERIFY(writeMarkerProgram(path(QStringLiteral("with space/prog")),
                               path(QStringLiteral("spaced.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("semi; touch pwned")),
                               path(QStringLiteral("semi.ran"))));
    // The same script without the execute bit; its marker would show that something had read it as
    // a script rather than executed it.
    QVERIFY(writeMarkerProgram(path(QStringLiteral("noexec")), path(QStringLiteral("noexec.ran")),
                               false));
    // Names that are bytes, not text: a byte that is no UTF-8, and the name that decoding that
    // byte as UTF-8 would give (U+FFFD in its place).
    const QByteArray dir = QFile::encodeName(m_dir->path());
    // This name and the next differ as bytes but look alike once the first is decoded as UTF-8.
    // Separate markers tell which of the two ran.
    QVERIFY(writeMarkerProgramAt(dir + "/t\xffool", path(QStringLiteral("raw.ran"))));
    QVERIFY(writeMarkerProgramAt(dir + "/t\xef\xbf\xbdool", path(QStringLiteral("decoded.ran"))));
    // The file has its execute bit but neither a "#!" line nor a known program format, so a
    // permission check alone would accept it and only the exec itself can fail.
    QVERIFY(writeFile(path(QStringLiteral("garbage")), QByteArray("\x7f\x01\x02not a program")));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("garbage")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
}

void FilesTest::toLocalPath()
{
    // In the C++ literal "\\" is one backslash. It turns into a slash, while the letters keep
    // their case.
    QCOMPARE(Files::toLocalPath("/opt\\msinfo\\MSINFO32.EXE"),
             QByteArray("/opt/msinfo/MSINFO32.EXE"));
    QCOMPARE(Files::toLocalPath("/usr/bin/hardinfo"), QByteArray("/usr/bin/hardinfo"));
    // Bytes that are not text in any encoding pass as they are.
    QCOMPARE(Files::toLocalPath("/opt\\t\xff\xfe\x80ool"), QByteArray("/opt/t\xff\xfe\x80ool"));
}

void FilesTest::isOrdinaryFile_data()
{
    QTest::addColumn<QByteArray>("name"); // %D% is the temporary directory
    QTest::addColumn<bool>("ordinary");

    QTest::newRow("regular file") << QByteArray("%D%/plain") << true;
    QTest::newRow("backslash separator") << QByteArray("%D%\\plain") << true;
    QTest::newRow("symlink to a file") << QByteArray("%D%/link-to-file") << true;
    QTest::newRow("executable file") << QByteArray("%D%/prog") << true;
    QTest::newRow("hidden file") << QByteArray("%D%/.hidden") << false;
    QTest::newRow("hidden file, backslash") << QByteArray("%D%\\.hidden") << false;
    QTest::newRow("directory") << QByteArray("%D%/folder") << false;
    QTest::newRow("symlink to a directory") << QByteArray("%D%/link-to-folder") << false;
    QTest::newRow("missing") << QByteArray("%D%/absent") << false;
    QTest::newRow("empty path") << QByteArray() << false;
    // Cut at the NUL, as a C string would be, this path is "%D%/plain", which exists. The row
    // passes only if the full length is looked at.
    QTest::newRow("NUL inside the path") << QByteArray("%D%/plain%0%.txt") << false;
    QTest::newRow("name with a byte that is not UTF-8") << QByteArray("%D%/t\xffool") << true;
    // 0xfe and 0xff both decode to U+FFFD, so a lookup that went through text could mistake this
    // missing name for another file.
    QTest::newRow("name one such byte away from an existing file")
        << QByteArray("%D%/t\xfeool") << false;
}

void FilesTest::isOrdinaryFile()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, ordinary);

    // Encoded to bytes rather than joined as text, so the row's odd bytes stay as they are.
    name.replace("%D%", QFile::encodeName(m_dir->path()));
    // A NUL in the row's literal would end the QByteArray built from it, so the rows write %0% and
    // the zero byte goes in here.
    name.replace("%0%", QByteArray(1, '\0'));
    QCOMPARE(Files::isOrdinaryFile(name), ordinary);
}

void FilesTest::startProgram_data()
{
    QTest::addColumn<QByteArray>("name"); // %D% is the temporary directory
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("marker"); // the one marker that must appear, or none

    QTest::newRow("executable script")
        << QByteArray("%D%/prog") << true << QStringLiteral("prog.ran");
    QTest::newRow("backslash separators")
        << QByteArray("%D%\\prog") << true << QStringLiteral("prog.ran");
    QTest::newRow("path with a space")
        << QByteArray("%D%/with space/prog") << true << QStringLiteral("spaced.ran");
    QTest::newRow("file named with a semicolon")
        << QByteArray("%D%/semi; touch pwned") << true << QStringLiteral("semi.ran");
    QTest::newRow("name with a byte that is not UTF-8")
        << QByteArray("%D%/t\xffool") << true << QStringLiteral("raw.ran");
    QTest::newRow("name one such byte away from an existing file")
        << QByteArray("%D%/t\xfeool") << false << QString();
    QTest::newRow("name written as its decoded form")
        << QByteArray("%D%/t\xef\xbf\xbdool") << true << QStringLiteral("decoded.ran");
    // With a shell, these command rows would run prog or create "pwned". Taken as plain paths they
    // name no existing file, so nothing starts.
    QTest::newRow("semicolon and a command")
        << QByteArray("%D%/prog; touch %D%/pwned") << false << QString();
    QTest::newRow("ampersand and a command")
        << QByteArray("%D%/prog && touch %D%/pwned") << false << QString();
    QTest::newRow("command substitution") << QByteArray("$(touch %D%/pwned)") << false << QString();
    QTest::newRow("program and an argument")
        << QByteArray("%D%/prog --version") << false << QString();
    QTest::newRow("quoted program") << QByteArray("\"%D%/prog\"") << false << QString();
    QTest::newRow("NUL inside the path") << QByteArray("%D%/prog%0%x") << false << QString();
    QTest::newRow("not executable") << QByteArray("%D%/noexec") << false << QString();
    QTest::newRow("executable but not a program")
        << QByteArray("%D%/garbage") << false << QString();
    QTest::newRow("directory") << QByteArray("%D%/folder") << false << QString();
    QTest::newRow("missing") << QByteArray("%D%/absent") << false << QString();
    // The name would be found by a PATH search, but there is no such file in the working directory
    // the test expects to run in.
    QTest::newRow("bare name is not looked up in PATH") << QByteArray("sh") << false << QString();
    QTest::newRow("empty path") << QByteArray() << false << QString();
}

void FilesTest::startProgram()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, started);
    QFETCH(QString, marker);

    name.replace("%D%", QFile::encodeName(m_dir->path()));
    name.replace("%0%", QByteArray(1, '\0'));
    QCOMPARE(Files::startProgram(name), started);
    if (!marker.isEmpty()) {
        // The program runs detached, so a true answer does not mean that the marker is there yet.
        QVERIFY(waitForFile(path(marker)));
        QCOMPARE(readFile(path(marker)), QByteArray("0")); // no arguments
    }
    // Comes after the wait and before the listing: a program that should not have run needs time
    // to leave its marker, or the comparison below would pass too early.
    settle();
    QCOMPARE(markers(), marker.isEmpty() ? QStringList() : QStringList{marker});
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("pwned"))));
    // A relative "touch pwned", as in the semicolon file's name, would land in the working
    // directory and not in the temporary one.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_registry_files.moc"
