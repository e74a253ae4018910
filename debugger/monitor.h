// monitor.h: the text monitor entered with End.
//
// Offers TICalcDebug: stops the calculator, shows and changes registers, memory and ports on
// the console, and resumes (Q) or ends the program with (S) or without (X) saving.
// Calls the core, the hardware ports and memory, the display, the host console, and the save
// of the RAM image that the program hands it.
//
// The console is the terminal the program was started from; while the monitor runs the
// window keeps the frozen picture (the program says so in its title and gives the keyboard
// to the terminal). Entering gives the console back (text mode), clears it and prints the
// register dump and a line end. Then, at the prompt ": ", one word per command; only its first
// character counts, in either case, and the answers may follow on the same line:
//
//   ?  list the commands            R  read a byte of memory   (ADDR)
//   C  clear, then register dump    W  write a byte of memory  (ADDR, VALUE)
//   D  register dump                I  read a port             (PORT)
//   E  set a register (REG, VALUE)  O  write a port            (PORT, VALUE)
//   Q  resume the calculator        S  save the RAM image and end the program
//                                   X  end the program without saving
//
// Memory and ports are reached as the CPU reaches them: through the paging in force, with
// every side effect of an IN or OUT, and a write to ROM changes nothing. E takes AF, BC, DE,
// HL, IX, IY, PC, SP, the alternate pairs AF' BC' DE' HL', the single registers A F B C D E H L
// and A' F' B' C' D' E' H' L', and IXH, IXL, IYH, IYL; a name outside these (I, R, ...) prints
// "Invalid register!" after the value has been asked for, and nothing changes.
// Numbers are hexadecimal, with or without a leading 0x, and are cut to their target: ports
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

// Returns when the user resumes the calculator (Q, or the end of the console's input), or
// with the program's exit status when S or X ends it; the program then ends without
// another word.
std::optional<int> TICalcDebug(const MonitorHost& host);
