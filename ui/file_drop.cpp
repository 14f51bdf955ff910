#include "ui/file_drop.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velkor {

FileDrop::FileDrop(QWidget& window, std::function<void(const std::string& path)> onDrop)
    : QObject(&window), onDrop_(std::move(onDrop)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    // The panes and boxes take drops of their own: they must ask here first.
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
}

std::string FileDrop::SingleLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    // The URL's percent escapes are the name's bytes; decoded as text, a
    // byte that is no UTF-8 would be lost.
    const QUrl& url = urls.front();
    const QString host = url.host();
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return host.isEmpty() ? path.toStdString()
                          : "//" + QFile::encodeName(host).toStdString() + path.toStdString();
}

bool FileDrop::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return false;
    const std::string path = SingleLocalFile(drop->mimeData());
    if (path.empty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) onDrop_(path);
    return true;
}

}  // namespace velkor
