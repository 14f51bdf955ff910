#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

namespace velkor {

// A file dialog's settings and what it remembers between uses: the full
// path last confirmed and the filter entry (from 1) then selected.
struct FileDialogState {
    QStringList filters;  // Qt's "Name (pattern)" form
    QString defaultSuffix;
    bool save = false;
    QString fileName;
    // Where several files may be chosen at once: all that were, in order
    // (fileName is the first).
    bool several = false;
    QStringList fileNames;
    int filterIndex = 1;
    // Entries from this one on (from 1; 0: none) choose a folder: the name
    // of an existing folder is accepted as it is, not opened.
    int firstFolderFilter = 0;
    QByteArray view;  // the dialog's own state (history, sizes, view mode), in memory only
};

// Shows the dialog modally, starting from the remembered name and entry. On
// OK the state remembers the choice and true is returned; on Cancel nothing
// changes.
bool RunFileDialog(QWidget* parent, FileDialogState& state);

}  // namespace velkor
