// SPDX-License-Identifier: MIT
// SIGTERM, SIGHUP and SIGINT as a Qt signal: logout, shutdown or kill -TERM reach the clock as
// an ordinary event, so that it can save before it ends.
#pragma once

#include <QObject>

class QSocketNotifier;

class EndSignals : public QObject
{
    Q_OBJECT
public:
    // Catches the three signals from now on; only one object may exist at a time.
    explicit EndSignals(QObject *parent);
    ~EndSignals() override;

signals:
    // Delivered by the event loop, never inside the signal handler.
    void endRequested();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
