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
    QVERIFY(writeMarkerProgram(path(QStringLiteral("with space/prog")),
                               path(QStringLiteral("spaced.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("semi; touch pwned")),
                               path(QStringLiteral("semi.ran"))));
    QVERIFY(writeMarkerProgram(path(QStringLiteral("noexec")), path(QStringLiteral("noexec.ran")),
                               false));
    QVERIFY(writeFile(path(QStringLiteral("garbage")), QByteArray("\x7f\x01\x02not a program")));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("garbage")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
}

void FilesTest::toLocalPath()
{
    QCOMPARE(Files::toLocalPath(QStringLiteral("/opt\\msinfo\\MSINFO32.EXE")),
             QStringLiteral("/opt/msinfo/MSINFO32.EXE"));
    QCOMPARE(Files::toLocalPath(QStringLiteral("/usr/bin/hardinfo")),
             QStringLiteral("/usr/bin/hardinfo"));
}

void FilesTest::isOrdinaryFile_data()
{
    QTest::addColumn<QString>("name"); // %D% is the temporary directory
    QTest::addColumn<bool>("ordinary");

    QTest::newRow("regular file") << QStringLiteral("%D%/plain") << true;
    QTest::newRow("backslash separator") << QStringLiteral("%D%\\plain") << true;
    QTest::newRow("symlink to a file") << QStringLiteral("%D%/link-to-file") << true;
    QTest::newRow("executable file") << QStringLiteral("%D%/prog") << true;
    QTest::newRow("hidden file") << QStringLiteral("%D%/.hidden") << false;
    QTest::newRow("hidden file, backslash") << QStringLiteral("%D%\\.hidden") << false;
    QTest::newRow("directory") << QStringLiteral("%D%/folder") << false;
    QTest::newRow("symlink to a directory") << QStringLiteral("%D%/link-to-folder") << false;
    QTest::newRow("missing") << QStringLiteral("%D%/absent") << false;
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("NUL inside the path") << QStringLiteral("%D%/plain%0%.txt") << false;
}

void FilesTest::isOrdinaryFile()
{
    QFETCH(QString, name);
    QFETCH(bool, ordinary);

    name.replace(QStringLiteral("%D%"), m_dir->path());
    name.replace(QStringLiteral("%0%"), QString(QChar(u'\0')));
    QCOMPARE(Files::isOrdinaryFile(name), ordinary);
}

void FilesTest::startProgram_data()
{
    QTest::addColumn<QString>("name"); // %D% is the temporary directory
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("marker"); // the one marker that must appear, or none

    QTest::newRow("executable script")
        << QStringLiteral("%D%/prog") << true << QStringLiteral("prog.ran");
    QTest::newRow("backslash separators")
        << QStringLiteral("%D%\\prog") << true << QStringLiteral("prog.ran");
    QTest::newRow("path with a space")
        << QStringLiteral("%D%/with space/prog") << true << QStringLiteral("spaced.ran");
    QTest::newRow("file named with a semicolon")
        << QStringLiteral("%D%/semi; touch pwned") << true << QStringLiteral("semi.ran");
    QTest::newRow("semicolon and a command")
        << QStringLiteral("%D%/prog; touch %D%/pwned") << false << QString();
    QTest::newRow("ampersand and a command")
        << QStringLiteral("%D%/prog && touch %D%/pwned") << false << QString();
    QTest::newRow("command substitution")
        << QStringLiteral("$(touch %D%/pwned)") << false << QString();
    QTest::newRow("program and an argument")
        << QStringLiteral("%D%/prog --version") << false << QString();
    QTest::newRow("quoted program") << QStringLiteral("\"%D%/prog\"") << false << QString();
    QTest::newRow("NUL inside the path") << QStringLiteral("%D%/prog%0%x") << false << QString();
    QTest::newRow("not executable") << QStringLiteral("%D%/noexec") << false << QString();
    QTest::newRow("executable but not a program")
        << QStringLiteral("%D%/garbage") << false << QString();
    QTest::newRow("directory") << QStringLiteral("%D%/folder") << false << QString();
    QTest::newRow("missing") << QStringLiteral("%D%/absent") << false << QString();
    QTest::newRow("bare name is not looked up in PATH")
        << QStringLiteral("sh") << false << QString();
    QTest::newRow("empty path") << QString() << false << QString();
}

void FilesTest::startProgram()
{
    QFETCH(QString, name);
    QFETCH(bool, started);
    QFETCH(QString, marker);

    name.replace(QStringLiteral("%D%"), m_dir->path());
    name.replace(QStringLiteral("%0%"), QString(QChar(u'\0')));
    QCOMPARE(Files::startProgram(name), started);
    if (!marker.isEmpty()) {
        QVERIFY(waitForFile(path(marker)));
        QCOMPARE(readFile(path(marker)), QByteArray("0")); // no arguments
    }
    settle();
    QCOMPARE(markers(), marker.isEmpty() ? QStringList() : QStringList{marker});
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_registry_files.moc"
