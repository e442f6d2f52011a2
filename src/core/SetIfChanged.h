#pragma once

#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <utility>

namespace kavro {

// The usual property setter: stores `value` in `field` and emits `changed` on `object` when
// the two differ. A signal with one parameter gets the stored value, one without gets
// nothing. Returns whether it changed, for setters with more to do then.
template <typename Object, typename Owner, typename T, typename U, typename... Args,
          typename Same = std::equal_to<>>
bool setIfChanged(Object* object, T& field, U&& value, void (Owner::*changed)(Args...), Same same = {}) {
    static_assert(std::is_base_of_v<Owner, Object>, "the signal belongs to another class");
    static_assert(sizeof...(Args) <= 1, "a change signal carries the new value or nothing");
    if (same(std::as_const(field), std::as_const(value)))
        return false;
    field = std::forward<U>(value);
    if constexpr (sizeof...(Args) == 0)
        Q_EMIT(object->*changed)();
    else
        Q_EMIT(object->*changed)(field);
    return true;
}

// For sizes and widths in QML units, where a rounding difference is no change.
inline constexpr auto fuzzySame = [](qreal a, qreal b) { return qFuzzyCompare(a, b); };

}  // namespace kavro
