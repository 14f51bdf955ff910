#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>

class QProgressDialog;
class QWidget;

namespace velkor {

// The user stopped a command: nothing is shown for it, and what it would
// have changed stays as it was.
class WorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Progress of a long command in a dialog with Cancel, modal to the window;
// it appears only once the command has taken a while.
class WorkProgress {
public:
    WorkProgress(QWidget* window, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // How far the command is; lets the window draw itself and answer the
    // Cancel button. Throws WorkCancelled once Cancel was pressed.
    void Report(std::uint64_t done, std::uint64_t total);
    // The next stage of the same command, from the start of the bar.
    void Relabel(const QString& label);

    // How long a command runs before the dialog appears (tests shorten it).
    static std::chrono::milliseconds& ShowAfter();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace velkor
