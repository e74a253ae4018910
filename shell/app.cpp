// app.cpp: the run of the calculator, in one loop that serves every state of the program.
//
//   running            [ interrupt step -> period -> PeriodicService ]
//   stopped in panes   StandingService, until the panes, the monitor or a menu let it run
//   paused             StandingService, 60 times a second (between two periods only)
//   in the monitor     the terminal's own loop (commands.cpp), entered from a service or at a
//                      stop of the debugger's run
//
// While the debugger has something to check (breakpoints, a step, the trace) the period runs
// in its checked run, which may stop before the period ends: the stop goes to the face that let
// the calculator run (debugging.cpp), and the loop goes on with the rest of the period once the
// stop is over. A stop at the period's end gets the period's service when it is over, as a free
// run does. The loop enters at the interrupt step: a RAM image is taken in the service, so a
// run from one goes on exactly where it was taken (after a reset, with interrupts off, the step
// does nothing). The program ends here only.
#include "shell/app.h"

#include <utility>

#include "core/z80.h"
#include "debugger/debugger.h"
#include "shell/commands.h"
#include "shell/debugging.h"
#include "shell/scripted.h"
#include "shell/service.h"
#include "shell/session.h"

App::State App::state() const {
  if (MonitorActive()) return State::InMonitor;
  if (PanesStopped()) return State::StoppedInPanes;
  if (CalculatorPaused && !session.script) return State::Paused;
  return State::Running;
}

std::optional<int> App::turn() {
  debugger::Debugger& debug = debugger::the_debugger();
  if (PanesHoldStop()) return StandingService();
  if (std::exchange(service_due_, false)) return PeriodicService();
  if (!in_period_) {
    if (state() == State::Paused) return StandingService();
    debug.accept_interrupt(Z80_Interrupt());
    in_period_ = true;
  }
  if (!debug.wants_checks()) {
    Z80_RunPeriod();
    in_period_ = false;
    return PeriodicService();
  }
  const debugger::Outcome run = debug.run();
  if (run.period_ended) in_period_ = false;
  if (run.stopped) {
    service_due_ = run.period_ended;
    return AtDebuggerStop();
  }
  if (run.period_ended) return PeriodicService();
  return std::nullopt;
}

int App::run() {
  if (std::optional<int> ended = StartScript()) return *ended;
  if (session.debugger_at_start) {
    if (std::optional<int> ended = StopInPanes()) return *ended;
  }
  for (;;) {
    if (std::optional<int> ended = turn()) return *ended;
  }
}

int RunCalculator() {
  App app;
  return app.run();
}
