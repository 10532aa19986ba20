// SPDX-License-Identifier: MIT
// The WAV reader against good and damaged images; built with the address and UB sanitizers.
#include "WavImage.h"
#include "WavTestImages.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTest>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

using namespace WavTestImages;

namespace {

// Each image is copied to a heap block of exactly its size, so that a read one byte past the
// end lands in the sanitizer's red zone instead of in the QByteArray's spare capacity.
class ExactCopy
{
public:
    // Allocates by the image's own length, so an empty image still yields a non-null pointer with
    // size zero. That keeps the zero-length row distinct from the null pointers in nullData().
    explicit ExactCopy(const QByteArray &image)
        : m_size(image.size()), m_bytes(new unsigned char[static_cast<std::size_t>(image.size())])
    {
        if (m_size > 0)
            std::memcpy(m_bytes.get(), image.constData(), static_cast<std::size_t>(m_size));
    }
    // A parsed clip's samples point into this block, so the ExactCopy has to outlive every use of
    // the clip.
    const unsigned char *data() const { return m_bytes.get(); }
    int64_t size() const { return m_size; }

private:
    int64_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

QByteArray goodImage()
{
    return pcmImage(tone(200, 11025));
}

// Takes the image by value, so the caller's copy stays intact and one good image can serve as the
// base of many rows.
QByteArray patched32(QByteArray image, int offset, uint32_t value)
{
    putU32(image, offset, value);
    return image;
}

QByteArray patched16(QByteArray image, int offset, uint16_t value)
{
    putU16(image, offset, value);
    return image;
}

// The tag has to be four characters long, padded with spaces as in "AVI ". A shorter one would
// shrink the image and shift everything behind it, and the row would then test more than the tag.
QByteArray retagged(QByteArray image, int offset, const char *tag)
{
    image.replace(offset, 4, tag);
    return image;
}

// Gives an empty array when the file cannot be opened; parses() turns that into a failure of its
// own for the rows that read clips.
QByteArray clipFile(const char *name)
{
    QFile file(QStringLiteral(VOICE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// One table covers images with a definite answer, while the remaining tests sweep lengths and
// random bytes, where the main check is that the reader stays inside the block.
class WavImageTest : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void nullData();
    void negativeLength();
    void everyTruncationIsSafe();
    void corruptedHeadersAreSafe();
};

// Each row changes as little as it can from an accepted image, so that a refusal points at one
// rule. Refused rows carry zeros for count and rate, which parses() never compares.
void WavImageTest::parses_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("sampleCount");
    QTest::addColumn<int>("sampleRate");

    const QByteArray good = goodImage();
    const int goodCount = 200;

    QTest::newRow("good clip") << good << true << goodCount << 11025;
    // The count has to come back as 201: the pad byte after an odd chunk is not a sample.
    QTest::newRow("good clip, odd sample count, padded")
        << pcmImage(tone(201, 11025)) << true << 201 << 11025;
    QTest::newRow("good clip at 8000 Hz") << pcmImage(tone(80, 8000), 8000) << true << 80 << 8000;
    // The lowest rate accepted; the zero rate further down is the refused neighbour.
    QTest::newRow("good clip at 1 Hz") << pcmImage(tone(3, 1), 1) << true << 3 << 1;
    QTest::newRow("good clip, wrong byte rate ignored")
        << patched32(good, ByteRateOffset, 12345) << true << goodCount << 11025;
    QTest::newRow("bytes after the RIFF extent ignored")
        << good + QByteArray(7, 'x') << true << goodCount << 11025;
    // A clip of no samples is valid. Its sample pointer may then equal the end of the image, which
    // the bounds check in parses() allows.
    QTest::newRow("empty data chunk") << pcmImage(QByteArray()) << true << 0 << 11025;
    QTest::newRow("unknown chunk before data skipped")
        << withChunkAt(good, DataTagOffset, "LIST", QByteArray(26, 'i')) << true << goodCount
        << 11025;
    // Five bytes of body are followed by one pad byte. A reader that forgot the pad would look for
    // the next tag one byte early and miss the data chunk.
    QTest::newRow("odd unknown chunk skipped with its pad")
        << withChunkAt(good, DataTagOffset, "junk", QByteArray(5, 'j')) << true << goodCount
        << 11025;
    QTest::newRow("unknown chunk before fmt skipped")
        << withChunkAt(good, FmtTagOffset, "bext", QByteArray(10, 'b')) << true << goodCount
        << 11025;
    {
        // A format with the extra size word that some writers add.
        QByteArray image = good;
        // Two more bytes of format make the chunk 16 + 2 = 18 long, and the RIFF size has to grow
        // with them, or the row would be refused for its extent.
        image.insert(DataTagOffset, QByteArray(2, '\0'));
        putU32(image, FmtSizeOffset, 18);
        putU32(image, RiffSizeOffset, static_cast<uint32_t>(image.size() - 8));
        QTest::newRow("fmt chunk of 18") << image << true << goodCount << 11025;
    }
    QTest::newRow("MIPO01") << clipFile("MIPO01.wav") << true << 8256 << 11025;
    QTest::newRow("MIPO02") << clipFile("MIPO02.wav") << true << 3152 << 11025;

    QTest::newRow("zero length") << QByteArray() << false << 0 << 0;
    QTest::newRow("only the RIFF tag") << good.left(4) << false << 0 << 0;
    QTest::newRow("truncated header") << good.left(30) << false << 0 << 0;
    // 30 - 8 = 22, so the RIFF size agrees with the cut image and the refusal has to come from the
    // incomplete chunks inside it.
    QTest::newRow("truncated header, RIFF size fitted")
        << patched32(good.left(30), RiffSizeOffset, 22) << false << 0 << 0;
    QTest::newRow("truncated data") << good.left(HeaderSize + 50) << false << 0 << 0;
    QTest::newRow("truncated data, RIFF size fitted")
        << patched32(good.left(HeaderSize + 50), RiffSizeOffset, HeaderSize + 50 - 8) << false << 0
        << 0;
    QTest::newRow("wrong RIFF tag") << retagged(good, 0, "RIFX") << false << 0 << 0;
    QTest::newRow("wrong WAVE tag") << retagged(good, WaveTagOffset, "AVI ") << false << 0 << 0;
    QTest::newRow("wrong fmt tag") << retagged(good, FmtTagOffset, "fmtx") << false << 0 << 0;
    QTest::newRow("wrong data tag") << retagged(good, DataTagOffset, "dat ") << false << 0 << 0;
    QTest::newRow("stereo") << patched16(patched16(good, ChannelsOffset, 2), BlockAlignOffset, 2)
                            << false << 0 << 0;
    QTest::newRow("no channels") << patched16(good, ChannelsOffset, 0) << false << 0 << 0;
    QTest::newRow("16-bit") << patched16(patched16(good, BitsOffset, 16), BlockAlignOffset, 2)
                            << false << 0 << 0;
    QTest::newRow("block align 2") << patched16(good, BlockAlignOffset, 2) << false << 0 << 0;
    QTest::newRow("float format tag") << patched16(good, FormatTagOffset, 3) << false << 0 << 0;
    QTest::newRow("extensible format tag")
        << patched16(good, FormatTagOffset, 0xFFFE) << false << 0 << 0;
    QTest::newRow("zero sample rate") << patched32(good, SampleRateOffset, 0) << false << 0 << 0;
    // 0x80000000 is 2147483648, one more than the largest int32, and would turn negative in a
    // signed rate.
    QTest::newRow("sample rate past int32")
        << patched32(good, SampleRateOffset, 0x80000000U) << false << 0 << 0;
    // Claims 201 samples where 200 are present, the smallest possible overrun.
    QTest::newRow("lying data size")
        << patched32(good, DataSizeOffset, goodCount + 1) << false << 0 << 0;
    // An odd size whose pad makes it wrap to 0 in 32-bit arithmetic, so a careless bounds check
    // would let it through.
    QTest::newRow("data size 0xFFFFFFFF")
        << patched32(good, DataSizeOffset, 0xFFFFFFFFU) << false << 0 << 0;
    QTest::newRow("lying fmt size") << patched32(good, FmtSizeOffset, 0x1000) << false << 0 << 0;
    QTest::newRow("fmt size 0xFFFFFFFF")
        << patched32(good, FmtSizeOffset, 0xFFFFFFFFU) << false << 0 << 0;
    QTest::newRow("short fmt size") << patched32(good, FmtSizeOffset, 14) << false << 0 << 0;
    // The four extra bytes swallow the "data" tag, so the reader's next chunk header starts at the
    // data size field.
    QTest::newRow("fmt size 20 over the data tag")
        << patched32(good, FmtSizeOffset, 20) << false << 0 << 0;
    // An honest size is the image's length less 8; less 7 claims one byte too many.
    QTest::newRow("lying RIFF size")
        << patched32(good, RiffSizeOffset, static_cast<uint32_t>(good.size() - 7)) << false << 0
        << 0;
    // Adding the 8 bytes ahead of the extent wraps to 7 in 32 bits.
    QTest::newRow("RIFF size 0xFFFFFFFF")
        << patched32(good, RiffSizeOffset, 0xFFFFFFFFU) << false << 0 << 0;
    // The extent has to hold at least the four bytes of the WAVE tag.
    QTest::newRow("RIFF size below WAVE") << patched32(good, RiffSizeOffset, 3) << false << 0 << 0;
    // The extent covers 10 of the 200 samples, although the block really holds them all.
    QTest::newRow("RIFF size ending inside data")
        << patched32(good, RiffSizeOffset, HeaderSize + 10 - 8) << false << 0 << 0;
    // The inserted chunk starts at DataTagOffset, so its size field is 4 bytes further on. Adding
    // 16 or more to this size wraps in 32 bits, which could send a reader backwards.
    QTest::newRow("unknown chunk claiming too much")
        << patched32(withChunkAt(good, DataTagOffset, "LIST", QByteArray(6, 'i')),
                     DataTagOffset + 4, 0xFFFFFFF0U)
        << false << 0 << 0;
    {
        // The data chunk comes first, so its samples are of no known format.
        QByteArray image = pcmImage(tone(20, 11025));
        // The 8-byte chunk header and 16-byte body move together to the end. The total length is
        // unchanged, so the RIFF size still fits and only the order is wrong.
        const QByteArray fmt = image.mid(FmtTagOffset, 24);
        image.remove(FmtTagOffset, 24);
        image.append(fmt);
        QTest::newRow("data before fmt") << image << false << 0 << 0;
    }
    QTest::newRow("two fmt chunks")
        << withChunkAt(good, DataTagOffset, "fmt ", good.mid(FormatTagOffset, 16)) << false << 0
        << 0;
    QTest::newRow("no data chunk")
        << patched32(good.left(DataTagOffset), RiffSizeOffset, DataTagOffset - 8) << false << 0
        << 0;
}

void WavImageTest::parses()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, accepted);
    QFETCH(int, sampleCount);
    QFETCH(int, sampleRate);

