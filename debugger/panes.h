// panes.h: the debugger's panes in the window, beside the calculator, drawn with Dear ImGui.
//
// Owns only what a view needs between two frames: where the code and memory views stand,
// the line under the cursor, the text being typed, the last message. Everything the panes
// show (breakpoints, symbols, registers, memory, the hardware) is read from the debugger
// (debugger.h) and the machine every frame, and every change goes to them at once, so the
// terminal monitor sees what the panes did and the other way round.
// Offers Panes: draw (one frame of the panes in a rectangle of the window, and what the user
// asked for), shortcut (the Alt keys of the buttons), stopped_here (the shell says the
// calculator stands still at the user's word), and the Face the debugger reports to.
// Calls ImGui (the context and its renderer are the window's), the debugger, the CPU's
// registers and memory (Z80_RDMEM, Z80_WRMEM, never a port) and the hardware's state.
//
//   +- Continue  Step  Over  Out  To cursor  Hide ----------------------------+
//   |  what happened: "Break 1: exec 00A3 main", "Stepped at 0039 (interrupt ...)" |
//   +-------------------------------+------------------------------------------+
//   | Code                          | Memory                                   |
//   |  [go to     ] [PC]            |  [address] follow [SP v]                 |
//   | o> 00A3  76        halt       |  F000  3A 00 .. ..   :.......            |
//   |    00A4  CD 12 02  call status+------------------------------------------+
//   |  (margin: breakpoint on/off;  | Stack | Hardware                         |
//   |   line: the cursor)           |  SP> F000  00E4                          |
//   +-------------------------------+------------------------------------------+
//   | Registers and flags (editable)| Breakpoints and watches (add, on, remove)|
//   +-------------------------------+------------------------------------------+
//
// The buttons, the registers and the memory's rows wrap or shrink where the panes are
// narrow (a small screen leaves them less than their width).
//
// Keys (F-keys, Shift and Ctrl are the calculator's): Alt+C continue or stop, Alt+I step,
// Alt+N step over, Alt+F step out, Alt+U run to the cursor, Alt+J go to an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debugger.h"

struct ImFont;

namespace debugger {

// What the user asked of the program around the panes in a frame.
enum class PanesCommand : uint8_t {
  NONE,
  RUN,    // the calculator is to run: the debugger has been told what to run (a step, ...)
  STOP,   // stop the running calculator
  CLOSE,  // hide the panes (and run on when stopped)
};

struct PanesRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// The width the panes want beside the calculator, and the least height they work in.
constexpr float PANES_WIDTH = 720;
constexpr float PANES_MIN_HEIGHT = 560;

class Panes {
 public:
  // One frame, inside ImGui's NewFrame and Render. `stopped`: the calculator stands still
  // (the registers, memory and flags can be edited, the steps taken); otherwise it runs and
  // the panes follow it. `font`: a monospaced font for the panes (null: ImGui's current one).
  PanesCommand draw(const PanesRect& area, bool stopped, ImFont* font = nullptr);

  // Alt+C, I, N, F, U, J (the letter in upper case); NONE for a letter not theirs.
  PanesCommand shortcut(char letter, bool stopped);

  // The calculator was stopped by the user (Stop, Alt+D), not by a run the debugger ended.
  void stopped_here() { user_stop_ = true; }

  // The face the runs the panes ask for report to.
  Face* face() { return &face_; }

  // What the toolbar says: running, or why the calculator stopped and where.
  std::string status(bool stopped) const;

  // Where the last frame drew the instruction at `address` in the code pane (the top left of
  // its line, its height, and the margin's width: a click there sets or clears a
  // breakpoint), or the byte at `address` in the memory pane (its cell; the margin is 0).
  struct Place {
    float x, y, height, margin;
  };
  std::optional<Place> code_line(uint16_t address) const { return placed(CODE, address); }
  std::optional<Place> memory_byte(uint16_t address) const { return placed(BYTE, address); }

 private:
  enum Shown : uint8_t { CODE, BYTE };
  std::optional<Place> placed(Shown what, uint16_t address) const;
  void place(Shown what, uint16_t address, const Place& at);

  class PanesFace : public Face {
   public:
    void stepped(const Instruction&) override {}
    void interrupted(const std::string& line) override { interrupt = line; }
    void trace_stopped(const std::string& why) override { trace = "Trace stopped: " + why; }
    std::string interrupt, trace;
  };

  PanesCommand run(void (*request)(Debugger&, uint16_t), uint16_t arg = 0);
  PanesCommand toolbar(const PanesRect& r, bool stopped);
  void code(const PanesRect& r, bool stopped);
  void registers(const PanesRect& r, bool stopped);
  void memory(const PanesRect& r, bool stopped);
  void stack_and_hardware(const PanesRect& r);
  void breakpoints(const PanesRect& r);
  void toggle_breakpoint(uint16_t address);

  PanesFace face_;
  float toolbar_h_ = 0, registers_h_ = 0;  // their content's height in the last frame
  float breakpoints_head_h_ = 0;           // the breakpoints' fields, title and padding
  bool user_stop_ = false;
  bool was_stopped_ = false;
  uint16_t last_pc_ = 0;

  // The code view: its first line, the line under the cursor, and what go to reads.
  uint16_t code_top_ = 0;
  std::optional<uint16_t> cursor_;
  bool focus_goto_ = false;
  char goto_text_[64] = "";
  std::string goto_error_;

  // What the last frame drew where, for clicks; the code lines and the memory bytes.
  struct Placed {
    Shown what;
    uint16_t address;
    Place at;
  };
  std::vector<Placed> placed_;

  // The memory view: its first row and the register it follows (none: -1).
  uint16_t memory_top_ = 0;
  int memory_follows_ = -1;
  std::optional<uint16_t> editing_byte_;
  char memory_text_[64] = "";
  std::string memory_error_;

  // The form that adds a breakpoint.
  int add_kind_ = 0;
  char add_address_[64] = "";
  char add_page_[16] = "";
  std::string add_error_;
};

}  // namespace debugger
