/*
 * Mirrors the state of the download queue on a bar, polled on every update. The queue component is
 * searched for until found and then kept; its byte counts feed both the caption, through
 * progressText, and the width of the fill.
 */
#include "frontend/bundles/BundleProgress.h"

#include "frontend/bundles/LoadBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"

#include <algorithm>
#include <cstdio>

namespace frontend {

// A kB is 1000 bytes here: 1536 of 20000 gives "1.5 of 20.0 kB". An expected size of 0 or below
// counts as unknown and is left out.
std::string progressText(std::size_t received, long long expected) {
    char out[64];
    const double kb = static_cast<double>(received) / 1000.0;
    if (expected > 0)
        std::snprintf(out, sizeof out, "%.1f of %.1f kB", kb, static_cast<double>(expected) / 1000.0);
    else
        std::snprintf(out, sizeof out, "%.1f kB", kb);
    return out;
}

void BundleProgress::update() {
    if (!queue_) queue_ = engine::Ref<LoadBundle>(engine().findObjectOfType<LoadBundle>(true));
    engine::GameObject* shown = bar.get();
    if (!shown) return;
    LoadBundle* q = queue_.get();
    // The queue must not be empty either, because front() is read below.
    const bool busy = q && q->isloading && !q->loading_queue.empty();
    if (shown->activeSelf() != busy) shown->setActive(busy);
    if (!busy) return;
    const std::size_t received = q->receivedBytes();
    const long long expected = q->expectedBytes();
    if (caption) {
        const std::string& name = q->loading_queue.front();
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is shown.
        caption->text = "Downloading " + name.substr(name.rfind('/') + 1) + ": " + progressText(received, expected);
    }
    if (ui::RectTransform* f = fill.get()) {
        // 2500 of 10000 bytes is 0.25, or 150 of the default 600 units. The clamp stops the bar at
        // full width when more arrives than was announced.
        const float share =
            expected > 0 ? std::clamp(static_cast<float>(received) / static_cast<float>(expected), 0.0f, 1.0f) : 0.0f;
        f->sizeDelta.x = fullWidth * share;
    }
}

}  // namespace frontend
