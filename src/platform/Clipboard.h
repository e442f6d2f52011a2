#pragma once

#include <QString>

namespace kavro {

// The system clipboard, plain text only (no rich text, pictures or file lists).
class Clipboard {
public:
    // The clipboard's plain text; empty when it holds none.
    static QString text();
    static void setText(const QString& text);
};

}  // namespace kavro
