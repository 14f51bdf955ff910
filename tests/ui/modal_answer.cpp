/*
 * Answers modal windows from chained single-shot timers, which keep firing inside the event loop
 * that a blocking dialog runs. Each pending timer holds its answer alive, while the shared list
 * keeps weak references, needed just for cancelling.
 */
#include "tests/ui/modal_answer.h"

#include <QApplication>
#include <QTimer>

namespace velkor::test {

namespace {
std::vector<std::weak_ptr<ModalAnswer>>& Waiting() {
    static std::vector<std::weak_ptr<ModalAnswer>> waiting;
    return waiting;
}
}  // namespace

void ModalAnswer::CancelAll() {
    for (const auto& weak : Waiting()) {
        if (auto answer = weak.lock()) answer->cancelled_ = true;
    }
    Waiting().clear();
}

std::shared_ptr<ModalAnswer> ModalAnswer::Start(std::function<bool(QWidget*)> answer) {
    auto self = std::make_shared<ModalAnswer>();
    self->answer_ = std::move(answer);
    // A window already open is skipped, so an answer started from inside a dialog's own answer
    // waits for the next window on top of it.
    self->seen_ = QApplication::activeModalWidget();
    Waiting().push_back(self);
    // 500 retries, 10 ms apart, give up after about five seconds.
    self->Poll(self, 500);
    return self;
}

void ModalAnswer::Poll(std::shared_ptr<ModalAnswer> self, int triesLeft) {
    QTimer::singleShot(10, [self, triesLeft] {
        if (self->cancelled_) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != self->seen_ && modal->isVisible() && self->answer_(modal)) {
            self->finished_ = true;
            return;
        }
        if (triesLeft > 0) {
            self->Poll(self, triesLeft - 1);
        } else if (QWidget* stuck = QApplication::activeModalWidget()) {
            stuck->close();  // never leave a test hanging on a box nobody answers
        }
    });
}

}  // namespace velkor::test
