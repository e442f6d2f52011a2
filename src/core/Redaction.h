#pragma once

#include <QString>

namespace kavro {

// Hides query strings and "token=" values in a text meant for a log or an error message:
// the query of an http(s) address becomes "?…" and any "token=<value>" becomes "token=…".
QString redactSecrets(QString text);

}  // namespace kavro
