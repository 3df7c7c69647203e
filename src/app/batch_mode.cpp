#include "app/batch_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "package/storage/file_helpers.h"
#include "platform/win32/text.h"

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

bool WriteExactly(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False at the end of the stream or on an error before `size` bytes came.
bool ReadExactly(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A job for a worker: the count of arguments, then each as its length and its bytes.
std::string EncodeJob(const std::vector<std::string>& args) {
    std::string bytes;
    auto put = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(static_cast<uint32_t>(args.size()));
    for (const auto& a : args) {
        put(static_cast<uint32_t>(a.size()));
        bytes += a;
    }
    return bytes;
}

bool ReadJob(int fd, std::vector<std::string>* args) {
    uint32_t count = 0;
    if (!ReadExactly(fd, &count, sizeof count) || count > 4096) return false;
    args->assign(count, std::string());
    for (auto& a : *args) {
        uint32_t length = 0;
        if (!ReadExactly(fd, &length, sizeof length) || length > (1u << 20)) return false;
        a.resize(length);
        if (length > 0 && !ReadExactly(fd, a.data(), length)) return false;
    }
    return true;
}

// A worker: a process forked from the batch, warm from its preparation, that runs one package after
// another. Its standard output and error go to a memory file the batch reads after each package.
struct Worker {
    pid_t pid = -1;
    int jobs = -1;     // the batch writes jobs here
    int replies = -1;  // the worker answers each job with its exit status and its output
    int output = -1;   // the memory file behind the worker's standard output and error
    // The items given to it, oldest first: the one it works on and the one it takes next, so that it never
    // waits for the batch between two packages.
    std::deque<size_t> queue;
    int given = 0;  // packages given to it in all
};

// Jobs a worker holds at a time.
constexpr size_t kQueuedPerWorker = 2;

// A worker is replaced after this many packages, so that whatever a package leaves behind in the caches
// does not pile up over a long batch.
constexpr int kPackagesPerWorker = 64;

// A worker's answer to a job: its exit status, then the length and bytes of what it wrote.
bool ReadReply(int fd, int* status, std::string* output) {
    int32_t code = 0;
    uint32_t length = 0;
    if (!ReadExactly(fd, &code, sizeof code) || !ReadExactly(fd, &length, sizeof length)) return false;
    output->assign(length, '\0');
    if (length > 0 && !ReadExactly(fd, output->data(), length)) return false;
    *status = code & 0xFF;
    return true;
}

void CloseWorkerFiles(Worker& w) {
    for (int* fd : {&w.jobs, &w.replies, &w.output}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

[[noreturn]] void WorkerMain(int jobs, int replies, int output, int devNull, const BatchJob& job) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(devNull, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    std::vector<std::string> args;
    while (ReadJob(jobs, &args)) {
        // Standard output and error share the memory file and its offset: each package starts it afresh.
        if (::ftruncate(output, 0) != 0 || ::lseek(output, 0, SEEK_SET) != 0) ::_exit(125);
        const int32_t status = job(args) & 0xFF;
        std::fflush(stdout);
        std::fflush(stderr);
        // The output travels with the answer: the memory file is the next package's by then.
        const std::string text = ReadAll(output);
        const uint32_t length = static_cast<uint32_t>(text.size());
        if (!WriteExactly(replies, &status, sizeof status) ||
            !WriteExactly(replies, &length, sizeof length) ||
            !WriteExactly(replies, text.data(), text.size())) {
            break;
        }
    }
    // Nothing to tidy up: the batch process holds everything that lives on (the settings block, the
    // caches); exit handlers of this copy would only repeat its work.
    ::_exit(0);
}

// Forks a worker from this process; false with `why` when none could be made.
bool StartWorker(const BatchJob& job, const std::vector<Worker>& others, int devNull, Worker* worker,
                 std::string* why) {
    int jobPipe[2] = {-1, -1}, replyPipe[2] = {-1, -1};
    const int output = ::memfd_create("zuno-batch-worker", MFD_CLOEXEC);
    if (output < 0 || ::pipe2(jobPipe, O_CLOEXEC) != 0 || ::pipe2(replyPipe, O_CLOEXEC) != 0) {
        *why = std::string("cannot start a worker: ") + std::strerror(errno);
        for (int fd : {output, jobPipe[0], jobPipe[1], replyPipe[0], replyPipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return false;
    }
    // The child would write out whatever this process still has buffered.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::string("cannot start a worker: ") + std::strerror(errno);
        for (int fd : {output, jobPipe[0], jobPipe[1], replyPipe[0], replyPipe[1]}) ::close(fd);
        return false;
    }
    if (pid == 0) {
        // The other workers' pipes stay with the batch alone: a worker sees the end of its jobs only when
        // no process holds their writing end any more.
        for (const Worker& o : others) {
            for (int fd : {o.jobs, o.replies, o.output}) {
                if (fd >= 0) ::close(fd);
            }
        }
        ::close(jobPipe[1]);
        ::close(replyPipe[0]);
        WorkerMain(jobPipe[0], replyPipe[1], output, devNull, job);
    }
    ::close(jobPipe[0]);
    ::close(replyPipe[1]);
    worker->pid = pid;
    worker->jobs = jobPipe[1];
    worker->replies = replyPipe[0];
    worker->output = output;
    return true;
}

// Ends a worker (it leaves when its jobs end) and collects it.
void StopWorker(Worker& w) {
    CloseWorkerFiles(w);
    if (w.pid > 0) {
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    w.pid = -1;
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
    // The files (and scene folders) of the names given so far, in lower case: an export writes over a file
    // whose name differs only in case, so "Skin" and "skin" would share their files.
    std::set<std::string> claimed;
    auto claims = [&](const std::string& name) {
        std::string lower = name;
        for (char& c : lower) c = win32::AsciiToLower(c);
        std::vector<std::string> c = {lower + ".png", lower + ".ini"};
        if (scenes) c.push_back(lower);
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

int RunBatch(const BatchRequest& request, const std::vector<BatchItem>& items, const BatchJob& job,
             std::FILE* out, std::FILE* progress) {
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    size_t limit = request.workers > 0 ? static_cast<size_t>(request.workers)
                                       : static_cast<size_t>(processors > 0 ? processors : 1);
    if (limit > static_cast<size_t>(kMaxWorkers)) limit = kMaxWorkers;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // A worker that died leaves a pipe without reader: writing to it must fail, not end the batch.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    std::vector<std::optional<WorkerResult>> results(items.size());
    std::vector<Worker> workers;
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

    // Items to give out again first: those a worker had queued but not started when it died.
    std::deque<size_t> retry;
    auto nextItem = [&](size_t* index) {
        if (!retry.empty()) {
            *index = retry.front();
            retry.pop_front();
            return true;
        }
        if (next >= items.size()) return false;
        *index = next++;
        return true;
    };
    auto hasItems = [&] { return !retry.empty() || next < items.size(); };
    // Gives `index` to `w`; false (the item back in `retry`) when the worker cannot take it.
    auto give = [&](Worker& w, size_t index) {
        const std::string bytes = EncodeJob(WorkerArguments(request, items[index]));
        if (!WriteExactly(w.jobs, bytes.data(), bytes.size())) {
            retry.push_front(index);
            return false;
        }
        w.queue.push_back(index);
        ++w.given;
        return true;
    };
    // The worker at `k` ended: the item it worked on fails with what the worker left, the items it had
    // not started go to others.
    auto lost = [&](size_t k) {
        Worker& w = workers[k];
        const std::string output = ReadAll(w.output);
        CloseWorkerFiles(w);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!w.queue.empty()) {
            WorkerResult result = Judge(status, output);
            if (result.ok) {
                result.ok = false;
                result.reason = "the worker process ended before it finished the export";
            }
            finish(w.queue.front(), std::move(result));
            for (size_t i = w.queue.size(); i-- > 1;) retry.push_front(w.queue[i]);
        }
        workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(k));
    };

    while (done < items.size()) {
        // Idle workers first, then new ones while there is room, then a second job for busy ones.
        for (size_t depth = 0; depth < kQueuedPerWorker && hasItems(); ++depth) {
            for (size_t k = 0; k < workers.size() && hasItems();) {
                Worker& w = workers[k];
                size_t index = 0;
                if (w.queue.size() != depth || w.given >= kPackagesPerWorker || !nextItem(&index)) {
                    ++k;
                    continue;
                }
                if (!give(w, index)) {
                    lost(k);  // it died while idle or between jobs
                    continue;
                }
                ++k;
            }
            while (depth == 0 && hasItems() && workers.size() < limit) {
                Worker fresh;
                std::string why;
                if (devNull < 0) why = "cannot open /dev/null for a worker";
                size_t index = 0;
                if (devNull < 0 || !StartWorker(job, workers, devNull, &fresh, &why)) {
                    if (nextItem(&index)) finish(index, WorkerResult{false, why, {}});
                    continue;
                }
                workers.push_back(fresh);
                if (nextItem(&index) && !give(workers.back(), index)) lost(workers.size() - 1);
            }
        }
        std::vector<pollfd> waits;
        for (const Worker& w : workers) {
            if (!w.queue.empty()) waits.push_back(pollfd{w.replies, POLLIN, 0});
        }
        if (waits.empty()) {
            // Workers that have had their share and are done make room for fresh ones.
            bool stopped = false;
            for (size_t k = workers.size(); k-- > 0;) {
                if (workers[k].queue.empty() && workers[k].given >= kPackagesPerWorker) {
                    StopWorker(workers[k]);
                    workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(k));
                    stopped = true;
                }
            }
            report();
            if (!stopped && !hasItems()) break;
            continue;
        }
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const pollfd& p : waits) {
            if (p.revents == 0) continue;
            size_t k = 0;
            while (k < workers.size() && workers[k].replies != p.fd) ++k;
            if (k == workers.size()) continue;
            Worker& w = workers[k];
            int status = 0;
            std::string output;
            if (ReadReply(w.replies, &status, &output)) {
                const size_t index = w.queue.front();
                w.queue.pop_front();
                finish(index, Judge(status << 8, output));
                if (w.queue.empty() && w.given >= kPackagesPerWorker) {
                    StopWorker(w);
                    workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(k));
                }
                continue;
            }
            // The worker ended in the middle of a package: a crash, or an exit of its own.
            lost(k);
        }
        report();
    }
    for (Worker& w : workers) StopWorker(w);
    // Packages a broken poll left unfinished (it cannot fail with valid descriptors) are reported lost.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!results[i]) finish(i, WorkerResult{false, "the worker process was lost", {}});
    }
    report();
    ::sigaction(SIGPIPE, &previous, nullptr);
    if (devNull >= 0) ::close(devNull);
    return failed == 0 ? 0 : 1;
}

int RunBatchCommand(const std::vector<std::string>& args, const std::function<void()>& prepare,
                    const BatchJob& job) {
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
    // The batch alone writes into its folder, and its names never differ only in case: the folder is read
    // once here (made first when missing) instead of once per output file looked up in it, which grew with
    // every package written.
    std::error_code made;
    std::filesystem::create_directories(request.outDir, made);
    zuno::TrustFolderListing(request.outDir);
    if (prepare) prepare();
    return RunBatch(request, items, job, stdout, ::isatty(2) ? stderr : nullptr);
}
