#pragma once
// Other programs a benchmark starts: the command line, mbpoll, ser2net, the
// broker. POSIX only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace veltrano::bench {

// Starts argv[0] (a path), its output (stdout and stderr) to `out`; -1 if it
// could not start.
inline pid_t Spawn(std::vector<std::string> args, const std::string& out = "/dev/null") {
    std::vector<char*> av;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, av[0], &fa, nullptr, av.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Asks it to end and waits until it has.
inline void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// One run to its end, output thrown away.
struct Run {
    bool started = false;
    bool ok = false;  // it exited with 0
    double ms = 0;    // wall time from the start to the end
};
inline Run TimedRun(std::vector<std::string> args) {
    Run r;
    const auto t = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(std::move(args));
    if (pid <= 0) return r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.started = true;
    r.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    return r;
}

}  // namespace veltrano::bench
