// SPDX-License-Identifier: MIT
// The WAV image reader: every size in the image is checked against the bytes really there.
#include "WavImage.h"

#include <cstring>
#include <limits>

namespace vbdsnd2 {

namespace {

constexpr uint16_t PcmFormatTag = 1;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t PcmFormatSize = 16;

uint16_t readU16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool hasTag(const unsigned char *p, const char (&tag)[5])
{
    return std::memcmp(p, tag, 4) == 0;
}

bool isPlayableFormat(const unsigned char *fmt)
{
    const uint16_t formatTag = readU16(fmt);
    const uint16_t channels = readU16(fmt + 2);
    const uint32_t sampleRate = readU32(fmt + 4);
    const uint16_t blockAlign = readU16(fmt + 12);
    const uint16_t bitsPerSample = readU16(fmt + 14);
    // The byte rate is derived and unused, so a wrong one is no reason to stay silent.
    return formatTag == PcmFormatTag && channels == 1 && bitsPerSample == 8 && blockAlign == 1 &&
           sampleRate > 0 &&
           sampleRate <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
}

} // namespace

std::optional<WavClip> parseWavImage(const unsigned char *data, int64_t length)
{
    if (data == nullptr || length < static_cast<int64_t>(12))
        return std::nullopt;
    const auto size = static_cast<uint64_t>(length);
    if (!hasTag(data, "RIFF") || !hasTag(data + 8, "WAVE"))
        return std::nullopt;
    const uint64_t riffSize = readU32(data + 4);
    // A RIFF size past the end means the image was cut short; bytes after a smaller one are
    // not part of the image and are left alone.
    if (riffSize < 4 || riffSize > size - 8)
        return std::nullopt;
    const uint64_t end = 8 + riffSize;

    const unsigned char *format = nullptr;
    uint64_t pos = 12;
    while (end - pos >= ChunkHeaderSize) {
        const unsigned char *header = data + pos;
        const uint64_t chunkSize = readU32(header + 4);
        const uint64_t body = pos + ChunkHeaderSize;
        if (chunkSize > end - body)
            return std::nullopt;
        if (hasTag(header, "fmt ")) {
            // Two formats leave it unclear which one the samples are in.
            if (format != nullptr || chunkSize < PcmFormatSize)
                return std::nullopt;
            format = data + body;
            if (!isPlayableFormat(format))
                return std::nullopt;
        } else if (hasTag(header, "data")) {
            if (format == nullptr)
                return std::nullopt;
            WavClip clip;
            clip.samples = data + body;
            clip.sampleCount = static_cast<std::size_t>(chunkSize);
            clip.sampleRate = static_cast<int32_t>(readU32(format + 4));
            return clip;
        }
        // Chunks are padded to even sizes; a pad byte missing at the very end just ends the walk.
        pos = body + chunkSize + (chunkSize & 1U);
        if (pos > end)
            break;
    }
    return std::nullopt;
}

} // namespace vbdsnd2
