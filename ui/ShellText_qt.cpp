#include <QFile>

#include "ui/ShellText.h"

QString ApplicationTitle(std::string_view executablePath) {
    // Only the file name counts: it is cut from the bytes before decoding, so that no folder's
    // bytes can reach the title. (Without a "/", npos + 1 is 0: the whole path is the name.)
    const auto name = executablePath.substr(executablePath.find_last_of('/') + 1);
    const QString decoded =
        QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    const auto [first, rest] = SplitTitle(
        std::u16string_view(QStringView(decoded).utf16(), static_cast<std::size_t>(decoded.size())),
        std::u16string_view(u"/"));
    return QStringView(first).toString() + QStringView(rest).toString().toLower();
}
