#include "remote/CloudTransfer.h"

#include "platform/engine/Engine.h"
#include "platform/engine/PumpUntil.h"
#include "platform/ui/WidgetFactory.h"
#include "remote/CloudSaveUi.h"
#include "remote/cloudsaveManager.h"

#include <nlohmann/json.hpp>

namespace remote {

namespace {

// Dumping the text as a JSON string adds the quotes and escapes. The replace handler puts a
// replacement character where the text is not valid UTF-8; the default handler would throw.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

CloudTransferResult runCloudTransfer(engine::Engine& e, const CloudTransferOptions& options) {
    CloudTransferResult result;
    result.save = options.save;
    engine::GameObject& canvas = ui::makeCanvas(e, "cloudCanvas");
    CloudSaveUiOptions ui;
    if (!options.url.empty()) ui.url = options.url;
    if (!options.secretKey.empty()) ui.secretKey = options.secretKey;
    cloudsaveManager& manager = buildCloudSaveUi(e, canvas, ui);
    engine::Ref<cloudsaveManager> ref(&manager);
    e.runFrame(1.0 / 60.0);  // start: the panel hides, the account is read
    if (options.save)
        manager.Save();
    else
        manager.Load();

    std::string caption;
    auto report = [&] {
        cloudsaveManager* m = ref.get();
        if (!m || !m->_progr) return;
        const std::string now = m->_progr->text;
        if (now != caption) {
            caption = now;
            if (options.onCaption) options.onCaption(caption);
        }
    };
    engine::pumpUntil(e, [&] {
        report();
        return !(ref && ref->running);
    }, options.timeoutSeconds, {.pause = std::chrono::milliseconds(1)});
    if (cloudsaveManager* m = ref.get()) {
        result.finished = !m->running;
        result.errors = m->failedTransfers;
        if (!result.finished) result.errors = kCloudSaveSteps;
    }
    for (const CloudSaveStep& step : cloudSaveSteps()) result.values.emplace_back(step.key, cloudSaveText(step));
    if (engine::GameObject* holder = ref ? &ref->gameObject() : nullptr) e.destroy(*holder);
    e.destroy(canvas);
    e.runFrame(0.0);
    return result;
}

// Written by hand so that the values keep their transfer order; a default nlohmann object would
// sort them by name.
std::string cloudTransferJson(const CloudTransferResult& result) {
    std::string out = "{\"action\": ";
    out += result.save ? "\"save\"" : "\"load\"";
    out += ", \"steps\": " + std::to_string(result.steps);
    out += ", \"errors\": " + std::to_string(result.errors);
    out += ", \"values\": {";
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        if (i) out += ", ";
        out += quoted(result.values[i].first) + ": " + quoted(result.values[i].second);
    }
    out += "}}";
    return out;
}

}  // namespace remote
