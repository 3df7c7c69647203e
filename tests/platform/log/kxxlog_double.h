// What the test double of the logging library recorded, read by the tests through dlsym.
#pragma once

#include <string>
#include <vector>

struct KxxlogRecord {
    std::string kind;  // "log", "indent", "init", "output"
    int level = 0;     // log level, indent delta, or output number
    std::wstring category;
    std::wstring format;
    std::wstring text;  // the formatted line, the folder, or the output settings
    std::wstring name;  // output name
    int arg1 = 0;
    int arg2 = 0;
};

extern "C" {
using PFN_KxxlogDoubleRecords = std::vector<KxxlogRecord>* (*)();
using PFN_KxxlogDoubleIndent = int (*)();
}
