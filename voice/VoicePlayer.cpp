// SPDX-License-Identifier: MIT
// The voice player: one clip per playing, the library opened and shut around each one.
#include "VoicePlayer.h"

#include "SoundLibrary.h"
#include "VoiceHost.h"
#include "core/Clock.h"
#include "core/ClockState.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <random>

namespace {

constexpr int32_t InitFlags = 2;
constexpr int16_t CreateFlags = 1;
constexpr int32_t GlobalFocusOn = -1;

QByteArray clipBytes(const QString &name)
{
    QFile file(QStringLiteral(":/CUSTOM/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

uint32_t readU32(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

int VoicePlayer::clipLengthMs(const QByteArray &image)
{
    if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE")
        return 0;
    uint32_t bytesPerSecond = 0;
    qsizetype at = 12;
    while (at + 8 <= image.size()) {
        const QByteArray tag = image.mid(at, 4);
        const uint32_t size = readU32(image, at + 4);
        const qsizetype body = at + 8;
        if (tag == "fmt " && size >= 16 && body + 16 <= image.size()) {
            bytesPerSecond = readU32(image, body + 8);
        } else if (tag == "data") {
            if (bytesPerSecond == 0)
                return 0;
            // A data size running past the image counts what is there.
            const qint64 length = std::min<qint64>(size, image.size() - body);
            return int((length * 1000 + bytesPerSecond - 1) / bytesPerSecond);
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return 0;
}

VoicePlayer::VoicePlayer(SoundLibrary &library, VoiceHost &host, const Clock &clock)
    : m_library(library), m_host(host), m_clock(clock)
{
}

QString VoicePlayer::ChooseClip()
{
    const int16_t voice = clockState().VoiceIndex;
    int index = 0;
    if (voice == 0) {
        index = 0;
    } else if (voice == 1) {
        index = 1;
    } else {
        // Reseeded from the clock at every pick, as the random voice has always done.
        std::mt19937 generator(
            static_cast<std::mt19937::result_type>(m_clock.now().toMSecsSinceEpoch()));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float r = unit(generator);
        index = r < 0.5f ? 0 : 1;
    }
    return index == 0 ? QStringLiteral("MIPO01") : QStringLiteral("MIPO02");
}

void VoicePlayer::PlayVoice()
{
    // A PlayVoice requested while another waits is ignored (the preview pressed again, an alarm
    // second during the greeting): the one AlarmBuffer belongs to the outer wait, which still
    // polls and frees it, so a nested playing would leave one buffer unreleased and have the
    // outer wait poll a released one.
    if (m_waiting)
        return;
    ClockState &s = clockState();
    if (m_library.dsInit2(m_host.soundWindowHandle(), InitFlags) == 0) {
        m_host.beep();
        return;
    }
    m_library.dsSetGlobalFocus(GlobalFocusOn);
    const QByteArray bytes = clipBytes(ChooseClip());
    SoundResource resource{reinterpret_cast<const unsigned char *>(bytes.constData()),
                           static_cast<int32_t>(bytes.size())};
    s.AlarmBuffer = m_library.dsCreateRes(resource, CreateFlags);
    m_library.dsPlay(s.AlarmBuffer);

    m_waiting = true;
    // Events run in one event loop for the clip's length, then the library is asked until it
    // confirms the end; a buffer that does not play is done once the pending events have run.
    const bool playing = m_library.dsIsPlaying(s.AlarmBuffer) != 0;
    m_host.waitForEnd(playing ? clipLengthMs(bytes) : 0, ConfirmPollMs,
                      [this, &s] { return m_library.dsIsPlaying(s.AlarmBuffer) == 0; });
    m_waiting = false;

    m_library.dsFree(s.AlarmBuffer);
    m_library.dsQuit();
}

bool VoicePlayer::StartChimeVoice()
{
    ClockState &s = clockState();
    if (m_library.dsInit2(m_host.soundWindowHandle(), InitFlags) == 0) {
        m_host.beep();
        return false;
    }
    m_library.dsSetGlobalFocus(GlobalFocusOn);
    const QByteArray bytes = clipBytes(ChooseClip());
    SoundResource resource{reinterpret_cast<const unsigned char *>(bytes.constData()),
                           static_cast<int32_t>(bytes.size())};
    s.ChimeBuffer = m_library.dsCreateRes(resource, CreateFlags);
    m_library.dsPlay(s.ChimeBuffer);
    return true;
}

void VoicePlayer::ReleaseChimeVoice()
{
    m_library.dsFree(clockState().ChimeBuffer);
    m_library.dsQuit();
}
