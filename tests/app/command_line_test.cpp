#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "app/app.h"

namespace {

using Options = std::map<std::wstring, std::wstring>;

CommandLineOptions Parse(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"zuno-skin-editor");
    CommandLineOptions o;
    EXPECT_TRUE(ParseCommandLineOptions(args, &o));
    return o;
}

TEST(SplitCommandLine, QuotingRules) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"prog -E a.qsk", {L"prog", L"-E", L"a.qsk"}},
        {L"prog  \t-E\r\n\"C:\\My Skins\\a.qsk\"", {L"prog", L"-E", L"C:\\My Skins\\a.qsk"}},
        {L"a \"\" b", {L"a", L"", L"b"}},
        {L"say\\\"hi\\\" x", {L"say\"hi\"", L"x"}},
        {L"\"in \\\" quotes\"", {L"in \" quotes"}},
        {L"back\\slash", {L"back\\slash"}},
        {L"trailing   ", {L"trailing"}},
        {L"", {}},
        {L"half\"quoted text", {L"halfquoted text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << &c - cases);
        EXPECT_EQ(SplitCommandLine(c.text), c.tokens);
    }
}

TEST(ParseCommandLineOptions, Rules) {
    struct Case {
        std::vector<std::wstring> args;
        Options options;
        std::vector<std::wstring> positional;
    } cases[] = {
        // The usual form, and the long form with "=".
        {{L"-E", L"/s/a.qsk", L"-D", L"/out/x.png", L"-S", L"300,200", L"-T", L"0"},
         {{L"D", L"/out/x.png"}, {L"E", L"/s/a.qsk"}, {L"S", L"300,200"}, {L"T", L"0"}},
         {}},
        {{L"--E=/s/a.qsk"}, {{L"E", L"/s/a.qsk"}}, {}},
        // Lower-case keys work; paths keep their case; S, T and RESETID values are upper-cased.
        {{L"-e", L"/Skins/a.qsk", L"--resetid=abcdefgh", L"-s", L"1x2"},
         {{L"E", L"/Skins/a.qsk"}, {L"RESETID", L"ABCDEFGH"}, {L"S", L"1X2"}},
         {}},
        // --KEY followed by an option gets an empty value; --KEY followed by a value takes it.
        {{L"--RESETID", L"-E", L"a"}, {{L"E", L"a"}, {L"RESETID", L""}}, {}},
        {{L"--RESETID", L"1234567", L"-E", L"a"}, {{L"E", L"a"}, {L"RESETID", L"1234567"}}, {}},
        {{L"--RESETID=1234567", L"-E", L"a"}, {{L"E", L"a"}, {L"RESETID", L"1234567"}}, {}},
        // -RESETID is a cluster of single letters; only D takes the value.
        {{L"-RESETID", L"X"},
         {{L"R", L""}, {L"E", L""}, {L"S", L""}, {L"T", L""}, {L"I", L""}, {L"D", L"X"}},
         {}},
        // -ES x.qsk: E empty, S takes the value.
        {{L"-ES", L"x.qsk"}, {{L"E", L""}, {L"S", L"X.QSK"}}, {}},
        // A bare "--" makes the rest positional; a lone "-" is ignored; a later key overwrites.
        {{L"pos", L"-", L"-E", L"a", L"-E", L"b", L"--", L"-D", L"c"}, {{L"E", L"b"}}, {L"pos", L"-D", L"c"}},
        // A cluster's last key takes no value when the next token is an option.
        {{L"-ab", L"-c"}, {{L"A", L""}, {L"B", L""}, {L"C", L""}}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const CommandLineOptions o = Parse(cases[i].args);
        EXPECT_EQ(o.Options(), cases[i].options);
        EXPECT_EQ(o.Positional(), cases[i].positional);
    }
}

TEST(ParseCommandLineOptions, GetAndHasOption) {
    const CommandLineOptions o = Parse({L"--RESETID", L"-E", L"a"});
    EXPECT_TRUE(o.HasOption(L"RESETID"));
    EXPECT_EQ(o.GetOption(L"RESETID"), L"");
    EXPECT_FALSE(o.HasOption(L"D"));
    EXPECT_EQ(o.GetOption(L"D"), L"");
}

TEST(ParseCommandLineOptions, MissingTokensFailAndShortListsSucceed) {
    CommandLineOptions o;
    EXPECT_FALSE(ParseCommandLineOptions(2, nullptr, &o));
    const wchar_t* withHole[] = {L"prog", nullptr};
    EXPECT_FALSE(ParseCommandLineOptions(2, withHole, &o));
    const wchar_t* one[] = {L"prog"};
    EXPECT_TRUE(ParseCommandLineOptions(1, one, &o));
    EXPECT_TRUE(ParseCommandLineOptions(0, one, &o));
    EXPECT_TRUE(o.Options().empty());
}

TEST(ParseCommandLineOptions, LongPathsAreKept) {
    const std::wstring path = L"/" + std::wstring(600, L'p') + L".qsk";
    const CommandLineOptions o = Parse({L"-E", path});
    EXPECT_EQ(o.GetOption(L"E"), path);
}

}  // namespace

TEST(EditorCommandLine, OnlyNoArgumentOrOpenSelectsTheWindow) {
    struct Case {
        std::vector<std::wstring> args;
        bool editor;
        std::wstring path;
    } cases[] = {
        {{L"prog"}, true, L""},
        {{L"prog", L"--open", L"/skins/a b.qsk"}, true, L"/skins/a b.qsk"},
        {{L"prog", L"--open"}, true, L""},
        // A lone file name, other options and extra arguments keep the headless run.
        {{L"prog", L"a.qsk"}, false, L""},
        {{L"prog", L"-E", L"a.qsk"}, false, L""},
        {{L"prog", L"--open", L"a.qsk", L"-E"}, false, L""},
        {{L"prog", L"--OPEN", L"a.qsk"}, false, L""},
    };
    for (const Case& c : cases) {
        std::wstring path = L"stale";
        EXPECT_EQ(IsEditorCommandLine(c.args, &path), c.editor) << c.args.size();
        if (c.editor) {
            EXPECT_EQ(path, c.path);
        }
    }
}
