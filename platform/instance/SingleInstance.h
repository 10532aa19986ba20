// One clock per user: a lock on a file that the kernel drops when its holder dies.
#pragma once

#include <QString>

class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock; false when another instance holds it
    // (or the lock file cannot be opened at all, which also means "do not start").
    bool acquire();

    // $XDG_RUNTIME_DIR/zozeduv.lock, or a per-user file in the temporary directory.
    static QString lockPath();

private:
    int m_fd = -1;
};
