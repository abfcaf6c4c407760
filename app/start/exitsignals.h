#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a logout, a shutdown, `kill`), SIGINT (Ctrl+C in a terminal) and
// SIGHUP (the terminal closed) as a Qt signal on the event loop. The
// handler only writes a byte to a socket pair; a notifier reads it in the
// event loop, where the program can end in order: nothing but that write
// runs inside the signal handler.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};
