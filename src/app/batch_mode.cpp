#include "app/batch_mode.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <set>

#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

namespace {

constexpr int kMaxWorkers = 256;
constexpr char kPrefix[] = "zuno-skin-editor: ";

bool ParseWorkerCount(const std::string& text, int* count) {
    if (text.empty() || text.size() > 4) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1) return false;
    *count = value > kMaxWorkers ? kMaxWorkers : value;
    return true;
}

// A path the worker's option parser reads as a value, not as an option: a relative one that begins with a
// dash gets "./" in front.
std::string AsValue(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// What a finished worker said: its output, and the reason when it failed.
struct WorkerResult {
    bool ok = false;
    std::string reason;
    std::string passOn;  // the worker's other lines (warnings), for standard error
};

std::string ReadAll(int fd) {
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) != 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// The worker's last "zuno-skin-editor: " line that is not a warning is its reason; every other line is
// passed on.
WorkerResult Judge(int status, const std::string& output) {
    WorkerResult result;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    size_t reasonStart = std::string::npos, reasonEnd = 0;
    for (size_t pos = 0; pos < output.size();) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        const std::string_view line(output.data() + pos, end - pos);
        if (!result.ok && line.starts_with(kPrefix) &&
            !line.substr(sizeof(kPrefix) - 1).starts_with("warning:")) {
            reasonStart = pos;
            reasonEnd = end;
        }
        pos = end + 1;
    }
    if (reasonStart != std::string::npos) {
        result.reason =
            output.substr(reasonStart + sizeof(kPrefix) - 1, reasonEnd - reasonStart - (sizeof(kPrefix) - 1));
        result.passOn = output.substr(0, reasonStart) + output.substr(std::min(reasonEnd + 1, output.size()));
    } else {
        result.passOn = output;
    }
    if (!result.passOn.empty() && result.passOn.back() != '\n') result.passOn.push_back('\n');
    if (!result.ok && result.reason.empty()) {
        if (WIFSIGNALED(status)) {
            const char* name = ::sigabbrev_np(WTERMSIG(status));
            result.reason = "the export stopped on signal " + std::to_string(WTERMSIG(status)) +
                            (name ? std::string(" (SIG") + name + ")" : std::string());
        } else {
            result.reason = "the export failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        }
    }
    return result;
}

struct Worker {
    pid_t pid = -1;
    size_t index = 0;
    int output = -1;  // a memory file holding the worker's standard output and error
};

// Starts the program on one item; false with `why` when no process could be started.
bool StartWorker(const std::string& program, const std::vector<std::string>& args, int devNull,
                 Worker* worker, std::string* why) {
    const int output = ::memfd_create("zuno-batch-worker", MFD_CLOEXEC);
    if (output < 0) {
        *why = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    // Everything the child uses is made before the fork: after it, only system calls.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    static const char kExecFailed[] = "zuno-skin-editor: cannot start the worker program\n";
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::string("cannot start a worker: ") + std::strerror(errno);
        ::close(output);
        return false;
    }
    if (pid == 0) {
        ::dup2(devNull, 0);
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execv(program.c_str(), argv.data());
        [[maybe_unused]] const ssize_t n = ::write(2, kExecFailed, sizeof(kExecFailed) - 1);
        ::_exit(127);
    }
    worker->pid = pid;
    worker->output = output;
    return true;
}

}  // namespace

bool ParseBatchArguments(const std::vector<std::string>& args, BatchRequest* request, std::string* why) {
    *request = BatchRequest{};
    if (args.empty() || args[0].empty() || args[0][0] == '-') {
        *why = "--batch needs the output folder first: --batch OUTDIR [OPTION...] PACKAGE...";
        return false;
    }
    request->outDir = args[0];
    bool positionalOnly = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (positionalOnly || a.empty() || a[0] != '-' || a == "-") {
            request->packages.push_back(a);
            continue;
        }
        if (a == "--") {
            positionalOnly = true;
            continue;
        }
        if (a == "-Q") {
            request->scenes = true;
            continue;
        }
        if (a == "-S" || a == "-T" || a == "-j") {
            if (i + 1 >= args.size()) {
                *why = a + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (a == "-S") request->size = value;
            if (a == "-T") request->type = value;
            if (a == "-j" && !ParseWorkerCount(value, &request->workers)) {
                *why = "-j needs a number of worker processes of at least 1, not \"" + value + "\"";
                return false;
            }
            continue;
        }
        *why = "unknown option \"" + a + "\" for --batch";
        return false;
    }
    if (!request->size.empty() && !request->type.empty()) {
        *why = "-S and -T cannot be given together";
        return false;
    }
    if (request->packages.empty()) {
        *why =
            "no package given (list them after the output folder, or \"-\" to read them from standard input)";
        return false;
    }
    for (const auto& p : request->packages) {
        if (p == "-" && request->packages.size() > 1) {
            *why = "\"-\" (the packages from standard input) must be the only package argument";
            return false;
        }
        if (p.empty()) {
            *why = "an empty package path";
            return false;
        }
    }
    return true;
}

std::string BatchBaseName(const std::string& package) {
    std::string name = package.substr(package.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty() || name == "." || name == "..") name = "skin";
    return name;
}

