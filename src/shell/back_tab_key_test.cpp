// The keysyms the page's web view is given: only Shift+Tab's own keysym is
// changed.
#include "shell/back_tab_key.h"

#include <gtest/gtest.h>

namespace stackmere::shell {
namespace {

TEST(BackTabKey, GivesShiftTabAsTabAndEveryOtherKeyAsItIs) {
  struct Case {
    guint pressed;
    guint given;
  };
  const Case cases[] = {
      {GDK_KEY_ISO_Left_Tab, GDK_KEY_Tab},
      {GDK_KEY_Tab, GDK_KEY_Tab},
      {GDK_KEY_KP_Tab, GDK_KEY_KP_Tab},
      {GDK_KEY_a, GDK_KEY_a},
      {GDK_KEY_Return, GDK_KEY_Return},
  };
  for (const Case& c : cases) EXPECT_EQ(back_tab_key::keyval_for_page(c.pressed), c.given) << c.pressed;
}

}  // namespace
}  // namespace stackmere::shell
