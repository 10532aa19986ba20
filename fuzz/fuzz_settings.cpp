// SPDX-License-Identifier: MIT
// libFuzzer target: the settings reader's contract on any bytes, not only the absence of crashes.
//
// For every input:
// - the persisted fields come out either as a set that passes every check of the reader or as
//   all the defaults together: never some fields from the file and others from before;
// - the run-time fields of ClockState are left as they were;
// - read as only the start of a longer file, the bytes give the same fields or the defaults;
// - what the writer makes of the result reads back as the same fields and is written again
//   byte for byte (load -> save -> load is a fixed point), and the defaults write the 38 bytes.
// The one known exception to the fixed point: a text field written without quotes may hold a
// double quote ("ab"c), which the writer's quoted form cannot carry. Such inputs still go
// through the first two checks and are skipped for the third.
#include "core/ClockState.h"
#include "core/SettingsFile.h"

#include <QByteArray>
#include <QSizeF>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

// A 1920 x 1080 screen at 15 twips per pixel, as the unit tests use.
const QSizeF Screen(28800, 16200);

const QByteArray DefaultFile("0,0,1,0,0,0,0,0,0\r\n\"\"\r\n\"\"\r\n0,0,0,0,0\r\n");

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "settings reader broke its contract: %s\n", what);
    std::abort();
}

auto persisted(const ClockState &s)
{
    return std::make_tuple(s.WinTop, s.WinLeft, s.DisplayMode, s.AlarmHour, s.AlarmMinute,
                           s.AlarmSecond, s.AlarmEnabled, s.ChimeEnabled, s.TopMost, s.VoiceIndex,
                           s.ReservedText1, s.ReservedText2);
}

auto runTime(const ClockState &s)
{
    return std::make_tuple(s.AlarmState, s.LastSecond, s.TicksThisSecond, s.ChimePlaying,
                           s.AlarmBuffer, s.ChimeBuffer);
}

// Values that no file can give, in every field, so that a field the load leaves alone shows.
void scribble(ClockState &s)
{
    s.WinTop = -101;
    s.WinLeft = -102;
    s.DisplayMode = -103;
    s.AlarmHour = -104;
    s.AlarmMinute = -105;
    s.AlarmSecond = -106;
    s.AlarmEnabled = -107;
    s.ChimeEnabled = -108;
    s.TopMost = -109;
    s.VoiceIndex = -110;
    s.ReservedText1 = "\"before\"";
    s.ReservedText2 = "\"before\"";
    s.AlarmState = AlarmSuspended;
    s.LastSecond = 4321;
    s.TicksThisSecond = -7;
    s.ChimePlaying = 9;
    s.AlarmBuffer = 0x12345678;
    s.ChimeBuffer = -0x12345678;
}

bool outside(int value, int low, int high)
{
    return value < low || value > high;
}

bool passesChecks(const ClockState &s)
{
    return !(s.WinTop < 0 || s.WinTop > Screen.height() || s.WinLeft < 0 ||
             s.WinLeft > Screen.width() || outside(s.DisplayMode, 0, 1) ||
             outside(s.AlarmHour, 0, 23) || outside(s.AlarmMinute, 0, 59) ||
             outside(s.AlarmSecond, 0, 59) || outside(s.AlarmEnabled, 0, 1) ||
             outside(s.ChimeEnabled, 0, 1) || outside(s.TopMost, 0, 1) ||
             outside(s.VoiceIndex, 0, 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ClockState &s = clockState();

    SettingsFile::setDefaults();
    const auto defaults = persisted(s);

    scribble(s);
    const auto running = runTime(s);
    SettingsFile::loadFromBytes(bytes, Screen);
    require(runTime(s) == running, "a run-time field changed");
    require(passesChecks(s), "a field outside its range was kept");
    const auto loaded = persisted(s);
    // Every field the scribble set is out of range, so a load that kept one of them fails the
    // checks above; the texts are looked at on their own.
    require(s.ReservedText1 != "\"before\"" && s.ReservedText2 != "\"before\"",
            "a text was kept from before the load");
    const bool fellBack = loaded == defaults;

    // The same bytes as only the start of a longer file: the same contract, and fields that are
    // whole there read the same as in the whole file.
    scribble(s);
    SettingsFile::loadFromBytes(bytes, Screen, false);
    require(runTime(s) == running, "a run-time field changed reading a file's start");
    require(passesChecks(s), "a field outside its range was kept from a file's start");
    require(persisted(s) == defaults || persisted(s) == loaded,
            "a file's start read other fields than the whole file");
    SettingsFile::loadFromBytes(bytes, Screen);

    const QByteArray saved = SettingsFile::toBytes();
    if (fellBack)
        require(saved == DefaultFile, "the defaults did not write the 38-byte file");
    if (s.ReservedText1.contains('"') || s.ReservedText2.contains('"'))
        return 0; // the known exception: an unquoted text holding a quote

    scribble(s);
    SettingsFile::loadFromBytes(saved, Screen);
    require(persisted(s) == loaded, "the saved file read back as other fields");
    require(runTime(s) == running, "a run-time field changed on reading the saved file");
    require(SettingsFile::toBytes() == saved, "the saved file was not written again the same");
    return 0;
}
