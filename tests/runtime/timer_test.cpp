/*
 * Checks that timers fire only inside process_messages, run_until and run_for, that overdue ticks
 * collapse into one, that disabled or zero-interval timers stay quiet, that errors thrown by a
 * tick reach the application handler, and that a tick may free timers.
 */
#include "runtime/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "runtime/exception.h"

namespace rpc {

using namespace std::chrono_literals;

TEST(Timer, TicksOnlyWhileTheLoopRuns) {
  int ticks = 0;
  TTimer timer;
  timer.SetInterval(5);
  timer.OnTimer = [&](TTimer&) { ++ticks; };
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, 0);  // nothing happens between loop runs
  EXPECT_EQ(process_messages(), 1);  // overdue ticks do not pile up
  EXPECT_TRUE(run_until([&] { return ticks >= 3; }, 5s));

  const int before = ticks;
  timer.SetEnabled(false);
  run_for(20ms);
  timer.SetEnabled(true);
  timer.SetInterval(0);  // never fires
  run_for(20ms);
  EXPECT_EQ(ticks, before);
}

TEST(Timer, ErrorsOfATickGoToTheApplicationHandlerAndTheLoopGoesOn) {
  std::vector<std::string> handled;
  set_application_exception_handler([&](const Exception& e) { handled.push_back(std::string(e.ClassName()) + ": " + e.Message()); });
  int ticks = 0;
  TTimer failing;
  failing.SetInterval(2);
  failing.OnTimer = [&](TTimer&) {
    ++ticks;
    throw EAbort("tick failed");
  };
  EXPECT_TRUE(run_until([&] { return ticks >= 2; }, 5s));
  EXPECT_EQ(handled.size(), static_cast<std::size_t>(ticks));
  EXPECT_EQ(handled.front(), "EAbort: tick failed");
  // Puts back a handler that does nothing, since the one set above captures the local vector
  // handled by reference.
  set_application_exception_handler([](const Exception&) {});
}

TEST(Timer, ATickMayFreeTimers) {
  auto first = std::make_unique<TTimer>();
  auto second = std::make_unique<TTimer>();
  int second_ticks = 0;
  first->SetInterval(1);
  second->SetInterval(1);
  // Freeing second from first's tick in the same pass means second must not fire afterwards.
  first->OnTimer = [&](TTimer&) { second.reset(); };
  second->OnTimer = [&](TTimer&) { ++second_ticks; };
  std::this_thread::sleep_for(5ms);
  process_messages();
  EXPECT_FALSE(second);
  EXPECT_EQ(second_ticks, 0);
  // A timer may also free itself from its own tick.
  first->OnTimer = [&](TTimer&) { first.reset(); };
  run_for(10ms);
  EXPECT_FALSE(first);
}

}  // namespace rpc
