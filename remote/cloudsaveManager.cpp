#include "remote/cloudsaveManager.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Services.h"
#include "remote/SaveGameClient.h"

#include <charconv>
#include <memory>

namespace remote {

const std::array<CloudSaveStep, kCloudSaveSteps>& cloudSaveSteps() {
    using namespace core::keys;
    using K = CloudValueKind;
    // Saving and loading walk this same table, so a key has one kind in both directions. The array
    // type fixes its size: an extra entry would not compile, but a missing one would leave a null
    // key at the end.
    static const std::array<CloudSaveStep, kCloudSaveSteps> steps{{
        {kBpoints, K::Integer},
        {kRank, K::Integer},
        {kCasesI_count, K::Integer},
        {kCasesII_count, K::Integer},
        {kCasesIII_count, K::Integer},
        {kCasesIV_count, K::Integer},
        {kCurrInvID, K::Integer},
        {kCurrInvSlot, K::Integer},
        {kInvKnivesCount, K::Integer},
        {kKnivesSlotsID, K::IntArray},
        {kCurrInvIDGloves, K::Integer},
        {kCurrInvSlotGloves, K::Integer},
        {kInvGlovesCount, K::Integer},
        {kGlovesSlotsID, K::IntArray},
    }};
    return steps;
}

std::string cloudSaveCaption(int step) { return std::to_string(step) + "/" + std::to_string(kCloudSaveSteps); }

std::string cloudSaveText(const CloudSaveStep& step) {
    const prefs::PreferenceStore& s = prefs::store();
    return step.kind == CloudValueKind::Integer ? std::to_string(s.getInt(step.key)) : s.getString(step.key);
}

}  // namespace remote

namespace {

// A decimal integer that fits an int: an optional '-' and digits, nothing else.
bool parseDecimal(const std::string& text, int& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no leading space or '+'. "12a" fails because reading stops before the
    // end, and "2147483648" because it does not fit a 32-bit int.
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
}

// Runs a routine that waits only on conditions as one wait of the caller, so
// a sequence can wait for each transfer in turn.
engine::WaitUntil finished(engine::Routine routine) {
    // The condition shares ownership of the routine, which keeps it alive for as long as the wait
    // exists.
    auto inner = std::make_shared<engine::Routine>(std::move(routine));
    // Checking the condition is what advances the inner routine. It is given zero time, so a timed
    // wait inside it would see none pass.
    return engine::WaitUntil{[inner] { return inner->tick(0.0, 0.0); }};
}

// Pause between the refresh actions after a load, scaled seconds.
constexpr double kRefreshPause = 0.1;

}  // namespace

void cloudsaveManager::start() {
    showPanel(false);
    takeAccount();
}

void cloudsaveManager::takeAccount() {
    services::GameServices& provider = services::gameServices();
    // Without a sign-in the old account fields stay; InitSave and InitLoad ask again while the
    // name is empty.
    if (!provider.isSignedIn()) return;
    username = provider.userName();
    password = provider.userId();
}

void cloudsaveManager::Save() { startRoutine(InitSave()); }
void cloudsaveManager::Load() { startRoutine(InitLoad()); }

void cloudsaveManager::showPanel(bool on) {
    if (engine::GameObject* panel = _panel.get()) panel->setActive(on);
}

void cloudsaveManager::setCaption(int step) {
    if (ui::Text* text = _progr.get()) text->text = remote::cloudSaveCaption(step);
}

engine::Routine cloudsaveManager::InitSave() {
    // Sign-in may have finished after the menu started.
    if (username.empty()) takeAccount();
    running = true;
    failedTransfers = 0;
    showPanel(true);
    setCaption(0);
    prefs::store().save();
    const auto& steps = remote::cloudSaveSteps();
    for (int i = 0; i < remote::kCloudSaveSteps; ++i) {
        // The caption counts finished transfers: the first value travels under "0/14", the knife
        // list at index 9 under "9/14", and "14/14" appears after the loop.
        setCaption(i);
        const remote::CloudSaveStep& step = steps[static_cast<std::size_t>(i)];
        // The value is read when its own step begins, so a change made during the save still goes
        // up if that key's turn has not come.
        engine::Routine transfer = step.kind == remote::CloudValueKind::Integer
                                       ? DoSave(step.key, prefs::store().getInt(step.key))
                                       : DoSaveInv(step.key);
        // Waiting here keeps this sequence to one transfer at a time.
        co_await finished(std::move(transfer));
    }
    setCaption(remote::kCloudSaveSteps);
    showPanel(false);
    running = false;
}

