#pragma once
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace corvane::shell {

// The colour to paint for `colour` under `theme`: "light-dark(a, b)" gives a
// under the light theme and b under the dark one; anything else is itself.
std::string PickBackground(std::string_view colour, Theme theme);

}  // namespace corvane::shell
