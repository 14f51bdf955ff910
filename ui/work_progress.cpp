/*
 * Scales a command's progress to a thousand steps of a Qt dialog and turns a pressed Cancel into a
 * WorkCancelled thrown from Report or Relabel, on the caller's own stack.
 */
#include "ui/work_progress.h"

#include <QProgressDialog>

namespace velkor {

namespace {
constexpr int kSteps = 1000;
}

std::chrono::milliseconds& WorkProgress::ShowAfter() {
    static std::chrono::milliseconds after{700};
    return after;
}

WorkProgress::WorkProgress(QWidget* window, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, "Cancel", 0, kSteps, window)) {
    dialog_->setObjectName("Progress");
    dialog_->setWindowTitle("Velkor");
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(static_cast<int>(ShowAfter().count()));
    // Relabel reuses the dialog for a later stage, so a full bar must not hide it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

WorkProgress::~WorkProgress() = default;

void WorkProgress::Report(std::uint64_t done, std::uint64_t total) {
    // A total of 0 counts as finished; 3 of 4 gives 750, and 4 of 4 is held at 999.
    const int step = total == 0 ? kSteps : static_cast<int>(done * kSteps / total);
    // Modal, setValue lets the window draw itself and take the Cancel click.
    dialog_->setValue(std::min(step, kSteps - 1));
    if (dialog_->wasCanceled()) throw WorkCancelled();
}

void WorkProgress::Relabel(const QString& label) {
    dialog_->setLabelText(label);
    dialog_->setValue(0);
    if (dialog_->wasCanceled()) throw WorkCancelled();
}

}  // namespace velkor