engine::Routine cloudsaveManager::InitLoad() {
    if (username.empty()) takeAccount();
    running = true;
    failedTransfers = 0;
    showPanel(true);
    setCaption(0);
    const auto& steps = remote::cloudSaveSteps();
    for (int i = 0; i < remote::kCloudSaveSteps; ++i) {
        setCaption(i);
        const remote::CloudSaveStep& step = steps[static_cast<std::size_t>(i)];
        engine::Routine transfer =
            step.kind == remote::CloudValueKind::Integer ? DoLoad(step.key) : DoLoadInv(step.key);
        co_await finished(std::move(transfer));
    }
    setCaption(remote::kCloudSaveSteps);

    // The menu reads the new values: each start doubles as its refresh.
    Globals::loadSaved();
    co_await engine::WaitSeconds{kRefreshPause};
    // Addresses are listed so that each reference is looked up only at its turn. An empty one is
    // skipped but its pause still passes, so the refresh takes at least 8 pauses, 0.8 scaled
    // seconds, with the panel still showing.
    for (engine::Ref<engine::Component>* target : {&_invManager, &_caseManager, &_shopManager, &_multiplayerManager,
                                                   &_platformManager, &_modeManager, &_ranksManager}) {
        if (engine::Component* c = target->get()) c->start();
        co_await engine::WaitSeconds{kRefreshPause};
    }
    showPanel(false);
    running = false;
}

engine::Routine cloudsaveManager::DoSave(std::string id, int value) {
    return upload(std::move(id), std::to_string(value));
}

engine::Routine cloudsaveManager::DoSaveInv(std::string id) {
    // Read before `id` is moved into the call, after which its content can no longer be relied on.
    std::string text = prefs::store().getString(id);
    return upload(std::move(id), std::move(text));
}

// The strings are taken by value because the routine is suspended during the request and may
// outlive its caller's copies.
engine::Routine cloudsaveManager::upload(std::string id, std::string text) {
    // Asked again for each transfer: signing out midway makes the remaining steps fail without a
    // request, and a whole run while signed out ends with failedTransfers at 14.
    if (!services::gameServices().isSignedIn()) {
        ++failedTransfers;
        co_return;
    }
    // The client lives in the suspended routine, so it is still there to be read after the wait.
    remote::SaveGameClient client(url, secretKey, username, password);
    co_await client.store(id, text);
    // A failed upload is not retried; the sequence goes on.
    if (client.isHttpError() || client.isNetworkError()) {
        ++failedTransfers;
        engine::log::warn("cloud save: \"" + id + "\" not saved: " + client.errorText());
    }
}

engine::Routine cloudsaveManager::DoLoad(std::string id) { return download(std::move(id), remote::CloudValueKind::Integer); }
engine::Routine cloudsaveManager::DoLoadInv(std::string id) {
    return download(std::move(id), remote::CloudValueKind::IntArray);
}

engine::Routine cloudsaveManager::download(std::string id, remote::CloudValueKind kind) {
    if (!services::gameServices().isSignedIn()) {
        ++failedTransfers;
        co_return;
    }
    remote::SaveGameClient client(url, secretKey, username, password);
    co_await client.fetch(id);
    if (client.isHttpError() || client.isNetworkError()) {
        ++failedTransfers;
        engine::log::warn("cloud load: \"" + id + "\" kept: " + client.errorText());
        co_return;
    }
    // Nothing saved under the key (a new account, an older save without it):
    // the local value stays. Writing a default here once turned a device's
    // BP 555 into 0 on a load from an empty account.
    if (!client.hasFetchedValue()) {
        engine::log::info("cloud load: \"" + id + "\" kept: nothing saved under it");
        co_return;
    }
    const std::string text = client.fetchedValue(defaultValue);
    prefs::PreferenceStore& s = prefs::store();
    if (kind == remote::CloudValueKind::Integer) {
        int value = 0;
        if (!parseDecimal(text, value)) {
            ++failedTransfers;
            engine::log::warn("cloud load: \"" + id + "\" kept: the service's text is not an integer");
            co_return;
        }
        s.setInt(id, value);
    } else {
        // Stored byte for byte; a text that is not an array (nothing saved
        // yet, or damage on the way) would wipe the inventory, so it is kept out.
        // The same text as the local one (both still unseeded) changes nothing.
        if (text == s.getString(id)) co_return;
        if (!prefs::decodeIntArray(text)) {
            ++failedTransfers;
            engine::log::warn("cloud load: \"" + id + "\" kept: the service's text is not an item list");
            co_return;
        }
        s.setString(id, text);
    }
    s.save();
}
