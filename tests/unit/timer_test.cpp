// The millisecond clock and the ticker on the headless backend's virtual clock.
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

namespace {

class TimerTest : public testing::Test {
protected:
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
  }
  static void Sleep(std::uint32_t ms) { CurrentBackend().clock->SleepMilliseconds(ms); }
};

TEST_F(TimerTest, ClockMovesOnlyWhenTheProgramSleeps) {
  EXPECT_EQ(MillisecondClock(), 0);
  EXPECT_EQ(MillisecondClock(), 0);
  Sleep(25);
  EXPECT_EQ(MillisecondClock(), 25);
}

TEST_F(TimerTest, ClockWrapsIn32Bits) {
  HeadlessSetClock(0x7FFFFFFFu);
  EXPECT_EQ(MillisecondClock(), 2147483647);
  Sleep(1);
  EXPECT_EQ(MillisecondClock(), -2147483647 - 1);
  HeadlessSetClock(0xFFFFFFFFu);
  Sleep(2);
  EXPECT_EQ(MillisecondClock(), 1);
}

TEST_F(TimerTest, WaitForTickWaitsOneSixteenMillisecondPeriod) {
  Sleep(5);
  const TTicker ticker = CreateTicker(60.0);
  ASSERT_NE(ticker, NullObject);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(WaitForTick(ticker), 1);
    EXPECT_EQ(MillisecondClock(), 5 + 16 * i); // 1000/60 cut to whole milliseconds
  }
}

TEST_F(TimerTest, TicksPassedWhileBusyAreReturnedAtOnce) {
  const TTicker ticker = CreateTicker(60.0);
  Sleep(50); // three periods and a bit
  EXPECT_EQ(WaitForTick(ticker), 3);
  EXPECT_EQ(MillisecondClock(), 50); // no wait needed
  EXPECT_EQ(WaitForTick(ticker), 1);
  EXPECT_EQ(MillisecondClock(), 64);
}

TEST_F(TimerTest, TheTickerKeepsCountingAcrossTheClocksWrap) {
  HeadlessSetClock(0xFFFFFFF0u);
  const TTicker ticker = CreateTicker(60.0);
  EXPECT_EQ(WaitForTick(ticker), 1);
  EXPECT_EQ(WaitForTick(ticker), 1);
  EXPECT_EQ(HeadlessClockNow(), 0xFFFFFFF0u + 32u);
}

TEST_F(TimerTest, PeriodIsCutToWholeMilliseconds) {
  const struct {
    double hz;
    int period;
  } cases[] = {{60, 16}, {30, 33}, {1000, 1}, {5000, 1}, {0.5, 2000}};
  for (const auto& c : cases) {
    const std::uint32_t start = HeadlessClockNow();
    const TTicker ticker = CreateTicker(c.hz);
    WaitForTick(ticker);
    EXPECT_EQ(HeadlessClockNow() - start, static_cast<std::uint32_t>(c.period)) << c.hz;
  }
}

TEST_F(TimerTest, BadTickersNeverHang) {
  EXPECT_EQ(CreateTicker(0), NullObject);
  EXPECT_EQ(CreateTicker(-60), NullObject);
  EXPECT_EQ(WaitForTick(NullObject), 0);
  EXPECT_EQ(WaitForTick(999), 0);
}

TEST_F(TimerTest, ModuleInitDropsTickers) {
  const TTicker ticker = CreateTicker(60.0);
  ModuleInit();
  EXPECT_EQ(WaitForTick(ticker), 0);
}

// The real clock's sleep counts milliseconds as the clock does, from the
// start of the current one: however far into a millisecond it starts, it
// ends once the clock reads `ms` more, never before.
TEST(SdlClock, SleepEndsWhenTheClockHasMovedOnByItsLength) {
  BackendClock* clock = SdlClock();
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t before = clock->Milliseconds();
    clock->SleepMilliseconds(2);
    EXPECT_GE(clock->Milliseconds() - before, 2u);
  }
}

} // namespace
