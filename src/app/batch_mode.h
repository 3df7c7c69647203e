// The batch export: many packages exported into one folder by worker processes. Each worker is forked from
// the batch process once it has started the text engine and opened the fonts an export uses, and runs the
// program's command line `-E PACKAGE -D OUTDIR/<base>.png` for one package after another, so every
// package's files are exactly what a single export writes, without a program start per package, and a
// package that crashes its worker fails alone (a new worker takes the next one).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What the batch command line asks for.
struct BatchRequest {
    std::string outDir;                 // native bytes, as given
    std::string size, type;             // the values of -S and -T, passed on unchanged; empty when absent
    bool scenes = false;                // -Q: also the six quality-check scenes in OUTDIR/<base>/
    int workers = 0;                    // -j; 0 means the number of processors
    std::vector<std::string> packages;  // native bytes; a lone "-" reads them from standard input
};

// One package's place in the batch: the package as given and the base name its files get.
struct BatchItem {
    std::string package;
    std::string name;  // OUTDIR/<name>.png, OUTDIR/<name>.ini, OUTDIR/<name>/scene1..6.png
};

// Reads the arguments after "--batch" (native bytes). False with `why` on bad usage.
bool ParseBatchArguments(const std::vector<std::string>& args, BatchRequest* request, std::string* why);

// The package's file name without its folder and without its last extension ("skins/a.b.qsk" gives "a.b");
// "skin" when nothing is left.
std::string BatchBaseName(const std::string& package);

// Gives every package a base name, in order: the first package with a base name keeps it, later ones get
// "-2", "-3" … (the first whose files, and with `scenes` its folder, no earlier package writes).
std::vector<BatchItem> NameBatchItems(const std::vector<std::string>& packages, bool scenes);

// Reads package paths from `in`, one a line; empty lines are skipped.
std::vector<std::string> ReadPackageList(std::FILE* in);

// The arguments a worker runs the program with for one item (without the program itself).
std::vector<std::string> WorkerArguments(const BatchRequest& request, const BatchItem& item);

// What a worker runs for one package: the program's command line (without the program's name); its
// standard output and error are the package's report; the result is the exit status a process running that
// command line would have.
using BatchJob = std::function<int(const std::vector<std::string>& args)>;

// Runs the whole batch with workers forked from this process, each running `job` on one package after
// another. Writes one line per package to `out` in input order, and a progress line to `progress` when it
// is not null. 0 when every package was exported, 1 when any failed.
int RunBatch(const BatchRequest& request, const std::vector<BatchItem>& items, const BatchJob& job,
             std::FILE* out, std::FILE* progress);

// The batch command from the arguments after "--batch": parses, names, runs `prepare` once (what the
// workers inherit), then the batch. 0, 1, or 2 on bad usage.
int RunBatchCommand(const std::vector<std::string>& args, const std::function<void()>& prepare,
                    const BatchJob& job);