std::vector<BatchItem> NameBatchItems(const std::vector<std::string>& packages, bool scenes) {
    std::vector<BatchItem> items;
    std::set<std::string> claimed;  // the files (and scene folders) of the names given so far
    auto claims = [&](const std::string& name) {
        std::vector<std::string> c = {name + ".png", name + ".ini"};
        if (scenes) c.push_back(name);
        return c;
    };
    auto isFree = [&](const std::string& name) {
        for (const auto& c : claims(name)) {
            if (claimed.count(c)) return false;
        }
        return true;
    };
    for (const auto& package : packages) {
        const std::string base = BatchBaseName(package);
        std::string name = base;
        for (int n = 2; !isFree(name); ++n) name = base + "-" + std::to_string(n);
        for (const auto& c : claims(name)) claimed.insert(c);
        items.push_back({package, name});
    }
    return items;
}

std::vector<std::string> ReadPackageList(std::FILE* in) {
    std::vector<std::string> packages;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (!line.empty()) packages.push_back(line);
        line.clear();
    }
    if (!line.empty()) packages.push_back(line);
    return packages;
}

std::vector<std::string> WorkerArguments(const BatchRequest& request, const BatchItem& item) {
    std::vector<std::string> args = {"-E", AsValue(item.package), "-D",
                                     AsValue(JoinPath(request.outDir, item.name + ".png"))};
    if (!request.size.empty()) args.insert(args.end(), {"-S", request.size});
    if (!request.type.empty()) args.insert(args.end(), {"-T", request.type});
    if (request.scenes) args.insert(args.end(), {"-Q", AsValue(JoinPath(request.outDir, item.name))});
    return args;
}

int RunBatch(const BatchRequest& request, const std::vector<BatchItem>& items, const std::string& program,
             std::FILE* out, std::FILE* progress) {
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    size_t limit = request.workers > 0 ? static_cast<size_t>(request.workers)
                                       : static_cast<size_t>(processors > 0 ? processors : 1);
    if (limit > static_cast<size_t>(kMaxWorkers)) limit = kMaxWorkers;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    std::vector<std::optional<WorkerResult>> results(items.size());
    std::vector<Worker> running;
    size_t next = 0, printed = 0, done = 0, failed = 0;
    auto report = [&] {
        // Lines go out in input order: as far as every earlier package has finished. The progress line is
        // wiped first, since standard output is often the same terminal.
        if (progress) std::fputs("\r\033[K", progress);
        while (printed < results.size() && results[printed]) {
            const WorkerResult& r = *results[printed];
            if (!r.passOn.empty()) std::fputs(r.passOn.c_str(), stderr);
            const std::string& package = items[printed].package;
            if (r.ok) {
                std::fprintf(out, "ok %s\n", package.c_str());
            } else {
                std::fprintf(out, "failed %s: %s\n", package.c_str(), r.reason.c_str());
            }
            ++printed;
        }
        std::fflush(out);
        if (progress && done < items.size()) {
            std::fprintf(progress, "%sbatch: %zu of %zu done, %zu failed", kPrefix, done, items.size(),
                         failed);
            std::fflush(progress);
        }
    };
    auto finish = [&](size_t index, WorkerResult result) {
        ++done;
        if (!result.ok) ++failed;
        results[index] = std::move(result);
    };

    while (done < items.size()) {
        while (running.size() < limit && next < items.size()) {
            Worker worker;
            worker.index = next;
            std::string why;
            if (devNull < 0) {
                finish(next, WorkerResult{false, "cannot open /dev/null for a worker", {}});
            } else if (!StartWorker(program, WorkerArguments(request, items[next]), devNull, &worker, &why)) {
                finish(next, WorkerResult{false, why, {}});
            } else {
                running.push_back(worker);
            }
            ++next;
        }
        if (running.empty()) {
            report();
            continue;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            // No child left to wait for (cannot happen while workers run): report them as lost.
            for (const Worker& w : running) {
                ::close(w.output);
                finish(w.index, WorkerResult{false, "the worker process was lost", {}});
            }
            running.clear();
            report();
            continue;
        }
        for (size_t k = 0; k < running.size(); ++k) {
            if (running[k].pid != pid) continue;
            const Worker w = running[k];
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
            finish(w.index, Judge(status, ReadAll(w.output)));
            ::close(w.output);
            break;
        }
        report();
    }
    report();
    if (devNull >= 0) ::close(devNull);
    return failed == 0 ? 0 : 1;
}

int RunBatchCommand(const std::vector<std::string>& args) {
    BatchRequest request;
    std::string why;
    if (!ParseBatchArguments(args, &request, &why)) {
        std::fprintf(stderr, "%s%s (see --help)\n", kPrefix, why.c_str());
        return 2;
    }
    struct stat st {};
    if (::stat(request.outDir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%sthe output folder %s is not a folder\n", kPrefix, request.outDir.c_str());
        return 2;
    }
    std::vector<std::string> packages = request.packages;
    if (packages.size() == 1 && packages[0] == "-") packages = ReadPackageList(stdin);
    const std::vector<BatchItem> items = NameBatchItems(packages, request.scenes);
    const std::string program = win32::WideToNativeBytes(GetProgramPath());
    return RunBatch(request, items, program, stdout, ::isatty(2) ? stderr : nullptr);
}
