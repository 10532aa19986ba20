// SPDX-License-Identifier: MIT
// The one record of settings and run-time state that the whole clock shares.
#pragma once

#include <QByteArray>
#include <cstdint>

enum DisplayModeValue : int16_t
{
    ModeCompact = 0,
    ModeCharacter = 1,
};

enum AlarmStateValue : int16_t
{
    AlarmIdle = 0,
    AlarmRinging = 1,
    AlarmStopped = 2,
    AlarmSuspended = 3,
};

// Field order, widths and meanings are those of the settings file and of the procedures that
// work on it; every procedure reaches the one instance through clockState().
struct ClockState
{
    int16_t WinTop = 0;  // twips
    int16_t WinLeft = 0; // twips
    int16_t DisplayMode = 0;
    int16_t AlarmHour = 0;
    int16_t AlarmMinute = 0;
    int16_t AlarmSecond = 0;
    int16_t AlarmEnabled = 0;
    QByteArray ReservedText1; // carried byte for byte, never transcoded
    int16_t ChimeEnabled = 0;
    QByteArray ReservedText2;
    int16_t TopMost = 0;
    int16_t AlarmState = 0;
    int16_t LastSecond = 0;
    int16_t TicksThisSecond = 0;
    int16_t ChimePlaying = 0;
    int16_t VoiceIndex = 0;
    int32_t AlarmBuffer = 0;
    int32_t ChimeBuffer = 0;
};

// The process-wide instance. Every field is 0 and both texts are empty when the process starts.
ClockState &clockState();
