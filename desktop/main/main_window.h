#pragma once
// The one main window: its options and how it opens.
#include "shell/shell.h"

namespace corvane::app {

shell::WindowOptions MainWindowOptions();

// On the event loop, once: the window on "/", kept on the page origin.
Status OpenMainWindow(shell::Shell& shell);

}  // namespace corvane::app
