// A horizontal slider between minValue and maxValue. Values are clamped to
// the range (and rounded when wholeNumbers is set); listeners get the new
// value and run only when it changes. A touch sets the value from its
// position along the slider's rectangle. The label, when there is one, is
// the first Text among the slider's children.
#pragma once

#include "platform/ui/Selectable.h"

namespace ui {

class Text;

class Slider : public Selectable {
public:
    Event<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    bool wholeNumbers() const { return whole_; }

    // Sets the range (swapped when given the wrong way round) and re-clamps.
    void setRange(float minValue, float maxValue);
    void setWholeNumbers(bool on);
    void setValue(float v);
    void setValueWithoutNotify(float v) { value_ = clampToRange(v); }
    // 0..1 position of the value in the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    // The child label text, or nullptr.
    Text* label() const;

    void pointerDown(engine::vec2 point) override;
    void pointerDrag(engine::vec2 point) override;

private:
    float clampToRange(float v) const;
    void setFromPoint(engine::vec2 point);

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
    bool whole_ = false;
};

}  // namespace ui
