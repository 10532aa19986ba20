// Windows registry calls over a hive file written in regedit's text export format.
//
// Where the hive is: the first rule that applies wins.
//   1. ZOZEDUV_REGISTRY set and not empty: that file, and only that file. If it is missing the
//      registry is empty; nothing else is consulted, so a test or a user can pin the contents.
//   2. $XDG_CONFIG_HOME/zozeduv/registry.reg if that file exists ($XDG_CONFIG_HOME when it is set
//      to an absolute path, else ~/.config).
//   3. /etc/zozeduv/registry.reg if that file exists.
//   4. Otherwise the registry is empty.
// The file is read afresh at every RegOpenKeyExA, so an edit takes effect at the next lookup
// without restarting the clock. A file that is not a regular file, is over 1 MiB, or does not
// parse in full gives an empty registry: a half-read hive could answer with values the user
// never meant, and an empty one only makes the about box say the tool is unavailable.
#include "WinRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr qint64 MaxHiveBytes = 1024 * 1024;

struct Value
{
    DWORD type = REG_NONE;
    QByteArray data;
};

// Value names folded to lower case; the default value is the empty name.
using Values = std::map<QByteArray, Value>;

// Keys of HKEY_LOCAL_MACHINE by folded path relative to the root ("" is the root itself,
// "software\\microsoft" a subkey). Every ancestor of a listed key is listed too.
using Hive = std::map<QByteArray, Values>;

// Windows compares key and value names without regard to case; ASCII folding covers every name
// the clock uses, and other bytes compare exactly because the file is never transcoded.
QByteArray fold(const QByteArray &name)
{
    QByteArray folded = name;
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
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

bool startsWithNoCase(const QByteArray &text, qsizetype at, const char *prefix)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(prefix));
    return text.size() - at >= length && fold(text.mid(at, length)) == prefix;
}

// Appends the names of a backslash-separated key path, folded. Empty names (from doubled,
// leading or trailing backslashes) are dropped, so "A\\B\\" and "\\A\\B" both name A\\B.
QByteArray joinedPath(const QByteArray &base, const QByteArray &relative)
{
    QByteArray path = base;
    for (const QByteArray &part : relative.split('\\')) {
        if (part.isEmpty())
            continue;
        if (!path.isEmpty())
            path += '\\';
        path += fold(part);
    }
    return path;
}

class HiveParser
{
public:
    explicit HiveParser(const QByteArray &bytes) : m_lines(bytes.split('\n'))
    {
        for (QByteArray &line : m_lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
    }

    std::optional<Hive> parse()
    {
        if (m_lines.isEmpty())
            return std::nullopt;
        QByteArray header = m_lines.front();
        if (header.startsWith("\xEF\xBB\xBF"))
            header.remove(0, 3);
        header = trimmed(header);
        if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00")
            return std::nullopt;

        for (m_next = 1; m_next < m_lines.size();) {
            const QByteArray line = trimmed(m_lines[m_next++]);
            if (line.isEmpty() || line.startsWith(';'))
                continue;
            bool ok = false;
            if (line.startsWith('['))
                ok = section(line);
            else if (line.startsWith('"') || line.startsWith('@'))
                ok = value(line);
            if (!ok)
                return std::nullopt;
        }
        return std::move(m_hive);
    }

private:
    enum class Target
    {
        None,
        LocalMachine,
        Elsewhere
    };

    bool section(const QByteArray &line)
    {
        if (!line.endsWith(']') || line.size() < 3)
            return false;
        QByteArray name = line.mid(1, line.size() - 2);
        const bool removal = name.startsWith('-');
        if (removal)
            name.remove(0, 1);

        const qsizetype slash = name.indexOf('\\');
        const QByteArray root = fold(slash < 0 ? name : name.left(slash));
        const QByteArray rest = slash < 0 ? QByteArray() : name.mid(slash + 1);
        for (const QByteArray &part : rest.split('\\')) {
            if (slash >= 0 && part.isEmpty())
                return false;
        }

        if (root == "hkey_local_machine") {
            m_path = joinedPath(QByteArray(), rest);
        } else if (root == "hkey_classes_root" || root == "hkey_current_user" ||
                   root == "hkey_users" || root == "hkey_current_config") {
            m_target = Target::Elsewhere;
            return true;
        } else {
            return false;
        }

        if (removal) {
            removeKey(m_path);
            // Values under a removal section have nowhere to go; regedit skips them too.
            m_target = Target::Elsewhere;
            return true;
        }
        m_target = Target::LocalMachine;
        addKey(m_path);
        return true;
    }

    void addKey(const QByteArray &path)
    {
        m_hive[QByteArray()];
        for (qsizetype at = path.indexOf('\\'); at >= 0; at = path.indexOf('\\', at + 1))
            m_hive[path.left(at)];
        m_hive[path];
    }

    void removeKey(const QByteArray &path)
    {
        if (path.isEmpty()) {
            m_hive.clear();
            return;
        }
        const QByteArray below = path + '\\';
        for (auto it = m_hive.begin(); it != m_hive.end();) {
            if (it->first == path || it->first.startsWith(below))
                it = m_hive.erase(it);
            else
                ++it;
        }
    }

    bool value(const QByteArray &line)
    {
        if (m_target == Target::None)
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

        std::optional<Value> parsed;
        bool remove = false;
        if (at < line.size() && line[at] == '"') {
            QByteArray text;
            if (!quoted(line, at, text) || at != line.size())
                return false;
            parsed = Value{REG_SZ, text + '\0'};
        } else if (line.mid(at) == "-") {
            remove = true;
        } else if (startsWithNoCase(line, at, "dword:")) {
            parsed = dword(line.mid(at + 6));
        } else if (startsWithNoCase(line, at, "hex")) {
            parsed = hex(line.mid(at + 3));
        }
        if (!parsed && !remove)
            return false;

        if (m_target == Target::LocalMachine) {
            Values &values = m_hive[m_path];
            if (remove)
                values.erase(fold(name));
            else
                values[fold(name)] = std::move(*parsed);
        }
        return true;
    }

    // A quoted name or text starting at line[at]; on success 'at' is just past the closing quote.
    // regedit escapes only the backslash and the quote; anything else after a backslash means
    // the file was not written by it (most often an unescaped Windows path), so it is refused
    // rather than guessed at.
    static bool quoted(const QByteArray &line, qsizetype &at, QByteArray &text)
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

    static std::optional<Value> dword(const QByteArray &digits)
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

    // "hex:" is binary, "hex(N):" type N in hexadecimal; the byte list may go on over lines that
    // end in a backslash, as regedit wraps long values.
    std::optional<Value> hex(QByteArray rest)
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
            rest.remove(0, close + 1);
        }
        if (!rest.startsWith(':'))
            return std::nullopt;
        QByteArray list = trimmed(rest.mid(1));
        while (list.endsWith('\\')) {
            if (m_next >= m_lines.size())
                return std::nullopt;
            list.chop(1);
            list = trimmed(list) + trimmed(m_lines[m_next++]);
        }

