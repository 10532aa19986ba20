// SPDX-License-Identifier: MIT
// Where zozeduv.ini lives: beside the program while the user can write there, otherwise in the
// user's configuration directory. Run as an ordinary user, since root may write anywhere.
#include "core/SettingsDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Each case builds a throwaway tree with a home and a program directory, sets permission bits and
// environment variables around it, calls SettingsDirectory::choose with the program's path and
// compares the directory, seed and refusal that come back. init and cleanup run around each test
// function and each data row, so no row sees another's files or modes. HOME and XDG_CONFIG_HOME
// belong to the whole process, so they are read once before the first case and put back after
// each. The program directory loses its write bit only after its own files are made.
enum class Ini
{
    None,
    Writable,
    ReadOnly
};
// How a row sets XDG_CONFIG_HOME. Unset needs no branch in choose(), since init() has already
// removed the variable.
enum class ConfigHome
{
    Unset,
    Absolute,
    Relative
};
// Makes the enums known to Qt's meta-type system, which carries the values of data columns. The
// macro specialises a Qt template and must stand outside any other namespace, so the enums come
// before the unnamed one.
Q_DECLARE_METATYPE(Ini)
Q_DECLARE_METATYPE(ConfigHome)

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits: a directory with
// st_mode 040700 gives 0700. A failed stat gives -1, which equals no expected mode, so a missing
// directory fails the comparison.
int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Creates or empties the file and succeeds only if every byte was accepted. QFile's destructor
// closes it on return, so the content is written out before the caller changes modes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSettingsDirectory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choose_data();
    void choose();
    void anExistingConfigDirectoryKeepsItsMode();
    void noConfigDirectoryLeavesTheFileBesideTheProgram();
    void untrustedFolders_data();
    void untrustedFolders();
    void aUserCopyWinsOverTheFileBesideTheProgram();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    // A null value means the variable was not set, which cleanup() must tell apart from set but
    // empty.
    QByteArray m_home, m_configHome;
};

void TestSettingsDirectory::initTestCase()
{
    QVERIFY2(::geteuid() != 0, "run through tests/support/as-ordinary-user: root may write "
                               "anywhere, which would hide every case here");
    // Read here and not in init(), which overwrites both variables before each case.
    m_home = qgetenv("HOME");
    m_configHome = qgetenv("XDG_CONFIG_HOME");
}

void TestSettingsDirectory::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("program")));
    // Points ~/.config into the temporary tree, so that the real user's settings are neither read
    // nor changed. A value of XDG_CONFIG_HOME inherited from the session would override this, so
    // it is removed too.
    qputenv("HOME", QFile::encodeName(m_root->filePath(QStringLiteral("home"))));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSettingsDirectory::cleanup()
{
    // Give the temporary tree back its write bits so that it can be removed.
    ::chmod(QFile::encodeName(m_root->filePath(QStringLiteral("program"))).constData(), 0700);
    ::chmod(QFile::encodeName(m_root->filePath(QStringLiteral("home"))).constData(), 0700);
    // Deletes the tree now, while the write bits are back, instead of when the next init()
    // replaces the pointer.
    m_root.reset();
    qputenv("HOME", m_home);
    if (m_configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_configHome);
}

