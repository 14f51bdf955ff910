#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace velkor::test {

// Waits, from a timer, for the next modal window of type T and hands it to
// answer, which must close it. Finished() tells whether that happened.
class ModalAnswer {
public:
    // Only a window of that object name, when one is given.
    template <typename T>
    static std::shared_ptr<ModalAnswer> Next(std::function<void(T&)> answer, const QString& name = {}) {
        return Start([answer, name](QWidget* modal) {
            auto* typed = qobject_cast<T*>(modal);
            if (!typed || (!name.isEmpty() && modal->objectName() != name)) return false;
            answer(*typed);
            return true;
        });
    }
    bool Finished() const { return finished_; }
    // Stops every answer still waiting, so none outlives its test.
    static void CancelAll();

private:
    static std::shared_ptr<ModalAnswer> Start(std::function<bool(QWidget*)> answer);
    void Poll(std::shared_ptr<ModalAnswer> self, int triesLeft);

    std::function<bool(QWidget*)> answer_;
    QWidget* seen_ = nullptr;
    bool finished_ = false;
    bool cancelled_ = false;
};

}  // namespace velkor::test
