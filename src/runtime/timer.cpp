/*
 * Keeps a per-thread list of live timers and delivers their ticks from a cooperative loop. A
 * TTimer adds itself to its thread's list when built and removes itself when destroyed; SetEnabled
 * and SetInterval reset its due time to now plus the interval. process_messages walks a snapshot
 * of the list and fires each enabled timer whose due time has passed, rescheduling it from the
 * current time. run_for alternates that pass with sleeping until the earliest due tick or its own
 * end, and run_until polls a predicate between one-millisecond runs.
 */
#include "runtime/timer.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "runtime/exception.h"

namespace rpc {

const TClass& TTimer::StaticClass() {
  static const TClass info{"TTimer", &TComponent::StaticClass(), &make_instance<TTimer>};
  return info;
}

namespace {

using Clock = std::chrono::steady_clock;

// The timers of this thread.
thread_local std::vector<TTimer*> t_timers;

ApplicationExceptionHandler& exception_handler() {
  // stdio, not iostreams: a program that never prints through them does not pay for them.
  static ApplicationExceptionHandler handler = [](const Exception& E) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(E.ClassName().size()), E.ClassName().data(),
                 E.Message().c_str());
  };
  return handler;
}

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  t_timers.push_back(this);
  // The first tick falls one interval after construction: 1000 ms by default.
  restart();
}

TTimer::~TTimer() { std::erase(t_timers, this); }

void TTimer::SetEnabled(bool aValue) {
  // Returning early when nothing changes keeps a repeated SetEnabled(true) from pushing the due
  // time back.
  if (aValue == m_enabled) return;
  m_enabled = aValue;
  restart();
}

void TTimer::SetInterval(std::uint32_t aValue) {
  // There is no early return here, so setting the same interval again still starts a new period.
  m_interval = aValue;
  restart();
}

void TTimer::restart() { m_due = Clock::now() + std::chrono::milliseconds(m_interval); }

void set_application_exception_handler(ApplicationExceptionHandler handler) {
  exception_handler() = std::move(handler);
}

int process_messages() {
  int ran = 0;
  const auto now = Clock::now();
  // A tick may free timers, its own included: work on a copy and check each is still there.
  const std::vector<TTimer*> timers = t_timers;
  for (TTimer* timer : timers) {
    if (std::find(t_timers.begin(), t_timers.end(), timer) == t_timers.end()) continue;
    if (!timer->m_enabled || timer->m_interval == 0 || timer->m_due > now) continue;
    // Rescheduled from now rather than from the old due time, so a late pass causes no catch-up
    // ticks: with 1000 ms due at 5.0 s and checked at 5.3 s, the next tick is due at 6.3 s. A
    // timer without a handler still advances.
    timer->m_due = now + std::chrono::milliseconds(timer->m_interval);
    if (!timer->OnTimer) continue;
    ++ran;
    try {
      timer->OnTimer(*timer);
    } catch (const Exception& E) {
      exception_handler()(E);
    }
  }
  return ran;
}

std::chrono::steady_clock::time_point next_tick_due() {
  // Stays at max when no timer is active, so run_for then sleeps straight to its own end.
  auto due = Clock::time_point::max();
  for (const TTimer* timer : t_timers)
    if (timer->m_enabled && timer->m_interval != 0) due = std::min(due, timer->m_due);
  return due;
}

void run_for(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  for (;;) {
    // The loop runs at least one pass even for a zero duration.
    process_messages();
    const auto now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_until(std::min(end, next_tick_due()));
  }
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  // If done already holds, this returns true without running the loop; the limit is checked only
  // between slices, so it can be overrun by about one slice.
  while (!done()) {
    if (Clock::now() >= end) return false;
    run_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rpc
