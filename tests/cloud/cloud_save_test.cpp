// cloudsaveManager end to end: the real manager, the save-game client and
// the cloud-save service on loopback, with a provider of a fixed account.
#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/WidgetFactory.h"
#include "remote/CloudSaveUi.h"
#include "remote/CloudTransfer.h"
#include "remote/cloudsaveManager.h"
#include "server/CloudSaveModule.h"
#include "tests/cloud/FakeProvider.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace core::keys;

// Records when the refresh after a load calls its start.
struct StartLog {
    // Name of the probe and engine time of the call, in the order the calls came.
    std::vector<std::pair<std::string, double>> calls;
};
// Stands in for a menu component that the refresh restarts. It writes to the log through a
// reference, so the StartLog has to live as long as frames that may call start() are still run.
class RefreshProbe : public engine::Component {
public:
    RefreshProbe(std::string name, StartLog& log) : name_(std::move(name)), log_(log) {}
    void start() override { log_.calls.emplace_back(name_, engine().time().time()); }

private:
    std::string name_;
    StartLog& log_;
};

// Pads a short list with zeros to the full inventory length, so {1, 5} becomes 1, 5, 0, 0 and so
// on. The comparisons with getIntArray need this, as the stored arrays have full length too.
std::vector<int> slots(std::initializer_list<int> first) {
    std::vector<int> v(first);
    v.resize(kInventorySlots, 0);
    return v;
}

// A device with progress of its own.
void fillProgress() {
    // Twelve integers and two inventories make up the fourteen transferred keys. The values mostly
    // differ from one another, so a value that lands under the wrong key shows up in a comparison.
    prefs::PreferenceStore& s = prefs::store();
    const std::map<std::string, int> ints = {
        {kBpoints, 1234},      {kRank, 56},         {kCasesI_count, 2}, {kCasesII_count, 0},
        {kCasesIII_count, 7},  {kCasesIV_count, 1}, {kCurrInvID, 9},    {kCurrInvSlot, 3},
        {kInvKnivesCount, 4},  {kCurrInvIDGloves, 5}, {kCurrInvSlotGloves, 1}, {kInvGlovesCount, 2}};
    for (const auto& [k, v] : ints) s.setInt(k, v);
    s.setIntArray(kKnivesSlotsID, slots({1, 14, 22, 9}));
    s.setIntArray(kGlovesSlotsID, slots({1, 5}));
    s.save();
}

// Takes the text of each transfer step as it stands now, keyed by preference name. Comparing two
// such maps, one from before and one from after a transfer, shows whether any of the fourteen
// values changed.
std::map<std::string, std::string> progressTexts() {
    std::map<std::string, std::string> out;
    for (const auto& step : remote::cloudSaveSteps()) out[step.key] = remote::cloudSaveText(step);
    return out;
}

// Fifteen captions for fourteen steps, because 0/14 is shown before the first step is done.
std::vector<std::string> allCaptions() {
    std::vector<std::string> c;
    for (int i = 0; i <= 14; ++i) c.push_back(std::to_string(i) + "/14");
    return c;
}

