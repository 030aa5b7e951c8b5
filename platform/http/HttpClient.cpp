#include "platform/http/HttpClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace http {

namespace {

// curl's global state is set up with the first client and torn down with
// the last, so a process without clients holds nothing.
std::mutex g_globalMutex;
int g_globalUsers = 0;
// Live clients in order of creation, not owned; guarded by g_globalMutex like the count.
std::vector<Client*> g_clients;

void acquireGlobal() {
    std::lock_guard lock(g_globalMutex);
    if (g_globalUsers++ == 0) curl_global_init(CURL_GLOBAL_DEFAULT);
}
void releaseGlobal() {
    std::lock_guard lock(g_globalMutex);
    if (--g_globalUsers == 0) curl_global_cleanup();
}

// A transfer in flight: the easy handle and what it has received so far.
struct Transfer {
    // Shared with the caller, so the result outlives this transfer, and the transfer can finish
    // even if the caller drops its pointer.
    RequestPtr request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;
    Headers headers;
    long long expected = -1;  // the announced Content-Length
    std::size_t maxBody = kDefaultMaxAnswerBytes;
    std::size_t headerBytes = 0;
    std::string overLimit;  // why the transfer was stopped, when it was
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Returning less than was handed in makes curl stop the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Compares with the room left rather than adding, which could overflow. The body never exceeds
    // maxBody, so the subtraction cannot wrap: with a cap of 1000 and 900 held, 100 more bytes
    // pass and 101 stop the transfer.
    if (n > t->maxBody - t->body.size()) {
        t->overLimit = "the answer is larger than " + std::to_string(t->maxBody) + " bytes";
        return 0;
    }
    t->body.append(data, n);
    return n;
}

std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// Called by curl once per header line. Names are stored as received and lowercased only in a copy
// for the length test; lines without a colon, such as the blank one ending the headers, only count
// towards the size limit.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    const bool statusLine = line.rfind("HTTP/", 0) == 0;
    if (statusLine) {
        t->headers.clear();  // a new response (after a redirect or 100 Continue)
        t->expected = -1;
        t->headerBytes = 0;
    }
    t->headerBytes += line.size();
    if (t->headerBytes > kMaxHeaderBytes) {
        t->overLimit = "the answer's headers are larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
        return 0;
    }
    if (statusLine) {
        // nothing more to keep
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        t->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        std::string name = t->headers.back().first;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-length") {
            const std::string& v = t->headers.back().second;
            char* end = nullptr;
            const long long n = std::strtoll(v.c_str(), &end, 10);
            // The whole value must be a number: "1200" gives 1200, while "12x" or "-5" leaves the
            // length unknown.
            t->expected = end && *end == '\0' && n >= 0 ? n : -1;
        }
    }
    return size * count;
}

}  // namespace

struct Client::Impl {
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;

