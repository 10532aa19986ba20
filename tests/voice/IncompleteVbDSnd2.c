// SPDX-License-Identifier: MIT
/* A sound library file that lacks dsQuit and would otherwise play every clip for ever. */
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t dsInit2(int32_t windowHandle, int32_t flags)
{
    (void)windowHandle;
    (void)flags;
    return 1;
}

EXPORT int32_t dsSetGlobalFocus(int32_t on)
{
    (void)on;
    return 1;
}

EXPORT int32_t dsCreateRes(void *resource, int16_t flags)
{
    (void)resource;
    (void)flags;
    return 1;
}

EXPORT int32_t dsPlay(int32_t *buffer)
{
    (void)buffer;
    return 1;
}

EXPORT int32_t dsIsPlaying(int32_t *buffer)
{
    (void)buffer;
    return 1;
}

EXPORT int32_t dsFree(int32_t *buffer)
{
    (void)buffer;
    return 1;
}
