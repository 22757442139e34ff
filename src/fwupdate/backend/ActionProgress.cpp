/*
 * Turns a done/total count into an absolute percentage and stores it in a shared atomic.
 */
#include "fwupdate/backend/ActionProgress.h"

#include <cmath>
#include <stdexcept>

namespace corvane::fwupdate::backend {

void ActionProgress::Update(int done, int total) const
{
    if (done < 0 || total < 1)
        throw std::invalid_argument("Numerator and denominator must be positive");
    // With done 1, total 3, span 40 and base 10, the fraction is 0.33, 40 × 0.33 = 13.2 truncates
    // to 13, and 23 is stored.
    const float fraction =
        done > total ? 1.0f : std::trunc(100.0f * static_cast<float>(done) / static_cast<float>(total)) / 100.0f;
    target_->store(base_ + static_cast<std::int32_t>(std::trunc(static_cast<float>(span_) * fraction)));
}

} // namespace corvane::fwupdate::backend
