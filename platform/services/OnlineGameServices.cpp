#include "platform/services/OnlineGameServices.h"

#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/services/DeviceCredential.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/services/RunReplays.h"
#include "platform/services/Services.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace services {

namespace {

using nlohmann::json;

// Calls `then` with the finished request on the first frame that sees it
// done: the check re-posts itself, so it runs once per frame in step 1.
void whenDone(http::RequestPtr request, std::function<void(const http::Request&)> then) {
    // Posting even the first check keeps `then` from running inside the caller, also when the
    // request is already done. The closure holds the request, so it stays alive until then.
    mainThread().post([request, then = std::move(then)]() mutable {
        if (!request->done())
            whenDone(std::move(request), std::move(then));
        else
            then(*request);
    });
}

// Makes text fit for one URL path segment or query value: "a b&c" becomes "a%20b%26c", and a slash
// becomes "%2F", so it cannot add a segment. The buffer belongs to curl and must go back through
// curl_free(). If curl cannot allocate it, the result is empty.
std::string escaped(const std::string& text) {
    char* e = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

json parsedBody(const http::Request& r) {
    // Bad JSON gives a discarded value instead of an exception. It fails is_object(), which
    // callers test before they read any field.
    return json::parse(r.body(), nullptr, false);
}

std::optional<ScoreRow> rowOf(const json& j) {
    if (!j.is_object()) return std::nullopt;
    ScoreRow row;
    // A missing key and a value of the wrong type both throw, so a row is either complete or
    // absent. An "own" that is null has already gone out as "no row" above.
    try {
        row.rank = j.at("rank").get<std::int64_t>();
        // Only the player's own row names its id; public rows do not.
        if (j.contains("player_id")) row.playerId = j.at("player_id").get<std::string>();
        row.name = j.at("name").get<std::string>();
        row.scoreMs = j.at("score_ms").get<std::int64_t>();
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return row;
}

// The server's refusal, or a sentence for a request that got no answer.
void readRefusal(const http::Request& r, std::string& code, std::string& message) {
    // No answer at all is told apart from a refusal, because there is neither a status nor a body
    // to read.
    if (!r.responded()) {
        code = "unreachable";
        message = "The game services did not answer (" + r.error() + ").";
        return;
    }
    json body = parsedBody(r);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        code = body["error"].value("code", std::string("refused"));
        message = body["error"].value("message", std::string());
    }
    // Fills only what the body left empty, so callers pass in empty strings. A 502 with an HTML
    // page gives the code "http_502" and the message "The game services answered 502.".
    if (code.empty()) code = "http_" + std::to_string(r.status());
    if (message.empty()) message = "The game services answered " + std::to_string(r.status()) + ".";
}

}  // namespace

// Paths are appended to baseUrl as they are, so it must end with a slash for "signin" or "scores"
// to form a proper address. An empty baseUrl means that no services are configured.
OnlineGameServices::OnlineGameServices(OnlineGameServicesOptions options)
    : options_(std::move(options)), state_(std::make_shared<State>()) {}

// Pending callbacks hold the shared state or their own report, never `this`, so the provider may
// go away while requests are in flight. Their `done` is still called afterwards.
OnlineGameServices::~OnlineGameServices() = default;

void OnlineGameServices::authenticate(AuthDone done) {
    // For failures found before a request exists; the post keeps the promise that `done` never
    // runs inside authenticate().
    auto fail = [done](const std::string& why) {
        engine::log::warn("services: sign-in failed: " + why);
        if (done) mainThread().post([done] { done(false); });
    };
    http::Client* client = http::Client::current();
    if (options_.baseUrl.empty() || !client) return fail("no game services configured");
    std::string error;
    // Creates the credential on first use, so the first sign-in in a folder also writes the file.
    auto credential = loadOrCreateDeviceCredential(options_.credentialDir, error);
    if (!credential) return fail(error);

    auto request =
        client->postForm(options_.baseUrl + "signin",
                         {{"device_id", credential->deviceId}, {"device_secret", credential->secret}},
                         {.timeoutSeconds = options_.timeoutSeconds, .headers = {}});
    whenDone(request, [state = state_, done](const http::Request& r) {
        json body = r.ok() ? parsedBody(r) : json();
        // Asking value() for a null default makes a missing field fail is_string() instead of
        // throwing. All three fields must be there before the state changes, so a session never
        // has a token without a player id.
        if (body.is_object() && body.value("token", json()).is_string() &&
            body.value("player_id", json()).is_string() && body.value("name", json()).is_string()) {
            state->signedIn = true;
            state->token = body["token"].get<std::string>();
            state->playerId = body["player_id"].get<std::string>();
            state->name = body["name"].get<std::string>();
            engine::log::info("services: signed in as \"" + state->name + "\"");
            if (done) done(true);
            return;
        }
        std::string code, message;
        readRefusal(r, code, message);
        engine::log::warn("services: sign-in failed: " + message);
        state->signedIn = false;
        if (done) done(false);
    });
}

void OnlineGameServices::signOut() {
    if (!state_->signedIn) return;
    // The answer is not awaited: the local session ends whether or not the server hears of it.
    // This must come before the state is replaced, since the header needs the old token.
    if (http::Client* client = http::Client::current())
        client->postForm(options_.baseUrl + "signout", {},
                         {.timeoutSeconds = options_.timeoutSeconds,
                          .headers = {{"Authorization", "Bearer " + state_->token}}});
    // A new state: answers still in flight for the old session land there.
    state_->signedIn = false;
    // Clearing the flag on the old object matters as well: a report still waiting for its replay
    // holds that object and checks the flag before it sends.
    state_ = std::make_shared<State>();
    engine::log::info("services: signed out");
}

namespace {

// Runs `then` on the first frame at or after `due`: the check re-posts
// itself, once per frame in step 1.
void postAt(std::chrono::steady_clock::time_point due, std::function<void()> then) {
    mainThread().post([due, then = std::move(then)]() mutable {
        // The time is looked at only once per frame, so a wait never ends early but may last until
        // the next frame.
        if (std::chrono::steady_clock::now() < due) return postAt(due, std::move(then));
        then();
    });
}

void after(double seconds, std::function<void()> then) {
    postAt(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)),
           std::move(then));
}

