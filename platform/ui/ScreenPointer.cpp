#include "platform/ui/ScreenPointer.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/DropdownLayout.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Rect.h"

namespace ui {

InputField* focusedField(const engine::Engine& engine) {
    for (InputField* field : engine.findObjectsOfType<InputField>())
        if (field->focused()) return field;
    return nullptr;
}

Selectable* ScreenPointer::touch(int touchId, engine::vec2 windowPoint, PointerPhase phase) {
    const engine::vec2 reference = scaler_.toReference(windowPoint);
    if (phase == PointerPhase::Down) {
        // A press ends text entry elsewhere, as leaving the field would.
        if (InputField* field = focusedField(engine_); field && dispatcher_.hitTest(reference) != field)
            field->endEdit();
        if (dropdownRowPress(reference)) return nullptr;
    }
    return dispatcher_.dispatch(touchId, reference, phase);
}

// An open drop-down owns the next press: a row picks its option, anywhere
// else closes the list.
bool ScreenPointer::dropdownRowPress(engine::vec2 reference) {
    for (Dropdown* dropdown : engine_.findObjectsOfType<Dropdown>()) {
        if (!dropdown->expanded()) continue;
        const Rect base = screenRectOf(dropdown->gameObject());
        for (int i = 0; i < static_cast<int>(dropdown->options().size()); ++i) {
            if (dropdownRowRect(base, i).contains(reference)) {
                dropdown->choose(i);
                return true;
            }
        }
        dropdown->click();
        return true;
    }
    return false;
}

bool ScreenPointer::pressControl(int touchId, const std::string& control) {
    engine::GameObject* o = engine_.find(control);
    if (!o) return false;
    const engine::vec2 at = screenRectOf(*o).center();
    keyPoints_[touchId] = at;
    dispatcher_.dispatch(touchId, at, PointerPhase::Down);
    return true;
}

void ScreenPointer::releaseControl(int touchId) {
    const auto it = keyPoints_.find(touchId);
    const engine::vec2 at = it == keyPoints_.end() ? engine::vec2{} : it->second;
    if (it != keyPoints_.end()) keyPoints_.erase(it);
    dispatcher_.dispatch(touchId, at, PointerPhase::Up);
}

}  // namespace ui
