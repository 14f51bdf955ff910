#include "ui/file_dialogs.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>

namespace velkor {

namespace {

// Qt's dialog opens a folder whose name is chosen; under an entry that
// chooses a folder, the folder is the choice.
class FileOrFolderDialog : public QFileDialog {
public:
    FileOrFolderDialog(QWidget* parent, const FileDialogState& state) : QFileDialog(parent), state_(state) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        const bool folderEntry = state_.firstFolderFilter > 0 &&
                                 state_.filters.indexOf(selectedNameFilter()) + 1 >= state_.firstFolderFilter;
        if (folderEntry && !chosen.isEmpty() && QFileInfo(chosen.constFirst()).isDir()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    const FileDialogState& state_;
};

}  // namespace

bool RunFileDialog(QWidget* parent, FileDialogState& state) {
    FileOrFolderDialog dialog(parent, state);
    dialog.setObjectName(state.save ? "SaveDialog1" : "OpenDialog1");
    // Qt's own dialog everywhere: the same filters, suffix and prompts on
    // every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!state.view.isEmpty()) dialog.restoreState(state.view);
    dialog.setAcceptMode(state.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a name that does not exist is accepted
    if (state.several) {
        // Several are chosen as in a dialog for existing files (the name box
        // then lists them, each in quotes), while one name is taken as before.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
            if (view->objectName() == "listView" || view->objectName() == "treeView")
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    dialog.setNameFilters(state.filters);
    dialog.setDefaultSuffix(state.defaultSuffix);
    if (state.filterIndex >= 1 && state.filterIndex <= state.filters.size()) {
        dialog.selectNameFilter(state.filters.at(state.filterIndex - 1));
    }
    if (!state.fileName.isEmpty()) dialog.selectFile(state.fileName);

    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    state.view = dialog.saveState();
    if (!accepted) return false;
    state.fileName = dialog.selectedFiles().constFirst();
    state.fileNames = state.several ? dialog.selectedFiles() : QStringList{state.fileName};
    state.filterIndex = static_cast<int>(state.filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace velkor
