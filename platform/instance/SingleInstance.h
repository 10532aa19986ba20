// SPDX-License-Identifier: MIT
// One clock per user: a lock on a file in a private directory, which the kernel drops when its
// holder dies.
#pragma once

#include <QByteArray>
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

    // The directory that holds the lock, from the user id alone: /run/user/<uid> when it
    // exists and is a directory of the user's that nobody else may write; else
    // /tmp/zozeduv-<uid>, made 0700 and checked for its owner and mode. Empty, with the reason
    // in whyNot, when neither will do.
    static QString lockDirectory(QString *whyNot = nullptr);
    // The same choice below other directories than /run/user and /tmp.
    static QString lockDirectoryUnder(const QByteArray &runtimeBase,
                                      const QByteArray &temporaryBase, QString *whyNot = nullptr);

private:
    int m_fd = -1;
    QString m_error;
};
