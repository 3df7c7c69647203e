// Runs the program as a child process the way a user's shell would, for the tests that measure it: standard
// error collected (through a pipe, so a file-size limit given to the child does not cut it), standard input
// and output on /dev/null, processor time capped as a hang guard, and the child's processor time and peak
// memory taken with getrusage.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace apptest {

// Whether this build runs under AddressSanitizer: it is several times slower and carries shadow memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

struct Launch {
    std::vector<std::string> args;
    uid_t uid = static_cast<uid_t>(-1);  // run as this user (only when the test runs as root)
    rlim_t maxFileSize = RLIM_INFINITY;
    rlim_t maxDataBytes = RLIM_INFINITY;  // the data segment (not under sanitizers, which reserve shadow)
    rlim_t cpuSeconds = 10;               // a hang guard
    bool debugLog = false;                // the program's log lines on standard error too
};

struct Outcome {
    int status = -1;
    std::string err;
    double cpuSeconds = 0;
    long maxRssKb = 0;
};

inline Outcome RunProgram(const Launch& launch) {
    Outcome out;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return out;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        rlimit cpu{launch.cpuSeconds, launch.cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        if (!kSanitized && launch.maxDataBytes != RLIM_INFINITY) {
            rlimit data{launch.maxDataBytes, launch.maxDataBytes};
            setrlimit(RLIMIT_DATA, &data);
        }
        if (launch.maxFileSize != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            rlimit size{launch.maxFileSize, launch.maxFileSize};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        if (launch.debugLog) setenv("ZUNO_DEBUG_LOG", "1", 1);
        if (launch.uid != static_cast<uid_t>(-1) && (setgid(launch.uid) != 0 || setuid(launch.uid) != 0))
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(ZUNO_EXECUTABLE)};
        for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZUNO_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        out.err.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    out.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.maxRssKb = usage.ru_maxrss;
    return out;
}

}  // namespace apptest
