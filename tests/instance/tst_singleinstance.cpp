// SPDX-License-Identifier: MIT
// Where the single-instance lock lives: from the user id alone, never from the environment, so
// that every start by one user meets the same lock.
#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Checks which folder is chosen for the lock and that the environment cannot shift the choice.
// init() gives every row a fresh root with an empty run/user and tmp; place() furnishes them as
// its row says, hands both to lockDirectoryUnder() and compares the chosen path, or the reason
// when none is chosen. theEnvironmentNamesNoPlace() calls lockDirectory(), which takes no paths,
// so its answer comes from the folders of the machine the test runs on.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void place_data();
    void place();
    void theEnvironmentNamesNoPlace();

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestSingleInstance::init()
{
    // Qt Test calls init() before each data row, so assigning a new directory here also deletes
    // the one the previous row furnished.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("run/user")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("tmp")));
}

// The runtime folder comes first and /tmp second. An unfit runtime folder is passed over, while an
// unfit entry in /tmp ends the search with a reason, as there is no third place.
void TestSingleInstance::place_data()
{
    QTest::addColumn<int>("runtimeMode");   // -1: no /run/user/<uid>
    QTest::addColumn<QString>("temporary"); // what stands at /tmp/zozeduv-<uid> beforehand
    QTest::addColumn<QString>("expected");  // "runtime", "temporary" or a reason
    QTest::newRow("the user's runtime folder holds the lock") << 0700 << ""
                                                              << "runtime";
    QTest::newRow("a runtime folder others may read is the user's") << 0755 << ""
                                                                    << "runtime";
    QTest::newRow("a runtime folder others may write is passed over for the one in /tmp")
        << 0777 << ""
        << "temporary";
    QTest::newRow("without a runtime folder the one in /tmp is made") << -1 << ""
                                                                      << "temporary";
    QTest::newRow("the user's folder in /tmp is used again") << -1 << "0700"
                                                             << "temporary";
    // Mode 0755 is good enough for the runtime folder above but not in /tmp, where the folder must
    // be closed to everyone but its owner.
    QTest::newRow("a folder in /tmp others may enter is refused") << -1 << "0755"
                                                                  << "its mode 0755 lets others in";
    QTest::newRow("a symbolic link in /tmp is refused") << -1 << "link"
                                                        << "not a directory";
    QTest::newRow("a file in /tmp is refused") << -1 << "file"
                                               << "not a directory";
}

void TestSingleInstance::place()
{
    QFETCH(int, runtimeMode);
    QFETCH(QString, temporary);
    QFETCH(QString, expected);

    const QString id = QString::number(::geteuid());
    const QString runtime = m_root->filePath(QStringLiteral("run/user/") + id);
    const QString own = m_root->filePath(QStringLiteral("tmp/zozeduv-") + id);
    if (runtimeMode >= 0) {
        QVERIFY(QDir().mkdir(runtime));
        // The mode is set apart from mkdir because the umask trims what mkdir asks for: under
        // umask 022 a folder asked for as 0777 would come out as 0755, and that row would then
        // choose the runtime folder.
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)), 0);
    }
    if (temporary == QLatin1String("link")) {
        QVERIFY(QFile::link(m_root->path(), own));
    } else if (temporary == QLatin1String("file")) {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (!temporary.isEmpty()) {
        QVERIFY(QDir().mkdir(own));
        // The column holds the mode as octal text, hence base 8: "0755" becomes the mode 0755, not
        // decimal 755.
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), mode_t(temporary.toInt(nullptr, 8))),
                 0);
    }

    QString why;
    const QString chosen = SingleInstance::lockDirectoryUnder(
        QFile::encodeName(m_root->filePath(QStringLiteral("run/user"))),
        QFile::encodeName(m_root->filePath(QStringLiteral("tmp"))), &why);
    if (expected == QLatin1String("runtime")) {
        QCOMPARE(chosen, runtime);
    } else if (expected == QLatin1String("temporary")) {
        QCOMPARE(chosen, own);
        struct stat st
        {
        };
        // lstat does not follow links, so a symbolic link to a fitting directory would fail the
        // S_ISDIR check below.
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // The mask keeps the set-id and sticky bits as well, so the folder must be exactly 0700
        // with none of them set.
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());
    } else {
        QCOMPARE(chosen, QString());
        // The reason has to name the folder it is about: the path, a colon and then the row's
        // text.
        QVERIFY2(why.contains(own + QStringLiteral(": ") + expected), qPrintable(why));
    }
}

void TestSingleInstance::theEnvironmentNamesNoPlace()
{
    // Whatever a start is given, it looks in the same place.
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("TMPDIR");
    // Either place is right here, depending on whether the machine has a runtime folder for this
    // user; what counts is that the later calls give the same one.
    const QString plain = SingleInstance::lockDirectory();
    QVERIFY(!plain.isEmpty());
    const QString id = QString::number(::geteuid());
    QVERIFY(plain == QStringLiteral("/run/user/") + id ||
            plain == QStringLiteral("/tmp/zozeduv-") + id);

    QTemporaryDir runtime;
    // A private folder of the user's own, so it could not be turned down for its mode or owner,
    // only because the variable is not consulted.
    QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCOMPARE(SingleInstance::lockDirectory(), plain);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_root->path()));
    QCOMPARE(SingleInstance::lockDirectory(), plain);
    qputenv("TMPDIR", "/nonexistent");
    QCOMPARE(SingleInstance::lockDirectory(), plain);
    qunsetenv("TMPDIR");
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
