/*
 * Keeps the player's balances equal in memory and in the preference store. loadSaved fills the
 * static fields from the store and has to run before the first receive or spend call, because
 * those change the field and write the full result over the stored value. Each such change goes
 * through storeCounter, which saves at once.
 */
#include "core/Globals.h"

#include "core/PrefKeys.h"
#include "platform/prefs/PreferenceStore.h"

namespace {

void storeCounter(const char* key, int value) {
    prefs::PreferenceStore& s = prefs::store();
    s.setInt(key, value);
    s.save();
}

}  // namespace

void Globals::loadSaved() {
    using namespace core::keys;
    prefs::PreferenceStore& s = prefs::store();
    const std::pair<const char*, int> seeds[] = {
        {kBpoints, 0}, {kCasesI_count, 1}, {kCasesII_count, 1}, {kCasesIII_count, 1}, {kCasesIV_count, 1}};
    // Seeds absent keys only, so a stored 0 stays 0 and a player who has used up the cases gets no
    // new one at the next load.
    for (const auto& [key, value] : seeds)
        if (!s.hasKey(key)) s.setInt(key, value);
    // Seeds the stored name; the nickname field is not changed here.
    if (!s.hasKey(kNickname)) s.setString(kNickname, "player");

    // This key gets no seed; a value other than 1 means off.
    AutoR = s.getInt(kEnableAutoR) == 1;
    points = s.getInt(kBpoints);
    CasesI_count = s.getInt(kCasesI_count);
    CasesII_count = s.getInt(kCasesII_count);
    CasesIII_count = s.getInt(kCasesIII_count);
    CasesIV_count = s.getInt(kCasesIV_count);
    s.save();
}

void Globals::receivePoints(int summ) {
    // With 30 points, receiving 20 stores the new total 50, not the difference.
    points += summ;
    storeCounter(core::keys::kBpoints, points);
}

void Globals::spendPoints(int summ) {
    points -= summ;
    storeCounter(core::keys::kBpoints, points);
}

void Globals::receiveCasesI(int quant) {
    CasesI_count += quant;
    storeCounter(core::keys::kCasesI_count, CasesI_count);
}

void Globals::spendCasesI(int quant) {
    CasesI_count -= quant;
    storeCounter(core::keys::kCasesI_count, CasesI_count);
}

void Globals::receiveCasesII(int quant) {
    CasesII_count += quant;
    storeCounter(core::keys::kCasesII_count, CasesII_count);
}

void Globals::spendCasesII(int quant) {
    CasesII_count -= quant;
    storeCounter(core::keys::kCasesII_count, CasesII_count);
}

void Globals::receiveCasesIII(int quant) {
    CasesIII_count += quant;
    storeCounter(core::keys::kCasesIII_count, CasesIII_count);
}

void Globals::spendCasesIII(int quant) {
    CasesIII_count -= quant;
    storeCounter(core::keys::kCasesIII_count, CasesIII_count);
}

void Globals::receiveCasesIV(int quant) {
    CasesIV_count += quant;
    storeCounter(core::keys::kCasesIV_count, CasesIV_count);
}

void Globals::spendCasesIV(int quant) {
    CasesIV_count -= quant;
    storeCounter(core::keys::kCasesIV_count, CasesIV_count);
}