// Each test gets its own server, engine and store. The tests either run a transfer directly
// through transfer() or press the manager's Save and Load in a menu built by menu(); both talk to
// the same server with the account of the installed provider.
class CloudSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        // The order matters: the settings are reloaded first and then pointed at the test server,
        // since a reload afterwards would drop that address. TearDown reloads once more for the
        // same reason, so that later tests don't inherit the address of a server that is gone.
        core::reloadSettings();
        core::pointHttpServicesAt(core::settings(), server_.url(""));
        secret_ = server_.modules().secrets()->get(server::kCloudSaveSecretName);
        freshDevice();
    }
    void TearDown() override { core::reloadSettings(); }

    // Replaces the installed store, so values written earlier are no longer reachable through
    // prefs::store(). What a load brings back after this has come from the server.
    static void freshDevice() { prefs::installStore(prefs::PreferenceStore::open("")); }

    // Runs one whole transfer without a menu and returns its result. The wait is bounded by the 60
    // second timeout, so callers check finished or errors before relying on the values. The
    // captions vector is written to during the call and must outlive it.
    remote::CloudTransferResult transfer(bool save, std::vector<std::string>* captions = nullptr) {
        remote::CloudTransferOptions o;
        o.save = save;
        o.secretKey = secret_;
        o.timeoutSeconds = 60.0;
        if (captions) o.onCaption = [captions](const std::string& c) { captions->push_back(c); };
        return remote::runCloudTransfer(engine_, o);
    }

    // A menu with the cloud-save scene data and probes for the seven refresh targets.
    cloudsaveManager& menu(StartLog& log, const std::string& secret) {
        engine::GameObject& canvas = ui::makeCanvas(engine_, "menuCanvas");
        remote::CloudSaveUiOptions o;
        o.secretKey = secret;
        cloudsaveManager& m = remote::buildCloudSaveUi(engine_, canvas, o);
        engine::GameObject& probes = engine_.createObject("menuComponents");
        // The two arrays run in parallel: names[i] is the label logged for targets[i]. Keep them
        // in step when a target is added, and adjust the loop bound and the expected order in the
        // tests too.
        engine::Ref<engine::Component>* targets[] = {&m._invManager,      &m._caseManager,     &m._shopManager,
                                                     &m._multiplayerManager, &m._platformManager, &m._modeManager,
                                                     &m._ranksManager};
        const char* names[] = {"inv", "case", "shop", "multiplayer", "platform", "mode", "ranks"};
        for (int i = 0; i < 7; ++i) *targets[i] = &probes.addComponent<RefreshProbe>(names[i], log);
        // This frame gives the manager and the probes their regular first start, which also hides
        // the progress panel. Clearing the log afterwards leaves just the calls made by a refresh
        // to be counted.
        engine_.runFrame(1.0 / 60.0);
        log.calls.clear();  // their own first start
        return m;
    }

    // Declaration order counts here: client_ is built from engine_ and so comes after it, and
    // destruction runs in reverse, with the server going last.
    testutil::TestServer server_;
    engine::Engine engine_;
    http::Client client_{engine_};
    std::string secret_;
};

// Saves a filled store, swaps in a fresh one and loads, then compares the texts of all fourteen
// keys with those taken before the save.
TEST_F(CloudSave, SaveThenLoadOnAFreshDeviceRestoresTheFourteenValuesByteForByte) {
    testutil::ProviderScope provider("ana", "g-4711");
    fillProgress();
    const auto before = progressTexts();
    // Pins the text length of a full inventory, so a change to the encoding or the slot count is
    // noticed before anything is sent.
    ASSERT_EQ(before.at(kKnivesSlotsID).size(), 268u);

    std::vector<std::string> saveCaptions;
    const auto saved = transfer(true, &saveCaptions);
    ASSERT_TRUE(saved.finished);
    EXPECT_EQ(saved.errors, 0);
    EXPECT_EQ(saveCaptions, allCaptions());

    freshDevice();
    // A value that the saved progress does not contain, so finding 1234 later proves that the
    // refresh has written Globals again.
    Globals::points = -1;
    std::vector<std::string> loadCaptions;
    const auto loaded = transfer(false, &loadCaptions);
    ASSERT_TRUE(loaded.finished);
    EXPECT_EQ(loaded.errors, 0);
    EXPECT_EQ(loadCaptions, allCaptions());
    EXPECT_EQ(progressTexts(), before);
    EXPECT_EQ(prefs::store().getIntArray(kKnivesSlotsID), slots({1, 14, 22, 9}));
    EXPECT_EQ(prefs::store().getInt(kCasesIII_count), 7) << "an integer, not a text";
    EXPECT_EQ(Globals::points, 1234) << "the refresh reloads Globals";
    // rfind with position 0 can match at the very start alone, which makes this a prefix check:
    // bpoints has to be the first of the values.
    EXPECT_EQ(remote::cloudTransferJson(loaded).rfind("{\"action\": \"load\", \"steps\": 14, \"errors\": 0, \"values\": {\"bpoints\": \"1234\", ", 0), 0u);
    EXPECT_EQ(saved.values, loaded.values);
}

