// A plain POSIX socket to a loopback server, for tests that must send what
// no well-behaved HTTP client would: partial, pipelined, oversized or
// dripping requests. Reads wait at most a generous time-out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace testutil {

class RawHttpClient {
public:
    // Connects to 127.0.0.1:port, from `fromAddress` when given (any
    // 127.x.y.z is loopback, so tests can play several remote addresses).
    explicit RawHttpClient(int port, const char* fromAddress = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (fromAddress) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, fromAddress, &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                close();
                return;
            }
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<unsigned short>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
    }
    ~RawHttpClient() { close(); }
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Sends all of `bytes`; false once the server has closed or reset.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // True when an answer (or the server's close) is waiting to be read.
    bool readable(double seconds = 0) {
        if (!buffer_.empty()) return true;
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
    }

    struct Answer {
        int status = 0;  // 0: the connection ended (or nothing came in time)
        std::string head;
        std::string body;
        std::string header(std::string_view name) const {
            const std::string key = "\r\n" + lower(name) + ":";
            const std::string text = lower(head);
            const auto at = text.find(key);
            if (at == std::string::npos) return {};
            const auto start = head.find_first_not_of(' ', at + key.size());
            return head.substr(start, head.find("\r\n", start) - start);
        }
    };

    // One answer: status line, headers and a Content-Length body (none for
    // a HEAD request).
    Answer read(bool headRequest = false, double seconds = 20) {
        Answer a;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(seconds)) return a;
        a.head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.head.c_str() + 9);
        const std::string length = a.header("Content-Length");
        const std::size_t size = headRequest || length.empty() ? 0 : std::stoul(length);
        while (buffer_.size() < size)
            if (!fill(seconds)) return a;
        a.body = buffer_.substr(0, size);
        buffer_.erase(0, size);
        return a;
    }

    // True when the server closes the connection (whatever it sent first).
    bool closedByServer(double seconds = 20) {
        buffer_.clear();
        while (fill(seconds)) buffer_.clear();
        return ended_;
    }

private:
    static std::string lower(std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // More bytes into the buffer; false at the end of the stream or time-out.
    bool fill(double seconds) {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace testutil
