// The debugger's panes in-process: real ImGui frames (a context with its fonts, no renderer),
// the mouse and keys given to ImGui as the window gives them, and the calculator run as the
// main loop runs it. The panes and the monitor share one debugger: a breakpoint set in one
// stops the runs the other lets go; the steps land where they should, across interrupts; an
// edited register or byte is what the CPU then finds.
#include "debugger/panes.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "tests/debugger/session.h"

namespace {

using debugger::Panes;
using debugger::PanesCommand;

constexpr debugger::PanesRect kArea{400, 0, debugger::PANES_WIDTH, 720};
constexpr int KEY_ENTER = 1, KEY_TAB = 2;  // the indices our frames give ImGui's keys

class PanesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kArea.x + kArea.width, kArea.height);
    io.DeltaTime = 1.0f / 60;
    io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
    io.KeyMap[ImGuiKey_Tab] = KEY_TAB;
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    frame();
  }
  void TearDown() override {
    ImGui::DestroyContext();
    ProgramTest::TearDown();
  }

  PanesCommand frame() {
    ImGui::NewFrame();
    const PanesCommand c = panes.draw(kArea, stopped);
    ImGui::Render();
    return c;
  }

  void click(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }

  // In the window of that title, on its empty corner, so that its first field is a Tab away.
  void focus_pane(const char* title) {
    const ImGuiWindow* w = ImGui::FindWindowByName(title);
    ASSERT_NE(w, nullptr) << title;
    click(w->Pos.x + w->Size.x - 4, w->Pos.y + w->Size.y - 4);
  }

  void press(int key) {
    ImGui::GetIO().KeysDown[key] = true;
    frame();
    ImGui::GetIO().KeysDown[key] = false;
    frame();
  }

  void type(const std::string& text) {
    for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    frame();
  }

  // The main loop's part while the panes let the calculator run: periods until the stop. A
  // stop that ended its period has the interrupt step still to come, after the next command.
  void run_to_stop() {
    stopped = false;
    if (interrupt_due) the_debugger().accept_interrupt(Z80_Interrupt());
    for (int periods = 0; periods < 2000; ++periods) {
      const debugger::Outcome o = the_debugger().run();
      interrupt_due = o.period_ended;
      if (o.stopped) break;
      if (o.period_ended) the_debugger().accept_interrupt(Z80_Interrupt());
    }
    stopped = true;
    frame();
  }

  // Frames enough for a field asked to take the keyboard to have it.
  void settle() {
    frame();
    frame();
  }

  // A shortcut of the panes, then the run it asked for.
  void shortcut(char letter) {
    ASSERT_EQ(panes.shortcut(letter, stopped), PanesCommand::RUN) << letter;
    run_to_stop();
  }

  // Go to an address with the code pane's field (Alt+J, the address, Enter).
  void go_to(const std::string& where) {
    panes.shortcut('J', stopped);
    settle();
    type(where);
    press(KEY_ENTER);
  }

  // The main program's first line: the breakpoint at main, reached.
  void to_main() {
    the_debugger().add(debugger::Access::EXEC, 0x57, std::nullopt);
    shortcut('C');
    ASSERT_EQ(R.PC.W, 0x57);
    the_debugger().remove(1);
  }

  Panes panes;
  bool stopped = true;
  bool interrupt_due = false;
};

TEST_F(PanesTest, AClickInTheMarginSetsABreakpointTheMonitorListsAndStopsAt) {
  go_to("57");
  const auto line = panes.code_line(0x57);
  ASSERT_TRUE(line);
  click(line->x + line->margin / 2, line->y + line->height / 2);
  ASSERT_EQ(the_debugger().breakpoints().size(), 1u);
  EXPECT_EQ(describe(the_debugger().breakpoints()[0], the_debugger().symbols()), "exec 0057");

  // The monitor lists it and its G stops there, in the monitor.
  const std::string out = session("b\ng\nx");
  EXPECT_NE(out.find(": \nBreak 1: exec 0057\n\n: \nBreak 1: exec 0057\nAF :0B00"),
            std::string::npos)
      << out;

  // A second click clears it.
  frame();
  const auto again = panes.code_line(0x57);
  ASSERT_TRUE(again);
  click(again->x + again->margin / 2, again->y + again->height / 2);
  EXPECT_TRUE(the_debugger().breakpoints().empty());
}

TEST_F(PanesTest, ABreakpointSetInTheMonitorStopsTheRunThePanesLetGo) {
  session("l " + kSymbols + "\nb spin\nx");
  shortcut('C');
  EXPECT_EQ(R.PC.W, 0x6C);
  EXPECT_EQ(the_debugger().face(), panes.face()) << "the stop is the panes'";
  EXPECT_EQ(panes.status(true), "Break 1: exec 006C spin");
}