// The file stays beside the program if either the directory or an existing file there is writable;
// only when neither is does the choice move to the configuration directory. A seed is expected
// only if that move leaves a read-only file behind.
void TestSettingsDirectory::choose_data()
{
    QTest::addColumn<bool>("directoryWritable");
    QTest::addColumn<Ini>("ini");
    QTest::addColumn<ConfigHome>("configHome");
    // "program", or the settings directory below the temporary root.
    QTest::addColumn<QString>("expected");
    // Whether the clock starts from the file beside the program.
    QTest::addColumn<bool>("seeded");

    QTest::newRow("a writable directory keeps the file beside the program")
        << true << Ini::None << ConfigHome::Unset << "program" << false;
    QTest::newRow("a writable directory with its file keeps it there")
        << true << Ini::Writable << ConfigHome::Unset << "program" << false;
    QTest::newRow("a writable directory with a read-only file keeps it there, as today")
        << true << Ini::ReadOnly << ConfigHome::Unset << "program" << false;
    QTest::newRow("a read-only directory with a writable file keeps it there")
        << false << Ini::Writable << ConfigHome::Unset << "program" << false;
    QTest::newRow("a read-only directory without a file uses ~/.config/zozeduv")
        << false << Ini::None << ConfigHome::Unset << "home/.config/zozeduv" << false;
    QTest::newRow("a read-only directory with a read-only file starts from it in ~/.config/zozeduv")
        << false << Ini::ReadOnly << ConfigHome::Unset << "home/.config/zozeduv" << true;
    QTest::newRow("an absolute XDG_CONFIG_HOME is used")
        << false << Ini::None << ConfigHome::Absolute << "xdg/config/zozeduv" << false;
    QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
        << false << Ini::None << ConfigHome::Relative << "home/.config/zozeduv" << false;
}

void TestSettingsDirectory::choose()
{
    QFETCH(bool, directoryWritable);
    QFETCH(Ini, ini);
    QFETCH(ConfigHome, configHome);
    QFETCH(QString, expected);
    QFETCH(bool, seeded);

    const QString program = m_root->filePath(QStringLiteral("program"));
    const QString settings = program + QStringLiteral("/zozeduv.ini");
    const QByteArray bytes("0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n");
    if (ini != Ini::None) {
        QVERIFY(writeFile(settings, bytes));
        if (ini == Ini::ReadOnly)
            QCOMPARE(::chmod(QFile::encodeName(settings).constData(), 0444), 0);
    }
    // Mode 0555 still lets existing files be opened but no new one be created. That is why a
    // writable file can stay in a read-only directory, while a missing one sends the choice
    // elsewhere.
    if (!directoryWritable)
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0555), 0);
    // The absolute path does not exist yet, so choose() has to create its parents as well as the
    // last folder.
    if (configHome == ConfigHome::Absolute)
        qputenv("XDG_CONFIG_HOME",
                QFile::encodeName(m_root->filePath(QStringLiteral("xdg/config"))));
    else if (configHome == ConfigHome::Relative)
        qputenv("XDG_CONFIG_HOME", "xdg/config");

    const SettingsDirectory::Place chosen = SettingsDirectory::choose(program);

    const QString wanted = m_root->filePath(expected);
    QCOMPARE(chosen.directory, wanted);
    QCOMPARE(chosen.refusal, QString());
    // The seed is the full path of the file to start from, and empty when there is nothing to take
    // over.
    QCOMPARE(chosen.seed, seeded ? settings : QString());
    if (expected != QLatin1String("program")) {
        // Every directory the choice made is the user's alone.
        QCOMPARE(modeOf(wanted), 0700);
        QCOMPARE(modeOf(QFileInfo(wanted).path()), 0700);
        // Empty even in the seeded row: choose() only names the file to start from and does not
        // copy it.
        QVERIFY(QDir(wanted).isEmpty());
    }
    // The program's directory and its file are never touched.
    if (ini != Ini::None) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

void TestSettingsDirectory::anExistingConfigDirectoryKeepsItsMode()
{
    const QString program = m_root->filePath(QStringLiteral("program"));
    const QString config = m_root->filePath(QStringLiteral("home/.config"));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/zozeduv")));
    // Set explicitly because mkpath's result depends on the umask. 0755 and 0750 both differ from
    // the 0700 given to new directories, so tightening an existing one would show.
    QCOMPARE(::chmod(QFile::encodeName(config).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(config + QStringLiteral("/zozeduv")).constData(), 0750), 0);
    QVERIFY(writeFile(config + QStringLiteral("/zozeduv/zozeduv.ini"), "kept"));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0555), 0);

    QCOMPARE(SettingsDirectory::choose(program).directory, config + QStringLiteral("/zozeduv"));
    QCOMPARE(modeOf(config), 0755);
    QCOMPARE(modeOf(config + QStringLiteral("/zozeduv")), 0750);
    QFile file(config + QStringLiteral("/zozeduv/zozeduv.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

void TestSettingsDirectory::noConfigDirectoryLeavesTheFileBesideTheProgram()
{
    // A home the user cannot write: the save then fails beside the program, with its box.
    const QString program = m_root->filePath(QStringLiteral("program"));
    const QString home = m_root->filePath(QStringLiteral("home"));
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0555), 0);
    QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0555), 0);

    // With home at 0555, .config cannot be created, and the answer falls back to the program
    // directory although that is read-only too.
    QCOMPARE(SettingsDirectory::choose(program).directory, program);
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config")));
}

