/*
 * Exercises the in-process resource table behind FindResourceW, LoadResource, LockResource and
 * SizeofResource. Static ProgramResource objects register byte blocks under a name and a type, and
 * lookups find them by string, folding only ASCII case, or by number, given either as
 * MAKEINTRESOURCEW or as "#n" text. Failures are checked through GetLastError. A second
 * registration under a key that compares equal is refused, and the first entry stays.
 */
#include "platform/win32/resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Statics of this file, registered the way generated sources register embedded files.
const char kAlpha[] = "alpha bytes";
const char kNumbered[] = "numbered";
// sizeof kAlpha - 1 drops the terminating NUL, so the registered size is 11 for "alpha bytes" and
// reads compare exact content.
const ProgramResource kAlphaResource(L"Alpha.Txt", L"Text", kAlpha, sizeof kAlpha - 1);
// "#7" and "#300" are numbers written as text; the lookups below reach this entry with
// MAKEINTRESOURCEW(7) and MAKEINTRESOURCEW(300) in any mix.
const ProgramResource kNumberedResource(L"#7", L"#300", kNumbered, sizeof kNumbered - 1);

std::string Read(HMODULE module, HRSRC r) {
    const void* p = LockResource(LoadResource(module, r));
    return p ? std::string(static_cast<const char*>(p), SizeofResource(module, r)) : std::string("<none>");
}

}  // namespace

TEST(ProgramResources, FoundByStringsIgnoringAsciiCaseAndByNumbers) {
    const struct {
        LPCWSTR name;
        LPCWSTR type;
        const char* bytes;
    } found[] = {
        {L"Alpha.Txt", L"Text", "alpha bytes"},     {L"ALPHA.TXT", L"text", "alpha bytes"},
        {L"alpha.txt", L"TEXT", "alpha bytes"},     {MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(300), "numbered"},
        {L"#7", MAKEINTRESOURCEW(300), "numbered"}, {MAKEINTRESOURCEW(7), L"#300", "numbered"},
    };
    for (const auto& f : found) {
        HRSRC r = FindResourceW(nullptr, f.name, f.type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Read(nullptr, r), f.bytes);
        // A null module and the program's own module handle must reach the same bytes through one
        // HRSRC.
        EXPECT_EQ(Read(GetModuleHandleW(nullptr), r), f.bytes);
    }
    // Only ASCII letters fold; a number and its text spelt without "#" are different names.
    EXPECT_EQ(FindResourceW(nullptr, L"7", MAKEINTRESOURCEW(300)), nullptr);
    // The type differs from "Text" only by a non-ASCII É, which must not fold to E, so there is no
    // match.
    EXPECT_EQ(FindResourceW(nullptr, L"ALPHA.TXT", L"T\u00c9XT"), nullptr);
}

TEST(ProgramResources, FailuresSetTheLastError) {
    const struct {
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } cases[] = {
        {L"Alpha.Txt", L"Other", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"Beta.Txt", L"Text", ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(8), MAKEINTRESOURCEW(300), ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(301), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"#0", L"Text", ERROR_RESOURCE_NAME_NOT_FOUND},
        {L"Alpha.Txt", MAKEINTRESOURCEW(0), ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Cleared first so a stale error from an earlier step cannot make the check pass.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(nullptr, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Another module has no resources here.
    int other = 0;
    // The address of a local int serves as a module handle that is neither null nor the program's
    // own; an HRSRC found in this program still cannot be loaded or sized through it.
    HMODULE module = reinterpret_cast<HMODULE>(&other);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, L"Alpha.Txt", L"Text"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    HRSRC r = FindResourceW(nullptr, L"Alpha.Txt", L"Text");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(LoadResource(module, r), nullptr);
    EXPECT_EQ(SizeofResource(module, r), 0u);
    // Handles that FindResourceW did not give are refused, not read.
    char stray[32] = {};
    // A null handle and a pointer to zeroed stack bytes must both fail with ERROR_INVALID_HANDLE
    // and a size of 0.
    for (HRSRC bad : {static_cast<HRSRC>(nullptr), reinterpret_cast<HRSRC>(stray)}) {
        SetLastError(0);
        EXPECT_EQ(LoadResource(nullptr, bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(SizeofResource(nullptr, bad), 0u);
    }
    EXPECT_EQ(LockResource(nullptr), nullptr);
    // Only the program's own module is known by name lookup.
    EXPECT_EQ(GetModuleHandleW(L"other.dll"), nullptr);
}

TEST(ProgramResources, RegistrationRefusesDuplicatesAndEmptyKeys) {
    static const char kOther[] = "other";
    // The same name and type in another spelling is a duplicate; the first stays.
    EXPECT_FALSE(RegisterProgramResource(L"ALPHA.TXT", L"text", kOther, 5));
    EXPECT_FALSE(RegisterProgramResource(MAKEINTRESOURCEW(7), L"#300", kOther, 5));
    EXPECT_EQ(Read(nullptr, FindResourceW(nullptr, L"Alpha.Txt", L"Text")), "alpha bytes");
    // An empty name, a null type, number 0 as a name and null data are each refused.
    EXPECT_FALSE(RegisterProgramResource(L"", L"Text", kOther, 5));
    EXPECT_FALSE(RegisterProgramResource(L"Gamma", nullptr, kOther, 5));
    EXPECT_FALSE(RegisterProgramResource(MAKEINTRESOURCEW(0), L"Text", kOther, 5));
    EXPECT_FALSE(RegisterProgramResource(L"Gamma", L"Text", nullptr, 5));
    // A new name of the same type is added.
    EXPECT_TRUE(RegisterProgramResource(L"Gamma", L"Text", kOther, 5));
    // The new entry is found with lowercase name and type, so it folds the same way as the
    // statics.
    EXPECT_EQ(Read(nullptr, FindResourceW(nullptr, L"gamma", L"text")), "other");
}
