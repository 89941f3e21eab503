#pragma once
// A game played in a forked child and ended from outside with a real SIGKILL, as a phone's
// system ends an app: the child says over a pipe when the moment has come.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// The child's word: true once the moment has come, false when it never will.
using Tell = std::function<void(bool reached)>;

// Forks a child that runs `play`; waits at most `seconds` for its word, then kills it with
// SIGKILL and reaps it. True when the child reached the moment and died of the kill. Once
// `play` returns, the child only waits for the kill: it never runs on into the tests.
inline bool kill_when_told(const std::function<void(const Tell&)>& play, int seconds = 120) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const int out = fds[1];
        Tell tell = [out](bool reached) {
            char c = reached ? 'k' : 'f';
            (void)!write(out, &c, 1);
        };
        try {
            play(tell);
        } catch (...) {
            tell(false);
        }
        for (;;) pause();
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char got = 0;
    bool reached = poll(&p, 1, seconds * 1000) == 1 && read(fds[0], &got, 1) == 1 && got == 'k';
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
