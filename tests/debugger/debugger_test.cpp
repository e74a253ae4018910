// The monitor's debugger, as its user meets it: a script typed at the monitor, the exact
// console text coming back, and the runs it asks for going through the program's real main
// loop (RunCalculator) until X ends it. The machine is a TI-83 with a small program of known
// code in ROM (program.asm, assembled by pasmo with its symbol file), or the firmware.
#include "debugger/debugger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/z80.h"
#include "debugger/format.h"
#include "debugger/monitor.h"
#include "display/display.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "shell/app.h"
#include "shell/session.h"
#include "tests/debugger/session.h"
#include "tests/e2e/calculator.h"

namespace {

using debugger::the_debugger;

// The monitor and the runs it asks for.
class Debugger : public ProgramTest {};

std::string load(const std::string& file = kSymbols) {
  return ": \nFILE  : \nSymbols: 15 from " + file + "\n\n";
}

// --- commands that only look and set ---------------------------------------------------------

// ? gives every letter of its list a line of its own, within 80 columns, and the rules for
// the words that follow a command.
TEST_F(Debugger, HelpGivesEveryCommandALine) {
  const std::string out = session("?\nx");
  const std::string letters = "BCDEFGIKLMNOPQRSTUWXY";
  std::string bracket = "[";
  for (char c : letters) bracket += std::string(1, c) + ",";
  bracket.back() = ']';
  ASSERT_EQ(out.substr(0, out.find('\n', 3) + 1), ": \nCommands: " + bracket + "\n");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  for (char c : "?" + letters) {
    const auto own = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() > 4 && l.substr(0, 4) == std::string("  ") + c + " ";
    });
    EXPECT_GE(own, 1) << c;
  }
  for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
  for (const char* rule : {"Words in [ ] are optional and are taken", "$C000 or 0C000h",
                           "a word that is both (add, c0de) is the symbol"})
    EXPECT_NE(out.find(rule), std::string::npos) << rule;
  EXPECT_EQ(out.substr(out.size() - 9), "number.\n\n")
      << "then a blank line, as after every answer";
}

struct Transcript {
  const char* name;
  std::string script;  // X is added
  std::string output;  // after the entry dump, before X's words
};

const std::string kBadNumber = "\nInvalid number!\n\n";

