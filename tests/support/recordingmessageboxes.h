#pragma once

#include "foundations/messageboxes.h"

#include <QList>
#include <QString>
#include <QtTest>

#include <functional>
#include <optional>

// Records every message box a window shows and answers questions from a
// queue the test fills. A question with no answer queued fails the test.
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
    };

    QList<Shown> shown;
    QList<Answer> answers;
    // Runs while a box is "on screen", so a test can look at the windows then.
    std::function<void()> whileShown;

    void tell(QWidget *, const QString &text, const QString &title, Icon icon) override
    {
        shown.append({text, title, icon, false, std::nullopt});
        if (whileShown)
            whileShown();
    }

    Answer ask(QWidget *, const QString &text, const QString &title, Icon icon, Answer byDefault) override
    {
        shown.append({text, title, icon, true, byDefault});
        if (whileShown)
            whileShown();
        if (answers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__, __LINE__);
            return Answer::No;
        }
        return answers.takeFirst();
    }
};
