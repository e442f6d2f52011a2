/*
 * Serialises a Boost.JSON value by walking objects and arrays itself and leaving strings,
 * integers, booleans and null to Boost, so that doubles alone get a different notation.
 */
#include "JsonText.h"

#include <charconv>
#include <cmath>

namespace kavro::devserver {

namespace {

void write(std::string& out, const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto& kv : v.get_object()) {
            if (!first) out += ',';
            first = false;
            out += boost::json::serialize(boost::json::string_view(kv.key()));
            out += ':';
            write(out, kv.value());
        }
        out += '}';
        break;
    }
    case boost::json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto& x : v.get_array()) {
            if (!first) out += ',';
            first = false;
            write(out, x);
        }
        out += ']';
        break;
    }
    case boost::json::kind::double_: {
        const double d = v.get_double();
        // JSON has no literal for NaN or infinity, so they are written as null.
        if (!std::isfinite(d)) {
            out += "null";
            break;
        }
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        std::string s(buf, end);
        // to_chars gives the shortest text that reads back as the same double, so 8.0 comes out as
        // "8". Adding ".0" keeps it a double for the reader, while "7.5" and "1e+30" already show
        // it.
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        out += s;
        break;
    }
    default:
        out += boost::json::serialize(v);
    }
}

}  // namespace

std::string toJsonText(const boost::json::value& v) {
    std::string out;
    write(out, v);
    return out;
}

}  // namespace kavro::devserver
