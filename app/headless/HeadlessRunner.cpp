#include "app/headless/HeadlessRunner.h"

#include "app/ClientSession.h"
#include "app/headless/BotDriver.h"
#include "app/headless/FrameLoop.h"
#include "app/headless/OnlineObserver.h"
#include "app/headless/TouchControls.h"
#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "run/RunRules.h"
#include "run/replay/ReplayRecorder.h"

#include <charconv>

namespace headless {

namespace {

using app::PlayMode;

struct StoredProgress {
    float record = 0.0f;
    int bp = 0;
    int rank = 0;
};

StoredProgress readProgress(const std::string& recordKey) {
    const prefs::PreferenceStore& s = prefs::store();
    return {s.getFloat(recordKey), s.getInt(core::keys::kBpoints), s.getInt(core::keys::kRank)};
}

std::optional<int> wholeNumber(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return v;
}

// "Min time" as the finish reads it: the scene's reader, the map's column.
std::optional<int> minTimeOf(engine::Engine& e, const std::string& map, bool speedrun) {
    const int position = core::buildPositionOf(map);
    if (position < 0) return std::nullopt;
    auto* reader = e.findObjectOfType<remote::ExcelParser>();
    if (!reader) return std::nullopt;
    const int column = speedrun ? core::speedrunColumn(position) : core::classicColumn(position);
    return wholeNumber(reader->GetValueByKey(run::kMinTimeKey, column));
}

// The run's summary: what the frames did and what they changed in the store.
RunSummary summarize(engine::Engine& e, const HeadlessOptions& o, bool speedrun, const std::string& recordKey,
                     const StoredProgress& before, const FrameTally& tally);

}  // namespace

bool playHeadless(app::ClientSession& session, const HeadlessOptions& o, RunSummary& out, std::string& error) {
    const bool speedrun = run::boardModeOf(app::playModeName(o.mode)) == run::BoardMode::Speedrun;
    const std::string recordKey = speedrun ? o.map + core::keys::kSpeedRecordSuffix : o.map;
    const StoredProgress before = readProgress(recordKey);

    std::optional<bot::CoursePath> course;
    if (o.bot && !(course = loadCourse(o.map, error))) return false;
    if (!session.loadMap(o.map, o.mode, error)) return false;
    if (o.online) enterRole(*o.online, o.map);
    std::optional<OnlineObserver> online;
    if (o.online) online.emplace(*o.online, o.acts, o.frameSeconds, o.afterRaceSeconds);

    engine::Engine& e = session.engine();
    std::optional<run::replay::ReplayRecorder> recorder;
    // An online run records from its player's hand-over: the frames before
    // it wait on the network.
    if (o.record)
        recorder.emplace(e, o.map, app::playModeName(o.mode),
                         o.online ? run::replay::RecordFrom::Attempt : run::replay::RecordFrom::BuildingFrame);
    // The frames the session ran before (as many as the network took to
    // answer the sign-in and the configuration) leave part of a fixed step
    // accumulated; the run starts from none, so the same map, mode and
    // input give the same run (a recording starts the same way).
    else e.time().restartFixedSteps();
    if (o.afterLoad) o.afterLoad(e);
    TouchControls touch(e, session.input());
    const FrameTally tally = runFrames(session, o, touch, course ? &*course : nullptr, online ? &*online : nullptr);

    if (recorder) {
        recorder->endFrames();
        *o.record = recorder->finishedReplay() ? *recorder->finishedReplay() : recorder->replay();
    }
    out = summarize(e, o, speedrun, recordKey, before, tally);
    if (online) online->addTo(out);
    touch.attach(nullptr);
    return true;
}

namespace {

RunSummary summarize(engine::Engine& e, const HeadlessOptions& o, bool speedrun, const std::string& recordKey,
                     const StoredProgress& before, const FrameTally& tally) {
    const auto& [frame, deaths, finishClock, minTime, finishedOnline, restarts] = tally;  // FrameTally's order
    const StoredProgress after = readProgress(recordKey);
    RunSummary out;
    out.map = o.map;
    out.mode = app::playModeName(o.mode);
    out.finished = Globals::Finish || finishedOnline;
    out.deaths = deaths;
    out.time = finishClock;
    out.minTime = out.finished ? minTime : minTimeOf(e, o.map, speedrun);
    out.valid = out.finished && run::finishCounts(finishClock, out.minTime);
    out.recordBefore = before.record;
    out.recordAfter = after.record;
    out.bpBefore = before.bp;
    out.bpAfter = after.bp;
    out.rankBefore = before.rank;
    out.rankAfter = after.rank;
    out.leaderboard = speedrun ? core::set_MapIDSpeed(o.map) : core::set_MapID(o.map);
    out.simulatedSeconds = static_cast<double>(frame) * o.frameSeconds;
    out.restarts = restarts;
    return out;
}

}  // namespace

}  // namespace headless
