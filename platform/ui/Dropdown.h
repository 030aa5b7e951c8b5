// A drop-down list of option texts. value is the chosen index; setting it
// clamps to the options and notifies only on a change. A click opens or
// closes the list (the renderer shows it); choose() picks an entry.
#pragma once

#include "platform/ui/Selectable.h"

#include <string>
#include <vector>

namespace ui {

class Dropdown : public Selectable {
public:
    Event<int> onValueChanged;

    const std::vector<std::string>& options() const { return options_; }
    void setOptions(std::vector<std::string> options) {
        options_ = std::move(options);
        if (value_ >= static_cast<int>(options_.size())) value_ = options_.empty() ? 0 : static_cast<int>(options_.size()) - 1;
    }
    int value() const { return value_; }
    void setValue(int index) {
        if (options_.empty()) return;
        if (index < 0) index = 0;
        if (index >= static_cast<int>(options_.size())) index = static_cast<int>(options_.size()) - 1;
        if (index == value_) return;
        value_ = index;
        onValueChanged.invoke(value_);
    }
    void setValueWithoutNotify(int index) {
        if (index >= 0 && index < static_cast<int>(options_.size())) value_ = index;
    }
    // The chosen option's text, empty when there are no options.
    std::string captionText() const { return options_.empty() ? std::string() : options_[static_cast<std::size_t>(value_)]; }

    bool expanded() const { return expanded_; }
    void click() override {
        if (isInteractable()) expanded_ = !expanded_;
    }
    // Picks an entry from the open list and closes it.
    void choose(int index) {
        expanded_ = false;
        if (isInteractable()) setValue(index);
    }

private:
    std::vector<std::string> options_;
    int value_ = 0;
    bool expanded_ = false;
};

}  // namespace ui