const Transcript kLooking[] = {
    // U: from an address, through the paging, with names once symbols are loaded.
    {"u addr count", "u 4d 3\n",
     ": \n"
     "  004D  31 F0 FF     ld sp,0FFF0h\n"
     "  0050  ED 56        im 1\n"
     "  0052  3E 0B        ld a,0Bh\n\n"},
    {"u from PC by default, 10h instructions", "e pc 74 u\n",
     ": \nREG   : VALUE : 0x\n: \n"
     "> 0074  C5           push bc\n"
     "  0075  CD 7A 00     call 007Ah\n"
     "  0078  C1           pop bc\n"
     "  0079  C9           ret\n"
     "  007A  87           add a,a\n"
     "  007B  C9           ret\n"
     "  007C  41           ld b,c\n"
     "  007D  42           ld b,d\n"
     "  007E  43           ld b,e\n"
     "  007F  44           ld b,h\n"
     "  0080  01 00 00     ld bc,0000h\n"
     "  0083  0B           dec bc\n"
     "  0084  78           ld a,b\n"
     "  0085  B1           or c\n"
     "  0086  20 FB        jr nz,0083h\n"
     "  0088  C9           ret\n\n"},
    {"u with symbols: labels and names", "l " + kSymbols + " u double 4\n",
     load() + ": \n"
              "double:\n"
              "  0074  C5           push bc\n"
              "  0075  CD 7A 00     call twice\n"
              "  0078  C1           pop bc\n"
              "  0079  C9           ret\n\n"},
    // Optional words only from the command's line: Y alone, then the next line's command.
    {"optional words end with the line", "y\n5.txt\n",
     ": \nNo trace is running (Y file starts one)\n\n: \nInvalid command!\n\n"},
    {"u bad address, and the rest of its line dropped", "u 1g 3\n", ": " + kBadNumber},
    {"u unknown symbol", "l " + kSymbols + " u mian\n",
     load() + ": \nInvalid address: no symbol mian!\n\n"},
    {"b with a typo drops its page: rom0d is no R command", "l " + kSymbols + " b mian rom0d\nb\n",
     load() + ": \nInvalid address: no symbol mian!\n\n: \nNo breakpoints\n\n"},
    {"u count 0", "u 0 0\n", ": \nInvalid count: 0 (1 to FFFF)!\n\n"},
    {"t count too big", "t 10000\n", ": \nInvalid count: 10000 (1 to FFFF)!\n\n"},

    // M and F: memory through the paging; F writes as W does, nothing into ROM.
    {"m addr count", "m 7c 4\nm 80 3\n",
     ": \n007C  41 42 43 44" + std::string(12 * 3, ' ') + "  ABCD\n\n" + ": \n0080  01 00 00" +
         std::string(13 * 3, ' ') + "  ...\n\n"},
    {"m alone goes on with 80h bytes", "m 90 4\nm\n",
     ": \n0090  00 00 00 00" + std::string(12 * 3, ' ') + "  ....\n\n: \n" +
         [] {
           std::string zeros;
           for (int line = 0; line < 8; ++line) {
             char address[8];
             std::snprintf(address, sizeof address, "%04X", 0x94 + 16 * line);
             zeros += std::string(address) +
                      "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\n";
           }
           return zeros;
         }() +
         "\n"},
    {"f fills RAM", "f 8010 3 aa\nm 800f 5\n",
     ": \nADDR  : 0xCOUNT : 0xVALUE : 0x\n"
     ": \n800F  00 AA AA AA 00" +
         std::string(11 * 3, ' ') + "  .....\n\n"},
    {"f wraps at FFFF and leaves ROM alone", "f ffff 2 77\nm ffff 1\nm 0 1\n",
     ": \nADDR  : 0xCOUNT : 0xVALUE : 0x\n"
     ": \nFFFF  77" +
         std::string(15 * 3, ' ') +
         "  w\n\n"
         ": \n0000  C3" +
         std::string(15 * 3, ' ') + "  .\n\n"},
    {"f with a bad count changes nothing", "f 8010 0 aa\nm 8010 1\n",
     ": \nADDR  : 0xCOUNT : 0x\nInvalid count: 0 (1 to FFFF)!\n\n"
     ": \n8010  00" +
         std::string(15 * 3, ' ') + "  .\n\n"},

    // B, K: the list, numbers reused, pages checked against the TI-83's memory map.
    {"b lists, sets, and k removes",
     "b\nl " + kSymbols + "\nb main\nb w ticks\nb i 3\nb o 103\nb\n",
     ": \nNo breakpoints\n\n" + load() +
         ": \nBreak 1: exec 0057 main\n\n"
         ": \nBreak 2: write 8000 ticks\n\n"
         ": \nBreak 3: in port 03\n\n"
         ": \nBreak 4: out port 03\n\n"
         ": \nBreak 1: exec 0057 main\nBreak 2: write 8000 ticks\nBreak 3: in port 03\n"
         "Break 4: out port 03\n\n"},
    {"k frees a number that the next b takes", "b 57\nb r 79\nk 1 k 1 b 71\nb\n",
     ": \nBreak 1: exec 0057\n\n: \nBreak 2: read 0079\n\n"
     ": \nBREAK : 0x\nBreak 1 removed\n\n: \nBREAK : 0x\nNo break 1!\n\n"
     ": \nBreak 1: exec 0071\n\n"
     ": \nBreak 1: exec 0071\nBreak 2: read 0079\n\n"},
    {"the same breakpoint twice", "b 57\nb 57\n",
     ": \nBreak 1: exec 0057\n\n: \nBreak 1: exec 0057 (already set)\n\n"},
    {"pages", "b 4100 rom0d\nb w c000 ram1\nb o 10 rom0\n",
     ": \nBreak 1: exec 4100 in ROM page 0D\n\n"
     ": \nBreak 2: write C000 in RAM page 01\n\n"
     ": \nBreak 3: out port 10, code in ROM page 00\n\n"},
    {"pages that cannot be there", "b 100 rom1\nb 4100 ram1\nb 4100 rom10\nb 8000 ram1\nb 57 xyz\n",
     ": \nInvalid page: 0100 is in 0000-3FFF, which is always ROM page 00!\n\n"
     ": \nInvalid page: 4100 is in 4000-7FFF, which holds ROM pages only!\n\n"
     ": \nInvalid page: the TI-83 has ROM pages 00-0F!\n\n"
     ": \nInvalid page: 8000 is in 8000-BFFF, which is always RAM page 00!\n\n"
     ": \nInvalid page: xyz (romN or ramN, N hexadecimal)!\n\n"},
    {"b with a kind and nothing after it", "b w\nb 1g\nk zz\n",
     ": \nInvalid breakpoint: B w needs an address or port on its line!\n\n"
     ": " +
         kBadNumber + ": \nBREAK : 0x" + kBadNumber},
    {"names without symbols", "b main\nb +5\n",
     ": \nInvalid address: main is no number, and no symbols are loaded (L file)!\n\n: " +
         kBadNumber},

    // L: a file whole or not at all.
    {"l a missing file", "l /no/such/file.sym\n",
     ": \nFILE  : \ncannot read /no/such/file.sym: No such file or directory\n\n"},

    // Y without a trace, and one that cannot start.
    {"y alone", "y\n", ": \nNo trace is running (Y file starts one)\n\n"},
    {"y into a missing folder", "y /no/such/dir/trace.txt\n",
     ": \nTrace not started: could not open /no/such/dir/trace.txt: No such file or directory\n\n"},
};

