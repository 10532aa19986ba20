// SPDX-License-Identifier: MIT
// Reads what OpenAL's wave writer captured and measures where its sound lies and how much it holds.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <cmath>
#include <cstdint>

namespace WaveCapture {

// The capture format that the tests' alsoft.conf asks for, so that the writer's output is easy
// to read.
constexpr int CaptureRate = 22050;
constexpr int ClipRate = 11025;
// Ten-millisecond windows louder than this count as sound; the writer's dither stays far below.
constexpr double LoudRms = 1000.0 / 32768.0;

// How long a recording is, where its sound starts and ends, how much sound it holds (the sum of
// squared samples on a full scale of 1, per second of samples) and its loudest sample.
struct Figures
{
    bool valid = false;
    double seconds = 0.0;
    double firstLoud = -1.0;
    double lastLoud = -1.0;
    int loudWindows = 0;
    double energy = 0.0;
    double peak = 0.0;

    double extent() const { return loudWindows > 0 ? lastLoud - firstLoud : 0.0; }
};

inline uint32_t u32At(const QByteArray &bytes, int offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

inline uint16_t u16At(const QByteArray &bytes, int offset)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                 (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

template <typename SampleAt> Figures measure(int samples, int rate, SampleAt sampleAt)
{
    Figures figures;
    figures.valid = true;
    figures.seconds = double(samples) / rate;
    const int window = rate / 100;
    for (int start = 0; start + window <= samples; start += window) {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i) {
            const double v = sampleAt(i);
            sum += v * v;
            figures.peak = qMax(figures.peak, std::fabs(v));
        }
        figures.energy += sum / rate;
        if (std::sqrt(sum / window) > LoudRms) {
            const double at = double(start) / rate;
            if (figures.firstLoud < 0)
                figures.firstLoud = at;
            figures.lastLoud = at + double(window) / rate;
            ++figures.loudWindows;
        }
    }
    return figures;
}

// The figures of one of the program's clips (8-bit unsigned mono, silence at 128).
inline Figures measureClip(const QByteArray &image)
{
    if (image.size() < 44)
        return {};
    const int samples = static_cast<int>(u32At(image, 40));
    if (44 + samples > image.size())
        return {};
    return measure(samples, ClipRate, [&](int i) {
        return (static_cast<unsigned char>(image[44 + i]) - 128) / 128.0;
    });
}

// Bytes the writer has put into its file so far; 0 when there is none.
inline qint64 captureSize(const QString &path)
{
    return QFileInfo(path).size();
}

// The writer keeps its file while the sound library keeps the device open, through one
// playing after another, and it writes through a buffer of a few kilobytes. Waits until the
// file has grown by `bytes` more, so that what was mixed before the call is in the file; false
// when it did not grow (the device is closed).
inline bool waitForWrites(const QString &path, qint64 bytes = 8192, int timeoutMs = 5000)
{
    const qint64 start = captureSize(path);
    QDeadlineTimer guard(timeoutMs);
    while (captureSize(path) < start + bytes) {
        if (guard.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Whether the writer has closed its file: it fills in the RIFF size when the device closes.
inline bool captureClosed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(8);
    return header.size() == 8 && header.startsWith("RIFF") && file.size() > 44 &&
           qint64(u32At(header, 4)) == file.size() - 8;
}

// The figures of the writer's capture from byte `from` of its file on (from the start of its
// samples when `from` lies before them or past the end, as after a new opening truncated it).
// It must be 16-bit mono at CaptureRate, so that a key the writer ignored shows up here. The
// writer fills in its chunk sizes only when the device closes; until then the data run to the
// end of the file.
inline Figures measureCapture(const QString &path, qint64 from = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    int pos = 12;
    bool formatOk = false;
    while (pos + 8 <= bytes.size()) {
        const QByteArray tag = bytes.mid(pos, 4);
        const uint32_t size = u32At(bytes, pos + 4);
        if (tag == "fmt " && size >= 16 && pos + 8 + 16 <= bytes.size()) {
            const uint16_t formatTag = u16At(bytes, pos + 8);
            formatOk = (formatTag == 1 || formatTag == 0xFFFE) && u16At(bytes, pos + 10) == 1 &&
                       u32At(bytes, pos + 12) == CaptureRate && u16At(bytes, pos + 22) == 16;
        } else if (tag == "data") {
            if (!formatOk)
                return {};
            int start = pos + 8;
            qint64 stated = size;
            if (from > start && from < bytes.size()) {
                const int skip = int((from - start) / 2 * 2);
                start += skip;
                stated -= skip;
            }
            const qint64 available = bytes.size() - start;
            const int samples =
                static_cast<int>(qMax<qint64>(0, qMin<qint64>(stated, available))) / 2;
            return measure(samples, CaptureRate, [&](int i) {
                return static_cast<int16_t>(u16At(bytes, start + 2 * i)) / 32768.0;
            });
        }
        if (size > uint32_t(bytes.size()))
            return {};
        pos += 8 + static_cast<int>(size) + static_cast<int>(size & 1U);
    }
    return {};
}

// Whether a capture holds exactly this clip once: sound over the clip's own extent, with the
// clip's energy (which the writer keeps when OpenAL resamples by repeating samples). The two
// clips differ by far more than these margins, and a clip played twice doubles its energy.
inline bool holdsClip(const Figures &capture, const Figures &clip)
{
    return capture.valid && clip.valid && std::fabs(capture.extent() - clip.extent()) <= 0.03 &&
           capture.energy >= 0.95 * clip.energy && capture.energy <= 1.05 * clip.energy;
}

inline QByteArray describe(const Figures &f)
{
    return QByteArray("length ") + QByteArray::number(f.seconds, 'f', 3) + " s, sound " +
           QByteArray::number(f.firstLoud, 'f', 3) + " to " +
           QByteArray::number(f.lastLoud, 'f', 3) + " s, energy " +
           QByteArray::number(f.energy, 'f', 5);
}

} // namespace WaveCapture
