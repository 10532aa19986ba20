// SPDX-License-Identifier: MIT
// Opening a file that must be regular: the check is made on the opened descriptor, and nothing
// that stands in a file's place (a FIFO nobody writes, a device, a directory) holds the caller.
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Links = RegularFile::Links;
// Test data columns store their values through Qt's meta-type system, which has to know the
// enumeration before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Links)

class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void open_data();
    void open();
    void readCutsAtTheLimit();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every row and builds one of each kind of entry in a new directory.
void TestRegularFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile file(path(QStringLiteral("plain")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The five bytes are what the size check and both limits in readCutsAtTheLimit rely on.
    QCOMPARE(file.write("bytes"), qint64(5));
    // Closing flushes the buffer, so the full size is on the disk before anything opens the file.
    file.close();
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(path(QStringLiteral("plain")), path(QStringLiteral("link"))));
    QVERIFY(QFile::link(path(QStringLiteral("fifo")), path(QStringLiteral("link-to-fifo"))));
}

void TestRegularFile::open_data()
{
    QTest::addColumn<QString>("name"); // in the temporary directory, or an absolute path
    QTest::addColumn<Links>("links");
    QTest::addColumn<int>("error"); // 0: opened

    QTest::newRow("a regular file opens") << "plain" << Links::Refuse << 0;
    // A plain blocking open for reading would wait here for a writer, and the test would hang
    // instead of failing.
    QTest::newRow("a FIFO nobody writes is refused at once") << "fifo" << Links::Follow << EINVAL;
    QTest::newRow("a link to a FIFO is refused at once")
        << "link-to-fifo" << Links::Follow << EINVAL;
    QTest::newRow("a directory is refused") << "folder" << Links::Follow << EINVAL;
    QTest::newRow("a device is refused") << "/dev/null" << Links::Follow << EINVAL;
    QTest::newRow("a link to a file is followed when links may be") << "link" << Links::Follow << 0;
    QTest::newRow("a link is not followed when links may not be")
        << "link" << Links::Refuse << ELOOP;
    QTest::newRow("a missing file") << "missing" << Links::Follow << ENOENT;
    QTest::newRow("an empty name") << "" << Links::Follow << ENOENT;
}

void TestRegularFile::open()
{
    QFETCH(QString, name);
    QFETCH(Links, links);
    QFETCH(int, error);

    // An empty name must stay empty: joined to the directory it would name the directory itself
    // and give EINVAL instead of ENOENT. Absolute names are not joined either.
    const QString full = name.isEmpty() || name.startsWith(QLatin1Char('/')) ? name : path(name);
    struct stat st
    {
    };
    errno = 0;
    const int fd = RegularFile::open(QFile::encodeName(full), links, &st);
    // errno is saved at once, since later calls may overwrite it.
    const int got = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // The status is the descriptor's: the file that was opened, close-on-exec.
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_size, off_t(5));
        QVERIFY((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
        ::close(fd);
    }
    QCOMPARE(got, error);
    // read must succeed and fail in the same cases as open. The limit of 100 is well above the
    // five bytes.
    QCOMPARE(RegularFile::read(QFile::encodeName(full), links, 100).has_value(), error == 0);
}

void TestRegularFile::readCutsAtTheLimit()
{
    bool cut = false;
    QCOMPARE(
        RegularFile::read(QFile::encodeName(path(QStringLiteral("plain"))), Links::Refuse, 3, &cut),
        std::optional<QByteArray>("byt"));
    QVERIFY(cut);
    // A limit equal to the length is no cut. As cut is still true from the call before, this also
    // shows that read sets it back to false.
    QCOMPARE(
        RegularFile::read(QFile::encodeName(path(QStringLiteral("plain"))), Links::Refuse, 5, &cut),
        std::optional<QByteArray>("bytes"));
    QVERIFY(!cut);
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
