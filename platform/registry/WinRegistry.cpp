// SPDX-License-Identifier: MIT
// Windows registry calls over a hive file written in regedit's text export format.
//
// Where the hive is: the first rule that applies wins.
//   1. ZOZEDUV_REGISTRY set and not empty: that file, and only that file. If it is missing the
//      registry is empty; nothing else is consulted, so a test or a user can pin the contents.
//   2. $XDG_CONFIG_HOME/zozeduv/registry.reg if that file exists ($XDG_CONFIG_HOME when it is set
//      to an absolute path, else ~/.config); in a folder that someone else controls (see
//      TrustedDirectory) the registry is empty instead.
//   3. /etc/zozeduv/registry.reg if that file exists, under the same rule.
//   4. Otherwise the registry is empty.
// The file is read afresh at every RegOpenKeyExA (or once for all the calls that a
// RegistrySnapshot spans), so an edit takes effect at the next lookup without restarting the
// clock. A file that is not a regular file, is over 1 MiB, or does not
// parse in full gives an empty registry: a half-read hive could answer with values the user
// never meant, and an empty one only makes the about box say the tool is unavailable.
#include "WinRegistry.h"

#include "platform/files/RegularFile.h"
#include "platform/files/TrustedDirectory.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr qint64 MaxHiveBytes = qint64(1024) * 1024;

struct Value
{
    DWORD type = REG_NONE;
    QByteArray data;
};

// Value names folded to lower case; the default value is the empty name.
using Values = std::map<QByteArray, Value>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

char foldChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows compares key and value names without regard to case; ASCII folding covers every name
// the clock uses, and other bytes compare exactly because the file is never transcoded.
QByteArray fold(QByteArrayView name)
{
    QByteArray folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = foldChar(name[i]);
    return folded;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(QByteArrayView text, const char *prefix)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(prefix));
    if (text.size() < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (foldChar(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// Appends the names of a backslash-separated key path, folded. Empty names (from doubled,
// leading or trailing backslashes) are dropped, so "A\\B\\" and "\\A\\B" both name A\\B.
QByteArray joinedPath(const QByteArray &base, QByteArrayView relative)
{
    QByteArray path = base;
    path.reserve(base.size() + relative.size() + 1);
    bool pending = !path.isEmpty();
    for (const char c : relative) {
        if (c == '\\') {
            pending = !path.isEmpty();
            continue;
        }
        if (pending)
            path += '\\';
        pending = false;
        path += foldChar(c);
    }
    return path;
}

} // namespace

// Keys of HKEY_LOCAL_MACHINE by folded path relative to the root ("" is the root itself,
// "software\\microsoft" a subkey). Only the keys the file names are listed; their ancestors
// exist without an entry of their own, so each key's path is stored once, whatever its depth.
// The descendants of a key are the paths that begin with its path and a backslash; they lie
// next to each other in the map's byte order, so a key and all below it go in one range.
class RegistryHive
{
public:
    // The key's own values, made empty when it is new.
    Values &add(const QByteArray &path) { return m_keys[path]; }

    void remove(const QByteArray &path)
    {
        if (path.isEmpty()) {
            m_keys.clear();
            return;
        }
        if (!exists(path))
            return;
        // The parent outlives its child: listed in its own right, it still exists once nothing
        // below it is left.
        const qsizetype slash = path.lastIndexOf('\\');
        if (slash > 0)
            m_keys[path.first(slash)];
        m_keys.erase(path);
        // '\\' + 1 is ']': the range [path\, path]) holds exactly the paths below path.
        m_keys.erase(m_keys.lower_bound(path + '\\'), m_keys.lower_bound(path + ']'));
    }

    bool exists(const QByteArray &path) const
    {
        if (path.isEmpty() || m_keys.count(path) != 0)
            return true;
        const QByteArray below = path + '\\';
        const auto it = m_keys.lower_bound(below);
        return it != m_keys.end() && it->first.startsWith(below);
    }

    const Value *find(const QByteArray &path, const QByteArray &foldedName) const
    {
        const auto key = m_keys.find(path);
        if (key == m_keys.end())
            return nullptr;
        const auto value = key->second.find(foldedName);
        return value == key->second.end() ? nullptr : &value->second;
    }

private:
    std::map<QByteArray, Values> m_keys;
};

namespace {

using HivePtr = std::shared_ptr<const RegistryHive>;

// Reads the file's lines in one pass, each byte looked at a bounded number of times, so the
// time and memory it takes grow with the file's size and no faster: no line is copied, a key's
// path is stored once, a value's bytes are built up in place across continuation lines, and
// the key that values go into is found once per section, not once per value.
class HiveParser
{
public:
    explicit HiveParser(const QByteArray &bytes) : m_bytes(bytes) {}

    HivePtr parse()
    {
        QByteArrayView header;
        if (!nextLine(header))
            return nullptr;
        if (header.startsWith("\xEF\xBB\xBF"))
            header = header.sliced(3);
        header = trimmed(header);
        if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00")
            return nullptr;

        QByteArrayView raw;
        while (nextLine(raw)) {
            const QByteArrayView line = trimmed(raw);
            if (line.isEmpty() || line.startsWith(';'))
                continue;
            bool ok = false;
            if (line.startsWith('['))
                ok = section(line);
            else if (line.startsWith('"') || line.startsWith('@'))
                ok = value(line);
            if (!ok)
                return nullptr;
        }
        return std::move(m_hive);
    }

private:
    // The next line without its LF or CR LF. A file ending in a line end has an empty last line,
    // as splitting at each LF gives.
    bool nextLine(QByteArrayView &line)
    {
        if (m_pos > m_bytes.size())
            return false;
        const QByteArrayView rest = QByteArrayView(m_bytes).sliced(m_pos);
        qsizetype length = rest.indexOf('\n');
        if (length < 0)
            length = rest.size();
        line = rest.first(length);
        m_pos += length + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        return true;
    }

    bool section(QByteArrayView line)
    {
        if (!line.endsWith(']') || line.size() < 3)
            return false;
        QByteArrayView name = line.sliced(1, line.size() - 2);
        const bool removal = name.startsWith('-');
        if (removal)
            name = name.sliced(1);

        const qsizetype slash = name.indexOf('\\');
        const QByteArrayView root = slash < 0 ? name : name.first(slash);
        const QByteArrayView rest = slash < 0 ? QByteArrayView() : name.sliced(slash + 1);
        if (slash >= 0) {
            // Every name in the path must be there: "A\\\\B", "A\\" and a bare "\\" are refused.
            bool atStart = true;
            for (const char c : rest) {
                if (c == '\\' && atStart)
                    return false;
                atStart = c == '\\';
            }
            if (atStart)
                return false;
        }

        if (equalsNoCase(root, "hkey_local_machine")) {
            m_path = fold(rest);
        } else if (equalsNoCase(root, "hkey_classes_root") ||
                   equalsNoCase(root, "hkey_current_user") || equalsNoCase(root, "hkey_users") ||
                   equalsNoCase(root, "hkey_current_config")) {
            m_target = nullptr;
            m_elsewhere = true;
            return true;
        } else {
            return false;
        }

        if (removal) {
            m_hive->remove(m_path);
            // Values under a removal section have nowhere to go; regedit skips them too.
            m_target = nullptr;
            m_elsewhere = true;
            return true;
        }
        m_target = &m_hive->add(m_path);
        m_elsewhere = false;
        return true;
    }

    static bool equalsNoCase(QByteArrayView text, const char *folded)
    {
        return text.size() == static_cast<qsizetype>(std::strlen(folded)) &&
               startsWithNoCase(text, folded);
    }

    bool value(QByteArrayView line)
    {
        if (m_target == nullptr && !m_elsewhere)
            return false;

        qsizetype at = 0;
        QByteArray name;
        if (line[0] == '@') {
            at = 1;
        } else if (!quoted(line, at, name)) {
            return false;
        }
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at >= line.size() || line[at] != '=')
            return false;
        ++at;
        while (at < line.size() && isBlank(line[at]))
            ++at;

        const QByteArrayView data = line.sliced(at);
        std::optional<Value> parsed;
        bool remove = false;
        if (data.startsWith('"')) {
            QByteArray text;
            qsizetype end = at;
            if (!quoted(line, end, text) || end != line.size())
                return false;
            text += '\0';
            parsed = Value{REG_SZ, std::move(text)};
        } else if (data == "-") {
            remove = true;
        } else if (startsWithNoCase(data, "dword:")) {
            parsed = dword(data.sliced(6));
        } else if (startsWithNoCase(data, "hex")) {
            parsed = hex(data.sliced(3));
        }
        if (!parsed && !remove)
            return false;

        if (m_target != nullptr) {
            const QByteArray folded = fold(name);
            if (remove)
                m_target->erase(folded);
            else
                (*m_target)[folded] = std::move(*parsed);
        }
        return true;
    }

    // A quoted name or text starting at line[at]; on success 'at' is just past the closing quote.
    // regedit escapes only the backslash and the quote; anything else after a backslash means
    // the file was not written by it (most often an unescaped Windows path), so it is refused
    // rather than guessed at.
    static bool quoted(QByteArrayView line, qsizetype &at, QByteArray &text)
    {
        if (at >= line.size() || line[at] != '"')
            return false;
        text.clear();
        for (qsizetype i = at + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                at = i + 1;
                return true;
            }
            if (c == '\\') {
                if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"'))
                    return false;
                text += line[++i];
            } else {
                text += c;
            }
        }
        return false;
    }

    static std::optional<Value> dword(QByteArrayView digits)
    {
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        uint32_t number = 0;
        for (const char c : digits) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return std::nullopt;
            number = number << 4 | static_cast<uint32_t>(digit);
        }
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
        return Value{REG_DWORD, bytes};
    }

    // The byte list of a hex value, read as one text made of the pieces it is written in: each
    // piece is a line trimmed of blanks, without the backslash that continues it onto the next.
    // Bytes are separated by commas, each one or two hex digits with blanks around them.
    class ByteList
    {
    public:
        void feed(QByteArrayView piece)
        {
            for (const char c : piece) {
                if (!m_ok)
                    return;
                if (c == ',') {
                    endByte();
                } else if (isBlank(c)) {
                    if (m_digits > 0)
                        m_blankAfterDigits = true;
                } else {
                    const int digit = hexDigit(c);
                    if (digit < 0 || m_blankAfterDigits || m_digits == 2) {
                        m_ok = false;
                        return;
                    }
                    m_byte = m_byte << 4 | digit;
                    ++m_digits;
                }
                m_empty = false;
            }
        }

        std::optional<QByteArray> finish()
        {
            // No text at all is a value of no bytes; otherwise the last byte must be there too.
            if (!m_empty)
                endByte();
            if (!m_ok)
                return std::nullopt;
            return std::move(m_bytes);
        }

    private:
        void endByte()
        {
            if (m_digits == 0) {
                m_ok = false;
                return;
            }
            m_bytes += static_cast<char>(m_byte);
            m_byte = 0;
            m_digits = 0;
            m_blankAfterDigits = false;
        }

        QByteArray m_bytes;
        int m_byte = 0;
        int m_digits = 0;
        bool m_blankAfterDigits = false;
        bool m_empty = true;
        bool m_ok = true;
    };

    // "hex:" is binary, "hex(N):" type N in hexadecimal; the byte list may go on over lines that
    // end in a backslash, as regedit wraps long values.
    std::optional<Value> hex(QByteArrayView rest)
    {
        DWORD type = REG_BINARY;
        if (rest.startsWith('(')) {
            const qsizetype close = rest.indexOf(')');
            if (close < 2 || close > 9)
                return std::nullopt;
            type = 0;
            for (qsizetype i = 1; i < close; ++i) {
                const int digit = hexDigit(rest[i]);
                if (digit < 0)
                    return std::nullopt;
                type = type << 4 | static_cast<DWORD>(digit);
            }
            rest = rest.sliced(close + 1);
        }
        if (!rest.startsWith(':'))
            return std::nullopt;

        ByteList list;
        QByteArrayView piece = trimmed(rest.sliced(1));
        while (piece.endsWith('\\')) {
            list.feed(trimmed(piece.chopped(1)));
            QByteArrayView next;
            if (!nextLine(next))
                return std::nullopt;
            piece = trimmed(next);
        }
        list.feed(piece);
        std::optional<QByteArray> bytes = list.finish();
        if (!bytes)
            return std::nullopt;
        return Value{type, std::move(*bytes)};
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    std::shared_ptr<RegistryHive> m_hive = std::make_shared<RegistryHive>();
    // The values of the section being read, or null: before any section, and under a section
    // of another root or a removal, whose values are read but kept nowhere (m_elsewhere).
    Values *m_target = nullptr;
    bool m_elsewhere = false;
    QByteArray m_path;
};

// Parses hive text as the file would be: over the cap or not parsing in full, it is empty.
HivePtr hiveFromBytes(const QByteArray &bytes)
{
    static const HivePtr empty = std::make_shared<const RegistryHive>();
    if (bytes.size() > MaxHiveBytes)
        return empty;
    HivePtr hive = HiveParser(bytes).parse();
    return hive ? hive : empty;
}

HivePtr readHive()
{
    const QString path = registryHivePath();
    if (path.isEmpty())
        return hiveFromBytes(QByteArray());
    // Only a regular file, judged on the opened descriptor: a FIFO or a device swapped in would
    // block or never end. A pinned file may be a link; the others are taken only as they stand.
    const RegularFile::Links links = qEnvironmentVariableIsEmpty("ZOZEDUV_REGISTRY")
                                         ? RegularFile::Links::Refuse
                                         : RegularFile::Links::Follow;
    bool cut = false;
    const std::optional<QByteArray> bytes =
        RegularFile::read(QFile::encodeName(path), links, MaxHiveBytes, &cut);
    if (!bytes || cut)
        return hiveFromBytes(QByteArray());
    return hiveFromBytes(*bytes);
}

// The snapshot the calling thread holds, if any; the innermost when they nest.
thread_local const HivePtr *pinnedHive = nullptr;

HivePtr currentHive()
{
    return pinnedHive != nullptr ? *pinnedHive : readHive();
}

bool isPredefined(HKEY key)
{
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_CURRENT_CONFIG;
}

// An opened key keeps the hive it was found in, so it answers with the values of that moment
// however the file changes later; the hive is shared, never copied.
struct OpenKey
{
    QByteArray path;
    HivePtr hive;
};

class HandleTable
{
public:
    HKEY add(OpenKey key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        HKEY handle = 0;
        do {
            // Small multiples of four, like real handles, well clear of the predefined roots.
            m_last = m_last >= 0x7FFFFFF0u ? 0x100u : m_last + 4;
            handle = m_last;
        } while (m_keys.count(handle) != 0);
        m_keys.emplace(handle, std::move(key));
        return handle;
    }

    std::optional<OpenKey> find(HKEY handle)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_keys.find(handle);
        if (it == m_keys.end())
            return std::nullopt;
        return it->second;
    }

    bool remove(HKEY handle)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys.erase(handle) != 0;
    }

