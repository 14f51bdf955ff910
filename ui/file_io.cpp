#include "file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "code_page.h"
#include "conversion_error.h"

namespace velkor {

std::string ReadWholeFile(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        throw ConversionError("Datei " + ToCodePage(path) +
                              " kann nicht ge\xF6"
                              "ffnet werden");
    }
    std::string bytes;
    const qint64 size = file.size();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        const qint64 got = file.read(bytes.data(), size);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    // A file that grew since its size was taken (or reports none, like a pipe)
    // is read to its end.
    while (!file.atEnd()) {
        const QByteArray more = file.read(1 << 20);
        if (more.isEmpty()) break;
        bytes.append(more.constData(), static_cast<std::size_t>(more.size()));
    }
    return bytes;
}

void WriteWholeFile(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile can lose a failed flush and commit a
    // cut file (seen with a full disk), so every write is checked here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw ConversionError("Datei " + ToCodePage(path) + " kann nicht erstellt werden");
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || file.error() != QFileDevice::NoError || !file.commit()) {
        file.cancelWriting();
        throw ConversionError("Stream-Write-Fehler");
    }
}

}  // namespace velkor