// A proof takes a fraction of a second to some seconds: the first asks come
// soon, later ones settle at a quarter of a second apart.
constexpr double kFirstVerdictPollSeconds = 0.05;
constexpr double kVerdictPollSeconds = 0.25;
// How long one verdict request asks the server to hold it for the proof.
constexpr double kVerdictWaitSeconds = 5.0;

// What one report needs from sending to verdict, shared by the closures along the way. It carries
// its own copies of the options and the token, so later steps do not read the provider, which may
// be gone by then.
struct ReportCall {
    OnlineGameServicesOptions options;
    std::string token;
    std::string board;
    std::int64_t score = 0;
    GameServices::SubmitDone done;
    std::chrono::steady_clock::time_point deadline;
    double nextPollSeconds = kFirstVerdictPollSeconds;
};

// The common end of each report that was started: it logs the outcome and calls `done` once.
// Callers return straight after it, so no report is answered twice.
void finish(const std::shared_ptr<ReportCall>& call, const SubmitResult& result) {
    if (result.accepted)
        engine::log::info("services: score " + std::to_string(call->score) + " taken on \"" + call->board + "\"");
    else
        engine::log::warn("services: score for \"" + call->board + "\" refused: " + result.message);
    if (call->done) call->done(result);
}

// Asks for the verdict on a report until it is in or the wait runs out.
void pollVerdict(std::shared_ptr<ReportCall> call, std::string id) {
    http::Client* client = http::Client::current();
    if (!client) return finish(call, {false, "unreachable", "The web client went away.", std::nullopt});
    // The server holds the request until the verdict is in (or the wait is
    // over), so the answer comes as soon as the proof is done.
    const double left = std::chrono::duration<double>(call->deadline - std::chrono::steady_clock::now()).count();
    const int waitMs = static_cast<int>(std::clamp(left, 0.0, kVerdictWaitSeconds) * 1000.0);
    auto request = client->get(call->options.baseUrl + "scores/reports/" + escaped(id) + "?wait_ms=" + std::to_string(waitMs),
                               {.timeoutSeconds = call->options.timeoutSeconds + waitMs / 1000.0,
                                .headers = {{"Authorization", "Bearer " + call->token}}});
    whenDone(request, [call, id](const http::Request& r) {
        SubmitResult result;
        json body = r.ok() ? parsedBody(r) : json();
        const std::string status = body.is_object() ? body.value("status", std::string()) : std::string();
        if (status == "pending" || (!r.ok() && r.responded() && r.status() >= 500)) {
            if (std::chrono::steady_clock::now() > call->deadline)
                return finish(call, {false, "verdict_timeout",
                                     "The server had not checked the run's replay in time.", std::nullopt});
            const double wait = call->nextPollSeconds;
            call->nextPollSeconds = std::min(2.0 * wait, kVerdictPollSeconds);
            return after(wait, [call, id] { pollVerdict(call, id); });
        }
        if (status == "accepted") {
            result.accepted = true;
            if (body.contains("own")) result.own = rowOf(body["own"]);
        } else if (status == "refused") {
            const std::string reason = body.value("reason", json()).is_string() ? body["reason"].get<std::string>() : "";
            result.code = reason.rfind("expired", 0) == 0 ? "expired" : "not_proven";
            result.message = reason.empty() ? "The replay does not prove the score." : reason;
        } else {
            readRefusal(r, result.code, result.message);
        }
        finish(call, result);
    });
}

