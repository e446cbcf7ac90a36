#include "Player/GradeState.h"

#include <utility>

GradeState::Values GradeState::snapshot() const {
    const std::lock_guard guard(lock_);
    return values_;
}

void GradeState::assign(Values values) {
    // Swap under the lock so the old LUT is released outside it.
    {
        const std::lock_guard guard(lock_);
        std::swap(values_, values);
    }
}
