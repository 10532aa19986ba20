// SPDX-License-Identifier: MIT
// Builds WAV images in memory for the sound library's tests: good clips and damaged ones.
#pragma once

#include <QByteArray>
#include <cmath>
#include <cstdint>

namespace WavTestImages {

// Offsets in the plain layout that the clock's own clips use: RIFF, a 16-byte fmt chunk, data.
constexpr int RiffSizeOffset = 4;
constexpr int WaveTagOffset = 8;
constexpr int FmtTagOffset = 12;
constexpr int FmtSizeOffset = 16;
constexpr int FormatTagOffset = 20;
constexpr int ChannelsOffset = 22;
constexpr int SampleRateOffset = 24;
constexpr int ByteRateOffset = 28;
constexpr int BlockAlignOffset = 32;
constexpr int BitsOffset = 34;
constexpr int DataTagOffset = 36;
constexpr int DataSizeOffset = 40;
constexpr int HeaderSize = 44;

inline void putU16(QByteArray &image, qsizetype offset, uint16_t value)
{
    image[offset] = static_cast<char>(value & 0xFF);
    image[offset + 1] = static_cast<char>(value >> 8);
}

inline void putU32(QByteArray &image, qsizetype offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void appendU32(QByteArray &image, uint32_t value)
{
    image.append(4, '\0');
    putU32(image, image.size() - 4, value);
}

inline QByteArray pcmImage(const QByteArray &samples, uint32_t sampleRate = 11025)
{
    QByteArray image(HeaderSize, '\0');
    image.replace(0, 4, "RIFF");
    image.replace(WaveTagOffset, 4, "WAVE");
    image.replace(FmtTagOffset, 4, "fmt ");
    putU32(image, FmtSizeOffset, 16);
    putU16(image, FormatTagOffset, 1);
    putU16(image, ChannelsOffset, 1);
    putU32(image, SampleRateOffset, sampleRate);
    putU32(image, ByteRateOffset, sampleRate);
    putU16(image, BlockAlignOffset, 1);
    putU16(image, BitsOffset, 8);
    image.replace(DataTagOffset, 4, "data");
    putU32(image, DataSizeOffset, static_cast<uint32_t>(samples.size()));
    image.append(samples);
    if (samples.size() % 2 != 0)
        image.append('\0');
    putU32(image, RiffSizeOffset, static_cast<uint32_t>(image.size() - 8));
    return image;
}

// A sine in unsigned 8-bit samples, centred on 128.
inline QByteArray tone(int sampleCount, int sampleRate, double hz = 440.0, int amplitude = 100)
{
    QByteArray samples(sampleCount, '\0');
    const double step = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (int i = 0; i < sampleCount; ++i)
        samples[i] = static_cast<char>(128 + std::lround(amplitude * std::sin(step * i)));
    return samples;
}

// Puts one more chunk in at the given offset (a chunk boundary), padded, with the RIFF size kept
// true.
inline QByteArray withChunkAt(QByteArray image, int offset, const QByteArray &tag,
                              const QByteArray &body)
{
    QByteArray chunk = tag;
    appendU32(chunk, static_cast<uint32_t>(body.size()));
    chunk.append(body);
    if (body.size() % 2 != 0)
        chunk.append('\0');
    image.insert(offset, chunk);
    putU32(image, RiffSizeOffset, static_cast<uint32_t>(image.size() - 8));
    return image;
}

} // namespace WavTestImages