// Sends the report and chooses how it ends: a 202 with a report id leads to polling, while another
// success or a refusal finishes it here. `call` must already have its token and deadline.
void sendReport(std::shared_ptr<ReportCall> call, const std::string& playerId, const std::optional<std::string>& replay) {
    http::Client* client = http::Client::current();
    if (!client) return finish(call, {false, "unreachable", "The web client went away.", std::nullopt});
    http::FormFields fields{{"board", call->board}, {"score_ms", std::to_string(call->score)}, {"player_id", playerId}};
    // The replay is binary data, so it travels as base64 text. Without one the field is left out
    // rather than sent empty, and the server decides what to make of that.
    if (replay) fields.emplace_back("replay", prefs::base64Encode(*replay));
    auto request = client->postForm(call->options.baseUrl + "scores", fields,
                                    {.timeoutSeconds = call->options.timeoutSeconds,
                                     .headers = {{"Authorization", "Bearer " + call->token}}});
    whenDone(request, [call](const http::Request& r) {
        SubmitResult result;
        json body = r.ok() ? parsedBody(r) : json();
        if (r.ok() && r.status() == 202 && body.is_object() && body.value("report", json()).is_string()) {
            engine::log::info("services: score " + std::to_string(call->score) + " for \"" + call->board +
                              "\" sent; the server checks its replay");
            return pollVerdict(call, body["report"].get<std::string>());
        }
        if (r.ok()) {
            result.accepted = true;  // a server that takes scores unproven
            if (body.is_object() && body.contains("own")) result.own = rowOf(body["own"]);
        } else {
            readRefusal(r, result.code, result.message);
        }
        finish(call, result);
    });
}

}  // namespace

