// SPDX-License-Identifier: GPL-3.0-or-later
#include "built_in_data.h"

namespace forms {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray BuiltInBytes(const QResource& file) {
    if (!file.isValid()) {
        return {};
    }
    if (file.compressionAlgorithm() == QResource::NoCompression) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                       qsizetype(file.size()));
    }
    return file.uncompressedData();
}

}  // namespace forms
