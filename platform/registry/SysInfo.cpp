// SPDX-License-Identifier: MIT
// Finding and starting the system information tool the way the about box always has.
#include "SysInfo.h"

#include "Files.h"

#include <cstdint>

namespace {

// What the about box has always asked for: read rights plus every key right. The layer only
// reads, so the extra rights are never used, but the request stays as it was.
constexpr DWORD AboutBoxAccess = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_SET_VALUE |
                                 KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY |
                                 KEY_CREATE_LINK;
static_assert(AboutBoxAccess == 0x2003F, "the about box opens its keys with 0x2003F");

constexpr DWORD ValueBufferSize = 1024;

// Closes an opened key on every way out, the thrown error included, so no handle outlives the
// lookup that made it.
class KeyGuard
{
public:
    explicit KeyGuard(HKEY key) : m_key(key) {}
    KeyGuard(const KeyGuard &) = delete;
    KeyGuard &operator=(const KeyGuard &) = delete;
    ~KeyGuard() { close(); }

    void close()
    {
        if (m_key != 0)
            RegCloseKey(m_key);
        m_key = 0;
    }

private:
    HKEY m_key;
};

// VB's Hex() of one byte: upper-case digits without a leading zero, so 0x0A is "A", 0 is "0".
QByteArray vbHex(unsigned char byte)
{
    return QByteArray::number(byte, 16).toUpper();
}

// The decimal text of a VB hexadecimal literal "&h...", which is what the about box's
// Format$("&h" + digits) gives. As in VB, a literal of up to 4 significant digits is a 16-bit
// Integer and one of 5 to 8 a 32-bit Long, both signed, so "&hFFFF" is "-1". Text that is not
// such a literal (no digits, a non-hex character, more than 8 significant digits) is not a
// number to Format$ and comes back as it went in.
QByteArray formatHexLiteral(const QByteArray &literal)
{
    const QByteArray digits = literal.mid(2);
    if (digits.isEmpty())
        return literal;
    for (const char c : digits) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return literal;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    const QByteArray significant = digits.mid(first);
    if (significant.size() > 8)
        return literal;
    const uint32_t bits = significant.isEmpty() ? 0u : significant.toUInt(nullptr, 16);
    const int32_t number = significant.size() <= 4
                               ? static_cast<int32_t>(static_cast<int16_t>(bits & 0xFFFFu))
                               : static_cast<int32_t>(bits);
    return QByteArray::number(number);
}

bool startFromRegistry(const Files::Spawner &spawn)
{
    // One reading of the hive for both lookups: the file is parsed once per press, and the
    // second key is looked up in the same version of the file as the first.
    const RegistrySnapshot snapshot;
    HKEY root = HKEY_LOCAL_MACHINE;
    QByteArray keyName = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    QByteArray valueName = "PATH";
    QByteArray value;
    QByteArray path;

    if (GetKeyValue(root, keyName, valueName, value)) {
        // The first key is trusted as it stands; whether the program exists is startProgram's
        // concern, and a missing one does not send us on to the second key.
        path = value;
    } else {
        keyName = "SOFTWARE\\Microsoft\\Shared Tools Location";
        valueName = "MSINFO";
        if (!GetKeyValue(root, keyName, valueName, value))
            return false;
        const QByteArray candidate = value + "\\MSINFO32.EXE";
        if (!Files::isOrdinaryFile(candidate))
            return false;
        path = candidate;
    }
    return Files::startProgram(path, spawn);
}

} // namespace

bool GetKeyValue(HKEY &KeyRoot, QByteArray &KeyName, QByteArray &SubKeyRef, QByteArray &KeyVal)
{
    HKEY hKey = 0;
    if (RegOpenKeyExA(KeyRoot, KeyName.constData(), 0, AboutBoxAccess, &hKey) != ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    KeyGuard guard(hKey);

    unsigned char buffer[ValueBufferSize] = {};
    DWORD size = ValueBufferSize;
    DWORD type = 0;
    if (RegQueryValueExA(hKey, SubKeyRef.constData(), nullptr, &type, buffer, &size) !=
        ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    if (size == 0)
        throw RegistryValueError("registry value holds no bytes");

    // A terminating 0 is dropped; a value without one is taken whole.
    const DWORD kept = buffer[size - 1] == 0 ? size - 1 : size;

    switch (type) {
    case REG_SZ:
        KeyVal = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(kept));
        break;
    case REG_DWORD: {
        // The digits of the kept bytes from last to first, each without its leading zero, go
        // after whatever KeyVal already held, and the whole is read as a hexadecimal literal.
        // That is how the about box has always done it: 0a 00 00 00 keeps three bytes (the last
        // 0 counts as a terminator) and gives "&h00A", that is "10"; a byte below 0x10 inside
        // the number loses its zero, so 0x1001 reads as 0x101.
        QByteArray digits = KeyVal;
        for (DWORD i = kept; i > 0; --i)
            digits += vbHex(buffer[i - 1]);
        KeyVal = formatHexLiteral("&h" + digits);
        break;
    }
    default:
        break;
    }

    guard.close();
    return true;
}

void StartSysInfo(const std::function<void()> &showUnavailable, const Files::Spawner &spawn)
{
    bool started = false;
    try {
        started = startFromRegistry(spawn);
    } catch (const std::exception &) {
        // Only the library's own errors are caught: a catch-all would also swallow a thread
        // cancellation's unwinding, which must not be stopped.
        started = false;
    }
    // Outside the try, so a message box that throws is not shown a second time.
    if (!started && showUnavailable)
        showUnavailable();
}
