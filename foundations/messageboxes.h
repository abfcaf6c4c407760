#pragma once

#include <QString>

class QWidget;

// The one way windows talk to the user in a modal message box, so that
// tests can see every box that would be shown and answer it.
class MessageBoxes
{
public:
    enum class Icon { None, Information, Error };
    enum class Answer { Yes, No };

    virtual ~MessageBoxes() = default;
    // A box with an OK button.
    virtual void tell(QWidget *parent, const QString &text, const QString &title, Icon icon = Icon::None) = 0;
    // A box with Yes and No buttons; Enter gives the default answer.
    virtual Answer ask(QWidget *parent, const QString &text, const QString &title, Icon icon = Icon::None,
                       Answer byDefault = Answer::Yes) = 0;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    void tell(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    Answer ask(QWidget *parent, const QString &text, const QString &title, Icon icon, Answer byDefault) override;
};
