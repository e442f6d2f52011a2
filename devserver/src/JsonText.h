#pragma once

#include <boost/json.hpp>

#include <string>

namespace kavro::devserver {

// JSON text with numbers written the way people and most services write them (7.5, 8.0),
// where Boost.JSON would write 7.5E0.
std::string toJsonText(const boost::json::value& v);

}  // namespace kavro::devserver