TEST_F(Debugger, Transcripts) {
  for (const Transcript& t : kLooking) {
    SCOPED_TRACE(t.name);
    restart();
    EXPECT_EQ(session(t.script + "x"), t.output);
  }
}

TEST_F(Debugger, ASymbolFileThatIsNotOneLeavesTheTableAsItWas) {
  const std::string bad = dir / "bad.sym";
  write_text(bad, "main = 57\nld a,5\n");
  const std::string out = session("l " + kSymbols + " l " + bad + " u main 1\nx");
  EXPECT_EQ(out, load() + ": \nFILE  : \n" + bad + ": line 2 not understood: ld a,5\n\n" +
                     ": \nmain:\n  0057  3E 05        ld a,05h\n\n");
}

// --- runs: breakpoints, watches, steps ------------------------------------------------------

const std::string kLoad = "l " + std::string(kSymbols) + "\n";

// The state the program's start leaves at main, as the register dump shows it.
const std::string kAtMain =
    "AF :0B00 BC :0000 DE :0000 HL :0000 PC :0057 SP :FFF0 IX :0000 IY :0000\n"
    "AF':0000 BC':0000 DE':0000 HL':0000\n"
    "STACK: 0000 0000 0000 0000 0000 0000 0000 0000 4DC3 0000 \n"
    "> 0057  3E 05        ld a,05h\n\n";

TEST_F(Debugger, ABreakpointAtASymbolStopsWithPcThereAndTheRegistersTheCodeLeft) {
  const std::string out = session(kLoad + "b main\ng\nx");
  EXPECT_EQ(out, load() + ": \nBreak 1: exec 0057 main\n\n: \nBreak 1: exec 0057 main\n" + kAtMain);
}

TEST_F(Debugger, StepsShowEachInstructionWithTheRegistersAfterIt) {
  const std::string out = session(kLoad + "b main\ng\nt 3\nx");
  const std::string steps =
      "\n"
      "  0057  3E 05        ld a,05h\n"
      "        AF=0500 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFF0 PC=0059 F=-------- IM1 EI\n"
      "  0059  CD 74 00     call double\n"
      "        AF=0500 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFEE PC=0074 F=-------- IM1 EI\n"
      "  0074  C5           push bc\n"
      "        AF=0500 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFEC PC=0075 F=-------- IM1 EI\n"
      "\n";
  ASSERT_GE(out.size(), steps.size() + 2);
  EXPECT_EQ(out.substr(out.size() - steps.size() - 2), ": " + steps);
}

