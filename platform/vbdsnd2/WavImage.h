// SPDX-License-Identifier: MIT
// Reads the clip out of an in-memory WAV image without ever trusting its sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vbdsnd2 {

// The sample bytes of an accepted image, pointing into the image itself.
struct WavClip
{
    const unsigned char *samples = nullptr;
    std::size_t sampleCount = 0; // one byte per sample: mono, unsigned 8-bit
    int32_t sampleRate = 0;      // always positive
};

// Accepts "RIFF <size> WAVE", a "fmt " chunk for PCM mono 8-bit at any positive rate, then a
// "data" chunk, with unknown chunks skipped wherever they appear. Anything else, including a
// chunk that claims more bytes than the image holds, gives nullopt. Only bytes in
// [data, data + length) are ever read.
std::optional<WavClip> parseWavImage(const unsigned char *data, int64_t length);

} // namespace vbdsnd2
