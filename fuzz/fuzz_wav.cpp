// SPDX-License-Identifier: MIT
// libFuzzer target: the sound library's WAV image reader and its handle calls on any bytes.
//
// The reader must never read outside the image (the sanitizers watch every byte) and, when it
// accepts one, give samples inside it at a positive rate. The handle calls then take the same
// bytes as a clip resource, as the voice player hands them over, and must keep their word: a
// handle for any image while the library is open, sound only from an image the reader
// accepted, a freed handle that stays harmless, and nested openings counted. OpenAL Soft plays
// into its null back end. Opening and closing the device, with a handle while it is closed
// and the clips released at the last dsQuit, is checked once at start.
#include "WavImage.h"
#include "vbdsnd2.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "sound library broke its contract: %s\n", what);
    std::abort();
}

// A clip image that the reader accepts: a few samples of PCM, mono, 8-bit at 11025 Hz.
const unsigned char GoodImage[] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E',
                                   'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                   0x11, 0x2B, 0,   0,   0x11, 0x2B, 0, 0, 1,   0,   8,   0,
                                   'd',  'a',  't', 'a', 4,    0,    0, 0, 128, 200, 128, 56};

// The opening and closing of the device, once: it takes far longer than all the rest, so the
// inputs below run with the library held open by one reference of the target's own.
void checkOpeningAndClosing()
{
    VbByteArray good{GoodImage, static_cast<int32_t>(sizeof GoodImage)};
    require(vbdsnd2::parseWavImage(GoodImage, sizeof GoodImage).has_value(), "the good image");
    require(dsCreateRes(&good, 1) == 0, "a handle while the library is closed");
    require(dsInit2(0, 2) != 0, "the null device did not open");
    int32_t held = dsCreateRes(&good, 1);
    require(held != 0 && dsPlay(&held) == 1, "the good image did not play");
    // The last dsQuit closes the device and releases the clip still held.
    require(dsQuit() == 1, "the last reference was not given back");
    require(dsQuit() == 0, "a dsQuit with the library closed counted");
    require(dsIsPlaying(&held) == 0 && dsFree(&held) == 0, "a clip outlived its device");
    require(dsCreateRes(&good, 1) == 0, "a handle after the library closed");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // No sound card and no user configuration: the null back end mixes and drops the sound.
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    checkOpeningAndClosing();
    require(dsInit2(0, 2) != 0, "the null device did not open");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    const std::optional<vbdsnd2::WavClip> clip =
        vbdsnd2::parseWavImage(data, static_cast<int64_t>(size));
    if (clip) {
        require(clip->samples >= data && clip->sampleCount <= size &&
                    clip->samples + clip->sampleCount <= data + size,
                "samples outside the image");
        require(clip->sampleRate > 0, "a rate that is not positive");
    }

    VbByteArray resource{data, static_cast<int32_t>(size)};
    require(dsSetGlobalFocus(-1) == 1, "global focus refused");
    // A second opening, as the chime's may overlap a playing: one reference more.
    require(dsInit2(0, 2) != 0, "a nested opening failed");

    int32_t first = dsCreateRes(&resource, 1);
    int32_t second = dsCreateRes(&resource, 1);
    require(first != 0 && second != 0 && first != second, "handles not distinct and nonzero");
    const int32_t played = dsPlay(&first);
    require(played == 0 || (clip && clip->sampleCount > 0), "sound from a refused image");
    require(dsIsPlaying(&first) == 0 || played == 1, "playing without having started");
    require(dsIsPlaying(&second) == 0, "a clip never started plays");
    require(dsFree(&first) == 1, "a live handle was not freed");
    require(dsFree(&first) == 0 && dsIsPlaying(&first) == 0 && dsPlay(&first) == 0,
            "a freed handle still answers");

    require(dsQuit() == 1, "the nested reference was not given back");
    // The target's own reference is left, so the second clip is there until it is freed.
    require(dsFree(&second) == 1, "a clip went before the last dsQuit");
    return 0;
}
