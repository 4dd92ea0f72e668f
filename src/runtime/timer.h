// Periodic timers and the small message loop that delivers their ticks. A timer ticks on the
// thread that made it, and only while that thread runs the loop (process_messages or run_for), so
// a tick never interrupts other work of that thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

#include "runtime/component.h"

namespace rpc {

class Exception;

class TTimer : public TComponent {
  RPC_CLASS(TTimer)
public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool aValue);
  // Milliseconds between ticks; 0 never ticks. Setting it starts a new period.
  std::uint32_t Interval() const { return m_interval; }
  void SetInterval(std::uint32_t aValue);

  std::function<void(TTimer& Sender)> OnTimer;

private:
  friend int process_messages();
  friend std::chrono::steady_clock::time_point next_tick_due();
  void restart();

  bool m_enabled = true;
  std::uint32_t m_interval = 1000;
  std::chrono::steady_clock::time_point m_due;
};

// Runs the ticks that are due on this thread; returns how many ran.
int process_messages();
// Runs the loop of this thread for `duration`, sleeping between ticks.
void run_for(std::chrono::milliseconds duration);
// Runs the loop until `done` holds or `limit` has passed; returns whether it holds.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What happens to an error that escapes a tick. By default its class name and message go to
// standard error and the loop goes on.
using ApplicationExceptionHandler = std::function<void(const Exception& E)>;
void set_application_exception_handler(ApplicationExceptionHandler handler);

}  // namespace rpc
