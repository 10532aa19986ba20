// SPDX-License-Identifier: MIT
// The floor of a ringing second in OpenAL: one context kept open, one clip started at 1 ms past
// every second of the wall clock, with the clock's context attributes and nothing else.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_openal CLIP.wav\n");
        return 2;
    }
    // The clock's clips: PCM mono 8-bit, the samples right after a 44-byte header.
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
    if (image.size() <= 44)
        return 2;
    const ALsizei rate = ALsizei(image[24] | image[25] << 8 | image[26] << 16);
    ALCdevice *device = alcOpenDevice(nullptr);
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 11025,
                                 ALC_REFRESH,
                                 250,
                                 ALC_MONO_SOURCES,
                                 4,
                                 ALC_STEREO_SOURCES,
                                 0,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
                                 0};
    ALCcontext *context = device ? alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE)
        return 1;
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO8, image.data() + 44, ALsizei(image.size() - 44), rate);
    alGenSources(1, &source);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const timespec next{now.tv_sec + 1, 1000000};
        clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr);
        alSourcePlay(source);
    }
}
