// SPDX-License-Identifier: MIT
// Hive files built to cost a careless reader the most, each just under the 1 MiB cap: deep
// nesting, long continued values, many keys and removals. Shared by the registry tests, which
// check what such a hive answers, and the registry benchmark, which times the answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

namespace HostileHives {

// The registry reader takes files up to this size.
constexpr qsizetype Cap = qsizetype(1024) * 1024;

struct Hive
{
    const char *name;
    QByteArray text;
    QByteArray key;    // a key the hive holds, below HKEY_LOCAL_MACHINE
    QByteArray value;  // the name of a value in that key
    QByteArray bytes;  // that value's data
    QByteArray absent; // a key the hive does not hold
};

inline QByteArray header()
{
    return "REGEDIT4\r\n\r\n";
}

// Appends piece(0), piece(1), ... until one more would take the text past the cap, leaving
// room for a tail of that many bytes. Gives the number of pieces appended.
inline int fill(QByteArray &text, qsizetype tail, const std::function<QByteArray(int)> &piece)
{
    for (int i = 0;; ++i) {
        const QByteArray next = piece(i);
        if (text.size() + next.size() + tail > Cap)
            return i;
        text += next;
    }
}

inline QByteArray hexByte(int byte)
{
    return QByteArray::number(byte & 0xFF, 16).rightJustified(2, '0');
}

// One section nested about half a million keys deep.
inline Hive deepSection()
{
    Hive hive{"one section half a million keys deep", header(), {}, "v", {}, {}};
    const QByteArray tail = "]\r\n\"v\"=\"deep\"\r\n";
    QByteArray path = "SOFTWARE\\Test";
    hive.text += "[HKEY_LOCAL_MACHINE\\" + path;
    const qsizetype start = hive.text.size();
    fill(hive.text, tail.size(), [](int) { return QByteArray("\\a"); });
    path += hive.text.mid(start);
    hive.text += tail;
    hive.key = path;
    hive.bytes = QByteArray("deep\0", 5);
    hive.absent = path + "\\a";
    return hive;
}

// A section at every depth, each one level below the one before it.
inline Hive sectionAtEveryDepth()
{
    Hive hive{"a section at every depth", header(), {}, "depth", {}, {}};
    const QByteArray path = "SOFTWARE\\Test";
    const int deepest = fill(hive.text, 0,
                             [&](int i) {
                                 const QByteArray key = path + QByteArray("\\k").repeated(i + 1);
                                 return "[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"depth\"=\"" +
                                        QByteArray::number(i) + "\"\r\n";
                             }) -
                        1;
    hive.key = path + QByteArray("\\k").repeated(deepest + 1);
    hive.bytes = QByteArray::number(deepest) + '\0';
    hive.absent = hive.key + "\\k";
    return hive;
}

// One binary value continued over the whole file, 25 bytes to a line as regedit writes it.
inline Hive longContinuation()
{
    Hive hive{"one value continued over a megabyte", header(), "SOFTWARE\\Test", "v", {}, {}};
    hive.text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n\"v\"=hex:00";
    hive.bytes += '\0';
    const int pieces = fill(hive.text, 2, [&](int i) {
        const int byte = (i * 7 + 1) & 0xFF;
        return ((i + 1) % 25 == 0 ? ",\\\r\n  " : ",") + hexByte(byte);
    });
    hive.text += "\r\n";
    for (int i = 0; i < pieces; ++i)
        hive.bytes += static_cast<char>((i * 7 + 1) & 0xFF);
    hive.absent = "SOFTWARE\\Test\\v";
    return hive;
}

// A text value whose every byte stands on a line of its own.
inline Hive continuationPerByte()
{
    Hive hive{"a continuation line for every byte", header(), "SOFTWARE\\Test", "v", {}, {}};
    hive.text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n\"v\"=hex(1):\\\r\n";
    const int pieces = fill(hive.text, 4, [&](int i) { return hexByte('a' + i % 26) + ",\\\r\n"; });
    hive.text += "7a\r\n";
    for (int i = 0; i < pieces; ++i)
        hive.bytes += static_cast<char>('a' + i % 26);
    hive.bytes += 'z';
    hive.absent = "SOFTWARE\\Other";
    return hive;
}

// Many keys, then the removal of every one of them but the one the lookup finds.
inline Hive manyRemovals()
{
    Hive hive{"many keys and then their removals", header(), {}, "v", {}, {}};
    const auto key = [](int i) { return "k" + QByteArray::number(i).rightJustified(5, '0'); };
    const QByteArray kept = "[HKEY_LOCAL_MACHINE\\" + key(0) + "]\n\"v\"=\"kept\"\n";
    // Each other key costs its section and its removal, LF-ended to fit as many as may be.
    const QByteArray one =
        "[HKEY_LOCAL_MACHINE\\" + key(0) + "]\n[-HKEY_LOCAL_MACHINE\\" + key(0) + "]\n";
    const int keys = static_cast<int>((Cap - hive.text.size() - kept.size()) / one.size());
    for (int i = 1; i <= keys; ++i)
        hive.text += "[HKEY_LOCAL_MACHINE\\" + key(i) + "]\n";
    hive.text += kept;
    for (int i = 1; i <= keys; ++i)
        hive.text += "[-HKEY_LOCAL_MACHINE\\" + key(i) + "]\n";
    hive.key = key(0);
    hive.bytes = QByteArray("kept\0", 5);
    hive.absent = key(keys / 2);
    return hive;
}

// The same deep key made and removed again and again, through its topmost ancestor.
inline Hive addedAndRemoved()
{
    Hive hive{"one deep key added and removed over and over", header(), {}, "v", {}, {}};
    const QByteArray key = "SOFTWARE\\Test" + QByteArray("\\deeper").repeated(40);
    const QByteArray last = "[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"v\"=\"last\"\r\n";
    fill(hive.text, last.size(), [&](int i) {
        return "[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"v\"=\"" + QByteArray::number(i) +
               "\"\r\n\"w\"=\"" + QByteArray::number(i) +
               "\"\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n";
    });
    hive.text += last;
    hive.key = key;
    hive.bytes = QByteArray("last\0", 5);
    hive.absent = "SOFTWARE\\Other";
    return hive;
}

// Many values in one key, each given twice and removed once.
inline Hive manyValues()
{
    Hive hive{"a key with tens of thousands of values", header(), "SOFTWARE\\Test", {}, {}, {}};
    hive.text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n";
    const int count = fill(hive.text, 0, [&](int i) {
        const QByteArray name = "\"value" + QByteArray::number(i) + "\"";
        return name + "=\"first\"\r\n" + name + "=-\r\n" + name + "=\"" + QByteArray::number(i) +
               "\"\r\n";
    });
    const int kept = count - 1;
    hive.value = "value" + QByteArray::number(kept);
    hive.bytes = QByteArray::number(kept) + '\0';
    hive.absent = "SOFTWARE\\Test\\value0";
    return hive;
}

// A megabyte of keys, then HKEY_LOCAL_MACHINE itself removed and one key made after it.
inline Hive rootRemoved()
{
    Hive hive{"a megabyte of keys and then the root removed",
              header(),
              "SOFTWARE\\After",
              "v",
              QByteArray("after\0", 6),
              "SOFTWARE\\Before\\k0"};
    const QByteArray tail =
        "[-HKEY_LOCAL_MACHINE]\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\r\n\"v\"=\"after\"\r\n";
    fill(hive.text, tail.size(), [](int i) {
        return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Before\\k" + QByteArray::number(i) +
               "]\r\n\"v\"=\"before\"\r\n";
    });
    hive.text += tail;
    return hive;
}

inline QList<Hive> all()
{
    return {deepSection(),  sectionAtEveryDepth(), longContinuation(), continuationPerByte(),
            manyRemovals(), addedAndRemoved(),     manyValues(),       rootRemoved()};
}

} // namespace HostileHives
