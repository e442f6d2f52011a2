/*
 * Computes what the brand logo and the avatars look like, with no state kept between calls. For a
 * photo avatar, avatarPhotoKind sorts the URL first and avatarDataSource then checks and rebuilds
 * the inline kind, giving an empty string when it can't be shown. profileAvatarLook derives a
 * preset avatar's icon size, ring and shadow from the diameter and the selection.
 */
#include "BrandMetrics.h"

#include <QBuffer>
#include <QImageReader>

namespace kavro {

qreal BrandMetrics::logoTextSize(qreal logoSize) { return qBound<qreal>(11.0, logoSize * 0.54, 18.0); }

QString BrandMetrics::avatarInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("U");
    // Keep a surrogate pair whole so an emoji or rare letter is not cut in half.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the result: "ß" becomes "SS".
    return trimmed.left(length).toUpper();
}

QString BrandMetrics::avatarPhotoKind(const QString& photoUrl) {
    if (photoUrl.isEmpty())
        return QStringLiteral("fallback");
    if (photoUrl.startsWith(QStringLiteral("data:")))
        return QStringLiteral("data");
    if (photoUrl.startsWith(QStringLiteral("http://")) || photoUrl.startsWith(QStringLiteral("https://")))
        return QStringLiteral("network");
    return QStringLiteral("fallback");
}

QString BrandMetrics::avatarDataSource(const QString& photoUrl) {
    const qsizetype comma = photoUrl.indexOf(u',');
    if (!photoUrl.startsWith(QStringLiteral("data:")) || comma < 0)
        return {};
    const QByteArray payload = photoUrl.mid(comma + 1).trimmed().toLatin1();
    // Strict decoding rejects the whole payload at the first invalid character instead of skipping
    // it and yielding damaged bytes.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(decoded.decoded);
    QImageReader reader(&buffer);
    // canRead looks at the content to find an image format; it doesn't decode the whole picture,
    // so truncated data can still pass.
    if (!reader.canRead())
        return {};
    // Re-emit with an explicit base64 marker whatever media type the photo claimed.
    return QStringLiteral("data:image/%1;base64,").arg(QString::fromLatin1(reader.format())) +
           QString::fromLatin1(decoded.decoded.toBase64());
}

ProfileAvatarLook BrandMetrics::profileAvatarLook(const AccountProfile& profile, qreal size, bool isSelected) {
    const ProfileAvatarPreset& preset = profile.preset();
    ProfileAvatarLook look;
    look.colors = preset.colors;
    look.icon = preset.icon;
    look.iconSize = size * 0.48;
    if (isSelected) {
        look.borderColor = Qt::white;
        look.borderWidth = 2.5;
    } else {
        look.borderColor = profile.isKids ? QColor::fromRgba(0xFF64D2FF) : QColor::fromRgbF(1, 1, 1, 0.35f);
        look.borderWidth = 1.2;
    }
    // value(0) yields a default colour when the preset has no colours, where an index would be out
    // of range.
    look.shadowColor = preset.colors.value(0);
    look.shadowColor.setAlphaF(isSelected ? 0.5f : 0.3f);
    look.shadowBlur = isSelected ? 16 : 8;
    look.shadowSpread = isSelected ? 1.5 : 0;
    return look;
}

}  // namespace kavro
