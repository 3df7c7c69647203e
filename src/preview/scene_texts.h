// What the quality-check page says about each of the six scenes: the description, and the points to check
// with, for each, what to do when the check fails. The texts keep their two leading blanks.
#pragma once

#include <vector>

namespace preview {

struct SceneCheck {
    const wchar_t* item;
    const wchar_t* remedy;
};

struct SceneText {
    const wchar_t* description;
    std::vector<SceneCheck> checks;
};

// The headings the page draws above the description and above the checks.
extern const wchar_t kSceneDescriptionHeading[];
extern const wchar_t kSceneChecksHeading[];

// The texts of scene 1 … 6; scenes outside that range have the texts of the nearest one.
const SceneText& SceneTexts(int scene);

}  // namespace preview
