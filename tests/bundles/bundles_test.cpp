// The map bundle queue and broker against the real bundle storage on
// loopback, with a real download cache folder; the map search and the
// picture carousel on the engine.
#include "core/Settings.h"
#include "frontend/bundles/BundleProgress.h"
#include "frontend/bundles/BundleScenes.h"
#include "frontend/bundles/KaruselMaker.h"
#include "frontend/bundles/LoadBundle.h"
#include "frontend/bundles/MapsUpdater.h"
#include "frontend/bundles/mapsearchHandler.h"
#include "maps/bundle/MapBundle.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"
#include "scenes/SceneRegistry.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using frontend::BundlePtr;

// An owner that writes down what it hears.
class Listener : public engine::Component, public frontend::BundleOwner {
public:
    // Successes are noted under the bundle's own short name, failures under the full name that was
    // queued, so the expected texts differ: "bhop_eazy" but "failed maps/bhop_eazy".
    void OnObjLoaded(const BundlePtr& b) override { heard.push_back(b->name + (b->fromCache ? "@cache" : "")); }
    void OnObjLoadFailed(const std::string& name, const std::string& error) override {
        heard.push_back("failed " + name);
        lastError = error;
    }
    std::vector<std::string> heard;
    std::string lastError;
};

class Bundles : public ::testing::Test {
protected:
    void SetUp() override {
        prefs::installStore(prefs::PreferenceStore::open(""));
        ASSERT_TRUE(server_.started());
        holder_ = &engine_.createObject("CanvasChat");
        queue_ = &holder_->addComponent<frontend::LoadBundle>();
        // These fields are set before the first frame below, which runs the components' start, and
        // the tests queue names only after that.
        queue_->storageUrl = queue_->cacheBase = server_.url("/bundles/");
        queue_->cacheFolder = cache_.path();
        broker_ = &holder_->addComponent<frontend::MapsUpdater>();
        listener_ = &engine_.createObject("menu").addComponent<Listener>();
        engine_.runFrame(1.0 / 60.0);  // start: platform "android"
    }
    // n is the total heard since the test began, not the number of new answers, and failures count
    // as well. A test that waits again must ask for a higher number.
    bool waitHeard(std::size_t n) {
        return testutil::runFramesUntil(engine_, [&] { return listener_->heard.size() >= n; });
    }
    // The file behind the URL on the server's own disk. Writing to it changes what the next
    // download receives.
    std::filesystem::path served(const std::string& map) const {
        return server_.dataDir() / "bundles" / "androidmaps" / map;
    }
    std::size_t keptFiles() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(cache_.path()), {}));
    }

    // Members are destroyed from the bottom up, so the client goes before its engine, and the
    // engine before the cache folder and the server. The raw pointers below refer to objects the
    // engine owns.
    testutil::TestServer server_;
    testutil::TempDir cache_;
    engine::Engine engine_;
    http::Client client_{engine_};
    engine::GameObject* holder_ = nullptr;
    frontend::LoadBundle* queue_ = nullptr;
    frontend::MapsUpdater* broker_ = nullptr;
    Listener* listener_ = nullptr;
};

TEST_F(Bundles, ABundleIsFetchedKeptByTheBrokerFirstAndThenAnsweredAtOnce) {
    broker_->LoadMap("maps/bhop_eazy", listener_);
    ASSERT_TRUE(waitHeard(1));
    EXPECT_EQ(listener_->heard[0], "bhop_eazy");
    ASSERT_TRUE(broker_->held("maps/bhop_eazy")) << "the broker is told first";
    EXPECT_TRUE(broker_->held("maps/bhop_eazy")->map) << "checked and parsed";
    EXPECT_EQ(keptFiles(), 1u);

    server_.stop();  // nothing may be fetched now
    // No frame runs between this call and the check, and the storage is down, so the second answer
    // can only come from the bundle the broker already holds.
    broker_->LoadMap("maps/bhop_eazy", listener_);
    ASSERT_EQ(listener_->heard.size(), 2u) << "a held bundle answers inside the call";
    EXPECT_TRUE(queue_->loading_queue.empty());
}

TEST_F(Bundles, ANameAlreadyQueuedIsIgnoredWithItsOwner) {
    auto& second = engine_.createObject("other").addComponent<Listener>();
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    queue_->AddToQueue("maps/bhop_eazy", {&second});
    EXPECT_EQ(queue_->loading_queue.size(), 1u);
    ASSERT_TRUE(waitHeard(1));
    // The extra frames give a late answer to the second owner time to show up before its absence
    // is checked.
    engine_.runFrames(5);
    EXPECT_TRUE(second.heard.empty()) << "the second caller's owner is not told";
}

