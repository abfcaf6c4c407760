/*
 * Puts up Qt message boxes that report back through their finished signal, so the caller goes on
 * at once. A new box from tell() or ask() is made by open(), which also enters it in m_open; the
 * caller then sets its buttons and shows it. A box deletes itself on closing, which leaves a null
 * pointer in m_open until the next open() clears it.
 */
#include "foundations/messageboxes.h"

#include <QMessageBox>

#include <algorithm>

namespace {

QMessageBox::Icon qtIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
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

QtMessageBoxes::~QtMessageBoxes()
{
    for (const Open &open : std::as_const(m_open))
        delete open.box;
}

QMessageBox *QtMessageBoxes::open(QWidget *parent, const QString &text, const QString &title, Icon icon,
                                  const QString &kind)
{
    // Entries whose box is gone are dropped first, so the list does not grow with each box ever
    // shown.
    m_open.removeIf([](const Open &open) { return open.box.isNull(); });
    auto *box = new QMessageBox(qtIcon(icon), title, shown(text), QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to the user as before, but nothing waits for it: the answer
    // comes to a slot.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_open.append({box, kind});
    return box;
}

void QtMessageBoxes::tell(QWidget *parent, const QString &text, const QString &title, Icon icon, const QString &kind,
                          QObject *receiver, std::function<void()> closed)
{
    if (!kind.isEmpty()) {
        for (const Open &open : std::as_const(m_open)) {
            // A closed box is deleted only on a later turn of the event loop, so its pointer can
            // outlast its closing. A hidden one is passed over, since text put into it would not
            // be seen.
            if (open.kind == kind && open.box && open.box->isVisible()) {
                // Only the text changes: title, icon and parent stay those of the first call.
                open.box->setText(shown(text));
                open.box->raise();
                // Whoever waits on this message hears when the box it went
                // into closes.
                if (closed)
                    QObject::connect(open.box, &QMessageBox::finished, receiver ? receiver : open.box.data(),
                                     [closed](int) { closed(); });
                return;
            }
        }
    }
    QMessageBox *box = open(parent, text, title, icon, kind);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    if (closed)
        QObject::connect(box, &QMessageBox::finished, receiver ? receiver : box, [closed](int) { closed(); });
    box->show();
}

void QtMessageBoxes::ask(QWidget *parent, const QString &text, const QString &title, Icon icon, Answer byDefault,
                         QObject *receiver, std::function<void(Answer)> answered)
{
    QMessageBox *box = open(parent, text, title, icon, {});
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(byDefault == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    // Escape and the window's close button arrive here too, and whatever is not a click on Yes
    // counts as No. Without a receiver the box itself is the context of the connection.
    QObject::connect(box, &QMessageBox::finished, receiver ? receiver : box, [box, answered](int) {
        if (answered)
            answered(box->clickedButton() == box->button(QMessageBox::Yes) ? Answer::Yes : Answer::No);
    });
    box->show();
}

QStringList QtMessageBoxes::closeAll()
{
    QStringList texts;
    // The list is emptied first, so the destructor finds none of these boxes again and a second
    // call returns no texts.
    const QList<Open> open = std::exchange(m_open, {});
    for (const Open &each : open) {
        if (!each.box)
            continue;
        texts.append(each.box->text());
        // Closed without a word back: whoever waits on it is not called.
        each.box->disconnect();
        delete each.box;
    }
    return texts;
}
