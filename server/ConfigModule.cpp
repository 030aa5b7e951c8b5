/*
 * Serves one configuration file from the data folder, with a cached copy that is reused until the
 * file changes. seed() writes the default file if none exists. Each request calls content(), which
 * compares the file's size, inode and modification time with the cached stamp and reads the file
 * again on a difference. The cached text, its stamp and the last refusal reason are shared between
 * requests and change only under mutex_.
 */
#include "server/ConfigModule.h"

#include "platform/engine/Log.h"
#include "server/DefaultConfig.h"
#include "server/HttpServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>

namespace server {

ConfigModule::ConfigModule(std::filesystem::path dataDir)
    : file_(std::move(dataDir) / "configurations" / "configs.bcf") {}

bool ConfigModule::seed(std::string& error) {
    std::error_code ec;
    // An existing file is never overwritten, so edits survive a restart.
    if (std::filesystem::exists(file_, ec)) return true;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
        error = "cannot create " + file_.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written aside and renamed, so a reader never sees half a file.
    const auto temp = file_.string() + ".seed";
    {
        // The block closes the stream before the rename below; flush() is checked so that a failed
        // write does not become the real file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string_view data = defaultConfiguration();
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush()) {
            error = "cannot write " + temp;
            return false;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot create " + file_.string();
        return false;
    }
    engine::log::info("server: seeded the default configuration at " + file_.string());
    return true;
}

std::shared_ptr<const std::string> ConfigModule::content() {
    // lstat, not stat: a link could point anywhere on the machine.
    struct stat st{};
    // A missing file is an ordinary 404 and is not logged; a link or a non-regular file is warned
    // about.
    if (::lstat(file_.c_str(), &st) != 0) return forget(Refusal::None);
    if (S_ISLNK(st.st_mode)) return forget(Refusal::Link);
    if (!S_ISREG(st.st_mode)) return forget(Refusal::NotAFile);
    const Stamp now = stampOf(st);
    {
        // The lock covers just the comparison and is released before the file is read, so a slow
        // disk does not hold up requests that need the mutex.
        std::lock_guard lock(mutex_);
        if (cached_ && now == stamp_) return cached_;
    }
    // Changed: read it through a descriptor that cannot follow a link
    // swapped in since the check, and stamp what was actually read.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // With O_NOFOLLOW, ELOOP means that the name has become a link since the lstat.
    if (fd < 0) return forget(errno == ELOOP ? Refusal::Link : Refusal::None);
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return forget(Refusal::NotAFile);
    }
    // Sized from the opened file, so bytes appended after the fstat are not read; their new size
    // and time differ from the stamp and cause a fresh read next time.
    auto text = std::make_shared<std::string>(static_cast<std::size_t>(opened.st_size), '\0');
    std::size_t got = 0;
    while (got < text->size()) {
        const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
        // A signal may interrupt read() before any data arrives; stopping there would cut the text
        // short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text->resize(got);  // shrank while read: the next request sees the new stamp
    std::lock_guard lock(mutex_);
    cached_ = std::move(text);
    stamp_ = stampOf(opened);
    refusal_ = Refusal::None;
    return cached_;
}

ConfigModule::Stamp ConfigModule::stampOf(const struct stat& st) {
    // The inode is included because a file renamed into place can have the same size and time as
    // the old one. Time is in nanoseconds: 2 s and 5 ns give 2000000005.
    return Stamp{static_cast<std::uintmax_t>(st.st_size), static_cast<std::uintmax_t>(st.st_ino),
                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

std::shared_ptr<const std::string> ConfigModule::forget(Refusal why) {
    std::lock_guard lock(mutex_);
    cached_.reset();
    stamp_ = {};
    // Said once when it starts, not on every request.
    if (why != refusal_ && why != Refusal::None)
        engine::log::warn("server: not serving " + file_.string() +
                          (why == Refusal::Link ? ": it is a symbolic link" : ": it is not a regular file"));
    // None is stored too, so a link that is removed and later put back is warned about again.
    refusal_ = why;
    return nullptr;
}

void ConfigModule::addRoutes(HttpServer& server) {
    server.routes().get(kConfigPath, [this](const HttpRequest&, HttpResponse& res) {
        auto text = content();
        if (!text) {
            res.text(404, "no configuration file\n");
            return;
        }
        res.setHeader("Cache-Control", "no-cache");
        // The response shares ownership of the text, so a reload that replaces cached_ leaves a
        // reply in progress intact.
        res.sharedBody = std::move(text);  // written as it is, never copied
    }, RouteOptions{.maxBody = 0, .nonBlocking = true});
}

}  // namespace server
