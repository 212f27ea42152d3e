/*
 * Runs a child with its standard streams bound to files in a temporary directory, polls until it
 * exits or its time is up, then reads the files back. Collecting through files instead of pipes
 * means the child cannot block on a full pipe while the parent only waits. Separately,
 * TerminalStderr swaps this process's descriptor 2 for a pseudo-terminal; programs started
 * meanwhile still write their standard error to a file.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "process.h"

extern char** environ;

namespace {

// The parent's environment with the changes of options.env applied.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The "=" is part of the comparison, so a change to PATH leaves PATHEXT alone. Old entries
        // go before the new one is added, so the last change to a name wins.
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

}  // namespace

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options) {
    TempDir io;
    std::string in = io.write("stdin", options.stdinText);
    std::string out = io.file("stdout"), err = io.file("stderr");
    const bool collectOut = options.stdoutPath.empty() && !options.closeStdout;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (options.closeStdout)
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, collectOut ? out.c_str() : options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added. Coming last, the directory change does not
    // affect a relative stdoutPath, which is opened from the parent's directory.
    if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(options.env);
    std::vector<char*> envp;
    // These pointers refer into env's strings, so env must be complete by now and stay unchanged
    // until the spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));

    RunResult r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    for (;;) {
        // Returns 0 while the child runs. Asking before looking at the clock means a child that
        // has already ended is not reported as timed out.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("cannot wait for " + exe);
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so no zombie remains and its writing is over before the
            // files are read.
            waitpid(pid, &status, 0);
            r.timedOut = true;
            break;
        }
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }

    // Exit code 3 stays 3; death by SIGKILL (9) gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (collectOut) r.out = readFileBytes(out);
    r.err = readFileBytes(err);
    return r;
}

bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

TerminalStderr::TerminalStderr(unsigned) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        close(master);
        return;
    }
    // Text still buffered belongs to the earlier standard error and must leave before the switch.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    close(slave);
    // Descriptor 2 now keeps the slave side open; the master stays with the object for shown() to
    // read.
    terminal_ = master;
}

TerminalStderr::~TerminalStderr() {
    if (!ok()) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(terminal_);
}

std::string TerminalStderr::shown() {
    std::string bytes;
    std::fflush(stderr);
    char buffer[4096];
    pollfd ready{terminal_, POLLIN, 0};
    // Ends after 100 ms of silence. Reading drains the terminal, so a later call returns only
    // newer text.
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) {
        const ssize_t n = read(terminal_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // The terminal's output processing turns "\n" into "\r\n".
    std::erase(bytes, '\r');
    return bytes;
}