        QByteArray bytes;
        if (!list.isEmpty()) {
            for (const QByteArray &item : list.split(',')) {
                const QByteArray digits = trimmed(item);
                if (digits.isEmpty() || digits.size() > 2)
                    return std::nullopt;
                int byte = 0;
                for (const char c : digits) {
                    const int digit = hexDigit(c);
                    if (digit < 0)
                        return std::nullopt;
                    byte = byte << 4 | digit;
                }
                bytes += static_cast<char>(byte);
            }
        }
        return Value{type, bytes};
    }

    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
    Hive m_hive;
    Target m_target = Target::None;
    QByteArray m_path;
};

Hive loadHive()
{
    const QString path = registryHivePath();
    if (path.isEmpty())
        return {};
    // Only a regular file: opening a FIFO or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxHiveBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MaxHiveBytes + 1);
    if (bytes.size() > MaxHiveBytes)
        return {};
    return HiveParser(bytes).parse().value_or(Hive());
}

bool keyExists(const Hive &hive, const QByteArray &path)
{
    return path.isEmpty() || hive.count(path) != 0;
}

Values valuesOf(const Hive &hive, const QByteArray &path)
{
    const auto it = hive.find(path);
    return it == hive.end() ? Values() : it->second;
}

bool isPredefined(HKEY key)
{
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_CURRENT_CONFIG;
}

struct OpenKey
{
    QByteArray path;
    Values values;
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

QString registryHivePath()
{
    const QString pinned = qEnvironmentVariable("ZOZEDUV_REGISTRY");
    if (!pinned.isEmpty())
        return pinned;

    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    const QString user = configHome + QStringLiteral("/zozeduv/registry.reg");
    if (QFileInfo::exists(user))
        return user;

    const QString system = QStringLiteral("/etc/zozeduv/registry.reg");
    if (QFileInfo::exists(system))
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

    const QByteArray path = joinedPath(base, subKey == nullptr ? QByteArray() : QByteArray(subKey));
    const Hive hive = loadHive();
    if (!keyExists(hive, path))
        return ERROR_FILE_NOT_FOUND;
    *result = handles().add(OpenKey{path, valuesOf(hive, path)});
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char *valueName, DWORD *reserved, DWORD *type,
                      unsigned char *data, DWORD *dataSize)
{
    Values values;
    if (key == HKEY_LOCAL_MACHINE) {
        values = valuesOf(loadHive(), QByteArray());
    } else if (isPredefined(key)) {
        return ERROR_FILE_NOT_FOUND;
    } else if (const std::optional<OpenKey> open = handles().find(key)) {
        values = open->values;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;

    const auto it = values.find(fold(valueName == nullptr ? QByteArray() : QByteArray(valueName)));
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    const Value &value = it->second;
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
