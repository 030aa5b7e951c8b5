/*
 * Fits the reference screen into the window by the smaller ratio and centres it.
 */
#include "platform/ui/ReferenceScaler.h"

#include <algorithm>

namespace ui {

void ReferenceScaler::setWindowSize(float width, float height) {
    // Written as negated tests so that NaN is ignored too.
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    scale_ = std::min(width / kReferenceSize.x, height / kReferenceSize.y);
    offset_ = {(width - kReferenceSize.x * scale_) * 0.5f, (height - kReferenceSize.y * scale_) * 0.5f};
}

}  // namespace ui
