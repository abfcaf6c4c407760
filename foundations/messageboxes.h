#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

// The one way windows talk to the user in a modal message box, so that
// tests can see every box that would be shown and answer it.
//
// Nothing waits for a box: each is opened and the call returns at once;
// what the user answers comes later, from the event loop, to the function
// given (where `receiver` still exists then). So no event loop of its own
// runs inside the program's work, and the timer, the connection and the
// signals go on being handled while a box is up. A message of a kind
// already on screen takes the new text instead of a second box.
class MessageBoxes
{
public:
    enum class Icon { None, Information, Warning, Error };
    enum class Answer { Yes, No };

    virtual ~MessageBoxes() = default;
    // A box with an OK button. Where a box of the same non-empty `kind` is
    // up, it shows this text instead. `closed` runs once it is closed.
    virtual void tell(QWidget *parent, const QString &text, const QString &title, Icon icon = Icon::None,
                      const QString &kind = {}, QObject *receiver = nullptr, std::function<void()> closed = {}) = 0;
    // A box with Yes and No buttons; Enter gives `byDefault`, closing it No.
    virtual void ask(QWidget *parent, const QString &text, const QString &title, Icon icon, Answer byDefault,
                     QObject *receiver, std::function<void(Answer)> answered) = 0;
    // The program ends with these boxes still up: they are closed, nothing
    // is answered, and their texts are given back for the terminal.
    virtual QStringList closeAll() = 0;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    ~QtMessageBoxes() override;
    void tell(QWidget *parent, const QString &text, const QString &title, Icon icon, const QString &kind,
              QObject *receiver, std::function<void()> closed) override;
    void ask(QWidget *parent, const QString &text, const QString &title, Icon icon, Answer byDefault, QObject *receiver,
             std::function<void(Answer)> answered) override;
    QStringList closeAll() override;

private:
    struct Open
    {
        QPointer<QMessageBox> box;
        QString kind;
    };
    QMessageBox *open(QWidget *parent, const QString &text, const QString &title, Icon icon, const QString &kind);
    QList<Open> m_open;
};
