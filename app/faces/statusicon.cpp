/*
 * Shows the meter's state in the notification area and lets the call be started or stopped from
 * there. The session's signals lead to update(), which makes the icon through create() or drops
 * it, or just to updateToolTip() where the text alone can have changed. Icons come and go, but the
 * menu is made once and kept, so its Start and Stop actions exist whenever an icon does.
 */
#include "app/faces/statusicon.h"

#include "foundations/program.h"
#include "foundations/ui.h"
#include "metering/callsession.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

StatusIcon::StatusIcon(CallSession &session, QWidget *window) : QObject(window), m_session(session), m_window(window)
{
    // Cleared before update(), so that the tooltip written there no longer carries the last call's
    // notice.
    connect(&session, &CallSession::started, this, [this] {
        m_unansweredNotice.clear();
        update();
    });
    connect(&session, &CallSession::stopped, this, &StatusIcon::update);
    connect(&session, &CallSession::costChanged, this, &StatusIcon::updateToolTip);
    connect(&session, &CallSession::toppedUp, this, &StatusIcon::updateToolTip);
    connect(&session, &CallSession::connectionWatched, this, &StatusIcon::update);
    // (The platform's native interface is a QObject and nothing more; its
    // class is in Qt's private headers, so it is reached by that base.)
    if (auto *platform = reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface());
        platform && platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(platform, SIGNAL(systemTrayWindowChanged(QScreen *)), this, SLOT(notificationAreaChanged()));
}

void StatusIcon::setUnansweredNotice(const QString &text)
{
    // Kept even while there is no icon: updateToolTip() then does nothing, and an icon made later
    // picks the text up.
    m_unansweredNotice = text;
    updateToolTip();
}

void StatusIcon::end()
{
    // Never set back, so a later signal from the session cannot bring the icon up again.
    m_ended = true;
    update();
}

void StatusIcon::update()
{
    const bool running = m_session.isRunning();
    const bool wanted = running || !m_session.watchedInterface().isEmpty();
    if (!wanted || m_ended) {
        // Not deleted at once: Stop may have been chosen from the icon's own menu.
        if (m_icon) {
            // Gone from sight now and deleted later; the pointer is emptied at once, so that the
            // next update() makes a new icon.
            m_icon->hide();
            m_icon->deleteLater();
            m_icon = nullptr;
        }
        return;
    }
    if (!m_icon && QSystemTrayIcon::isSystemTrayAvailable())
        create();
    if (!m_icon)
        return;
    // A call running shows as a clock with a red mark; waiting, the clock alone.
    m_icon->setIcon(running ? Gui::programIconInCall() : Gui::programIcon());
    m_start->setVisible(!running);
    m_stop->setVisible(running);
    updateToolTip();
}

void StatusIcon::notificationAreaChanged()
{
    // An icon that is wanted but was not made for lack of an area is made by update() once there
    // is one.
    if (m_icon && QSystemTrayIcon::isSystemTrayAvailable()) {
        // Shown again, it docks in the new one; Qt moves one already docked.
        m_icon->hide();
        m_icon->show();
        return;
    }
    update();
}

void StatusIcon::create()
{
    // The icon does not own its menu; as the window's child, the menu outlives each icon and
    // serves the next.
    if (!m_menu) {
        m_menu = new QMenu(m_window);
        m_menu->setObjectName(QStringLiteral("statusMenu"));
        connect(m_menu->addAction(tr("Show Tolvane")), &QAction::triggered, this, [this] { emit windowWanted(true); });
        m_start = m_menu->addAction(tr("Start"));
        m_start->setObjectName(QStringLiteral("statusStart"));
        connect(m_start, &QAction::triggered, &m_session, &CallSession::start);
        m_stop = m_menu->addAction(tr("Stop"));
        m_stop->setObjectName(QStringLiteral("statusStop"));
        connect(m_stop, &QAction::triggered, &m_session, &CallSession::stop);
    }
    m_icon = new QSystemTrayIcon(Gui::programIcon(), this);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Opening the menu counts as an activation too, and must not bring the window up.
        if (reason != QSystemTrayIcon::Context)
            emit windowWanted(false);
    });
    m_icon->show();
}

void StatusIcon::updateToolTip()
{
    if (!m_icon)
        return;
    const QString cost = m_session.meter().tariff().currency.shortForm(m_session.meter().cost());
    const int minutes = m_session.meter().minutesCharged();
    // During a call the connection's name gives way to the cost. With 5 minutes charged, the first
    // arg() fills %1 and %2 together and the second puts 5 into %3, the lowest marker left; 0
    // minutes takes this plural form too.
    QString tip = !m_session.isRunning() && !m_session.watchedInterface().isEmpty()
                      ? tr("%1: waiting for %2").arg(Program::Title, m_session.watchedInterface())
                  : minutes == 1 ? tr("%1: %2, 1 minute").arg(Program::Title, cost)
                                 : tr("%1: %2, %3 minutes").arg(Program::Title, cost).arg(minutes);
    // On a tariff of one's own, the unit already paid and the next one's cost.
    if (m_session.isRunning() && m_session.meter().ownTariff())
        tip += u'\n'
               + tr("Paid until %1; the next unit %2")
                     .arg(m_session.nextUnitAt().time().toString(u"HH:mm:ss"),
                          m_session.meter().tariff().currency.exact(m_session.nextUnitCost()));
    if (const Prepaid::Balance balance = m_session.balanceNow(); balance.any())
        tip += u'\n' + tr("Prepaid balance: %1").arg(balance.text());
    if (!m_unansweredNotice.isEmpty())
        tip += u'\n' + m_unansweredNotice;
    m_icon->setToolTip(tip);
}
