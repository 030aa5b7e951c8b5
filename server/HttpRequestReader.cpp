#include "server/HttpRequestReader.h"

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace server {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {
// Room for the method and the version around the longest target.
constexpr std::size_t kRequestLineSlack = 32;
// " HTTP/1.1\r" between the target and the line's '\n'.
constexpr std::size_t kVersionAndCr = 10;

bool containsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}
}  // namespace

// Beast's parser does the HTTP grammar; every callback lands in the reader,
// which keeps the limits.
class HttpRequestReader::Parser : public bhttp::basic_parser<true> {
public:
    explicit Parser(HttpRequestReader& reader) : reader_(reader) {}

private:
    void on_request_impl(bhttp::verb, beast::string_view method, beast::string_view target, int version,
                         beast::error_code& ec) override {
        reader_.onRequestLine(std::string_view(method.data(), method.size()),
                              std::string_view(target.data(), target.size()), version);
        if (reader_.failed()) ec = bhttp::error::bad_target;
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code& ec) override {
        ec = bhttp::error::bad_method;
    }
    void on_field_impl(bhttp::field, beast::string_view name, beast::string_view value,
                       beast::error_code& ec) override {
        reader_.onField(std::string_view(name.data(), name.size()), std::string_view(value.data(), value.size()));
        if (reader_.failed()) ec = bhttp::error::header_limit;
    }
    void on_header_impl(beast::error_code&) override { reader_.onHeader(keep_alive()); }
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code& ec) override {
        if (!length) return;
        if (reader_.acceptBodySize(*length) && reader_.holdBody(*length))
            reader_.request_.body.reserve(static_cast<std::size_t>(*length));
        else
            ec = bhttp::error::body_limit;
    }
    std::size_t on_body_impl(beast::string_view body, beast::error_code& ec) override {
        reader_.appendBody(std::string_view(body.data(), body.size()));
        if (reader_.failed()) ec = bhttp::error::body_limit;
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t size, beast::string_view, beast::error_code& ec) override {
        if (!reader_.acceptBodySize(reader_.request_.body.size() + size) || !reader_.holdBody(size))
            ec = bhttp::error::body_limit;
    }
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code& ec) override {
        reader_.appendBody(std::string_view(body.data(), body.size()));
        if (reader_.failed()) ec = bhttp::error::body_limit;
        return body.size();
    }
    void on_finish_impl(beast::error_code&) override { reader_.onFinish(); }

    HttpRequestReader& reader_;
};

HttpRequestReader::HttpRequestReader(const ServerLimits& limits, const HttpRouter& router, HttpBodyBudget* budget)
    : limits_(limits), router_(router), budget_(budget), parser_(std::make_unique<Parser>(*this)) {
    // Beast's own header limit stays out of the way (it counts differently
    // when a header arrives whole or in pieces); feed() keeps ours.
    parser_->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits.maxHeaderBytes * 2 + 1024, 1u << 30)));
    // Each route has its own limit, kept here. (Not boost::none: Beast 1.74
    // compares a Content-Length with an empty limit as "too large".)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // One element (the header, a chunk) per put(), so feed() can stop after
    // the header while the route checks it.
    parser_->eager(false);
}

HttpRequestReader::~HttpRequestReader() = default;

// The header limit is kept here, on the bytes as they came (Beast counts
// differently when a header arrives whole or in pieces). Beast takes the
// request line and each whole field line as they arrive; `bytes` follows
// the `headerBytes_` it took.
bool HttpRequestReader::headerFits(std::string_view bytes) const {
    if (headerBytes_ >= limits_.maxHeaderBytes) return false;
    const std::size_t room = limits_.maxHeaderBytes - headerBytes_;
    if (bytes.size() < room) return true;  // may still end in time
    if (headerBytes_ > 0 && bytes.starts_with("\r\n")) return room >= 2;  // the empty line after the last field
    const auto end = bytes.find("\r\n\r\n");
    return end != std::string_view::npos && end + 4 <= room;
}

bool HttpRequestReader::lineTooLong(std::string_view bytes) const {
    const std::size_t limit = limits_.maxTargetBytes + kRequestLineSlack;
    return bytes.size() > limit && bytes.substr(0, limit + 1).find('\n') == std::string_view::npos;
}

bool HttpRequestReader::headerDone() const { return parser_->is_header_done(); }

bool HttpRequestReader::expectsContinue() const {
    return expect100_ && headerDone() && !done_ && !failed();
}

bool HttpRequestReader::awaitingAdmission() const {
    return headerDone() && !done_ && !failed() && route_ && route_->options.admit && !admitted_;
}

