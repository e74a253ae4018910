// debugger.h: the debugger behind both of its faces, the terminal monitor and the window's
// panes: breakpoints and watches, symbols, the trace, and the runs they ask for (steps, step
// over, go until, run to the return), served by the core's checked run.
//
// Owns one Debugger (the_debugger()): the breakpoint list and the core's maps built from it,
// the symbol table, the trace file, the run asked for, the face that asked for it and the
// stop it ended with.
// Offers the faces the breakpoints (add, remove, enable), symbols, trace and requests, and
// what a stop says (stop_text); offers the main loop wants_checks, run and accept_interrupt;
// and the pages of the memory map (page_at, page_error) for breakpoints limited to one page.
// Calls the core (Z80_RunChecked, Z80_AcceptInterrupt), the memory map (Address), the
// disassembler and text lines, the face of the run for what a step shows, and the file
// system for the trace. It draws and prints nothing itself.
//
// The main loop runs the fast core while nothing is to be checked, and the checked run
// otherwise; steps cross the end of a period through the main loop, so the periodic work and
// the interrupt come between two instructions exactly as they do in a free run:
//
//   for (;;) {
//     if (!d.wants_checks()) Z80_RunPeriod();
//     else { Outcome o = d.run(); if (o.stopped) <d.face() at the stop>; if (!o.period_ended)
//     continue; } PeriodicService(); d.accept_interrupt(Z80_Interrupt());
//   }
//
// A stop before an instruction (a breakpoint on execution, the end of G addr or N) leaves
// the CPU on it; when the face leaves, that instruction runs first without stopping at its
// own breakpoint, also when the face changed PC (the user is then at the new PC). A stop on
// an access comes after the instruction that made it. An interrupt taken while T or N steps
// is shown as a line of its own, and every interrupt is a line of the trace.
//
// Both faces drive this one Debugger: a breakpoint set in one is in the other's list, and the
// stop of a run goes to the face that let the calculator run (Face), so the user meets it
// where they gave the command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/z80.h"
#include "debugger/disasm.h"
#include "debugger/symbols.h"

namespace debugger {

// --- pages of the memory map ----------------------------------------------------------------

struct Page {
  bool ram = false;
  uint8_t number = 0;
  bool operator==(const Page&) const = default;
};

// The page the paging in force puts at a CPU address.
Page page_at(uint16_t address);

// Why a page can never be at a CPU address on this model ("0100 is in 0000-3FFF, which is
// always ROM page 00"), or nothing when it can. Without an address, only whether the model
// has that page.
std::optional<std::string> page_error(Page page, std::optional<uint16_t> address);

// "ROM page 0D", "RAM page 01".
std::string page_name(Page page);

// Whether the paging ports choose what is at a CPU address (4000-7FFF, and on the TI-86
// 8000-BFFF too), so that the same address holds another page's code at another time.
bool paged(uint16_t address);

// --- breakpoints ----------------------------------------------------------------------------

enum class Access : uint8_t { EXEC, READ, WRITE, IN, OUT };

// A stop on executing an address, reading or writing it, or reading or writing a port. With
// a page, only while that page is at the address (ports: while the code that makes the access
// runs in it, as the window of PC after the access shows).
// A disabled one stays in the list, with its number, and costs nothing.
struct Breakpoint {
  int number = 0;  // from 1; B lists and K removes by it, and a freed number is used again
  Access access = Access::EXEC;
  uint16_t address = 0;  // a CPU address, or a port 00-FF
  std::optional<Page> page;
  bool enabled = true;
};

// "exec 009D main", "write C000 ticks in RAM page 01", "in port 01".
std::string describe(const Breakpoint& b, const SymbolTable& symbols);

// "romN" or "ramN", N hexadecimal (rom0d, RAM1): the page a breakpoint is limited to.
std::optional<Page> parse_page(std::string_view word);

// --- runs and stops -------------------------------------------------------------------------

// Why the last run came back to the monitor.
struct Stop {
  enum Kind : uint8_t {
    STEPPED,   // T or N is done (each instruction was shown as it ran)
    BREAK,     // a breakpoint: before the instruction, or after the access
    REACHED,   // the address of G addr
    RETURNED,  // P: the routine returned
  };
  Kind kind = STEPPED;
  Breakpoint breakpoint;  // BREAK
  int value = 0;          // BREAK on an access: the byte read or written
};

struct Outcome {
  bool stopped = false;       // the face is to open at the stop (stop() says why)
  bool period_ended = false;  // the periodic work and the interrupt are due
};

// The front end that asked for the run (the monitor for its T, N, P, G and Q, the panes for
// their buttons): told what a step shows while the run goes on, and given the stop.
class Face {
 public:
  virtual ~Face() = default;
  // T and N: each instruction as it is executed, with R as it left it.
  virtual void stepped(const Instruction&) {}
  // An interrupt taken while T or N steps ("interrupt IM 1: 009E -> 0038").
  virtual void interrupted(const std::string&) {}
  // The trace stopped on a failed write; what it wrote, and why it is incomplete.
  virtual void trace_stopped(const std::string&) {}
};

class Debugger {
 public:
  Debugger();
  ~Debugger();