void OnlineGameServices::reportScore(const std::string& board, std::int64_t score, ReportDone done) {
    auto reply = [done](const SubmitResult& r) {
        if (done) done(r.accepted);
    };
    // submitScore() makes the same two checks and posts the refusal, so the caller gets its answer
    // on a later frame here too.
    if (!state_->signedIn || !http::Client::current()) return submitScore(board, score, std::nullopt, reply);
    auto call = std::make_shared<ReportCall>();
    call->options = options_;
    call->board = board;
    call->score = score;
    call->done = reply;
    // The report waits for the run's replay before anything is sent. The state is captured now, so
    // signing out and in again meanwhile cannot send this score under the new session.
    awaitRunReplay(score, [call, state = state_](std::optional<std::string> replay) {
        // Signed out meanwhile: the session is gone.
        if (!state->signedIn) return finish(call, {false, "not_signed_in", "Signed out.", std::nullopt});
        if (!replay) engine::log::warn("services: the run of score " + std::to_string(call->score) + " has no replay");
        // The token is read and the deadline set only now, so time spent waiting for the replay
        // does not shorten the time allowed for the verdict.
        call->token = state->token;
        call->deadline = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(call->options.verdictTimeoutSeconds));
        sendReport(call, state->playerId, replay);
    });
}

void OnlineGameServices::submitScore(const std::string& board, std::int64_t score, SubmitDone done) {
    // Sends the score at once without a replay; reportScore() is the call that waits for one.
    submitScore(board, score, std::nullopt, std::move(done));
}

void OnlineGameServices::submitScore(const std::string& board, std::int64_t score, std::optional<std::string> replay,
                                     SubmitDone done) {
    http::Client* client = http::Client::current();
    if (!state_->signedIn || !client) {
        engine::log::info("services: not signed in; score " + std::to_string(score) + " for board \"" +
                          board + "\" not reported");
        SubmitResult refused{false, "not_signed_in", "Sign in to report scores.", std::nullopt};
        // `refused` is copied into the task because this function has returned by the time it
        // runs.
        if (done) mainThread().post([done, refused] { done(refused); });
        return;
    }
    auto call = std::make_shared<ReportCall>();
    call->options = options_;
    // Copied now, so a sign-out after this point does not change the token that the report and its
    // polls use.
    call->token = state_->token;
    call->board = board;
    call->score = score;
    call->done = std::move(done);
    call->deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(options_.verdictTimeoutSeconds));
    sendReport(std::move(call), state_->playerId, replay);
}

void OnlineGameServices::fetchReplay(const std::string& board, int rank, std::function<void(const FetchedReplay&)> done) {
    http::Client* client = http::Client::current();
    if (options_.baseUrl.empty() || !client) {
        FetchedReplay none{false, "unreachable", "No game services configured.", {}, 0, {}};
        if (done) mainThread().post([done, none] { done(none); });
        return;
    }
    // Goes without a token, so it works signed out. The rank is passed on unchecked, which leaves
    // an impossible one for the server to refuse.
    auto request = client->get(options_.baseUrl + "scores/replay?board=" + escaped(board) + "&rank=" + std::to_string(rank),
                               {.timeoutSeconds = options_.timeoutSeconds, .headers = {}});
    whenDone(request, [done](const http::Request& r) {
        FetchedReplay out;
        json body = r.ok() ? parsedBody(r) : json();
        std::optional<std::string> bytes;
        if (body.is_object() && body.value("replay", json()).is_string())
            bytes = prefs::base64Decode(body["replay"].get<std::string>());
        // Only the replay decides success; a missing name or score falls back to "" or 0. A 200
        // whose replay is absent or does not decode goes to readRefusal(), which names it
        // "http_200" unless the body gives an error.
        if (bytes) {
            out.ok = true;
            out.replay = std::move(*bytes);
            out.name = body.value("name", json()).is_string() ? body["name"].get<std::string>() : "";
            out.scoreMs = body.value("score_ms", json()).is_number_integer() ? body["score_ms"].get<std::int64_t>() : 0;
        } else {
            readRefusal(r, out.code, out.message);
        }
        if (done) done(out);
    });
}

