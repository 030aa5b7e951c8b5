// The download bar of the menu: while the bundle queue fetches a map it
// shows which one and how much has arrived of its announced size (the bar
// fills from the left); hidden while nothing downloads.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace ui {
class Text;
class RectTransform;
}  // namespace ui

namespace frontend {

class LoadBundle;

class BundleProgress : public engine::Component {
public:
    engine::ObjectRef bar;               // shown while a download runs
    engine::Ref<ui::RectTransform> fill;  // its width follows the progress
    engine::Ref<ui::Text> caption;
    float fullWidth = 600.0f;             // reference units at 100 %

    void update() override;

private:
    engine::Ref<LoadBundle> queue_;
};

// "4.2 of 9.9 kB" (or "4.2 kB" without an announced size).
std::string progressText(std::size_t received, long long expected);

}  // namespace frontend
