// See window_placement.h.
#include "shell/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace stackmere::shell {
namespace {

// Whether `screen` shows a grip of the top edge of a window at (x, y) that is
// `width` wide: the edge is inside the screen from top to bottom, and enough
// of its length lies within the screen's sides. Sums are taken in 64 bits:
// positions come from the file and may be far out.
bool shows_grip(const ScreenArea& screen, int64_t x, int64_t y, int64_t width) {
  int64_t top = screen.y, bottom = int64_t{screen.y} + screen.height;
  if (y < top || y + kGripHeight > bottom) return false;
  int64_t left = std::max<int64_t>(x, screen.x);
  int64_t right = std::min<int64_t>(x + width, int64_t{screen.x} + screen.width);
  return right - left >= std::min<int64_t>(width, kGripWidth);
}

}  // namespace

WindowState fit_to_screens(WindowState state, const std::vector<ScreenArea>& screens) {
  if (screens.empty()) return state;
  int widest = 0, tallest = 0;
  for (const ScreenArea& screen : screens) {
    widest = std::max(widest, screen.width);
    tallest = std::max(tallest, screen.height);
  }
  state.width = std::max(kMinWindowWidth, std::min(state.width, widest));
  state.height = std::max(kMinWindowHeight, std::min(state.height, tallest));

  if (state.x && state.y) {
    bool reachable = std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& screen) {
      return shows_grip(screen, *state.x, *state.y, state.width);
    });
    if (!reachable) {
      state.x.reset();
      state.y.reset();
    }
  }
  return state;
}

}  // namespace stackmere::shell