void OnlineGameServices::loadScores(const std::string& board, const ScoreQuery& query, ScoresDone done) {
    http::Client* client = http::Client::current();
    if (options_.baseUrl.empty() || !client) {
        ScoresResult invalid;
        invalid.board = board;
        if (done) mainThread().post([done, invalid] { done(invalid); });
        return;
    }
    // A request for 0 rows asks for 1, and one for 250 asks for 100.
    const int rows = std::clamp(query.rows, 1, 100);
    http::Options options{.timeoutSeconds = options_.timeoutSeconds, .headers = {}};
    // The token is added only when there is a session; a signed-out load sends the same request
    // without it.
    if (state_->signedIn) options.headers.emplace_back("Authorization", "Bearer " + state_->token);
    auto request = client->get(
        options_.baseUrl + "scores/top?board=" + escaped(board) + "&limit=" + std::to_string(rows), options);
    whenDone(request, [done, board](const http::Request& r) {
        ScoresResult result;
        result.board = board;
        json body = r.ok() ? parsedBody(r) : json();
        if (body.is_object() && body.value("scores", json()).is_array()) {
            result.valid = true;
            for (const auto& j : body["scores"]) {
                auto row = rowOf(j);
                if (!row) {
                    // One malformed row rejects the whole answer, since a list with a gap would
                    // show a wrong board. A malformed "own" only leaves that row out.
                    result.valid = false;
                    break;
                }
                result.rows.push_back(*row);
            }
            if (body.contains("own")) result.own = rowOf(body["own"]);
        } else {
            std::string code, message;
            readRefusal(r, code, message);
            engine::log::debug("services: scores of \"" + board + "\" not loaded: " + message);
        }
        // Drops the rows read before the bad one, and the own row read after the loop, so an
        // invalid result holds nothing but the board's name.
        if (!result.valid) {
            result.rows.clear();
            result.own.reset();
        }
        if (done) done(result);
    });
}

void OnlineGameServices::loadTopScore(const std::string& board, TopScoreDone done) {
    loadScores(board, ScoreQuery{1}, [done](const ScoresResult& r) {
        if (!done) return;
        // A valid board without scores and a failed load both give nullopt, so the caller cannot
        // tell them apart.
        if (r.valid && !r.rows.empty())
            done(r.rows.front().scoreMs);
        else
            done(std::nullopt);
    });
}

void OnlineGameServices::showLeaderboard(const std::string& board) {
    if (!state_->signedIn) {
        engine::log::info("services: not signed in; leaderboard \"" + board + "\" not shown");
        return;
    }
    loadScores(board, ScoreQuery{kLeaderboardScreenRows}, [](const ScoresResult& r) {
        // Looked up when the answer arrives, so a presenter set after the request still gets it.
        // It is handed failed loads as well and must check `valid` itself.
        if (const LeaderboardPresenter& present = leaderboardPresenter()) {
            present(r);
            return;
        }
        if (!r.valid) {
            engine::log::info("services: leaderboard \"" + r.board + "\" could not be loaded");
            return;
        }
        engine::log::info("services: leaderboard \"" + r.board + "\"");
        for (const ScoreRow& row : r.rows)
            engine::log::info("  " + std::to_string(row.rank) + ". " + row.name + " " +
                              std::to_string(row.scoreMs) + " ms");
        if (r.own)
            engine::log::info("  you: " + std::to_string(r.own->rank) + ". " +
                              std::to_string(r.own->scoreMs) + " ms");
    });
}

void OnlineGameServices::changeName(const std::string& name, AuthDone done) {
    http::Client* client = http::Client::current();
    if (!state_->signedIn || !client) {
        if (done) mainThread().post([done] { done(false); });
        return;
    }
    auto request = client->postForm(options_.baseUrl + "name", {{"name", name}},
                                    {.timeoutSeconds = options_.timeoutSeconds,
                                     .headers = {{"Authorization", "Bearer " + state_->token}}});
    // Holding the state from the time of the request keeps a late answer from renaming a session
    // that began after a sign-out.
    whenDone(request, [state = state_, done](const http::Request& r) {
        json body = r.ok() ? parsedBody(r) : json();
        const bool ok = body.is_object() && body.value("name", json()).is_string();
        // Takes the name from the answer, not the one asked for, so the state matches what the
        // server stored. On failure the old name stays and the caller learns only false.
        if (ok) state->name = body["name"].get<std::string>();
        if (done) done(ok);
    });
}

}  // namespace services
