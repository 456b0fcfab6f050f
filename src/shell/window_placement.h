// Fitting the remembered window to the screens the display has now. The
// state file may come from another set-up (a second monitor unplugged, a
// smaller screen, a hand-edited or damaged file): a window restored as
// written could open where no screen shows it, or larger than any screen,
// with its title bar and edges out of reach.
//
// Threading: pure function, any thread.
#pragma once

#include <vector>

#include "shell/window_state.h"

namespace stackmere::shell {

// One screen's work area (the part not taken by panels), in the same
// logical pixels as the window's position and size.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// How much of the window's top edge a screen must show for the window to be
// left where it was: enough to grab it by its title bar.
inline constexpr int kGripWidth = 120;
inline constexpr int kGripHeight = 32;

// Answers `state` with its size cut down to the largest work area (never
// below kMinWindowWidth × kMinWindowHeight, the window's own minimum), and
// its position dropped (so the window is centred) when no screen shows a
// grip of its top edge at that size. The flags are left as they are. With no
// screens known, `state` is answered unchanged.
WindowState fit_to_screens(WindowState state, const std::vector<ScreenArea>& screens);

}  // namespace stackmere::shell