    // Returns a Request in every case; when the transfer cannot start, it is already done and
    // carries the error. A null postBody means GET.
    RequestPtr start(const std::string& url, const Options& options, const std::string* postBody) {
        auto request = std::make_shared<Request>(url);
        auto t = std::make_unique<Transfer>();
        t->request = request;
        t->easy = curl_easy_init();
        if (!t->easy) {
            request->error_ = "could not create a transfer";
            request->done_ = true;
            return request;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are held to the same schemes, so an answer cannot lead on to a file or another
        // protocol.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        // Keeps curl from using signals for time-outs, which would affect the whole process.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // No compressed answers: the game's answers are small, and the clock
        // poll asks every frame, so compressing them costs far more than it saves.
        const double timeout = options.timeoutSeconds <= 0.0 ? 30.0 : options.timeoutSeconds;
        if (!(timeout <= kMaxTimeoutSeconds)) {  // NaN included
            request->error_ = "time-out out of range (at most " + std::to_string(static_cast<int>(kMaxTimeoutSeconds)) +
                              " s)";
            request->done_ = true;
            release(*t);
            return request;
        }
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0));
        t->maxBody = options.maxAnswerBytes;
        // An announced length beyond the cap is refused before any byte.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxAnswerBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        // The callbacks keep this raw pointer. It stays valid because moving the unique_ptr into
        // the map below does not move the Transfer itself.
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "airstrafe/0.1");
        for (const auto& [name, value] : options.headers)
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        // curl does not copy the list, so it must live as long as the transfer; release() frees
        // it.
        if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        if (postBody) {
            // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once.
            // The copy lets the caller's body go out of scope while the transfer runs.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
        }
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            request->error_ = "could not start the transfer";
            request->done_ = true;
            release(*t);
            return request;
        }
        transfers.emplace(e, std::move(t));
        return request;
    }

    // Frees the curl side only. A handle that was added to the multi handle must be removed from
    // it first.
    static void release(Transfer& t) {
        curl_slist_free_all(t.headerList);
        curl_easy_cleanup(t.easy);
    }

    void finish(CURL* easy, CURLcode code) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        // Taken out of the map first, so the Transfer lives until the end of this function and no
        // later poll sees it.
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        curl_multi_remove_handle(multi, easy);
        Request& r = *t->request;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            r.status_ = status;
            // Read before the body is moved away on the lines below.
            r.received_ = t->body.size();
            r.expected_ = t->expected;
            r.body_ = std::move(t->body);
            r.headers_ = std::move(t->headers);
        } else if (!t->overLimit.empty()) {
            // Tested before curl's own code, which for a stop by a callback would only report a
            // failed write.
            r.error_ = t->overLimit;
        } else if (code == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "the answer is larger than " + std::to_string(t->maxBody) + " bytes";
        } else {
            // The text is copied into the Request here, before the buffer goes away with the
            // Transfer. The status stays 0, so ok() and responded() are false.
            r.error_ = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
        }
        r.done_ = true;
        release(*t);
    }

    void poll() {
        if (transfers.empty()) return;  // every frame asks: nothing to drive
        int running = 0;
        curl_multi_perform(multi, &running);
        for (auto& [easy, t] : transfers) {  // progress, for download bars
            t->request->received_ = t->body.size();
            t->request->expected_ = t->expected;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
    }

    void cancelAll() {
        for (auto& [easy, t] : transfers) {
            curl_multi_remove_handle(multi, easy);
            t->request->error_ = "cancelled";
            t->request->done_ = true;
            release(*t);
        }
        // Cleared only after the loop, since erasing inside it would invalidate the iterator.
        transfers.clear();
    }
};

Client::Client() : impl_(std::make_unique<Impl>()) {
    // curl's global state must exist before the multi handle is made.
    acquireGlobal();
    impl_->multi = curl_multi_init();
    std::lock_guard lock(g_globalMutex);
    g_clients.push_back(this);
}

Client::Client(engine::Engine& engine) : Client() {
    engine_ = &engine;
    pollerId_ = engine.addPoller([this] { poll(); });
}

Client::~Client() {
    // The poller goes first so the engine cannot call into a dying client; this needs the engine
    // to outlive the client. The transfers then leave the multi handle before it is destroyed, and
    // the global state is released last.
    if (engine_) engine_->removePoller(pollerId_);
    impl_->cancelAll();
    curl_multi_cleanup(impl_->multi);
    {
        // The block ends the lock before releaseGlobal() takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(g_globalMutex);
        g_clients.erase(std::remove(g_clients.begin(), g_clients.end(), this), g_clients.end());
    }
    releaseGlobal();
}

Client* Client::current() {
    std::lock_guard lock(g_globalMutex);
    return g_clients.empty() ? nullptr : g_clients.back();
}

RequestPtr Client::get(const std::string& url, const Options& options) {
    return impl_->start(url, options, nullptr);
}

// Names and values are escaped separately, so the separators stay unambiguous: the field "a b"
// with value "1&2" becomes a%20b=1%262.
RequestPtr Client::postForm(const std::string& url, const FormFields& fields, const Options& options) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        char* n = curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
        body += n ? n : "";
        body += '=';
        body += v ? v : "";
        curl_free(n);
        curl_free(v);
    }
    // Works on a copy, leaving the caller's options unchanged.
    Options withType = options;
    withType.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return impl_->start(url, withType, &body);
}

void Client::poll() { impl_->poll(); }

// The request must belong to this client, as only its own transfers are advanced. A limit of 0, a
// negative one or NaN returns at once, without polling, whether the request is already done.
bool Client::wait(const Request& request, double maxSeconds) {
    // Bounded so that the deadline below cannot overflow the clock.
    if (!(maxSeconds >= 0.0)) maxSeconds = 0.0;
    maxSeconds = std::min(maxSeconds, 2.0 * kMaxTimeoutSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (!request.done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll();
        if (request.done()) break;
        int fds = 0;
        // Sleeps until a socket has activity or 50 ms pass, so the loop does not spin; the
        // deadline can be overrun by about that much.
        curl_multi_poll(impl_->multi, nullptr, 0, 50, &fds);
    }
    return true;
}

std::size_t Client::inFlight() const { return impl_->transfers.size(); }

}  // namespace http
