#pragma once

#include <QDialog>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QListView;

namespace velkor {

// A record the last Append could not convert: the archive's file that holds
// it (its name as the pane shows it; empty for a file that is no archive),
// its line there (for GPX the line of its <wpt>) and why.
struct FailedRecord {
    std::string entry;
    std::size_t line = 0;
    std::string message;  // code page bytes
};

// The failed records of the last Append, listed as velkor-convert --errors
// lists them; choosing one hands it to select (which shows its line). Not
// modal: the panes stay at hand beside it.
class FailedRecordsDialog : public QDialog {
    Q_OBJECT
public:
    FailedRecordsDialog(QWidget* parent, std::function<void(const FailedRecord&)> select);
    // The records to list (kept by the caller while the dialog is open).
    void Show(const std::vector<FailedRecord>& records);
    // Before the records change: the list is emptied and the dialog closed.
    void Forget();
    // Moves the dialog off a place of the screen (the line it selected),
    // below it where the screen has room, else above it.
    void KeepClearOf(const QRect& place);

private:
    QListView* list_;
    std::function<void(const FailedRecord&)> select_;
    const std::vector<FailedRecord>* records_ = nullptr;
};

}  // namespace velkor
