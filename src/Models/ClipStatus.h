#pragma once

#include <QHashFunctions>

enum class ClipStatus { ready, converting, done, failed };

inline size_t qHash(ClipStatus status, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(status), seed);
}