// The place each command leaves the CPU, and what it says on the way.
struct Landing {
  const char* name;
  std::string script;  // after the symbols are loaded and the CPU has stopped at main
  std::string said;    // the end of the console text before X
};

const std::string kDumpAfter = "AF :";  // the said text ends before the register dump

const Landing kLandings[] = {
    {"n steps over a call, nested calls and all", "t\nn\n",
     "  0059  CD 74 00     call double\n"
     "        AF=0A00 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFF0 PC=005C F=-------- IM1 EI\n"
     "\n"},
    {"n over a call that runs across interrupts, which stay unseen", "g 6f\nn\n",
     "call delay\n\n: \n"
     "  006F  CD 80 00     call delay\n"
     "        AF=0044 BC=0000 DE=8014 HL=0080 IX=0000 IY=0000 SP=FFF0 PC=0072 F=-Z---P-- IM1 EI\n"
     "\n"},
    {"n on a plain instruction is one step", "n\n",
     "  0057  3E 05        ld a,05h\n"
     "        AF=0500 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFF0 PC=0059 F=-------- IM1 EI\n"
     "\n"},
    {"n steps over a block move", "g 68\nn\n",
     "  0068  ED B0        ldir\n"
     "        AF=0A00 BC=0000 DE=8014 HL=0080 IX=0000 IY=0000 SP=FFF0 PC=006A F=-------- IM1 EI\n"
     "\n"},
    {"g addr runs until PC is there", "g spin\n", "Reached 006C spin\n"},
    {"p in the innermost routine returns to its caller", "g twice\np\n", "Returned to 0078\n"},
    {"p over a deeper call returns from the routine itself", "g double\np\n", "Returned to 005C\n"},
    {"p returns across interrupts, not at their RETI", "g delay\np\n", "Returned to 0072\n"},
    {"g addr across interrupts", "g 72\n", "Reached 0072\n"},
    {"a write watch stops after the instruction that wrote", "b w result\ng\n",
     "Break 2: write 8002 result, value 0A\n"},
    {"a read watch sees the block move's first read", "b r source\ng\n",
     "Break 2: read 007C source, value 41\n"},
    {"a port watch stops after the OUT", "b o p_status\ng\n", "Break 2: out port 03, value 00\n"},
    {"k removes, g goes on to the next breakpoint", "b spin\nk 1\ng\n",
     "Break 2: exec 006C spin\n"},
    {"a breakpoint stops t on the way", "b 5c\nt 10\n",
     "        AF=0A00 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=FFF0 PC=005C F=-------- IM1 EI\n"
     "Break 2: exec 005C\n"},
};

TEST_F(Debugger, StepOverGoAndReturnLandWhereTheyShould) {
  for (const Landing& l : kLandings) {
    SCOPED_TRACE(l.name);
    restart();
    std::string out = session(kLoad + "b main\ng\n" + l.script + "x");
    // A report is followed by the register dump, which the other tests check.
    const size_t dump = out.rfind("\n" + kDumpAfter);
    if (l.said.substr(l.said.size() - 2) != "\n\n") {
      ASSERT_NE(dump, std::string::npos);
      out = out.substr(0, dump + 1);
    }
    ASSERT_GE(out.size(), l.said.size());
    EXPECT_EQ(out.substr(out.size() - l.said.size()), l.said);
  }
}

// A breakpoint disabled (in the panes) stays in the list, stops nothing and needs no checked
// run; enabled again, it stops as before.
TEST_F(Debugger, ADisabledBreakpointStopsNothingUntilEnabled) {
  debugger::Debugger& d = the_debugger();
  d.add(debugger::Access::EXEC, 0x6C, std::nullopt);
  d.add(debugger::Access::WRITE, 0x8002, std::nullopt);
  ASSERT_TRUE(d.enable(1, false));
  ASSERT_TRUE(d.enable(2, false));
  EXPECT_FALSE(d.enable(3, false));
  EXPECT_FALSE(d.wants_checks()) << "nothing to check: the fast core runs";
  std::string out = session("b\ng 72\nx");
  EXPECT_NE(out.find(": \nBreak 1: exec 006C (disabled)\nBreak 2: write 8002 (disabled)\n\n"
                     ": \nReached 0072\n"),
            std::string::npos)
      << out;
  restart();
  d.add(debugger::Access::EXEC, 0x6C, std::nullopt);
  d.enable(1, false);
  d.enable(1, true);
  out = session("g\nx");
  EXPECT_NE(out.find(": \nBreak 1: exec 006C\n"), std::string::npos) << out;
}

