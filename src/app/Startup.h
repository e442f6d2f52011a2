#pragma once

namespace kavro {

class WindowManager;

// The window options applied before the window is first shown, in their fixed order.
void applyWindowOptions(WindowManager& manager);
// Restores a minimised window, shows it active and gives it the keyboard focus.
void showWindow(WindowManager& manager);

// The whole start-up sequence; returns the process exit code.
int runKavro(int argc, char** argv);

}  // namespace kavro
