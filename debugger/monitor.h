// monitor.h: the text monitor entered with End, and the debugger's console.
//
// Offers TICalcDebug: stops the calculator, shows and changes registers, memory and ports on
// the console, and resumes (Q) or ends the program with (S) or without (X) saving; and its
// debugger: disassembly, memory dumps, breakpoints, steps, symbols and a trace, with
// TICalcDebugAtStop, which the main loop calls when a breakpoint or a step stops the CPU.
// Calls the core, the hardware ports and memory, the display, the host console, the
// debugger's state (debugger.h), and the save of the RAM image that the program hands it.
//
// The console is the terminal the program was started from (with line editing and history
// there, host/console.h); while the monitor runs the window keeps the frozen picture (the
// program says so in its title and gives the keyboard to the terminal). Entering gives the
// console back (text mode), clears it and prints the register dump, the instruction at PC
// marked with ">", and a line end. Then, at the prompt ": ", one word per command; only its
// first character counts, in either case, and the answers may follow on the same line:
//
//   ?  list the commands, a line each  R  read a byte of memory   (ADDR)
//   C  clear, then register dump    W  write a byte of memory  (ADDR, VALUE)
//   D  register dump                I  read a port             (PORT)
//   E  set a register (REG, VALUE)  O  write a port            (PORT, VALUE)
//   Q  resume the calculator        S  save the RAM image and end the program
//                                   X  end the program without saving
//
// The debugger's commands; [ ] marks an optional answer, which is taken only from the rest of
// the command's own line (a command alone on its line takes its defaults):
//
//   U [addr] [count]   list count (10h) instructions from addr (PC), through the paging
//   M [addr] [count]   dump count (80h) bytes from addr (where the last M ended, first 0000)
//   F addr count value fill count bytes (ADDR, COUNT, VALUE), written as W writes
//   B                  list the breakpoints
//   B [r|w|i|o] addr [romN|ramN]
//                      stop before executing addr, or after reading (r) or writing (w) it,
//                      or reading (i) or writing (o) port addr; with a page, only while that
//                      ROM or RAM page is at addr (ports: while the code runs in it)
//   K n                remove breakpoint n (BREAK)
//   T [n]              execute n (1) instructions, each shown with the registers after it
//   N                  as T, but a CALL, RST or repeating block instruction runs as a whole
//   P                  run until the routine now running returns
//   G [addr]           resume; with addr, until PC is there
//   L file             load a symbol file (FILE): pasmo's, or "name = value", "name: equ v"
//   Y [file]           trace every executed instruction into file; Y alone ends the trace
//
// An addr is a loaded symbol's name or a hexadecimal number; a word that is both (add, c0de)
// is the name, and $add or 0addh the number. Counts are hexadecimal, 1 to FFFF. A stop says
// why ("Break 1: exec 009D main", "Break 2: write C000 ticks, value 3A", "Reached ...",
// "Returned to ...") and shows the register dump; after T and N the lines of the steps show
// where the CPU is. The breakpoints, symbols and trace are the debugger's (debugger.h), which
// the window's panes share: B lists a breakpoint set there, "(disabled)" when it is, and a
// run the monitor lets go on stops in the monitor.
//
// Memory and ports are reached as the CPU reaches them: through the paging in force, with
// every side effect of an IN or OUT, and a write to ROM changes nothing. E takes AF, BC, DE,
// HL, IX, IY, PC, SP, the alternate pairs AF' BC' DE' HL', the single registers A F B C D E H L
// and A' F' B' C' D' E' H' L', and IXH, IXL, IYH, IYL; a name outside these (I, R, ...) prints
// "Invalid register!" after the value has been asked for, and nothing changes.
// Numbers are hexadecimal (C000, 0xC000, $C000, 0C000h) and are cut to their target: ports
// and bytes to 8 bits, addresses and pairs to 16 bits.
//
// Beyond what the command table fixes:
// - An answer that is not a hexadecimal number (an empty word, any other character, or a
//   word too long for its buffer) cancels the command with "Invalid number!" and changes
//   nothing; the monitor then prompts for the next command.
// - Words longer than 255 characters are cut; the rest of the word is skipped, never read as
//   the next word.
// - At the end of the console input (Ctrl-D, or the end of a piped script) the monitor
//   resumes the calculator as Q does, also in the middle of a command, which is then dropped.
// - S writes the RAM image safely; when the image could not be written it says so ("RAM image
//   not saved: could not write <file>: <reason>") and stays in the monitor instead of ending
//   the program, so the running calculator is not lost.
#pragma once

#include <optional>

// What the monitor needs of the program around it: the RAM image's save (false, with errno
// set, when it failed) and the image's name for its messages.
struct MonitorHost {
  bool (*save)();
  const char* image_name;
};

// Returns when the calculator is to run again (Q, G, T, N, P, or the end of the console's
// input; the debugger then knows what to run), or with the program's exit status when S or X
// ends it; the program then ends without another word.
std::optional<int> TICalcDebug(const MonitorHost& host);

// The monitor at a stop of the debugger: says why the CPU stopped (debugger::the_debugger()
// .stop()), without clearing the console, and reads commands as TICalcDebug does.
std::optional<int> TICalcDebugAtStop(const MonitorHost& host);
