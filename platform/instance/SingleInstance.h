// SPDX-License-Identifier: MIT
// One clock per user: a lock on a file in a private directory, which the kernel drops when its
// holder dies.
#pragma once

#include <QString>

class SingleInstance
{
public:
    enum class Result
    {
        Acquired,    // this process holds the lock and runs
        HeldByOther, // another copy runs: end at once, quietly
        Failed,      // the lock cannot be taken at all; error() says where and why
    };

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Result acquire();
    // One line naming the lock's path and the reason, after Failed.
    QString error() const { return m_error; }

    // The directory that holds the lock: $XDG_RUNTIME_DIR when it is a directory of the user's
    // that nobody else may write; else <temporary directory>/zozeduv-<uid>, made 0700 and
    // checked for its owner and mode; else the user's cache directory. Empty, with the reason
    // in whyNot, when none of them will do.
    static QString lockDirectory(QString *whyNot = nullptr);

private:
    int m_fd = -1;
    QString m_error;
};
