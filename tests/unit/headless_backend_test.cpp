// The headless backend: shown frames, their observer and the kept picture.
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HeadlessTest : public testing::Test {
protected:
  // Counting must be on for CountKeyPresses to report key presses injected from the observer.
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    InputSetCounting(true);
  }
};

// Frames are numbered from 1. The observer injects Enter during frame 2, and that press must be
// counted exactly once.
TEST_F(HeadlessTest, TheObserverSeesEveryShownFrameAndMayPressKeys) {
  std::vector<int> frames;
  HeadlessOnFrameShown([&](int frame) {
    frames.push_back(frame);
    if (frame == 2) HeadlessPressKey(KeyEnter, true);
  });
  for (int i = 0; i < 3; ++i) CurrentBackend().events->FrameShown();
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
  // Clearing the observer with nullptr stops callbacks, so the fourth shown frame is not recorded.
  HeadlessOnFrameShown(nullptr);
  CurrentBackend().events->FrameShown();
  EXPECT_EQ(frames.size(), 3u);
}

TEST_F(HeadlessTest, KeepsACopyOfTheLastPresentedFrame) {
  EXPECT_TRUE(HeadlessShownFrame().empty());
  // A 4×3 frame. Changing the caller's buffer afterwards must not alter the stored copy, and
  // storing nullptr clears it.
  std::vector<std::uint32_t> pixels(4 * 3, 0xFF102030);
  HeadlessStoreShownFrame(pixels.data(), 4, 3);
  pixels[0] = 0; // the copy does not follow the caller's buffer
  ASSERT_EQ(HeadlessShownFrame().size(), 12u);
  EXPECT_EQ(HeadlessShownFrame()[0], 0xFF102030u);
  HeadlessStoreShownFrame(nullptr, 4, 3);
  EXPECT_TRUE(HeadlessShownFrame().empty());
}

TEST_F(HeadlessTest, WaitingMovesTheVirtualClockByTheWholeWait) {
  // A 7 ms message wait plus a 3 ms sleep must advance the virtual clock by exactly 10. Calling
  // UseHeadlessBackend again resets the clock and the shown-frame count to 0.
  CurrentBackend().events->WaitForMessages(7);
  CurrentBackend().clock->SleepMilliseconds(3);
  EXPECT_EQ(HeadlessClockNow(), 10u);
  UseHeadlessBackend(); // a fresh start
  EXPECT_EQ(HeadlessClockNow(), 0u);
  EXPECT_EQ(HeadlessFramesShown(), 0);
}

} // namespace
