#include "foundations/messageboxes.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon qtIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The texts keep Windows line ends (CR LF); the label wants a bare line feed.
QString shown(const QString &text)
{
    QString display = text;
    return display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void QtMessageBoxes::tell(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), title, shown(text), QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

MessageBoxes::Answer QtMessageBoxes::ask(QWidget *parent, const QString &text, const QString &title, Icon icon,
                                         Answer byDefault)
{
    QMessageBox box(qtIcon(icon), title, shown(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(byDefault == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
