#pragma once
#include <string_view>

namespace corvane::updater {

// Negative, zero or positive as a ranks below, equal to or above b.
// A leading "v" and a "+build" suffix are ignored; fields separated by "."
// compare numerically by value, numbers below words; a "-pre" suffix ranks
// below the plain version; missing fields count as 0.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace corvane::updater
