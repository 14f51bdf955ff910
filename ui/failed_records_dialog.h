#pragma once

#include <QDialog>

#include <functional>

#include "conversion/failure_list.h"

class QListView;

namespace velkor {

// The failed records of the last Append, listed as velkor-convert --errors
// lists them; choosing one hands it to select (which shows its line). Not
// modal: the panes stay at hand beside it.
class FailedRecordsDialog : public QDialog {
    Q_OBJECT
public:
    FailedRecordsDialog(QWidget* parent, std::function<void(const FailedRecord&)> select);
    // The records to list (kept by the caller while the dialog is open).
    void Show(const FailureList& records);
    // Before the records change: the list is emptied and the dialog closed.
    void Forget();
    // Moves the dialog off a place of the screen (the line it selected),
    // below it where the screen has room, else above it.
    void KeepClearOf(const QRect& place);

private:
    QListView* list_;
    std::function<void(const FailedRecord&)> select_;
    const FailureList* records_ = nullptr;
};

}  // namespace velkor