private:
    std::mutex m_mutex;
    std::map<HKEY, OpenKey> m_keys;
    HKEY m_last = 0xFC;
};

HandleTable &handles()
{
    static HandleTable table;
    return table;
}

} // namespace

RegistrySnapshot::RegistrySnapshot()
    : m_hive(pinnedHive != nullptr ? *pinnedHive : readHive()), m_outer(pinnedHive)
{
    pinnedHive = &m_hive;
}

RegistrySnapshot::RegistrySnapshot(const QByteArray &hiveText)
    : m_hive(hiveFromBytes(hiveText)), m_outer(pinnedHive)
{
    pinnedHive = &m_hive;
}

RegistrySnapshot::~RegistrySnapshot()
{
    pinnedHive = m_outer;
}

QString registryHivePath()
{
    QString pinned = qEnvironmentVariable("ZOZEDUV_REGISTRY");
    if (!pinned.isEmpty())
        return pinned;

    // A file in a folder that someone else controls could name any program for the user to
    // start: the registry is then empty, not taken from the next place.
    const QString folder = TrustedDirectory::configHome() + QStringLiteral("/zozeduv");
    QString user = folder + QStringLiteral("/registry.reg");
    if (QFileInfo::exists(user) || QFileInfo(user).isSymLink()) {
        QString why;
        return TrustedDirectory::isTrustedFolder(QFile::encodeName(folder), &why) ? user
                                                                                  : QString();
    }

    QString system = QStringLiteral("/etc/zozeduv/registry.reg");
    QString why;
    if (QFileInfo::exists(system) &&
        TrustedDirectory::isTrustedFolder(QByteArrayLiteral("/etc/zozeduv"), &why))
        return system;
    return QString();
}