TEST_F(Bundles, TwoBundlesAreFetchedOneAfterTheOtherInOrder) {
    // The names are queued against alphabetical order, so the result can only follow the order of
    // the calls.
    queue_->AddToQueue("maps/kzarg_grassland", {listener_});
    queue_->AddToQueue("maps/bhop_adventure", {listener_});
    ASSERT_TRUE(waitHeard(2));
    EXPECT_EQ(listener_->heard, (std::vector<std::string>{"kzarg_grassland", "bhop_adventure"}));
}

TEST_F(Bundles, AKeptBundleLoadsWhileTheStorageIsDownAndWhateverItServesNow) {
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(1));
    // The replacement is a well-formed bundle whose map is not valid, so fetching it would end in
    // a failure rather than in an outdated success.
    std::ofstream(served("bhop_eazy"), std::ios::binary) << bundle::pack("bhop_eazy", "{}");  // changed at the storage
    server_.stop();
    // Asking the queue directly goes around the broker, which would answer from memory without
    // touching the kept file.
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(2));
    EXPECT_EQ(listener_->heard[1], "bhop_eazy@cache");
}

TEST_F(Bundles, AFailedDownloadDoesNotBlockTheQueueAndATryAfterItSucceeds) {
    const std::string good = queue_->storageUrl;
    // Nothing is expected to listen on port 1, so the connection itself fails. Only storageUrl
    // changes; cacheBase keeps its value.
    queue_->storageUrl = "http://127.0.0.1:1/bundles/";
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    queue_->AddToQueue("maps/bhop_trainingfun", {listener_});
    ASSERT_TRUE(waitHeard(2));
    // The second name is tried although the first failed, and each owner call arrives in queue
    // order.
    EXPECT_EQ(listener_->heard, (std::vector<std::string>{"failed maps/bhop_eazy", "failed maps/bhop_trainingfun"}));
    EXPECT_FALSE(queue_->isloading);
    EXPECT_EQ(keptFiles(), 0u);
    queue_->storageUrl = good;
    // The same name is accepted again, so a failure must have taken it off the queue; a name still
    // waiting there would be ignored.
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(3));
    EXPECT_EQ(listener_->heard[2], "bhop_eazy");
}

// A bundle may be up to 16 MiB: one of 3 MB (past the web client's generic
// 1 MiB answer cap) downloads and loads.
TEST_F(Bundles, ABundleLargerThanOneMegabyteIsFetched) {
    std::ifstream seeded(served("bhop_eazy"), std::ios::binary);
    const bundle::Unpacked real = bundle::unpack(std::string(std::istreambuf_iterator<char>(seeded), {}), "bhop_eazy");
    ASSERT_TRUE(real.ok()) << real.error;
    seeded.close();
    std::ofstream(served("bhop_eazy"), std::ios::binary) << bundle::pack("bhop_eazy", real.content + std::string(3 << 20, ' '));
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(1));
    EXPECT_EQ(listener_->heard[0], "bhop_eazy") << listener_->lastError;
}