// Where each button leaves the CPU, from main (0057) in program.asm.
struct Landing {
  const char* name;
  std::string before;  // the shortcuts that lead there (to cursor: "U" after the cursor is set)
  uint16_t cursor;     // for U: the line clicked first
  char key;
  uint16_t pc;
};

const Landing kLandings[] = {
    {"step: ld a,5", "", 0, 'I', 0x59},
    {"step into the call", "I", 0, 'I', 0x74},
    {"over the call and the one it makes", "I", 0, 'N', 0x5C},
    {"out of the innermost routine", "IIII", 0, 'F', 0x78},
    {"out of double, over its call", "III", 0, 'F', 0x5C},
    {"to the cursor", "", 0x6C, 'U', 0x6C},
    {"to the cursor across some 34 interrupts", "", 0x72, 'U', 0x72},
};

TEST_F(PanesTest, StepsLandWhereTheyShould) {
  for (const Landing& l : kLandings) {
    SCOPED_TRACE(l.name);
    restart();
    stopped = true;
    to_main();
    for (char c : l.before) shortcut(c);
    if (l.cursor) {
      char where[8];
      std::snprintf(where, sizeof where, "%X", unsigned(l.cursor));
      go_to(where);
      const auto line = panes.code_line(l.cursor);
      ASSERT_TRUE(line);
      click(line->x + 2 * line->margin, line->y + line->height / 2);  // the line, not its margin
      EXPECT_TRUE(the_debugger().breakpoints().empty());
    }
    shortcut(l.key);
    EXPECT_EQ(R.PC.W, l.pc);
  }
}

// A step on the HALT waits for the interrupt; the next one takes it and is the handler's first
// instruction, and the panes say which interrupt came between.
TEST_F(PanesTest, AStepAcrossAnInterruptShowsIt) {
  to_main();
  go_to("6E");
  const auto halt = panes.code_line(0x6E);
  ASSERT_TRUE(halt);
  click(halt->x + 2 * halt->margin, halt->y + halt->height / 2);
  shortcut('U');
  ASSERT_EQ(R.PC.W, 0x6E);
  shortcut('I');
  shortcut('I');
  EXPECT_EQ(R.PC.W, 0x39);
  EXPECT_EQ(panes.status(true), "Stepped at 0039 (interrupt IM 1: 006F -> 0038)");
  shortcut('F');
  EXPECT_EQ(R.PC.W, 0x6F) << "out of the handler, back after the HALT";
}

// A: 21h typed into AF at the call of double: the CPU doubles 21h, and the program stores 42h.
TEST_F(PanesTest, ARegisterEditedInThePanesIsWhatTheCpuUses) {
  to_main();
  shortcut('I');  // ld a,5
  focus_pane("Registers");
  press(KEY_TAB);
  type("2100");
  press(KEY_ENTER);
  EXPECT_EQ(R.AF.W, 0x2100);
  shortcut('N');  // call double
  EXPECT_EQ(R.AF.B.h, 0x42);
  shortcut('I');  // ld (result),a
  EXPECT_EQ(RAM[2], 0x42);
}

// A byte typed into the memory pane is written as the CPU writes: RAM takes it, ROM does not.
TEST_F(PanesTest, AByteEditedInThePanesIsWrittenAsTheCpuWrites) {
  struct Row {
    const char* address;
    uint16_t at;
    uint8_t after;
  };
  for (const Row& r : {Row{"8010", 0x8010, 0x5A}, Row{"0", 0x0000, 0xC3}}) {
    SCOPED_TRACE(r.address);
    focus_pane("Memory");
    press(KEY_TAB);
    type(r.address);
    press(KEY_ENTER);
    const auto cell = panes.memory_byte(r.at);
    ASSERT_TRUE(cell);
    click(cell->x + 2, cell->y + cell->height / 2);
    settle();
    type("5A");
    press(KEY_ENTER);
    EXPECT_EQ(Z80_RDMEM(r.at), r.after);
  }
}

// The form takes what B takes and refuses what B refuses: a name that is no symbol, a page
// that cannot be at the address.
TEST_F(PanesTest, TheBreakpointFormTakesWhatTheMonitorTakes) {
  session("l " + kSymbols + "\nx");
  for (const auto& [address, page] : {std::pair{"mian", ""}, {"100", "rom1"}, {"main", "rom0"}}) {
    SCOPED_TRACE(address);
    focus_pane("Breakpoints and watches");
    press(KEY_TAB);
    type(address);
    press(KEY_TAB);
    type(page);
    press(KEY_ENTER);
  }
  ASSERT_EQ(the_debugger().breakpoints().size(), 1u);
  EXPECT_EQ(describe(the_debugger().breakpoints()[0], the_debugger().symbols()),
            "exec 0057 main in ROM page 00");
}

}  // namespace
