// app.h: the run of the calculator, one loop that serves every state (app.cpp).
// Calls the services, the debugger's panes, the commands and a script's start.
//
//   main: StartUp -> RunCalculator: StartScript, then the App's loop
//                    [ interrupt step -> Z80_RunPeriod -> PeriodicService ]
//         (the debugger's checked run in place of Z80_RunPeriod while it has something to
//         check; a stop goes to the monitor or the panes, whichever let it run, then the
//         period goes on; paused or stopped in the panes: StandingService)
//         the service: window events, dropped files -> End: monitor -> F11/F12/close
//                      -> Page Up/Down, Home -> Print Screen, Scroll Lock -> DrawScreen
//                      -> Caps Lock: recording -> present -> transfers -> pace
//         a scripted run's service: DrawScreen -> transfers -> the script's commands that
//                      are due
//
// A RAM image is written between a period and its interrupt step (in the service), so a run
// from an image starts with that step: the loop goes on exactly where the image was taken.
#pragma once

#include <optional>

// The program ends in it only.
class App {
 public:
  enum class State { Running, Paused, StoppedInPanes, InMonitor };
  // Until the user leaves; the program's exit status.
  int run();
  State state() const;

 private:
  // One turn of the loop: a period (or the rest of one), or a service while none runs; the
  // exit status when the program is to end.
  std::optional<int> turn();

  bool in_period_ = false;    // its interrupt step taken, a checked run stopped before its end
  bool service_due_ = false;  // a stop came at the period's end: the service follows it
};

// Runs the calculator until the user leaves (an App); returns the program's exit status.
int RunCalculator();
