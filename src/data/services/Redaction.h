#pragma once

#include <QString>

namespace kavro {

// Hides query strings and "token=" values in a text meant for a log or an error message, so a
// URL's secrets (the download token, a session id) never reach the terminal or the user.
QString redactSecrets(QString text);

}  // namespace kavro
