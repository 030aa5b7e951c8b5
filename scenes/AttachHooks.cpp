/*
 * Keeps one process-wide table of hooks and calls those of a given role in the order they were
 * registered.
 */
#include "scenes/AttachHooks.h"

#include <map>

namespace scenes {
namespace {

struct Entry {
    Role role;
    AttachHook hook;
};

std::map<int, Entry>& hooks() {
    static std::map<int, Entry> h;
    return h;
}
int nextId = 1;

}  // namespace

int addAttachHook(Role role, AttachHook hook) {
    int id = nextId++;
    hooks().emplace(id, Entry{role, std::move(hook)});
    return id;
}

void removeAttachHook(int id) { hooks().erase(id); }
void clearAttachHooks() { hooks().clear(); }

void runAttachHooks(Role role, engine::GameObject& object, const MapScene& scene, int index) {
    // Iterating the copy also means that hooks added or removed during this run count only from
    // the next one.
    auto snapshot = hooks();  // a hook may register further hooks
    for (auto& [id, entry] : snapshot)
        if (entry.role == role) entry.hook(object, scene, index);
}

}  // namespace scenes
