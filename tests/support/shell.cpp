/*
 * Runs a command through the shell with both output streams redirected into scratch files, then
 * reads them back; the paths are single-quoted so each stays one shell word.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace testsupport {

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    // A quote becomes '\'', which closes the quoted string, adds an escaped quote and reopens it.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ShellResult RunShell(const std::string& command, const std::filesystem::path& scratch) {
    ShellResult r;
    const std::filesystem::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const int rc =
        std::system((command + " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string())).c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFileBytes(out);
    r.err = ReadFileBytes(err);
    return r;
}

}  // namespace testsupport
