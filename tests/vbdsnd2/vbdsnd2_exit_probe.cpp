// SPDX-License-Identifier: MIT
// Plays a tone through the sound library and returns from main while the device is still open:
// "linger" after the last dsQuit, "open" with the library open and the tone playing.
#include "WavTestImages.h"
#include "vbdsnd2.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool quit = argc > 1 && std::strcmp(argv[1], "linger") == 0;
    if (dsInit2(0, 2) == 0)
        return 2;
    const QByteArray image = WavTestImages::pcmImage(WavTestImages::tone(11025, 11025));
    VbByteArray resource{reinterpret_cast<const unsigned char *>(image.constData()),
                         static_cast<int32_t>(image.size())};
    int32_t handle = dsCreateRes(&resource, 1);
    if (dsPlay(&handle) != 1)
        return 3;
    std::printf("played\n");
    std::fflush(stdout);
    if (quit) {
        dsFree(&handle);
        dsQuit();
    }
    return 0;
}
