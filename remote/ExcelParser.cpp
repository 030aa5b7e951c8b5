/*
 * Gives a scene its configuration list and a server clock, each fed by its own routine. At the
 * start the list is either downloaded or taken from the preference store, and a download that
 * fails or breaks a size limit turns to the store as well. Each frame may start a time request,
 * one at a time, and its outcome decides when the next is due. Lookups read the list as it stands,
 * so until a download ends they see just what the scene put there.
 */
#include "remote/ExcelParser.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/engine/Ref.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/RemoteEnvironment.h"
#include "remote/StoredConfig.h"

#include <algorithm>

namespace remote {

ExcelParser::ExcelParser() : url(configUrl()), timeUrl(timeSourceUrl()) {}

void ExcelParser::start() {
    if (startedOnce_) return;  // the configuration is read once per object
    startedOnce_ = true;
    if (!mapparser && haveInternet()) {
        startRoutine(loadconfigs(url));
        return;
    }
    useStoredCopy();
}

// When the store has a count key, two or more entries are read into the list, and fewer are
// overwritten by the scene's own list. Without a count key, only an instance allowed to download
// stores its list; a map scene writes nothing.
void ExcelParser::useStoredCopy() {
    prefs::PreferenceStore& store = prefs::store();
    if (store.hasKey(kConfigKeysCountKey)) {
        const auto entries = storedEntries(store);
        // A copy of a single key is not trusted; the scene's list replaces it.
        if (entries.size() >= 2)
            appendStoredKeys(store, entries, configkeys);
        else
            storeCurrent();
    } else if (!mapparser) {
        storeCurrent();
    }
}

void ExcelParser::storeCurrent() {
    // An empty list must not overwrite what the store holds, and readstate stays as it was.
    if (configkeys.empty()) return;
    storeConfigKeys(prefs::store(), configkeys);
    readstate = true;
}

// The address is taken by value so that it lives in the routine itself: the log lines after the
// wait still name the address requested, even if url has changed since.
engine::Routine ExcelParser::loadconfigs(std::string from) {
    // Whichever way the download ends, it has ended. The routine may be
    // destroyed after this component (the scene left mid-download), so the
    // flag is reached through a reference that reads empty by then.
    struct Ended {
        engine::Ref<ExcelParser> reader;
        ~Ended() {
            if (ExcelParser* r = reader.get()) r->downloadEnded = true;
        }
    } ended{engine::Ref<ExcelParser>(this)};
    http::Client* client = http::Client::current();
    if (!client) {
        engine::log::warn("remote configuration: no web client, using the stored copy");
        useStoredCopy();
        co_return;
    }
    http::Options options;
    options.maxAnswerBytes = kMaxConfigAnswerBytes;
    http::RequestPtr request = client->get(from, options);
    co_await http::untilDone(request);

    // The first reason that applies is the one logged; an answer with a good status but no body
    // counts as a failure too.
    std::string failure;
    if (!request->error().empty())
        failure = request->error();
    else if (!request->ok())
        failure = "status " + std::to_string(request->status());
    else if (request->body().empty())
        failure = "empty body";
    if (!failure.empty()) {
        engine::log::warn("remote configuration: download from " + from + " failed (" + failure +
                          "), using the stored copy");
        useStoredCopy();
        co_return;
    }

    ConfigParseResult parsed = parseConfiguration(request->body());
    // The two parse failures end differently. Text over a limit leaves no keys, so the stored copy
    // is used. A row with too many cells keeps the keys read up to that row for this scene but
    // stores nothing, so the earlier copy remains for others.
    if (parsed.overLimit()) {
        engine::log::warn("remote configuration: download from " + from + " refused (" + parsed.errorText() +
                          "), using the stored copy");
        useStoredCopy();
        co_return;
    }
    // Replaces the list, including any keys the scene had filled in beforehand.
    configkeys = std::move(parsed.keys);
    if (!parsed.ok) {
        engine::log::error("remote configuration: " + parsed.errorText() + "; nothing stored");
        co_return;
    }
    storeConfigKeys(prefs::store(), configkeys);
    readstate = true;
}

void ExcelParser::update() {
    connectlosttimer += engine().time().deltaTime();
    // The flag allows one request at a time, and an unset due time makes the first frame ask at
    // once.
    if (!timestate && (!nextTimeRequest_ || monotonicNow() >= *nextTimeRequest_)) {
        // Set before the routine runs: it may finish at once (no client).
        timestate = true;
        connectlosttimer = 0.0f;
        startRoutine(GetInternetTime());
    }
}

engine::Routine ExcelParser::GetInternetTime() {
    http::Client* client = http::Client::current();
    // The due time is left as it was, already past, so the next frame tries again without any
    // back-off.
    if (!client) {
        netTime.reset();
        timestate = false;
        co_return;
    }
    http::Options options;
    options.timeoutSeconds = kTimeRequestTimeoutSeconds;
    options.maxAnswerBytes = kMaxClockAnswerBytes;
    http::RequestPtr request = client->get(timeUrl, options);
    co_await http::untilDone(request);
    // Read after the wait, so the header is paired with the moment its answer was seen and the
    // next interval runs from there.
    const auto now = monotonicNow();
    // Any answer carries the server's clock, an error status too.
    if (request->responded() && request->hasHeader("date")) {
        netTime = request->header("date");
        clock_.set(*netTime, now);
        timeFailures_ = 0;
        nextTimeRequest_ = now + std::chrono::duration_cast<ServerClock::TimePoint::duration>(
                                     std::chrono::duration<double>(timeRefreshSeconds));
    } else {
        netTime.reset();
        clock_.clear();
        // Successive failures wait 1, 2, 4, 8 and 16 seconds, then 30: the sixth would give 32 and
        // is capped. The loop ends once the cap is reached, so a long outage cannot make the
        // number grow further. A refresh interval shorter than the result wins, so a retry is
        // never later than a normal refresh.
        double retry = kTimeRetryFirstSeconds;
        for (int i = 0; i < timeFailures_ && retry < kTimeRetryMaxSeconds; ++i) retry *= 2.0;
        retry = std::min({retry, kTimeRetryMaxSeconds, timeRefreshSeconds});
        ++timeFailures_;
        nextTimeRequest_ = now + std::chrono::duration_cast<ServerClock::TimePoint::duration>(
                                     std::chrono::duration<double>(retry));
    }
    timestate = false;
}

// The first key with the name decides, even if a later duplicate has more values. A negative index
// also gives the last value: with "5" and "7", both -1 and 2 return "7".
std::string ExcelParser::GetValueByKey(const std::string& keyname, int valnum) {
    for (const auto& key : configkeys) {
        if (key.keyname != keyname) continue;
        if (key.values.empty()) return {};
        if (valnum < 0 || static_cast<std::size_t>(valnum) >= key.values.size()) {
            engine::log::warn("configs valnum is out of range");
            return key.values.back();
        }
        return key.values[static_cast<std::size_t>(valnum)];
    }
    return {};
}

// A failed request clears netTime, which makes this "error" at once. If the clock gives no text,
// the header is returned as received, without being advanced.
std::string ExcelParser::GetServTime() const {
    if (!netTime) return "error";
    auto advanced = clock_.text(monotonicNow());
    return advanced ? *advanced : *netTime;
}

}  // namespace remote
