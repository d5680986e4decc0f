// The mouse as the window's and the page's passes see it: clicks heard
// between passes are each seen at the pass that would have met them, what the
// mouse ends at is never lost, and a key's button is seen exactly when a
// click on it would be.
#include "platform/mousequeue.h"

#include <gtest/gtest.h>

namespace {

using plat::detail::mouse_button;
using plat::detail::mouse_hold;
using plat::detail::mouse_next;
using plat::detail::mouse_queue;
using plat::detail::mouse_release;

const plat::button_spot spot{"Up", 300, 200};

TEST(MouseQueue, EachChangeIsSeenAtThePassDueAfterIt) {
  mouse_queue<int64_t> q;
  q.pointer.x = 10;
  q.pointer.y = 20;
  // A quick click and a second one, both heard while the loop slept.
  mouse_button(&q, 1, true, 1000, true);
  mouse_button(&q, 1, false, 1100, true);
  mouse_button(&q, 1, true, 1900, true);
  mouse_button(&q, 1, false, 2000, true);
  const int64_t moments[] = {900, 1000, 1400, 1800, 2400, 2800, 3200};
  const uint16_t seen[] = {0, 1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 7; i++) {
    auto r = mouse_next(&q, moments[i]);
    EXPECT_EQ(r.buttons, seen[i]) << "the pass due at " << moments[i];
  }
  EXPECT_EQ(mouse_next(&q, 3600).x, 10);
}

TEST(MouseQueue, AFullQueueKeepsWhereTheMouseEnds) {
  mouse_queue<double> q;
  for (int i = 0; i < q.size * 3; i++) mouse_button(&q, 1, i % 2 == 0, 1.0 + i, true);
  mouse_button(&q, 1, true, 500.0, true);
  int last = 0, taken = 0;
  for (; q.count > 0; taken++) last = mouse_next(&q, 1000.0).buttons;
  EXPECT_EQ(taken, q.size);
  EXPECT_EQ(last, 1);
}

TEST(MouseQueue, AKeyIsSeenExactlyAsAClickWouldBe) {
  mouse_queue<int64_t> q;
  // Held and let go between passes: pressed and released on its button.
  ASSERT_TRUE(mouse_hold(&q, 3, spot, 100, true));
  EXPECT_TRUE(mouse_release(&q, 200, true));
  auto down = mouse_next(&q, 150);
  EXPECT_EQ(down.buttons, 1);
  EXPECT_EQ(down.x, spot.x);
  EXPECT_EQ(down.y, spot.y);
  EXPECT_EQ(mouse_next(&q, 250).buttons, 0);

  // Both pressed and let go while the machine was busy: never seen.
  ASSERT_TRUE(mouse_hold(&q, 3, spot, 300, false));
  EXPECT_FALSE(mouse_release(&q, 400, false));
  EXPECT_EQ(q.count, 0);

  // Pressed while busy, seen held by a pass, let go while busy: the release
  // still reaches the passes, on the button's own spot.
  ASSERT_TRUE(mouse_hold(&q, 3, spot, 500, false));
  EXPECT_EQ(mouse_next(&q, 600).buttons, 1);
  q.pointer.x = 5;
  EXPECT_TRUE(mouse_release(&q, 700, false));
  auto up = mouse_next(&q, 800);
  EXPECT_EQ(up.buttons, 0);
  EXPECT_EQ(up.x, spot.x);
  EXPECT_EQ(mouse_next(&q, 900).x, 5);

  // One thing holds a button at a time: no key while the left button is
  // down, and the mouse's changes are not given while a key holds one.
  mouse_button(&q, 1, true, 1000, true);
  EXPECT_FALSE(mouse_hold(&q, 3, spot, 1000, true));
  mouse_button(&q, 1, false, 1100, true);
  while (q.count > 0) mouse_next(&q, 2000);
  ASSERT_TRUE(mouse_hold(&q, 3, spot, 2100, true));
  EXPECT_FALSE(mouse_button(&q, 2, true, 2200, true));
}

}  // namespace
