#pragma once

#include <QImage>

#include <optional>
#include <utility>

// The controllers' published fields: assigning one announces it only when its value changed.
namespace published {

template <typename T> bool same(const T& a, const T& b) {
    return a == b;
}

// Pictures count as changed unless they are the very same picture: comparing their pixels on every slider
// step would cost more than the redraw it saves.
inline bool same(const std::optional<QImage>& a, const std::optional<QImage>& b) {
    return a.has_value() == b.has_value() && (!a || a->cacheKey() == b->cacheKey());
}

template <typename Owner, typename T, typename Signal>
void assign(Owner* owner, T& field, T value, Signal signal) {
    if (same(field, value)) {
        return;
    }
    field = std::move(value);
    emit(owner->*signal)();
}

} // namespace published
