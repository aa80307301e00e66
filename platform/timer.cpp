// The millisecond clock and the tickers. A ticker's count is brought up to
// the clock whenever the game's thread processes its messages, which is how
// a timer that posts one message per period behaves.
#include "platform/timer.h"

#include "platform/backend.h"
#include "platform/runtime_internal.h"

#include <map>

//------------------------------------------------------------------------------
// Module state
//------------------------------------------------------------------------------
namespace {

struct Ticker {
  std::uint32_t period = 16; // whole milliseconds
  std::uint32_t start = 0;   // clock reading at creation
  int count = 0;             // ticks counted so far
  int countAtLastReturn = 0; // what WaitForTick returned from last time
};

struct TimerState {
  std::map<TTicker, Ticker> tickers;
  TTicker nextHandle = 1;
};

TimerState& Timers() {
  static TimerState state;
  return state;
}

std::uint32_t Now() { return CurrentBackend().clock->Milliseconds(); }

// Milliseconds until the ticker's next tick is due (at least 1).
std::uint32_t UntilNextTick(const Ticker& ticker) {
  const std::uint32_t elapsed = Now() - ticker.start;
  return ticker.period - elapsed % ticker.period;
}

} // namespace

void TimerModuleInit() { Timers() = TimerState(); }

//------------------------------------------------------------------------------
// Clock and tickers
//------------------------------------------------------------------------------
int MillisecondClock() { return static_cast<int>(Now()); }

TTicker CreateTicker(double hz, ObjectHandle /*unused*/) {
  if (!(hz > 0)) return NullObject;
  const double period = 1000.0 / hz;
  Ticker ticker;
  ticker.period = period < 1.0 ? 1u : period > 1e9 ? 1000000000u : static_cast<std::uint32_t>(period);
  ticker.start = Now();
  TimerState& t = Timers();
  const TTicker handle = t.nextHandle++;
  t.tickers[handle] = ticker;
  return handle;
}

void TimerProcessTicks() {
  const std::uint32_t now = Now();
  for (auto& entry : Timers().tickers) {
    Ticker& ticker = entry.second;
    // Unsigned difference: the count carries on across the clock's wrap.
    ticker.count = static_cast<int>((now - ticker.start) / ticker.period);
  }
}

int WaitForTick(TTicker handle) {
  auto it = Timers().tickers.find(handle);
  if (it == Timers().tickers.end()) return 0; // nothing would ever tick
  BackendEvents* events = CurrentBackend().events;
  for (;;) {
    events->Pump();
    Ticker& ticker = Timers().tickers[handle];
    if (ticker.count != ticker.countAtLastReturn) {
      const int passed = ticker.count - ticker.countAtLastReturn;
      ticker.countAtLastReturn = ticker.count;
      return passed;
    }
    events->WaitForMessages(UntilNextTick(ticker));
  }
}
