#pragma once

#include <QLoggingCategory>

#include <cstdint>

// What the parts of ClipPreviewPlayer share about their mpv handle: the log category of mpv's messages
// and the tags that tell mpv's replies and property notices apart.
Q_DECLARE_LOGGING_CATEGORY(lcMpv)

namespace playermpv {

// Reply tags of asynchronous commands: the kind in the top bits, a serial or seek generation below.
constexpr std::uint64_t tagKindShift = 56;
constexpr std::uint64_t tagValueMask = (std::uint64_t(1) << tagKindShift) - 1;
enum class Reply : std::uint64_t { none = 0, load = 1, seek = 2 };

constexpr std::uint64_t makeTag(Reply kind, std::uint64_t value) {
    return (std::uint64_t(kind) << tagKindShift) | (value & tagValueMask);
}

// Observed properties.
constexpr std::uint64_t eofObservation = 1;
constexpr std::uint64_t colourMatrixObservation = 2;
constexpr std::uint64_t timeObservation = 3;

} // namespace playermpv
