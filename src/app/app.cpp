#include "app/app.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/batch_mode.h"
#include "app/check_mode.h"
#include "app/command_line.h"
#include "app/command_modes.h"
#include "platform/log/log.h"
#include "platform/memory_policy.h"
#include "platform/win32/file.h"
#include "platform/win32/gdi.h"
#include "platform/win32/text.h"
#include "skin/skin.h"
#include "skin/skin_export.h"
#include "text/freetype_engine.h"

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const auto& a : args) {
        if (!line.empty()) line.push_back(L' ');
        if (a.empty() || a.find_first_of(L" \t\"") != std::wstring::npos) {
            line.push_back(L'"');
            for (wchar_t c : a) {
                if (c == L'"') line.push_back(L'\\');
                line.push_back(c);
            }
            line.push_back(L'"');
        } else {
            line += a;
        }
    }
    return line;
}

int CZUNOSkinEditorApp::Run(int argc, char** argv) {
    argc_ = argc;
    argv_ = argv;
    // Only the character type matters to the program (multibyte conversions); the other categories of
    // C.UTF-8 are those of the C locale and cost a file each to load.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Without TZ the C library looks at /etc/localtime again at every local-time conversion (libzip makes
    // one per entry of every package it opens); naming that same file once lets it keep what it read.
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i) args.push_back(win32::NativeToWide(argv[i] ? argv[i] : ""));
    return InitInstance(args);
}

namespace {

const char kUsage[] =
    "Usage: zuno-skin-editor                           open the editor on the default skin\n"
    "       zuno-skin-editor --open PACKAGE            open the editor on a skin package\n"
    "       zuno-skin-editor -E PACKAGE [OPTION...]    work on a skin package without a window\n"
    "       zuno-skin-editor --batch OUTDIR [-S WIDTH,HEIGHT | -T TYPE] [-Q] [-j N] PACKAGE...\n"
    "                                                  export many packages into one folder\n"
    "       zuno-skin-editor --check [--format text|json] PACKAGE...\n"
    "                                                  list what is wrong with skin packages\n"
    "\n"
    "  -E PACKAGE       the skin package (.qsk) to work on; an old compound-document package is\n"
    "                   converted to ZIP in place first\n"
    "  --RESETID[=ID]   give the skin the identifier ID, or a fresh one when ID is shorter than 8 "
    "characters\n"
    "  -D FILE          where the preview PNG goes (the INI goes beside it, named after it);\n"
    "                   default: PACKAGE's folder and base name\n"
    "  -S WIDTH,HEIGHT  fit the preview into this box; 0,0 or none: the preview's own size\n"
    "  -T TYPE          1: the candidate window with the status bar below it, at its own size;\n"
    "                   otherwise the candidate window alone\n"
    "  -Q FOLDER        also write the six quality-check scenes as FOLDER/scene1.png ... scene6.png\n"
    "\n"
    "  --batch OUTDIR   for each PACKAGE write OUTDIR/NAME.png and NAME.ini as -E PACKAGE -D\n"
    "                   OUTDIR/NAME.png does (NAME: the package's file name without its extension;\n"
    "                   a name already used gets -2, -3 ...), with -Q also OUTDIR/NAME/scene1..6.png;\n"
    "                   -S and -T as above; a single - reads the packages from standard input, one a\n"
    "                   line; -j N runs N exports at a time (default: the number of processors).\n"
    "                   One line per package on standard output, in order: \"ok PACKAGE\" or\n"
    "                   \"failed PACKAGE: REASON\". Exit status 0 when every package was exported,\n"
    "                   1 when any failed, 2 on a wrong command line\n"
    "  --check          check each PACKAGE as the editor opens it and print one line per finding:\n"
    "                   \"PACKAGE/ENTRY:LINE: error[CODE]: ELEMENT: MESSAGE\" (severities error,\n"
    "                   warning, note), or with --format json one JSON document; a single - reads\n"
    "                   the packages from standard input, one a line. Exit status 0 when no package\n"
    "                   has an error, 1 when any has, 2 on a wrong command line\n"
    "  --help           print this text and exit\n"
    "  --version        print the program's version and exit\n";

}  // namespace