void TestSettingsDirectory::untrustedFolders_data()
{
    QTest::addColumn<bool>("programIsHome");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a configuration folder open to all is refused")
        << false << 0777 << "its mode 0777 lets others in";
    // The last digit 3 is write plus search for others, without read. It is refused like 0777,
    // whereas the 5 in 0755, read plus search, is accepted.
    QTest::newRow("a configuration folder others may write is refused")
        << false << 0703 << "its mode 0703 lets others in";
    QTest::newRow("a configuration folder others may only read is the user's")
        << false << 0755 << "";
    QTest::newRow("a program folder open to all is refused")
        << true << 0777 << "its mode 0777 lets others in";
    QTest::newRow("a program folder of the user's is used") << true << 0755 << "";
}

void TestSettingsDirectory::untrustedFolders()
{
    QFETCH(bool, programIsHome);
    QFETCH(int, mode);
    QFETCH(QString, refusal);

    const QString program = m_root->filePath(QStringLiteral("program"));
    const QString config = m_root->filePath(QStringLiteral("home/.config/zozeduv"));
    QVERIFY(QDir().mkpath(config));
    // The folder whose mode is under test. The program directory is chosen while it is writable,
    // so the configuration rows must also make it read-only to get their folder judged.
    const QString judged = programIsHome ? program : config;
    QCOMPARE(::chmod(QFile::encodeName(judged).constData(), mode_t(mode)), 0);
    if (!programIsHome)
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0555), 0);

    const SettingsDirectory::Place chosen = SettingsDirectory::choose(program);
    // A refused folder is still returned as the directory, so a caller has to look at refusal
    // before using it.
    QCOMPARE(chosen.directory, judged);
    QCOMPARE(chosen.refusal, refusal);
    QCOMPARE(chosen.seed, QString());
    if (!refusal.isEmpty())
        QCOMPARE(chosen.refusalLine(false),
                 QStringLiteral("zozeduv: the settings folder %1 is not used (%2); the clock "
                                "starts with its defaults and saves nothing")
                     .arg(judged, refusal));
}

void TestSettingsDirectory::aUserCopyWinsOverTheFileBesideTheProgram()
{
    const QString program = m_root->filePath(QStringLiteral("program"));
    const QString config = m_root->filePath(QStringLiteral("home/.config/zozeduv"));
    QVERIFY(QDir().mkpath(config));
    QVERIFY(writeFile(program + QStringLiteral("/zozeduv.ini"), "given"));
    QCOMPARE(::chmod(QFile::encodeName(program + QStringLiteral("/zozeduv.ini")).constData(), 0444),
             0);
    QCOMPARE(::chmod(QFile::encodeName(program).constData(), 0555), 0);

    // With the configuration folder still empty, the read-only file is the seed. This first call
    // shows that the user's copy written next is what clears it.
    QCOMPARE(SettingsDirectory::choose(program).seed, program + QStringLiteral("/zozeduv.ini"));
    QVERIFY(writeFile(config + QStringLiteral("/zozeduv.ini"), "the user's"));
    const SettingsDirectory::Place chosen = SettingsDirectory::choose(program);
    QCOMPARE(chosen.directory, config);
    QCOMPARE(chosen.seed, QString());
}

QTEST_GUILESS_MAIN(TestSettingsDirectory)
#include "tst_settingsdirectory.moc"
