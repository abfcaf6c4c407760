#pragma once

#include "rates/frmchangerates.h"

#include <QObject>
#include <QSystemTrayIcon>

// What a test looks at beside a main window, found as Qt finds any
// window's children: the Change Rates window it opened, and its status
// icon while it is shown (one going is hidden before it is deleted).

inline frmChangeRates *changeRatesOf(const QObject &window)
{
    return window.findChild<frmChangeRates *>();
}

inline QSystemTrayIcon *statusIconOf(const QObject &window)
{
    for (QSystemTrayIcon *icon : window.findChildren<QSystemTrayIcon *>())
        if (icon->isVisible())
            return icon;
    return nullptr;
}
