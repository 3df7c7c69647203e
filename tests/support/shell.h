// Running the program (or any command) through the shell from a test, with its output captured.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// `s` in single quotes for the shell, with single quotes inside escaped.
std::string ShellQuote(const std::string& s);

struct ShellResult {
    int status = -1;  // the exit status, -1 when the command did not exit normally
    std::string out, err;
};

// Runs `command` with its standard output and error captured in files inside `scratch`.
ShellResult RunShell(const std::string& command, const std::filesystem::path& scratch);

}  // namespace testsupport
