/*
 * Lists failed records in a window beside the panes and hands the chosen one to the select
 * callback. Show lays a new model over the caller's list and keeps a pointer to it without copying
 * it, so Forget has to run before that list changes or goes away. A record is chosen by becoming
 * the current row or by being activated, and both look it up by row number.
 */
#include "ui/failed_records_dialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/widget_text.h"

namespace velkor {

namespace {

// The records' lines made only as they are shown: a run may fail millions.
class FailedRecordsModel : public QAbstractListModel {
public:
    FailedRecordsModel(QObject* parent, const FailureList& records)
        : QAbstractListModel(parent), records_(records) {}
    int rowCount(const QModelIndex& parent) const override {
        // The list is flat, so a valid parent, itself a row, has no children. Qt counts rows in
        // int, hence the cap at INT_MAX.
        return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(records_.Size(), INT_MAX));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const FailedRecord record = records_.At(static_cast<std::size_t>(index.row()));
        const QString where = record.entry.empty() ? QString() : QString::fromUtf8(record.entry) + ":";
        return where + QString::number(record.line) + ": " + FromCodePage(record.message);
    }

private:
    const FailureList& records_;
};

}  // namespace

FailedRecordsDialog::FailedRecordsDialog(QWidget* parent, std::function<void(const FailedRecord&)> select)
    : QDialog(parent), list_(new QListView(this)), select_(std::move(select)) {
    setObjectName("FailedRecords");
    setWindowTitle("Velkor - Failed records");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel("Choose a record to select its line in the input pane.", this);
    list_->setObjectName("FailedRecordsList");
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(hint);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    // Return in the list chooses its record; it does not close the list.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    // Activating the row that is already current raises no currentChanged, so this handler answers
    // then. records_ is null before the first Show and after Forget.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && records_) select_(records_->At(static_cast<std::size_t>(index.row())));
    });
    resize(560, 320);
}

void FailedRecordsDialog::Show(const FailureList& records) {
    records_ = &records;
    QAbstractItemModel* old = list_->model();
    // setModel gives the view a new selection model, so currentChanged is connected afresh below
    // on each Show. The old model is deleted only after the view has let go of it.
    list_->setModel(new FailedRecordsModel(list_, records));
    delete old;
    // A click, or Enter on the current row, shows the record's line.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) select_(records_->At(static_cast<std::size_t>(current.row())));
            });
    show();
    raise();
    activateWindow();
    list_->setFocus();
}

void FailedRecordsDialog::KeepClearOf(const QRect& place) {
    const QRect frame = frameGeometry();
    if (!frame.intersects(place)) return;
    const QScreen* onScreen = screen();
    const QRect room = onScreen ? onScreen->availableGeometry() : QRect();
    int top = place.bottom() + 1;
    // With the room's bottom at 1079, a place from 900 to 919 and a frame 350 high, 920 + 350
    // exceeds 1080, so the top becomes 900 - 350 = 550. Without a known screen the dialog goes
    // below.
    if (!room.isEmpty() && top + frame.height() > room.bottom() + 1) top = place.top() - frame.height();
    move(frame.left(), top);  // a window's position is its frame's
}

void FailedRecordsDialog::Forget() {
    hide();
    QAbstractItemModel* old = list_->model();
    list_->setModel(nullptr);
    delete old;
    records_ = nullptr;
}

}  // namespace velkor
