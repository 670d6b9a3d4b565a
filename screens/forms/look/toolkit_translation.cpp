// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <utility>

#include "forms.h"

namespace forms {
namespace {

QString& PendingTranslation() {
    static QString file;
    return file;
}

}  // namespace

void KeepToolkitTranslation(QString file) {
    PendingTranslation() = std::move(file);
}

void UseToolkitTranslation() {
    const QString file = std::exchange(PendingTranslation(), QString());
    if (file.isEmpty()) {
        return;
    }
    auto* translation = new QTranslator(QCoreApplication::instance());
    if (!translation->load(file)) {
        delete translation;
        throw RuntimeError(
            {.english = "the built-in translation " + file.toStdString() + " cannot be loaded",
             .russian = "встроенный перевод " + file.toStdString() + " не загружается"});
    }
    QCoreApplication::installTranslator(translation);
}

}  // namespace forms
