/*
 * Cuts http(s) queries off after the "?" up to whitespace or "#", so fragments stay, then blanks
 * token values in what remains.
 */
#include "Redaction.h"

#include <QRegularExpression>

namespace kavro {

QString redactSecrets(QString text) {
    static const QRegularExpression query(QStringLiteral(R"((https?://[^\s?#]*)\?[^\s#]*)"));
    static const QRegularExpression token(QStringLiteral(R"((token=)[^&\s#"]*)"), QRegularExpression::CaseInsensitiveOption);
    text.replace(query, QStringLiteral("\\1?…"));
    text.replace(token, QStringLiteral("\\1…"));
    return text;
}

}  // namespace kavro
