// SPDX-License-Identifier: MIT
// zozeduv.ini: sixteen comma-separated fields on four CR LF lines, read once and written once.
#include "SettingsFile.h"

#include "ClockState.h"
#include "ClockWindows.h"
#include "ScreenLayout.h"
#include "Twips.h"
#include "platform/files/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reader takes the file as one stream of fields. Forms the writer never produces read so:
// - a lone CR or a lone LF ends a field like CR LF, and blank lines are skipped;
// - an integer field must be an optional '-' and decimal digits (spaces around it allowed);
//   anything else (empty, '+', letters, a fraction) makes the whole file fall back;
// - the last field may end at the end of the file;
// - a text field without quotes is the bytes up to the next comma or line end, trimmed;
// - bytes after a closing quote, up to the next comma or line end, are ignored;
// - a quote that is never closed is a damaged file.
// When the bytes are only the start of a longer file (complete is false), a field that runs
// into their end is cut, and the file reads as damaged.
class FieldReader
{
public:
    FieldReader(const QByteArray &bytes, bool complete) : m_bytes(bytes), m_complete(complete) {}

    bool cut() const { return m_cut; }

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
            QByteArray value = m_bytes.mid(m_pos + 1, close - m_pos - 1);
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
        QByteArray value = m_bytes.mid(start, m_pos - start);
        if (m_pos >= m_bytes.size() && !m_complete)
            m_cut = true;
        m_afterComma = m_pos < m_bytes.size() && m_bytes[m_pos] == ',';
        if (m_pos < m_bytes.size())
            ++m_pos;
        return value;
    }

    const QByteArray &m_bytes;
    const bool m_complete;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_cut = false;
};

struct Persisted
{
    int16_t WinTop, WinLeft, DisplayMode, AlarmHour, AlarmMinute, AlarmSecond, AlarmEnabled,
        ChimeEnabled, TopMost, VoiceIndex;
    QByteArray ReservedText1, ReservedText2;
};

std::optional<Persisted> parse(const QByteArray &bytes, bool complete)
{
    FieldReader reader(bytes, complete);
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
    if (reader.cut())
        return std::nullopt;
    return p;
}

bool outside(int value, int low, int high)
{
    return value < low || value > high;
}

// The range of every field but the corner's, which placeOnTheDesktop deals with.
bool passesChecks(const Persisted &p)
{
    if (p.WinTop < 0 || p.WinLeft < 0)
        return false;
    return !(outside(p.DisplayMode, 0, 1) || outside(p.AlarmHour, 0, 23) ||
             outside(p.AlarmMinute, 0, 59) || outside(p.AlarmSecond, 0, 59) ||
             outside(p.AlarmEnabled, 0, 1) || outside(p.ChimeEnabled, 0, 1) ||
             outside(p.TopMost, 0, 1) || outside(p.VoiceIndex, 0, 2));
}

