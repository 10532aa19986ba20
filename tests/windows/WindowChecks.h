// SPDX-License-Identifier: MIT
// Checks that both display windows, the compact bar and the character window, must pass alike.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

namespace WindowChecks {

// Qt can hand a hidden window the activation it had before a popup menu closed; only a shown
// window tells of it.
template <typename Form> void activationOnlyWhileShown()
{
    Form form;
    QSignalSpy activated(&form, &Form::activated);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &activate);
    QCOMPARE(activated.count(), 0);
    form.show();
    QCoreApplication::sendEvent(&form, &activate);
    QCOMPARE(activated.count(), 1);
}

} // namespace WindowChecks