// The wrong key makes the server refuse each of the fourteen requests. The load must count them
// all as failed, leave the store as it was, and still run the refresh to its end.
TEST_F(CloudSave, LoadAnsweredWithErrorsChangesNothingAndStillRefreshesInOrder) {
    testutil::ProviderScope provider("ana", "g-4711");
    fillProgress();
    const auto before = progressTexts();
    StartLog log;
    cloudsaveManager& m = menu(log, "not-the-key");
    engine::GameObject* panel = engine_.findIncludingInactive("menuCanvas/cloudProgressPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf()) << "hidden when the manager starts";

    Globals::points = -1;
    m.Load();
    EXPECT_TRUE(panel->activeSelf());
    engine::Ref<cloudsaveManager> ref(&m);
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return !ref->running; }, 60.0));
    EXPECT_EQ(m.failedTransfers, 14);
    EXPECT_EQ(progressTexts(), before);
    // Nothing was loaded, so 1234 comes from the local store: the refresh rereads it even when all
    // transfers failed.
    EXPECT_EQ(Globals::points, 1234);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(m._progr->text, "14/14");

    const std::vector<std::string> order = {"inv", "case", "shop", "multiplayer", "platform", "mode", "ranks"};
    ASSERT_EQ(log.calls.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(log.calls[i].first, order[i]);
        if (i > 0) {
            // The times are sums of frame lengths in floating point, so the tolerance keeps a gap
            // of just under 0.1 from failing.
            EXPECT_GE(log.calls[i].second - log.calls[i - 1].second, 0.1 - 1e-6) << "0.1 s between actions";
        }
    }
    auto rows = server_.modules().storage()->execute("SELECT COUNT(*) FROM cloudsave_accounts");
    EXPECT_EQ(server::sqlInt(rows.rows.at(0).at(0)), 0) << "a wrong key reaches no account";
}

// Here the server does hold a value for both inventories, the empty text, and it equals the local
// one. That differs from an inventory with no row on the server, which the next test expects to
// count as an error.
TEST_F(CloudSave, AStoreWithoutInventoriesYetSavesAndLoadsWithoutErrors) {
    testutil::ProviderScope provider("ana", "g-4711");
    ASSERT_EQ(transfer(true).errors, 0);  // both inventory texts still empty
    freshDevice();
    const auto loaded = transfer(false);
    ASSERT_TRUE(loaded.finished);
    EXPECT_EQ(loaded.errors, 0) << "the same empty text as the local one changes nothing";
    EXPECT_EQ(prefs::store().getString(kKnivesSlotsID), "");
}

TEST_F(CloudSave, ReceivedTextsThatAreNoValueOfTheirKeyKeepTheLocalOnes) {
    testutil::ProviderScope provider("ana", "g-4711");
    fillProgress();
    ASSERT_EQ(transfer(true).errors, 0);
    auto* db = server_.modules().storage();
    ASSERT_TRUE(db->execute("UPDATE cloudsave_values SET data_value = ? WHERE data_key = ?", {"12abc", kBpoints}).ok);
    ASSERT_TRUE(db->execute("UPDATE cloudsave_values SET data_value = ? WHERE data_key = ?", {"99999999999", kCasesI_count}).ok);
    ASSERT_TRUE(db->execute("UPDATE cloudsave_values SET data_value = ? WHERE data_key = ?", {"%%%", kKnivesSlotsID}).ok);
    ASSERT_TRUE(db->execute("DELETE FROM cloudsave_values WHERE data_key = ? OR data_key = ?", {kRank, kGlovesSlotsID}).ok);

    freshDevice();
    prefs::store().setInt(kBpoints, 5);
    prefs::store().setInt(kCasesI_count, 3);
    prefs::store().setInt(kRank, 8);
    prefs::store().setIntArray(kKnivesSlotsID, slots({1, 2}));
    prefs::store().setIntArray(kGlovesSlotsID, slots({1, 3}));
    const auto loaded = transfer(false);
    EXPECT_EQ(loaded.errors, 3) << "bpoints, CasesI_count and knives_slotsID refused; nothing saved is no error";
    EXPECT_EQ(prefs::store().getInt(kBpoints), 5);
    EXPECT_EQ(prefs::store().getInt(kCasesI_count), 3) << "out of the int range";
    EXPECT_EQ(prefs::store().getIntArray(kKnivesSlotsID), slots({1, 2}));
    EXPECT_EQ(prefs::store().getIntArray(kGlovesSlotsID), slots({1, 3})) << "nothing saved: the inventory stays";
    EXPECT_EQ(prefs::store().getInt(kRank), 8) << "nothing saved: the local value stays";
    EXPECT_EQ(prefs::store().getInt(kCasesIII_count), 7) << "the other keys still load";
}