LONG RegOpenKeyExA(HKEY root, const char *subKey, DWORD options, DWORD samDesired, HKEY *result)
{
    Q_UNUSED(options);
    Q_UNUSED(samDesired);
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = 0;

    QByteArray base;
    if (root == HKEY_LOCAL_MACHINE) {
        // The root itself: base stays empty.
    } else if (isPredefined(root)) {
        return ERROR_FILE_NOT_FOUND;
    } else if (const std::optional<OpenKey> parent = handles().find(root)) {
        base = parent->path;
    } else {
        return ERROR_INVALID_HANDLE;
    }

    const QByteArray path =
        joinedPath(base, subKey == nullptr ? QByteArrayView() : QByteArrayView(subKey));
    HivePtr hive = currentHive();
    if (!hive->exists(path))
        return ERROR_FILE_NOT_FOUND;
    *result = handles().add(OpenKey{path, std::move(hive)});
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char *valueName, DWORD *reserved, DWORD *type,
                      unsigned char *data, DWORD *dataSize)
{
    OpenKey open;
    if (key == HKEY_LOCAL_MACHINE) {
        open.hive = currentHive();
    } else if (isPredefined(key)) {
        return ERROR_FILE_NOT_FOUND;
    } else if (std::optional<OpenKey> found = handles().find(key)) {
        open = std::move(*found);
    } else {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;

    const Value *found = open.hive->find(
        open.path, fold(valueName == nullptr ? QByteArrayView() : QByteArrayView(valueName)));
    if (found == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const Value &value = *found;
    const DWORD size = static_cast<DWORD>(value.data.size());

    if (type != nullptr)
        *type = value.type;
    if (data != nullptr) {
        if (*dataSize < size) {
            *dataSize = size;
            return ERROR_MORE_DATA;
        }
        if (size != 0)
            std::memcpy(data, value.data.constData(), size);
    }
    if (dataSize != nullptr)
        *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // Closing a predefined root is allowed and does nothing, as on Windows.
    if (isPredefined(key))
        return ERROR_SUCCESS;
    return handles().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