  // Breakpoints. add returns the new breakpoint, or the one set alike before (existed).
  struct Added {
    Breakpoint breakpoint;
    bool existed;
  };
  Added add(Access access, uint16_t address, std::optional<Page> page);
  bool remove(int number);
  bool enable(int number, bool enabled);  // false: no such breakpoint
  const std::vector<Breakpoint>& breakpoints() const { return breakpoints_; }
  // The enabled breakpoint on executing `address` (of any page), if any.
  const Breakpoint* exec_breakpoint(uint16_t address) const;

  SymbolTable& symbols() { return symbols_; }
  const SymbolTable& symbols() const { return symbols_; }

  // The trace: every executed instruction (address, bytes, registers before it, text) and
  // every interrupt taken, one line each, from now until stop_trace. start_trace opens the
  // new file first: when it cannot, a trace already running goes on and `error` says why;
  // when it can, the running one ends and `ended` says what it wrote. stop_trace says what
  // was written, or why the file is incomplete.
  struct TraceStart {
    std::optional<std::string> error, ended;
  };
  TraceStart start_trace(const std::string& path);
  std::string stop_trace();
  bool tracing() const { return trace_ != nullptr; }

  // What a face asks for as it lets the calculator run; each replaces the one before.
  void resume();                    // Q, G, continue: run on, stopping at breakpoints only
  void step(long count);            // T: count instructions, each shown with the registers
  void step_over();                 // N: one instruction, a call or block loop as a whole
  void go_until(uint16_t address);  // G addr, run to the cursor: run until PC is there
  void run_to_return();             // P, step out: until the routine now running returns
  // The face leaves the CPU to go on from PC, with no stop at its breakpoint first; what the
  // run shows and its stop go to `face` (null: nobody is told).
  void left_stop(Face* face);
  Face* face() const { return face_; }
  // How many times a face has let the calculator go on: a face that waits at a stop sees
  // when the other one did.
  unsigned long lets_go() const { return lets_go_; }

  // The main loop: whether the checked run is needed (breakpoints, a request, the trace); one
  // checked run, until the period ends or the monitor is to open; the interrupt step.
  bool wants_checks() const;
  Outcome run();
  void accept_interrupt(int request);
  const Stop& stop() const { return stop_; }
  // What the face says at the stop: "Break 1: exec 009D main", "Break 2: write C000 ticks,
  // value 3A", "Reached 0123 spin", "Returned to 00A1"; empty after T and N.
  std::string stop_text() const;

  // No breakpoints, symbols, trace or request: as at the program's start.
  void reset();

 private:
  enum class Request : uint8_t { NONE, STEP, OVER, UNTIL, RETURN };

  // A stop the breakpoints do not know of: the address G or N runs to, taken when SP is at
  // least `sp` (N over a call: the call has returned, not a deeper one to the same place).
  struct Target {
    uint16_t address;
    uint16_t sp;
  };

  struct TraceFile;

  void rebuild_marks();
  bool has_enabled() const;
  void arm();
  bool single_steps() const;
  bool shows_interrupts() const;
  bool stops_before(uint16_t pc);
  Stop stop_before();
  std::optional<Stop> access_stop(const Z80_Stop& s) const;
  std::optional<Stop> after_instruction(const Instruction& ins, const Z80_RegisterSet& before);
  void show_step(const Instruction& ins) const;
  void trace_line(const std::string& line);
  void trace_failed();  // a write of the trace failed: it ends, and says so
  Outcome finish(const Stop& stop, bool period_ended);
  friend int confirm_exec(unsigned pc);

  std::vector<Breakpoint> breakpoints_;
  // For an add in constant time: the places set (access, address, page), the numbers K freed
  // (the lowest is used first) and the number after the highest ever given.
  std::unordered_set<uint32_t> places_;
  std::priority_queue<int, std::vector<int>, std::greater<int>> freed_;
  int next_number_ = 1;
  bool enabled_ = false;  // one of them is enabled: the checked run is needed
  SymbolTable symbols_;
  std::unique_ptr<TraceFile> trace_;
  std::unique_ptr<Z80_Checks> checks_;  // 24 KB of maps: on the heap, built when a list changes

  Request request_ = Request::NONE;
  bool armed_ = false;  // the request's target is worked out (at its first run)
  long steps_left_ = 0;
  bool over_call_ = false;  // N over a call or block loop, not a single step
  Instruction over_;        // the instruction N steps over
  uint16_t return_sp_ = 0;  // P: a return that pops from here or above leaves the routine
  std::optional<Target> target_;
  std::optional<uint16_t> resume_pc_;  // the face left with the CPU here
  Face* face_ = nullptr;
  unsigned long lets_go_ = 0;

  // What the last confirmed exec mark was: a breakpoint, or the target.
  std::optional<Breakpoint> hit_;
  Stop stop_;
};

Debugger& the_debugger();

}  // namespace debugger