void HttpRequestReader::fail(int status) {
    if (status_ == 0) status_ = status;
}

std::size_t HttpRequestReader::feed(std::string_view bytes) {
    if (done_ || failed()) return 0;
    std::size_t used = 0;
    if (!started_) {
        // Empty lines before a request line are allowed (a client's CRLF
        // after a previous body).
        while (used < bytes.size() && (bytes[used] == '\r' || bytes[used] == '\n')) ++used;
        bytes.remove_prefix(used);
        if (bytes.empty()) return used;
        started_ = true;
    }
    if (!headerDone() && !headerFits(bytes)) {
        fail(!lineSeen_ && lineTooLong(bytes) ? 414 : 431);
        return used;
    }
    while (!bytes.empty() && !done_) {
        const std::string_view presented = bytes;
        const bool inHeader = !headerDone();
        beast::error_code ec;
        const std::size_t n = parser_->put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
        if (inHeader) headerBytes_ += n;
        used += n;
        bytes.remove_prefix(n);
        // Beast reads the request line only once the whole header is here,
        // so a long target is told apart by the first line of the bytes.
        if (ec == bhttp::error::need_more) {
            if (!lineSeen_ && lineTooLong(presented)) fail(414);
            break;
        }
        if (ec) {
            if (ec == bhttp::error::header_limit)
                fail(!lineSeen_ && lineTooLong(presented) ? 414 : 431);
            else
                fail(400);  // the reader's own reasons are already set
            break;
        }
        if (n == 0 || awaitingAdmission()) break;
    }
    // Beast looks at the body only once a byte of it is here: judge the
    // announced length as soon as the header is complete, so a refusal
    // needs no body (and a client waiting for "100 Continue" gets it).
    if (!failed() && !done_ && headerDone()) {
        if (const auto length = parser_->content_length(); length && *length > bodyLimit_) fail(bodyRefusal_);
    }
    return used;
}

void HttpRequestReader::onRequestLine(std::string_view method, std::string_view target, int version) {
    lineSeen_ = true;
    request_.method.assign(method);
    if (target.size() > limits_.maxTargetBytes) return fail(414);
    // The whole line obeys the same bound as a line still arriving (a long
    // method leaves less room for the target), so how the bytes arrive
    // cannot decide whether a request is taken.
    if (method.size() + 1 + target.size() + kVersionAndCr > limits_.maxTargetBytes + kRequestLineSlack)
        return fail(414);
    if (version != 10 && version != 11) return fail(400);
    // Absolute form ("http://host/path"): the path is what follows the host.
    if (target.starts_with("http://") || target.starts_with("https://")) {
        const auto slash = target.find('/', target.find("//") + 2);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target != "*" && !target.starts_with('/')) return fail(400);
    const auto q = target.find('?');
    request_.path = urlDecode(target.substr(0, q), false);
    if (q != std::string_view::npos) {
        request_.query.assign(target.substr(q + 1));
        parseUrlEncoded(request_.query, request_.params);
    }
}

void HttpRequestReader::onField(std::string_view name, std::string_view value) {
    if (++fieldCount_ > limits_.maxHeaderCount) return fail(431);
    request_.headers.emplace_back(name, value);
}

void HttpRequestReader::onHeader(bool keepAlive) {
    keepAlive_ = keepAlive;
    expect100_ = containsNoCase(request_.header("Expect"), "100-continue");
    bool pathKnown = false;
    if (const auto* route = router_.find(request_.method, request_.path, &pathKnown)) {
        route_ = route;
        bodyLimit_ = route->options.maxBody;
    } else {
        // Nobody takes a body here: the answer says why, without reading it.
        bodyLimit_ = 0;
        bodyRefusal_ = pathKnown ? 405 : 404;
    }
}

bool HttpRequestReader::acceptBodySize(std::uint64_t total) {
    if (total > bodyLimit_) {
        fail(bodyRefusal_);
        return false;
    }
    return true;
}

bool HttpRequestReader::holdBody(std::uint64_t bytes) {
    if (hold_.add(budget_, static_cast<std::size_t>(bytes))) return true;
    fail(503);
    return false;
}

void HttpRequestReader::appendBody(std::string_view part) {
    if (!acceptBodySize(request_.body.size() + part.size())) return;
    request_.body.append(part);
}

void HttpRequestReader::onFinish() {
    done_ = true;
    if (containsNoCase(request_.header("Content-Type"), "application/x-www-form-urlencoded"))
        parseUrlEncoded(request_.body, request_.params);
}

HttpRequest HttpRequestReader::take() { return std::move(request_); }

}  // namespace server
