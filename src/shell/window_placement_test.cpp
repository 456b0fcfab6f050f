// The remembered window fitted to the screens of the day: out of reach it is
// centred, larger than every screen it is cut down, and otherwise left alone.
#include "shell/window_placement.h"

#include <gtest/gtest.h>

namespace stackmere::shell {
namespace {

WindowState at(int x, int y, int width = 1280, int height = 800) {
  WindowState state;
  state.x = x;
  state.y = y;
  state.width = width;
  state.height = height;
  return state;
}

WindowState centred(int width = 1280, int height = 800) {
  WindowState state;
  state.width = width;
  state.height = height;
  return state;
}

TEST(WindowPlacement, FitsTheStateToTheScreensThereAre) {
  const std::vector<ScreenArea> one = {{0, 0, 1920, 1080}};
  // A laptop panel beside a monitor to its right, whose work area starts
  // below a 30-pixel bar.
  const std::vector<ScreenArea> two = {{0, 0, 1366, 768}, {1366, 30, 2560, 1410}};
  struct Case {
    const char* what;
    std::vector<ScreenArea> screens;
    WindowState stored;
    WindowState expected;
  };
  const Case cases[] = {
      {"on screen", one, at(100, 50), at(100, 50)},
      {"far off every screen", one, at(-40000, -40000), centred()},
      {"on a monitor unplugged since", one, at(2200, 100), centred()},
      {"top edge above the screen", one, at(100, -5), centred()},
      {"title bar below the bottom", one, at(100, 1060), centred()},
      {"only a sliver at the right edge", one, at(1850, 100), centred()},
      {"a grip's width at the left edge", one, at(120 - 1280, 100), at(120 - 1280, 100)},
      {"on the second monitor", two, at(1500, 40), at(1500, 40)},
      {"in the second monitor's top bar", two, at(1500, 10), centred()},
      {"larger than every screen", one, centred(16384, 16384), centred(1920, 1080)},
      {"tall, on the taller monitor", two, at(1400, 30, 2000, 1400), at(1400, 30, 2000, 1400)},
      {"a screen below the window's minimum", {{0, 0, 800, 600}}, at(0, 0, 1280, 800), at(0, 0, 900, 600)},
      {"no screens known", {}, at(-40000, 5, 16384, 16384), at(-40000, 5, 16384, 16384)},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_to_screens(c.stored, c.screens), c.expected) << c.what;
}

TEST(WindowPlacement, LeavesTheFlagsAsStored) {
  WindowState stored = at(-40000, -40000, 16384, 16384);
  stored.maximized = true;
  stored.fullscreen = true;
  stored.decorated = false;
  WindowState fitted = fit_to_screens(stored, {{0, 0, 1920, 1080}});
  EXPECT_TRUE(fitted.maximized);
  EXPECT_TRUE(fitted.fullscreen);
  EXPECT_FALSE(fitted.decorated);
}

}  // namespace
}  // namespace stackmere::shell
