#pragma once

#include <QObject>
#include <QString>

class CallSession;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's icon in the desktop's notification area, while a connection
// is watched or a call runs: the clock (with a red mark during a call), the
// cost and the minutes in its tooltip, and a menu to show the window, Start
// and Stop. Where the window is not told it is minimised (Wayland), or is
// hidden behind others, the cost is still in sight beside the clock, and
// the call can be stopped from there. It docks in a notification area that
// comes later, or is started anew, as it appears (X11 tells when).
class StatusIcon : public QObject
{
    Q_OBJECT

public:
    // `window`: the main window, whose menu the icon's menu belongs with.
    StatusIcon(CallSession &session, QWidget *window);

    // The icon, while there is one.
    QSystemTrayIcon *icon() const { return m_icon; }
    // A notice no notification service took: in the tooltip until the next call.
    void setUnansweredNotice(const QString &text);
    // The program is ending: the icon goes.
    void end();

signals:
    // The window is asked for: from the menu, or by activating the icon.
    void windowWanted(bool fromMenu);

private slots:
    // The desktop's notification area has appeared, gone, or come back.
    void notificationAreaChanged();

private:
    void update();
    void create();
    void updateToolTip();

    CallSession &m_session;
    QWidget *m_window;
    bool m_ended = false;
    QString m_unansweredNotice;
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
};