TEST_F(Bundles, CorruptTruncatedOrBadMapBundlesAreRefusedAndNeverKept) {
    std::string real;
    {
        std::ifstream in(served("bhop_eazy"), std::ios::binary);
        // Read before the loop below starts to overwrite this very file.
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string flipped = real;
    // Changing a single bit in the middle keeps the length right, so the size check passes and
    // only the checksum can notice.
    flipped[flipped.size() / 2] ^= 1;
    // because is a piece of text the error must contain, which proves that the bundle was refused
    // for the intended reason. The last two are properly packed: one carries another map's name,
    // the other has the right name but JSON that is not a map.
    const struct {
        const char* what;
        std::string bytes;
        const char* because;
    } cases[] = {
        {"garbage", "<html>not found</html>", "not a map bundle"},
        {"truncated", real.substr(0, real.size() - 100), "truncated"},
        {"flipped byte", flipped, "checksum"},
        {"another map's bundle", bundle::pack("bhop_max", "{}"), "not \"bhop_eazy\""},
        {"not a map inside", bundle::pack("bhop_eazy", "{\"format\": 1}"), "bundle maps/bhop_eazy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(served("bhop_eazy"), std::ios::binary | std::ios::trunc) << c.bytes;
        // Answers pile up in the same list over all cases, so each pass waits for one more than it
        // found.
        const std::size_t before = listener_->heard.size();
        queue_->AddToQueue("maps/bhop_eazy", {listener_});
        ASSERT_TRUE(waitHeard(before + 1));
        EXPECT_EQ(listener_->heard.back(), "failed maps/bhop_eazy");
        EXPECT_NE(listener_->lastError.find(c.because), std::string::npos) << listener_->lastError;
        // Nothing may be kept between passes either: a stored copy would be read by the next pass
        // in place of the bytes it has just written.
        EXPECT_EQ(keptFiles(), 0u);
    }
}

TEST_F(Bundles, ACorruptKeptCopyIsThrownAwayAndFetchedAgain) {
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(1));
    // The folder holds a single file at this point, so its first entry is the kept bundle,
    // whatever name the cache gave it.
    const auto kept = std::filesystem::directory_iterator(cache_.path())->path();
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << "garbage";
    queue_->AddToQueue("maps/bhop_eazy", {listener_});
    ASSERT_TRUE(waitHeard(2));
    EXPECT_EQ(listener_->heard[1], "bhop_eazy") << "downloaded, not from the cache";
    // One file again: the fresh download takes the place of the damaged copy instead of lying
    // beside it.
    EXPECT_EQ(keptFiles(), 1u);
}

TEST_F(Bundles, TheMapScenePlacesTheHeldMap) {
    // The scenes must be registered before one can be loaded by name.
    frontend::registerBundleScenes(engine_);
    broker_->LoadMap("maps/bhop_trainingfun", listener_);
    ASSERT_TRUE(waitHeard(1));
    // Loading a scene destroys the objects of the old one. Without this call the broker would go
    // with them, and the map it holds would be gone before the new scene could place it.
    engine_.dontDestroyOnLoad(*holder_);
    ASSERT_TRUE(engine_.scenes().load("bhop_trainingfun"));
    engine_.runFrames(2);
    EXPECT_EQ(engine_.scenes().active().name, "bhop_trainingfun");
    ASSERT_NE(engine_.find("MapsUpdater"), nullptr);
    // This is the scene's own MapsUpdater on an object of that name, not broker_, which sits on
    // CanvasChat. The scene's component places the map that the broker fetched.
    EXPECT_TRUE(engine_.find("MapsUpdater")->getComponent<frontend::MapsUpdater>()->placed());
    EXPECT_NE(engine_.find("level"), nullptr) << "the map's geometry";
    EXPECT_NE(engine_.find("GameManager"), nullptr) << "and its controllers";
    EXPECT_NE(engine_.find("CanvasChat"), nullptr) << "the broker's object was carried over";
}

TEST(MapSearch, ShowsEntriesContainingTheTextExactly) {
    engine::Engine e;
    auto& search = e.createObject("search").addComponent<frontend::mapsearchHandler>();
    // The last name has the text at its end, which shows that a match may start anywhere in a name
    // and not only at its beginning.
    for (const char* name : {"bhop_first", "bkz_noob", "bhop_max", "kzarg_longbhop"})
        search.maps_panel.emplace_back(&e.createObject(name));
    e.runFrame(1.0 / 60.0);  // start shows them all
    auto shown = [&] {
        std::vector<std::string> out;
        for (auto& r : search.maps_panel)
            if (r->activeSelf()) out.push_back(r->name());
        return out;
    };
    EXPECT_EQ(shown().size(), 4u);
    search.updateSearch("bhop");
    EXPECT_EQ(shown(), (std::vector<std::string>{"bhop_first", "bhop_max", "kzarg_longbhop"}));
    search.updateSearch("BHOP");
    EXPECT_TRUE(shown().empty()) << "case-sensitive";
    search.updateSearch("");
    EXPECT_EQ(shown().size(), 4u);
}

TEST(Carousel, FourPicturesTurnAQuarterEachAndSpinAboutTheirMean) {
    engine::Engine e;
    auto& carousel = e.createObject("karusel").addComponent<frontend::KaruselMaker>();
    carousel.sprites = {"a", "b", "c", "d"};
    carousel.rotateSpeed = 90.0f;
    // The carousel calls this once per picture with the parent to build under. The item stands one
    // unit away from that parent, and the picture must sit two levels down, where the check below
    // looks for it.
    carousel.itemTemplate = [&e](engine::GameObject& parent) -> engine::GameObject& {
        auto& item = e.createObject("item", &parent);
        item.transform().setLocalPosition({0.0f, 0.0f, 1.0f});
        auto& frame = e.createObject("frame", &item);
        e.createObject("picture", &frame).addComponent<ui::Image>();
        return item;
    };
    // A frame of zero length runs start, which builds the items, but adds no rotation that would
    // disturb the angles checked next.
    e.runFrame(0.0);
    ASSERT_EQ(carousel.items().size(), 4u);
    // Four pictures share 360 degrees, so each has a local turn of 90. The turns add up from item
    // to item: the first stands at 90 degrees, the second at 180, the last at 360.
    for (std::size_t i = 0; i < 4; ++i) {
        auto* item = carousel.items()[i];
        EXPECT_NEAR(engine::toEuler(item->transform().localRotation()).y, 90.0f, 1e-3f) << "each one step more";
        const float turned = engine::yawOf(item->transform().rotation()) - 90.0f * static_cast<float>(i + 1);
        // The remainder folds whole turns away, so a yaw reported as -90 still matches the
        // expected 270, and 0 matches 360.
        EXPECT_NEAR(std::remainder(turned, 360.0f), 0.0f, 1e-2f) << "item " << i << " at " << 90 * (i + 1) << " degrees";
        EXPECT_EQ(item->children().front()->children().front()->getComponent<ui::Image>()->sprite,
                  std::string(1, static_cast<char>('a' + i)));
    }
    engine::vec3 mean{0.0f};
    for (auto* item : carousel.items()) mean += item->transform().position();
    mean /= 4.0f;
    EXPECT_NEAR(glm::length(carousel.centre() - mean), 0.0f, 1e-4f);
    const float before = glm::length(carousel.items()[0]->transform().position() - carousel.centre());
    // At 90 degrees per second, half a second turns the ring by 45 degrees. The spin moves the
    // items, so an unchanged distance shows that they turn about the centre and not about the
    // parent's origin.
    e.runFrame(0.5);  // 45 degrees about the centre
    EXPECT_NEAR(glm::length(carousel.items()[0]->transform().position() - carousel.centre()), before, 1e-3f)
        << "items keep their distance to the centre";
}

TEST(Carousel, ShuffleIsFisherYates) {
    engine::Engine e;
    auto& carousel = e.createObject("karusel").addComponent<frontend::KaruselMaker>();
    carousel.sprites = {"a", "b", "c"};
    carousel.shuffle = true;
    std::vector<std::size_t> asked;
    // Replaces the random choice: it notes each range asked for and picks index 0. From a, b, c
    // the first swap gives c, b, a and the second b, c, a. A range of 1 is not asked for, as it
    // leaves no choice.
    carousel.pick = [&](std::size_t n) {
        asked.push_back(n);
        return std::size_t{0};
    };
    e.runFrame(0.0);
    EXPECT_EQ(asked, (std::vector<std::size_t>{3, 2})) << "n from the count down to 2";
    EXPECT_EQ(carousel.sprites, (std::vector<std::string>{"b", "c", "a"}));  // swap(0,2) then swap(0,1)
}

}  // namespace

