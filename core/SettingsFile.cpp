// zozeduv.ini: sixteen comma-separated fields on four CR LF lines, read once and written once.
#include "SettingsFile.h"

#include "ClockState.h"
#include "ClockWindows.h"
#include "Twips.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <sys/stat.h>

namespace {

// The reader takes the file as one stream of fields. Forms the writer never produces read so:
// - a lone CR or a lone LF ends a field like CR LF, and blank lines are skipped;
// - an integer field must be an optional '-' and decimal digits (spaces around it allowed);
//   anything else (empty, '+', letters, a fraction) makes the whole file fall back;
// - the last field may end at the end of the file;
// - a text field without quotes is the bytes up to the next comma or line end, trimmed;
// - bytes after a closing quote, up to the next comma or line end, are ignored;
// - a quote that is never closed is a damaged file.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray &bytes) : m_bytes(bytes) {}

    std::optional<int16_t> integer()
    {
        if (!beginField())
            return std::nullopt;
        const QByteArray token = restOfField().trimmed();
        int i = 0;
        bool negative = false;
        if (i < token.size() && token[i] == '-') {
            negative = true;
            ++i;
        }
        if (i == token.size())
            return std::nullopt;
        long value = 0;
        for (; i < token.size(); ++i) {
            const char c = token[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > 32768)
                return std::nullopt;
        }
        if (negative)
            value = -value;
        if (value < -32768 || value > 32767)
            return std::nullopt;
        return static_cast<int16_t>(value);
    }

    std::optional<QByteArray> text()
    {
        if (!beginField())
            return std::nullopt;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
            const qsizetype close = m_bytes.indexOf('"', m_pos + 1);
            if (close < 0)
                return std::nullopt;
            const QByteArray value = m_bytes.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            restOfField(); // whatever follows the closing quote is dropped
            return value;
        }
        return restOfField().trimmed();
    }

private:
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Skips blank lines (after a line end) and leading spaces. False when the stream has
    // ended before this field began.
    bool beginField()
    {
        if (!m_afterComma) {
            while (m_pos < m_bytes.size() && isLineEnd(m_bytes[m_pos]))
                ++m_pos;
            if (m_pos >= m_bytes.size())
                return false;
        }
        while (m_pos < m_bytes.size() && (m_bytes[m_pos] == ' ' || m_bytes[m_pos] == '\t'))
            ++m_pos;
        return true;
    }

    // The bytes up to the next comma, line end or the end of the stream; consumes the end.
    QByteArray restOfField()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != ',' && !isLineEnd(m_bytes[m_pos]))
            ++m_pos;
        const QByteArray value = m_bytes.mid(start, m_pos - start);
        m_afterComma = m_pos < m_bytes.size() && m_bytes[m_pos] == ',';
        if (m_pos < m_bytes.size())
            ++m_pos;
        return value;
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
};

struct Persisted
{
    int16_t WinTop, WinLeft, DisplayMode, AlarmHour, AlarmMinute, AlarmSecond, AlarmEnabled,
        ChimeEnabled, TopMost, VoiceIndex;
    QByteArray ReservedText1, ReservedText2;
};

