// The text form of a new skin identifier.
#pragma once

#include <string>

// A new identifier: 36 upper-case hex digits in groups 8-4-4-4-12; empty when no GUID could be made.
std::wstring CreateGuidString();
