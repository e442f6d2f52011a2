/*
 * Reads and writes plain text on the system clipboard; without a clipboard, text() returns a null
 * string and setText() does nothing.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kavro {

QString Clipboard::text() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

void Clipboard::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

}  // namespace kavro