TEST_F(CloudSave, NotSignedInSendsNothingRunsTheCaptionsAndStillRefreshes) {
    testutil::ProviderScope provider("ana", "g-4711", false);
    fillProgress();
    const auto before = progressTexts();
    StartLog log;
    cloudsaveManager& m = menu(log, secret_);
    engine::Ref<cloudsaveManager> ref(&m);
    std::vector<std::string> captions;
    m.Save();
    // Samples the caption before each frame and notes it when it has changed, so two captions
    // within one frame would leave a gap in the list. The last one is added after the loop, which
    // means 14/14 has to appear in the same frame in which running drops; seen earlier, it would
    // be listed twice.
    for (int frame = 0; frame < 40 && ref->running; ++frame) {
        if (captions.empty() || captions.back() != m._progr->text) captions.push_back(m._progr->text);
        engine_.runFrame(1.0 / 60.0);
    }
    captions.push_back(m._progr->text);
    EXPECT_FALSE(ref->running) << "a save without sign-in ends within a few frames";
    EXPECT_EQ(captions, allCaptions());
    m.Load();
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return !ref->running; }));
    // The log has not been cleared since menu(), so seven calls in total mean that the load
    // refreshed each target once and the save refreshed none.
    EXPECT_EQ(log.calls.size(), 7u);
    EXPECT_EQ(progressTexts(), before);
    auto rows = server_.modules().storage()->execute("SELECT COUNT(*) FROM cloudsave_accounts");
    EXPECT_EQ(server::sqlInt(rows.rows.at(0).at(0)), 0);
}

TEST_F(CloudSave, OneAccountNeverLoadsAnothersValues) {
    fillProgress();
    {
        testutil::ProviderScope ana("ana", "g-4711");
        ASSERT_EQ(transfer(true).errors, 0);
    }
    freshDevice();
    prefs::store().setInt(kBpoints, 77);
    testutil::ProviderScope bob("bob", "g-0815");
    transfer(false);
    EXPECT_EQ(prefs::store().getInt(kBpoints), 77) << "bob's account holds nothing: his own 77, not ana's 1234";
    EXPECT_FALSE(prefs::store().hasKey(kKnivesSlotsID));
}

// The account is the player's id: after a rename the save is still theirs,
// and a load from an account that holds nothing leaves the device's progress.
TEST_F(CloudSave, ARenameKeepsTheSaveAndAnEmptyAccountKeepsLocalValues) {
    fillProgress();
    const auto saved = progressTexts();
    {
        testutil::ProviderScope ana("ana", "g-4711");
        ASSERT_EQ(transfer(true).errors, 0);
    }
    freshDevice();
    {
        testutil::ProviderScope renamed("ana the quick", "g-4711");
        EXPECT_EQ(transfer(false).errors, 0);
        EXPECT_EQ(progressTexts(), saved);
    }
    freshDevice();
    prefs::store().setInt(kBpoints, 555);
    testutil::ProviderScope newcomer("carl", "g-9999");
    EXPECT_EQ(transfer(false).errors, 0);
    EXPECT_EQ(prefs::store().getInt(kBpoints), 555);
}

}  // namespace