    // An empty array here would mean a clip file went missing, not an image meant to be empty.
    if (QByteArray(QTest::currentDataTag()).startsWith("MIPO"))
        QVERIFY2(!image.isEmpty(), "the clip file could not be read");

    // Declared before the clip and kept to the end of the test, since the clip only points into
    // it.
    const ExactCopy copy(image);
    const auto clip = vbdsnd2::parseWavImage(copy.data(), copy.size());
    QCOMPARE(clip.has_value(), accepted);
    if (!clip)
        return;
    QCOMPARE(clip->sampleCount, static_cast<std::size_t>(sampleCount));
    QCOMPARE(clip->sampleRate, sampleRate);
    QVERIFY(clip->samples >= copy.data());
    QVERIFY(clip->samples + clip->sampleCount <= copy.data() + copy.size());
    // The samples are the data chunk's own bytes, in place.
    QCOMPARE(clip->samples - copy.data(), static_cast<std::ptrdiff_t>(image.indexOf("data") + 8));
}

void WavImageTest::nullData()
{
    QVERIFY(!vbdsnd2::parseWavImage(nullptr, 0));
    // A null pointer is refused even when the length claims there is something to read.
    QVERIFY(!vbdsnd2::parseWavImage(nullptr, 1000));
}

void WavImageTest::negativeLength()
{
    const ExactCopy copy(goodImage());
    QVERIFY(!vbdsnd2::parseWavImage(copy.data(), -1));
    // The extreme value catches a reader that subtracts a header size before checking the sign:
    // that overflows, which the UB sanitizer reports.
    QVERIFY(!vbdsnd2::parseWavImage(copy.data(), INT64_MIN));
}

void WavImageTest::everyTruncationIsSafe()
{
    // The odd junk chunk puts a pad byte among the places where the cut can fall.
    const QByteArray image = withChunkAt(goodImage(), DataTagOffset, "junk", QByteArray(3, 'j'));
    for (int length = 0; length < image.size(); ++length) {
        const ExactCopy copy(image.left(length));
        // The RIFF size still claims the whole image, so every shorter copy is refused.
        QVERIFY2(!vbdsnd2::parseWavImage(copy.data(), copy.size()),
                 qPrintable(QStringLiteral("accepted at length %1").arg(length)));
    }
}

void WavImageTest::corruptedHeadersAreSafe()
{
    // Random bytes over the header and the chunk sizes: any answer will do, as long as nothing
    // is read outside the image and the samples lie inside it.
    const QByteArray good = withChunkAt(goodImage(), DataTagOffset, "LIST", QByteArray(8, 'i'));
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(20240229); // NOLINT(bugprone-random-generator-seed)
    // The 200 samples alone make the image longer than 64 bytes, so these offsets are always
    // inside it.
    std::uniform_int_distribution<int> offset(0, 63);
    // Drawn as int because the standard does not allow character types for this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        QByteArray image = good;
        // One to four changes, with zero to two bytes cut from the end below. As 4 and 3 share no
        // factor, all twelve pairings come round: round 7 makes 4 changes and cuts 1 byte.
        const int changes = 1 + round % 4;
        for (int i = 0; i < changes; ++i)
            image[offset(random)] = static_cast<char>(byte(random));
        const ExactCopy copy(image.left(image.size() - round % 3));
        const auto clip = vbdsnd2::parseWavImage(copy.data(), copy.size());
        // A refusal needs no check of its own, as the sanitizers watch the reads made on the way
        // to it.
        if (clip) {
            QVERIFY(clip->samples >= copy.data());
            QVERIFY(clip->samples + clip->sampleCount <= copy.data() + copy.size());
            QVERIFY(clip->sampleRate > 0);
        }
    }
}

QTEST_GUILESS_MAIN(WavImageTest)

#include "tst_wavimage.moc"
