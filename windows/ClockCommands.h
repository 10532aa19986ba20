// SPDX-License-Identifier: MIT
// What the windows' menu and dialogs ask of the running clock; the program's composition
// implements it, so the windows never reach up to it.
#pragma once

class ClockTexts;
class VoicePlayer;

class ClockCommands
{
public:
    virtual ~ClockCommands() = default;
    // Saves the settings, then ends the process at once.
    virtual void EndClock() = 0;
    // The texts the character window shows, the alarm time among them.
    virtual ClockTexts &texts() = 0;
    // The player through which the settings dialog lets the user hear the chosen clip.
    virtual VoicePlayer &voice() = 0;
};
