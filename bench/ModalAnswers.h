#pragma once

// Answers for the dialogs that a window's slot opens while a benchmark drives it: each step runs
// on the next modal window, in order, from a zero-delay timer.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace QuandorBench {

class ModalAnswers {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalAnswers(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_steps.empty())
                return;
            m_last = modal;
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(modal);
        });
        m_timer.start();
    }

private:
    std::deque<Step> m_steps;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

} // namespace QuandorBench