namespace {

TEST(DownloadBar, ShowsWhileAMapDownloadsAndSaysHowMuchArrived) {
    // A kB is 1000 bytes here: 4200 becomes 4.2, and with 1024 it would round to 4.1.
    EXPECT_EQ(frontend::progressText(4200, 9900), "4.2 of 9.9 kB");
    EXPECT_EQ(frontend::progressText(4200, -1), "4.2 kB") << "no announced size";

    engine::Engine e;
    auto& queue = e.createObject("queue").addComponent<frontend::LoadBundle>();
    auto& bar = e.createObject("bar");
    auto& caption = e.createObject("caption", &bar).addComponent<ui::Text>();
    auto& progress = e.createObject("progress").addComponent<frontend::BundleProgress>();
    progress.bar = engine::ObjectRef(&bar);
    progress.caption = engine::Ref<ui::Text>(&caption);
    e.runFrame(1.0 / 60.0);
    EXPECT_FALSE(bar.activeSelf()) << "nothing downloads";
    // The queue's fields are set by hand and update() is called directly. Running a frame instead
    // would also let the queue act on this name.
    queue.loading_queue = {"maps/bhop_eazy"};
    queue.isloading = true;  // as the queue marks a running download
    progress.update();
    EXPECT_TRUE(bar.activeSelf());
    // The caption drops the "maps/" prefix. No request is running, so no bytes and no total size
    // are known.
    EXPECT_EQ(caption.text, "Downloading bhop_eazy: 0.0 kB");
    queue.isloading = false;
    queue.loading_queue.clear();
    // The bar follows the queue's state at each update, so it hides again without being told that
    // the download ended.
    progress.update();
    EXPECT_FALSE(bar.activeSelf());
}

}  // namespace
