/*
 * Rethrows the stored exception to read its message; a null pointer or a type outside
 * std::exception keeps the default text.
 */
#include "DetachedTask.h"

#include <QTextStream>

#include <stdexcept>

namespace kavro {

void reportTaskFailure(const QString& context, const std::exception_ptr& error) {
    QString what = QStringLiteral("error desconocido");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    QTextStream(stdout) << "[KAVRO]: " << context << ": " << what << Qt::endl;
}

}  // namespace kavro