// The saved corner on today's screens. A corner within the primary screen's size, the range a
// single screen allows, stands as saved; so does one on any screen of the virtual desktop. One
// on no screen (beyond today's desktop, as when the monitor it stood on is unplugged, or in a
// gap between screens of different sizes) is brought onto the nearest screen, and the other
// settings are kept: the place alone is what no longer fits.
void placeOnTheDesktop(Persisted &p, const ScreenLayout &layout)
{
    const QSizeF primary = layout.screens.isEmpty() ? QSizeF() : layout.screens.first().size();
    const QPointF corner(p.WinLeft, p.WinTop);
    if (corner.x() <= primary.width() && corner.y() <= primary.height())
        return;
    const QSizeF extent = layout.desktopExtent();
    if (corner.x() <= extent.width() && corner.y() <= extent.height() && layout.isOnAScreen(corner))
        return;
    const QPointF place = layout.ontoNearestScreen(corner, p.DisplayMode);
    p.WinLeft = Twips::toStoredPosition(std::floor(place.x()));
    p.WinTop = Twips::toStoredPosition(std::floor(place.y()));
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
bool isReadOnly(const QByteArray &path, const struct stat &st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(path.constData(), W_OK) != 0;
}

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and says whether the close reported an error.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Every byte, retrying short writes and interruptions: an unbuffered write reports a full
// disk here, not at some later flush.
bool writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, left, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= size_t(n);
        offset += n;
    }
    return true;
}

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// A fresh name beside the target, created exclusively; the umask applies as to any new file.
int createBeside(const QByteArray &target, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.' + QByteArray::number(::getpid()) + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".new";
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

enum class Replaced
{
    Done,
    Failed,
    DirectoryRefused
};

// A new file beside the target, written, flushed to disk and only then renamed over it: a
// full disk or a crash at any step leaves the old file whole.
Replaced replaceByRename(const QByteArray &target, const QByteArray &bytes, const struct stat *old)
{
    QByteArray temporary;
    Descriptor fd(createBeside(target, temporary));
    if (!fd.valid())
        return errno == EACCES || errno == EPERM ? Replaced::DirectoryRefused : Replaced::Failed;
    const bool written = (!old || ::fchmod(fd.get(), old->st_mode & 07777) == 0) &&
                         writeAll(fd.get(), bytes, 0) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return Replaced::Failed;
    }
    // The rename reaches the disk with its directory. A directory that cannot be synced
    // (some file systems refuse) still holds the new file, so that is no failure.
    Descriptor directory(
        ::open(directoryOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid())
        ::fsync(directory.get());
    return Replaced::Done;
}

// Makes room on the disk for the longer content before any old byte is overwritten. Where the
// file system cannot reserve blocks, the new tail is written past the old end instead: the
// reader stops after the sixteenth field, so behind a file that ends in a line end, as every
// file the clock writes does, it never reaches the tail.
bool reserve(int fd, off_t oldSize, const QByteArray &bytes)
{
    if (::fallocate(fd, 0, 0, off_t(bytes.size())) == 0)
        return ::fsync(fd) == 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return writeAll(fd, bytes.mid(qsizetype(oldSize)), oldSize) && ::fsync(fd) == 0;
}

// Where no new file can be made beside it (a directory the user may not write), the file is
// rewritten in place. It is never truncated first: the whole new content goes over the start
// of the old one, then the file is cut to its length. A process killed part way leaves the
// old content, the new content, or the new content followed by old bytes, which the reader
// never reaches since it stops after the sixteenth field. A longer content first has its
// blocks reserved, so that a full disk refuses the save before any old byte is overwritten.
bool rewriteInPlace(const QByteArray &target, const QByteArray &bytes)
{
    Descriptor fd(::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st
    {
    };
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (bytes.size() > st.st_size && !reserve(fd.get(), st.st_size, bytes)) {
        // Whatever part of the reservation was made goes again: the old bytes stay as they were.
        if (::ftruncate(fd.get(), st.st_size) == 0)
            ::fsync(fd.get());
        return false;
    }
    const bool written = writeAll(fd.get(), bytes, 0) && ::ftruncate(fd.get(), bytes.size()) == 0 &&
                         ::fsync(fd.get()) == 0;
    return fd.close() && written;
}

// Whether name is one of the temporary files createBeside makes for base: base, a process id,
// a base-36 number, ".new". The process id comes back in pid.
bool isTemporaryName(const QByteArray &name, const QByteArray &base, pid_t *pid)
{
    if (!name.startsWith(base + '.') || !name.endsWith(".new"))
        return false;
    const QList<QByteArray> parts =
        name.mid(base.size() + 1, name.size() - base.size() - 1 - 4).split('.');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return false;
    for (const char c : parts[0]) {
        if (c < '0' || c > '9')
            return false;
    }
    for (const char c : parts[1]) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    bool ok = false;
    const long value = parts[0].toLong(&ok);
    if (!ok || value <= 0 || value > std::numeric_limits<pid_t>::max())
        return false;
    *pid = pid_t(value);
    return true;
}

} // namespace

namespace SettingsFile {

void removeStaleTemporaries(const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    Descriptor directory(
        ::open(directoryOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid())
        return;
    const int listed = ::dup(directory.get());
    DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const struct dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        pid_t writer = 0;
        if (!isTemporaryName(name, base, &writer))
            continue;
        struct stat st
        {
        };
        if (::fstatat(directory.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A writer that still runs (or a process that took its id) may be about to rename it.
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(directory.get(), entry->d_name, 0);
    }
    ::closedir(entries);
}

void setDefaults()
{
    Persisted defaults{};
    defaults.DisplayMode = ModeCharacter;
    apply(defaults);
}

void loadFromBytes(const QByteArray &bytes, const ScreenLayout &layout, bool complete)
{
    std::optional<Persisted> p = parse(bytes, complete);
    if (!p || !passesChecks(*p)) {
        setDefaults();
        return;
    }
    placeOnTheDesktop(*p, layout);
    apply(*p);
}

void loadFromBytes(const QByteArray &bytes, QSizeF screenTwips, bool complete)
{
    loadFromBytes(bytes, ScreenLayout::single(screenTwips), complete);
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
    const QByteArray name = QFile::encodeName(path);
    QByteArray target = name;
    struct stat old
    {
    };
    bool exists = true;
    if (::lstat(name.constData(), &old) != 0) {
        if (errno != ENOENT)
            return false;
        exists = false;
    } else {
        if (S_ISLNK(old.st_mode)) {
            // The link stays and the file it names is replaced; a link to nothing is refused.
            char *resolved = ::realpath(name.constData(), nullptr);
            if (!resolved)
                return false;
            target = resolved;
            std::free(resolved);
        }
        // Only a regular file is ever replaced: a device, a FIFO or a directory is no settings
        // file, and writing over one would lose it.
        if (::stat(target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
            return false;
        if (isReadOnly(target, old))
            return false;
    }
    removeStaleTemporaries(QFile::decodeName(target));
    switch (replaceByRename(target, bytes, exists ? &old : nullptr)) {
    case Replaced::Done:
        return true;
    case Replaced::DirectoryRefused:
        return exists && rewriteInPlace(target, bytes);
    case Replaced::Failed:
        break;
    }
    return false;
}

} // namespace SettingsFile

void LoadSettings(const ClockWindows &windows, const QString &path)
{
    // Only a regular file is read, judged on the opened descriptor: a FIFO, a device or a
    // directory in the file's place gives the defaults at once. The fields stand in the first
    // few dozen bytes, but the two texts are the user's and may be long: up to 64 MiB is read,
    // so that texts of many megabytes round-trip byte for byte. A file whose sixteen fields do
    // not end within that bound gives the defaults.
    constexpr qint64 MaxBytes = qint64(64) << 20;
    bool cut = false;
    const std::optional<QByteArray> bytes =
        RegularFile::read(QFile::encodeName(path), RegularFile::Links::Follow, MaxBytes, &cut);
    if (!bytes) {
        SettingsFile::setDefaults();
        return;
    }
    SettingsFile::loadFromBytes(*bytes, windows.screenLayoutTwips(), !cut);
}

bool SaveSettings(ClockWindows &windows, const QString &path, WriteErrorReport report)
{
    ClockState &s = clockState();
    const QPointF pos =
        windows.windowPosition(s.DisplayMode == ModeCompact ? ModeCompact : ModeCharacter);
    // A window dragged partly past the top or left edge stands outside the range the next
    // start accepts, and a rejected position would cost every setting. So the saved position
    // is brought to the nearest one inside the virtual desktop, which a window on any of the
    // monitors stands in.
    const QSizeF screen = windows.screenLayoutTwips().desktopExtent();
    s.WinTop = Twips::clampToScreen(Twips::toStoredPosition(pos.y()), screen.height());
    s.WinLeft = Twips::clampToScreen(Twips::toStoredPosition(pos.x()), screen.width());
    if (SettingsFile::writeFile(path, SettingsFile::toBytes()))
        return true;
    if (report == WriteErrorReport::Box)
        windows.showWriteError();
    else
        std::fprintf(stderr, "zozeduv: 書き込みエラーです。 %s\n",
                     QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData());
    return false;
}