int CZUNOSkinEditorApp::InitInstance(const std::vector<std::wstring>& args) {
    // The usual conventions of a command-line program; any other command line is read as options.
    if (args.size() == 2 && (args[1] == L"--help" || args[1] == L"--version")) {
        std::fputs(args[1] == L"--help" ? kUsage : "zuno-skin-editor " ZUNO_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.size() >= 2 && args[1] == L"--batch") return RunBatchMode(args);
    TraceScope trace(L"CZUNOSkinEditorApp::InitInstance");
    ConfigureLogOutputs();
    Log(LOG_LEVEL_INFO, L"输入法配置程序启动, 命令行参数：%s", JoinCommandLine(args).c_str());

    std::wstring openPath;
    const bool editor = IsEditorCommandLine(args, &openPath);
    if (editor && editorEntry_ && !HasWindowSystem()) {
        // Qt would stop the process with an abort (status 134) when it finds no display to connect to.
        std::fputs(
            "zuno-skin-editor: no display for the editor window (DISPLAY is not set); set DISPLAY, or run "
            "with -E PACKAGE for the command-line modes (see --help)\n",
            stderr);
        return 2;
    }
    // A command-line run does one job and ends: the engine's warm-up measure would open the sample's face
    // (a CJK collection member) only to fill caches that no later text uses. What the run draws is the
    // same either way.
    if (editor) {
        // Qt reads fontconfig's current configuration: the previews' fonts come from the same one.
        win32::gdi::ShareFontConfiguration();
        // A package named on the command line opens instead of the default skin.
        const bool defaultSkin = openPath.empty();
        if (defaultSkin) BeginPredecodingDefaultSkin();
        editorPreparation_ = std::thread([this, defaultSkin] {
            FTEnigne_Initialize();
            WarmDefaultSkinFonts();
            {
                std::lock_guard<std::mutex> lock(preparationMutex_);
                textEngineReady_ = true;
            }
            textEngineReadySignal_.notify_all();
            // The pictures need no fontconfig: they are decoded while Qt starts; opening the skin waits
            // for them.
            if (defaultSkin) PredecodeDefaultSkinPictures();
            // What a killed editor left in the temporary folder (an unpacked package may be large) goes
            // while Qt starts, not when the first skin opens.
            RemoveStaleFoldersOnce(GetTempPathW());
        });
    } else {
        zuno::KeepPictureMemoryForReuse();
        FTEngine_InitializeWithoutWarmUp();
    }
    struct TextEngineScope {
        CZUNOSkinEditorApp* app;
        ~TextEngineScope() {
            app->FinishEditorPreparation();
            FTEngine_Uninitialize();
        }
    } textEngine{this};

    if (!editor && args[1] == L"--check") {
        std::vector<std::string> rest;
        for (size_t i = 2; i < args.size(); ++i) rest.push_back(win32::WideToNativeBytes(args[i]));
        return RunCheckCommand(rest);
    }
    // Headless: no window system is touched on this path.
    if (!editor) return RunHeadless(args);
    if (!editorEntry_) {
        std::fprintf(stderr,
                     "zuno-skin-editor: the editor window is not part of this build; "
                     "run with -E PACKAGE for the command-line modes\n");
        return 2;
    }
    return editorEntry_(argc_, argv_, openPath);
}

void CZUNOSkinEditorApp::WaitForEditorPreparation() {
    if (!editorPreparation_.joinable()) return;
    std::unique_lock<std::mutex> lock(preparationMutex_);
    textEngineReadySignal_.wait(lock, [this] { return textEngineReady_; });
}

void CZUNOSkinEditorApp::FinishEditorPreparation() {
    if (editorPreparation_.joinable()) editorPreparation_.join();
}

int CZUNOSkinEditorApp::RunHeadless(const std::vector<std::wstring>& args) {
    CommandLineOptions options;
    ParseCommandLineOptions(args, &options);
    std::wstring failure;
    if (RunCommandLineModes(options, &failure) != 1) {
        std::fprintf(stderr, "zuno-skin-editor: %s\n", win32::WideToNativeBytes(failure).c_str());
        return 1;
    }
    return 0;
}

int CZUNOSkinEditorApp::RunBatchMode(const std::vector<std::wstring>& args) {
    std::vector<std::string> rest;
    for (size_t i = 2; i < args.size(); ++i) rest.push_back(win32::WideToNativeBytes(args[i]));
    // The workers are forked from this process once it is ready for an export: its start-up, the font
    // configuration and the faces the built-in skin draws with are paid once, not once per package.
    bool started = false;
    auto prepare = [&] {
        ConfigureLogOutputs();
        zuno::KeepPictureMemoryForReuse();
        FTEngine_InitializeWithoutWarmUp();
        started = true;
        WarmUpExport();
    };
    const std::wstring program = args.empty() ? std::wstring() : args[0];
    auto job = [&](const std::vector<std::string>& packageArgs) {
        std::vector<std::wstring> line = {program};
        for (const auto& a : packageArgs) line.push_back(win32::NativeToWide(a));
        TraceScope trace(L"CZUNOSkinEditorApp::InitInstance");
        Log(LOG_LEVEL_INFO, L"输入法配置程序启动, 命令行参数：%s", JoinCommandLine(line).c_str());
        return RunHeadless(line);
    };
    const int status = RunBatchCommand(rest, prepare, job);
    if (started) FTEngine_Uninitialize();
    return status;
}

bool HasWindowSystem() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool IsEditorCommandLine(const std::vector<std::wstring>& args, std::wstring* openPath) {
    openPath->clear();
    if (args.size() <= 1) return true;
    // A desktop entry passes "--open" alone when it is started without a file.
    if (args[1] != L"--open" || args.size() > 3) return false;
    if (args.size() == 3) *openPath = args[2];
    return true;
}