std::optional<Persisted> parse(const QByteArray &bytes)
{
    FieldReader reader(bytes);
    Persisted p{};
    int16_t *line1[] = {&p.WinTop,       &p.WinLeft,      &p.DisplayMode,
                        &p.AlarmHour,    &p.AlarmMinute,  &p.AlarmSecond,
                        &p.AlarmEnabled, &p.ChimeEnabled, &p.TopMost};
    for (int16_t *field : line1) {
        const auto value = reader.integer();
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    const auto text1 = reader.text();
    if (!text1)
        return std::nullopt;
    const auto text2 = reader.text();
    if (!text2)
        return std::nullopt;
    p.ReservedText1 = *text1;
    p.ReservedText2 = *text2;
    const auto voice = reader.integer();
    if (!voice)
        return std::nullopt;
    p.VoiceIndex = *voice;
    for (int i = 0; i < 4; ++i) { // read for their range only, then dropped
        if (!reader.integer())
            return std::nullopt;
    }
    return p;
}

bool outside(int value, int low, int high)
{
    return value < low || value > high;
}

bool passesChecks(const Persisted &p, QSizeF screenTwips)
{
    if (p.WinTop < 0 || double(p.WinTop) > screenTwips.height())
        return false;
    if (p.WinLeft < 0 || double(p.WinLeft) > screenTwips.width())
        return false;
    return !(outside(p.DisplayMode, 0, 1) || outside(p.AlarmHour, 0, 23) ||
             outside(p.AlarmMinute, 0, 59) || outside(p.AlarmSecond, 0, 59) ||
             outside(p.AlarmEnabled, 0, 1) || outside(p.ChimeEnabled, 0, 1) ||
             outside(p.TopMost, 0, 1) || outside(p.VoiceIndex, 0, 2));
}

// Only the persisted fields change: the run-time ones are start-up's.
void apply(const Persisted &p)
{
    ClockState &s = clockState();
    s.WinTop = p.WinTop;
    s.WinLeft = p.WinLeft;
    s.DisplayMode = p.DisplayMode;
    s.AlarmHour = p.AlarmHour;
    s.AlarmMinute = p.AlarmMinute;
    s.AlarmSecond = p.AlarmSecond;
    s.AlarmEnabled = p.AlarmEnabled;
    s.ChimeEnabled = p.ChimeEnabled;
    s.TopMost = p.TopMost;
    s.ReservedText1 = p.ReservedText1;
    s.ReservedText2 = p.ReservedText2;
    s.VoiceIndex = p.VoiceIndex;
}

// Read-only is judged by the permission bits as well as by access(), so that a file the user
// marked read-only stays untouched even for a user (root) whom the kernel would let write.
bool isReadOnlyFile(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !QFileInfo(path).isWritable();
}

} // namespace

namespace SettingsFile {

void setDefaults()
{
    Persisted defaults{};
    defaults.DisplayMode = ModeCharacter;
    apply(defaults);
}

void loadFromBytes(const QByteArray &bytes, QSizeF screenTwips)
{
    const std::optional<Persisted> p = parse(bytes);
    if (!p || !passesChecks(*p, screenTwips)) {
        setDefaults();
        return;
    }
    apply(*p);
}

QByteArray toBytes()
{
    const ClockState &s = clockState();
    const auto n = [](int16_t v) { return QByteArray::number(v); };
    QByteArray out;
    out += n(s.WinTop) + ',' + n(s.WinLeft) + ',' + n(s.DisplayMode) + ',' + n(s.AlarmHour) + ',' +
           n(s.AlarmMinute) + ',' + n(s.AlarmSecond) + ',' + n(s.AlarmEnabled) + ',' +
           n(s.ChimeEnabled) + ',' + n(s.TopMost) + "\r\n";
    out += '"' + s.ReservedText1 + "\"\r\n";
    out += '"' + s.ReservedText2 + "\"\r\n";
    out += n(s.VoiceIndex) + ",0,0,0,0\r\n";
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (isReadOnlyFile(path))
        return false;
    // A temporary file beside the target, flushed to disk and renamed over it: a failure at
    // any point leaves the last good file whole. Where no temporary file can be made there
    // (a directory that is not writable), write in place as the only way left.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace SettingsFile

void LoadSettings(const ClockWindows &windows, const QString &path)
{
    QFile file(path);
    // The fields stand in the first few hundred bytes; a cap keeps a stray huge file harmless.
    constexpr qint64 MaxBytes = 1 << 20;
    if (!file.open(QIODevice::ReadOnly)) {
        SettingsFile::setDefaults();
        return;
    }
    const QByteArray bytes = file.read(MaxBytes);
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        SettingsFile::setDefaults();
        return;
    }
    SettingsFile::loadFromBytes(bytes, windows.screenSizeTwips());
}

void SaveSettings(ClockWindows &windows, const QString &path)
{
    ClockState &s = clockState();
    const QPointF pos =
        windows.windowPosition(s.DisplayMode == ModeCompact ? ModeCompact : ModeCharacter);
    s.WinTop = Twips::toStoredPosition(pos.y());
    s.WinLeft = Twips::toStoredPosition(pos.x());
    if (!SettingsFile::writeFile(path, SettingsFile::toBytes()))
        windows.showWriteError();
}
