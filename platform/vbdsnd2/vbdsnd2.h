// SPDX-License-Identifier: MIT
/* The VbDSnd2 sound library: plays 8-bit mono WAV clips through OpenAL, with C linkage. */
#pragma once

#include <stdint.h>

#if defined(VBDSND2_BUILDING)
#define VBDSND2_API __attribute__((visibility("default")))
#else
#define VBDSND2_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The whole WAV image of one clip, as the caller holds it in memory. */
typedef struct VbByteArray
{
    const unsigned char *data;
    int32_t length;
} VbByteArray;

/* None of the routines waits for the sound device for long: OpenAL is worked by a thread of the
 * library's own, which a routine waits for at most a second. An output that stops taking sound
 * (a clip that plays on far past its length, a call not answered in time, a closing that does
 * not return) is given up, and until OpenAL is free again dsInit2 gives 0. A thread left in
 * OpenAL keeps the library's file loaded until the process ends. */

/* Opens the library: takes one more reference when it is already open, else opens the sound
 * device, or takes over the one still kept open from the last opening (see dsQuit), opening it
 * anew when its output went away. The window handle and flags are accepted for the callers'
 * sake and unused on Linux. Returns nonzero when the library is open, 0 when the device could
 * not be opened or was given up (nothing to undo then). */
VBDSND2_API int32_t dsInit2(int32_t windowHandle, int32_t flags);

/* Keeps sound audible while the window is inactive (-1 means on). Linux never mutes a
 * background program, so there is nothing to do; returns 1. */
VBDSND2_API int32_t dsSetGlobalFocus(int32_t on);

/* Copies a clip out of a WAV image (PCM, mono, 8-bit) and returns a handle for it. A damaged or
 * unsupported image still gives a valid handle, one that plays nothing. Returns 0 when the
 * library is not open or resource is null. The image may be released once this returns. While
 * the device stays open, the samples of each distinct clip are kept in OpenAL, so that a clip
 * of the same bytes again (a ringing alarm's every second) costs a look-up. */
VBDSND2_API int32_t dsCreateRes(VbByteArray *resource, int16_t flags);

/* Starts the clip from its beginning and returns at once. Returns 1 when sound was started,
 * 0 otherwise (unknown handle, silent clip). */
VBDSND2_API int32_t dsPlay(int32_t *buffer);

/* Nonzero while the clip still plays; 0 for a finished, silent or unknown handle, and for a
 * clip that plays on a second past its length (its output is then given up). */
VBDSND2_API int32_t dsIsPlaying(int32_t *buffer);

/* Stops and releases the clip. The handle stays in *buffer and is never given out again, so a
 * later call with it is harmless. Returns 1 when a clip was released, 0 otherwise. */
VBDSND2_API int32_t dsFree(int32_t *buffer);

/* Gives back one reference taken by dsInit2; the last one closes the library and releases every
 * clip still held. The device itself stays open for three seconds more, so that a playing soon
 * after finds it ready, and is closed then, or when the process exits or unloads the library
 * (which it may do once dsQuit has given back the last reference). Returns 1 when a reference
 * was given back, 0 when the library was not open. */
VBDSND2_API int32_t dsQuit(void);

#ifdef __cplusplus
}
#endif
