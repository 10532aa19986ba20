// SPDX-License-Identifier: MIT
// Reads the system's font configuration on a helper thread while Qt connects to the display.
#pragma once

#include <thread>

// Fontconfig's first use parses its configuration and maps its caches, a few milliseconds that
// the first window waits for. Begun before QApplication and waited for once it stands, the
// reading overlaps Qt's own start instead of following it; Qt's font database then finds the
// configuration loaded. Nothing else may use fontconfig until wait() has returned.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    void wait();

private:
    std::thread m_thread;
};