TEST_F(Debugger, AWriteWatchOnTheInterruptsCounterStopsAfterItsStore) {
  const std::string out = session(kLoad + "b w ticks\ng\nx");
  EXPECT_NE(out.find("Break 1: write 8000 ticks, value 01\n"
                     "AF :0B44 BC :0000 DE :8014 HL :0001 PC :0048 SP :FFEA IX :0000 IY :0000\n"
                     "AF':0000 BC':0000 DE':0000 HL':0000\n"
                     "STACK: 0080 0A00 006F "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("> 0048  E1           pop hl\n"), std::string::npos) << out;
}

// A breakpoint on the interrupt handler: its first instruction is the first of a period.
TEST_F(Debugger, ABreakpointOnTheInterruptHandlerStopsThere) {
  const std::string out = session(kLoad + "b isr\ng\nx");
  EXPECT_NE(out.find("Break 1: exec 0038 isr\n"
                     "AF :0A00 BC :0000 DE :8014 HL :0080 PC :0038 SP :FFEE IX :0000 IY :0000\n"
                     "AF':0000 BC':0000 DE':0000 HL':0000\n"
                     "STACK: 006F "),
            std::string::npos)
      << out;
}

// T on the HALT ends the period; the next T takes the interrupt, shows it, and steps into the
// handler. G and P then go on through the handler back to the main program.
TEST_F(Debugger, StepsAcrossAnInterruptShowIt) {
  const std::string out = session(kLoad + "g 6e\nt\nt 2\np\nx");
  const std::string steps =
      "\n"
      "  006E  76           halt\n"
      "        AF=0A00 BC=0000 DE=8014 HL=0080 IX=0000 IY=0000 SP=FFF0 PC=006E F=-------- IM1 EI\n"
      "\n"
      ": \n"
      "  ----  interrupt IM 1: 006F -> 0038\n"
      "  0038  F5           push af\n"
      "        AF=0A00 BC=0000 DE=8014 HL=0080 IX=0000 IY=0000 SP=FFEC PC=0039 F=-------- IM1 DI\n"
      "  0039  AF           xor a\n"
      "        AF=0044 BC=0000 DE=8014 HL=0080 IX=0000 IY=0000 SP=FFEC PC=003A F=-Z---P-- IM1 DI\n"
      "\n"
      ": \nReturned to 006F\n";
  EXPECT_NE(out.find(steps), std::string::npos) << out;
}

// --- the trace ------------------------------------------------------------------------------

TEST_F(Debugger, TheTraceHoldsEveryInstructionAndInterruptAndIsTheSameForTheSameRun) {
  const std::string file = dir / "trace.txt";
  const std::string out = session(kLoad + "y " + file + "\ng isr_done\ny\nx");
  EXPECT_NE(out.find(": \nTracing into " + file + "\n\n"), std::string::npos);
  EXPECT_NE(out.find(": \nTrace ended: 36 instructions written to " + file + "\n\n"),
            std::string::npos)
      << out;
  const std::string first = read_text(file);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = first.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(first.substr(at, end - at));
  ASSERT_EQ(lines.size(), 37u) << first;
  EXPECT_EQ(lines[0],
            "0000  C3 4D 00     AF=0000 BC=0000 DE=0000 HL=0000 IX=0000 IY=0000 SP=F000 "
            "AF'=0000 BC'=0000 DE'=0000 HL'=0000 I=00 IFF=00 IM0  jp start");
  EXPECT_EQ(lines[6].substr(0, 20), "0057  3E 05        A");
  EXPECT_EQ(lines[26].substr(0, 20), "006E  76           A");
  EXPECT_EQ(lines[27], "----  interrupt IM 1: 006F -> 0038");
  EXPECT_EQ(lines[36].substr(lines[36].size() - 13), "ld (ticks),hl");

  // The same start gives the same trace, line for line.
  restart();
  const std::string again = dir / "again.txt";
  session(kLoad + "y " + again + "\ng isr_done\ny\nx");
  EXPECT_EQ(read_text(again), first);
}

// A trace whose file cannot take the lines stops, says so, and the calculator runs on.
TEST_F(Debugger, ATraceThatCannotBeWrittenSaysSo) {
  const std::string out = session(kLoad + "y /dev/full\ng isr_done\ny\nx");
  EXPECT_NE(out.find("/dev/full is incomplete"), std::string::npos) << out;
  EXPECT_NE(out.find("the write failed: No space left on device"), std::string::npos) << out;
  EXPECT_NE(out.find("Reached 0048 isr_done"), std::string::npos) << out;
}

// Y into a file that cannot be opened leaves the trace running as it was.
TEST_F(Debugger, ATraceKeepsRunningWhenTheNextFileCannotBeOpened) {
  const std::string file = dir / "trace.txt";
  const std::string out = session(kLoad + "y " + file + "\ny /no/such/dir/t\ng main\ny\nx");
  EXPECT_NE(out.find("Trace not started: could not open /no/such/dir/t"), std::string::npos);
  EXPECT_NE(out.find("Trace ended: 6 instructions written to " + file), std::string::npos) << out;
}

// Where each model's pages can be, as its memory map wires the four windows.
TEST(Pages, EachModelsWindows) {
  struct Row {
    int model;
    debugger::Page page;
    uint16_t address;
    const char* error;  // null: the page can be there
  };
  const Row rows[] = {
      {82, {false, 7}, 0x4000, nullptr},
      {82, {false, 8}, 0x4000, "the TI-82 has ROM pages 00-07"},
      {82, {true, 1}, 0xC000, nullptr},
      {82, {true, 0}, 0xC123, "C123 is in C000-FFFF, which is always RAM page 01"},
      {85, {true, 0}, 0x8000, nullptr},
      {85, {true, 2}, 0x8000, "the TI-85 has RAM pages 00-01"},
      {83, {false, 0x0F}, 0x7FFF, nullptr},
      {83, {false, 1}, 0x3FFF, "3FFF is in 0000-3FFF, which is always ROM page 00"},
      {83, {true, 0}, 0x4000, "4000 is in 4000-7FFF, which holds ROM pages only"},
      {86, {true, 7}, 0x4000, nullptr},
      {86, {false, 0x0F}, 0x8000, nullptr},
      {86, {true, 3}, 0xBFFF, nullptr},
      {86, {true, 1}, 0xC000, "C000 is in C000-FFFF, which is always RAM page 00"},
      {86, {true, 8}, 0x4000, "the TI-86 has RAM pages 00-07"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "TI-" << r.model << " " << page_name(r.page) << " at "
                                    << std::hex << r.address);
    CALC = static_cast<uint8_t>(r.model);
    SetModelSizes();
    const std::optional<std::string> error = debugger::page_error(r.page, r.address);
    EXPECT_EQ(error.value_or(""), r.error ? r.error : "");
  }
  // What the paging in force puts there: the TI-86's port 6 pages RAM 3 in at 8000.
  ResetHardware();
  Z80_Out(6, 0x43);
  EXPECT_EQ(debugger::page_at(0x8000), (debugger::Page{true, 3}));
  EXPECT_EQ(debugger::page_at(0xC000), (debugger::Page{true, 0}));
}

// --- the firmware ---------------------------------------------------------------------------

class Firmware : public Debugger {
 protected:
  void SetUp() override {
    Debugger::SetUp();
    ASSERT_TRUE(calc::power_on(83));
  }
  const std::string symbols = ZELKORA_FIRMWARE_DIR "/ti83.sym";
  const std::map<std::string, unsigned> sym = calc::symbols(83);
};

TEST_F(Firmware, BreakAtMainAfterTheBoot) {
  const std::string out = session("l " + symbols + "\nb main\ng\nx");
  char pc[32];
  std::snprintf(pc, sizeof pc, "PC :%04X SP :F000", sym.at("main"));
  EXPECT_NE(out.find("Break 1: exec "), std::string::npos) << out;
  EXPECT_NE(out.find("AF :0B"), std::string::npos) << "A is the interrupt mask the boot set\n"
                                                   << out;
  EXPECT_NE(out.find(pc), std::string::npos) << out;
  EXPECT_NE(out.find("> " + std::string(pc + 4, 4) + "  76           halt\n"), std::string::npos);
}

// The boot clears the variables first; the next write to ticks is the timer interrupt's.
TEST_F(Firmware, AWriteWatchOnTicksStopsAfterTheInterruptsStore) {
  session("l " + symbols + "\nb w ticks\ng\ng\nx");
  debugger::SymbolTable table;
  ASSERT_EQ(table.load_file(symbols), std::nullopt);
  const auto read = [](uint16_t a) { return static_cast<uint8_t>(Z80_RDMEM(a)); };
  const debugger::Instruction store = debugger::disassemble(read, R.PC.W - 3, &table);
  EXPECT_EQ(store.text, "ld (ticks),hl");
  EXPECT_EQ(store.next(), R.PC.W);
  EXPECT_EQ(the_debugger().stop().kind, debugger::Stop::BREAK);
  EXPECT_EQ(the_debugger().stop().value, 1) << "the first tick";
}

// The multiplication lives in ROM page 0D: a breakpoint limited to another page never stops.
TEST_F(Firmware, APageLimitedBreakpointStopsOnlyInItsPage) {
  calc::run(20);  // the boot, before it reads keys
  calc::type("6*7");
  keypad_press(KEY_ENTER);
  const std::string out = session("l " + symbols + "\nb smul rom1\nb smul rom0d\ng\nx");
  EXPECT_NE(out.find("Break 2: exec 404F smul in ROM page 0D\nAF :"), std::string::npos) << out;
  EXPECT_EQ(out.find("Break 1: exec 404F smul in ROM page 01\nAF :"), std::string::npos) << out;
  EXPECT_EQ(R.PC.W, sym.at("smul"));
}

// The firmware's add32 and acc are also hexadecimal numbers: as words they are the symbols,
// and $ or the h suffix makes them numbers again.
TEST_F(Firmware, AWordThatIsASymbolAndANumberIsTheSymbol) {
  const std::string out =
      session("l " + symbols + "\nb add32 romd\nb $add32\nm acc 1\nm 0acch 1\nb w accx\nx");
  EXPECT_NE(out.find(": \nBreak 1: exec 4000 add32 in ROM page 0D\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find(": \nBreak 2: exec DD32\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find(": \nF00C  "), std::string::npos) << out;
  EXPECT_NE(out.find(": \n0ACC  "), std::string::npos) << out;
  EXPECT_NE(out.find(": \nInvalid address: no symbol accx!\n\n"), std::string::npos) << out;
}

std::string hex4(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}

// T on the main loop's HALT, T into the timer interrupt, P out of it, N over the status
// routine, G back to main: each lands on the firmware's own addresses.
TEST_F(Firmware, StepsAcrossTheInterruptAndOverTheMainLoopsCalls) {
  const unsigned main = sym.at("main");
  const std::string out = session("l " + symbols + "\nb main\ng\nk 1\nt\nt\np\nn\ng main\nx");
  const std::string landings[] = {
      "\n  " + hex4(main) + "  76           halt\n",
      "\n  ----  interrupt IM 1: " + hex4(main + 1) + " -> 0038\n  0038  F5           push af\n",
      "\nReturned to " + hex4(main + 1) + "\n",
      "call status\n        AF=",
      " PC=" + hex4(main + 4) + " ",
      "\nReached " + hex4(main) + " main\n",
  };
  size_t at = 0;
  for (const std::string& landing : landings) {
    const size_t found = out.find(landing, at);
    EXPECT_NE(found, std::string::npos) << landing << "\nin\n" << out.substr(at);
    if (found != std::string::npos) at = found + landing.size();
  }
}

}  // namespace
