/*
 * Checks the address, then starts xdg-open as a child process without waiting for it. A true
 * result means only that the program was started, not that a page opened.
 */
#include "platform/services/SystemBrowser.h"

#include "platform/engine/Log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <thread>

extern char** environ;

namespace services {

bool SystemBrowser::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        engine::log::warn("browser: refused to open a non-web address");
        return false;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Redirects stdout and stderr in the child only; the game keeps its own.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // argv takes writable char pointers, so both strings are local copies.
    std::string program = "xdg-open", address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    // Returns an error number instead of setting errno.
    const int failed = posix_spawnp(&pid, "xdg-open", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) {
        engine::log::warn("browser: cannot start xdg-open; open " + url + " yourself");
        return false;
    }
    // Reaped in the background: the browser may take its time.
    std::thread([pid] {
        int status = 0;
        // Without this wait the ended child would stay a zombie.
        waitpid(pid, &status, 0);
    }).detach();
    engine::log::info("browser: open " + url);
    return true;
}

}  // namespace services
