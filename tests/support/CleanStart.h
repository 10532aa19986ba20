// SPDX-License-Identifier: MIT
// A test's own start of the program: a fresh clock state, the Japanese locale the clock is used
// in, and a temporary working folder without a settings file, all put back by finish().
#pragma once

#include "core/ClockState.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

class CleanStart
{
public:
    // False when the temporary folder could not be made; the working folder is then left as it is.
    bool start()
    {
        clockState() = ClockState{};
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
        m_previousDir = QDir::currentPath();
        if (!m_dir.isValid())
            return false;
        QDir::setCurrent(m_dir.path());
        QFile::remove(settingsPath());
        return true;
    }

    void finish()
    {
        QDir::setCurrent(m_previousDir);
        QLocale::setDefault(QLocale::c());
        clockState() = ClockState{};
    }

    // Where the program finds its settings while the test runs.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("zozeduv.ini")); }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};
