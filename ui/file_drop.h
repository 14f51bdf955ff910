#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QMimeData;
class QWidget;

namespace velkor {

// Lets one local file be dropped anywhere on a window. A drag that carries
// URLs is taken here before any control sees it: one local file is accepted
// and handed to onDrop; several files, or anything that is not a local file,
// are refused (the "not allowed" cursor). Drags of plain text are left to
// the controls, as before.
class FileDrop : public QObject {
    Q_OBJECT
public:
    FileDrop(QWidget& window, std::function<void(const std::string& path)> onDrop);

    // The one local file the data names, as the bytes of its name (which
    // need not be UTF-8), or an empty text.
    static std::string SingleLocalFile(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string& path)> onDrop_;
};

}  // namespace velkor
