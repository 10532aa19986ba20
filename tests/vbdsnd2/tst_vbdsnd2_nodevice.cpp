// SPDX-License-Identifier: MIT
// The sound library when OpenAL has no device to give: dsInit2 reports it and nothing breaks.
#include "WavTestImages.h"
#include "vbdsnd2.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>

class VbDSnd2NoDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initReportsFailure();
    void callsAfterFailureAreHarmless();

private:
    QTemporaryDir m_runtimeDir;
};

void VbDSnd2NoDeviceTest::initTestCase()
{
    QVERIFY(m_runtimeDir.isValid());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
    // Only a back end that does not exist is allowed, so OpenAL has no device at all. This has
    // to be set before OpenAL's first call, which is why it runs in a process of its own.
    qputenv("ALSOFT_DRIVERS", "nosuchdriver");
}

void VbDSnd2NoDeviceTest::initReportsFailure()
{
    QCOMPARE(dsInit2(0, 2), 0);
    // Trying again changes nothing, and a failed open leaves no reference to give back.
    QCOMPARE(dsInit2(0, 2), 0);
    QCOMPARE(dsQuit(), 0);
}

void VbDSnd2NoDeviceTest::callsAfterFailureAreHarmless()
{
    QCOMPARE(dsInit2(0, 2), 0);
    QCOMPARE(dsSetGlobalFocus(-1), 1);
    const QByteArray image = WavTestImages::pcmImage(WavTestImages::tone(100, 11025));
    VbByteArray resource{reinterpret_cast<const unsigned char *>(image.constData()),
                         static_cast<int32_t>(image.size())};
    int32_t handle = dsCreateRes(&resource, 1);
    QCOMPARE(handle, 0);
    QCOMPARE(dsPlay(&handle), 0);
    QCOMPARE(dsIsPlaying(&handle), 0);
    QCOMPARE(dsFree(&handle), 0);
    QCOMPARE(dsQuit(), 0);
}

QTEST_GUILESS_MAIN(VbDSnd2NoDeviceTest)

#include "tst_vbdsnd2_nodevice.moc"
