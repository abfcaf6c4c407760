#pragma once

#include "foundations/messageboxes.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtTest>

#include <functional>
#include <optional>

// Records every message box a window shows. By default a box is answered
// from the event loop once the call that showed it has returned, as a user
// would answer the real one (a message is closed, a question answered from
// the queue the test fills; a question with no answer queued fails the
// test); boxes.settle() lets those answers in.
// With holdOpen, boxes stay up until the test closes or answers them, as a
// user who has not clicked yet: meanwhile a message of the same kind takes
// the new text (counted in its updates), as the real boxes do.
class RecordingMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        QString title;
        Icon icon = Icon::None;
        bool question = false;
        std::optional<Answer> byDefault; // what Enter answers to a question
        QString kind;
        int updates = 0; // later texts of the same kind shown in this box
    };

    QList<Shown> shown;
    QList<Answer> answers;
    bool holdOpen = false;
    // Runs while a box is "on screen", so a test can look at the windows then.
    std::function<void()> whileShown;

    void tell(QWidget *, const QString &text, const QString &title, Icon icon, const QString &kind, QObject *receiver,
              std::function<void()> closed) override
    {
        if (holdOpen && !kind.isEmpty()) {
            for (const Waiting &waiting : std::as_const(m_waiting)) {
                if (shown[waiting.index].kind == kind) {
                    shown[waiting.index].text = text;
                    ++shown[waiting.index].updates;
                    return;
                }
            }
        }
        shown.append({text, title, icon, false, std::nullopt, kind, 0});
        if (whileShown)
            whileShown();
        Waiting waiting{shown.size() - 1, receiver, receiver != nullptr, std::move(closed), {}};
        if (holdOpen)
            m_waiting.append(std::move(waiting));
        else
            later(std::move(waiting), Answer::Yes);
    }

    void ask(QWidget *, const QString &text, const QString &title, Icon icon, Answer byDefault, QObject *receiver,
             std::function<void(Answer)> answered) override
    {
        shown.append({text, title, icon, true, byDefault, {}, 0});
        if (whileShown)
            whileShown();
        Waiting waiting{shown.size() - 1, receiver, receiver != nullptr, {}, std::move(answered)};
        if (holdOpen)
            return m_waiting.append(std::move(waiting));
        if (answers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__, __LINE__);
            return later(std::move(waiting), Answer::No);
        }
        later(std::move(waiting), answers.takeFirst());
    }

    // Lets the answers of the boxes shown so far in, and of any they lead to.
    void settle()
    {
        while (m_pending > 0)
            QCoreApplication::processEvents();
    }

    QStringList closeAll() override
    {
        QStringList texts;
        for (const Waiting &waiting : std::exchange(m_waiting, {}))
            texts.append(shown[waiting.index].text);
        return texts;
    }

    // The boxes still up, oldest first.
    int openCount() const { return int(m_waiting.size()); }
    const Shown &open(int i = 0) const { return shown[m_waiting[i].index]; }
    // The user closes the oldest box still up, or answers it.
    void closeOldest(Answer answer = Answer::Yes)
    {
        if (m_waiting.isEmpty())
            return QTest::qFail("no box is up to close", __FILE__, __LINE__);
        finish(m_waiting.takeFirst(), answer);
    }

private:
    struct Waiting
    {
        qsizetype index;
        QPointer<QObject> receiver;
        bool hadReceiver;
        std::function<void()> closed;
        std::function<void(Answer)> answered;
    };
    void later(Waiting waiting, Answer answer)
    {
        ++m_pending;
        QMetaObject::invokeMethod(
            &m_context,
            [this, waiting = std::move(waiting), answer] {
                --m_pending;
                finish(waiting, answer);
            },
            Qt::QueuedConnection);
    }
    static void finish(const Waiting &waiting, Answer answer)
    {
        if (waiting.hadReceiver && !waiting.receiver)
            return;
        if (waiting.closed)
            waiting.closed();
        if (waiting.answered)
            waiting.answered(answer);
    }
    QList<Waiting> m_waiting;
    int m_pending = 0;
    QObject m_context; // answers not yet given go with the boxes
};
