// panes.cpp: the debugger's panes, one ImGui window each, laid out in the rectangle beside the
// calculator and drawn again every frame from the debugger and the machine.
#include "debugger/panes.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/z80.h"
#include "debugger/format.h"
#include "debugger/registers.h"
#include "machine/hardware.h"
#include "machine/link.h"

namespace debugger {
namespace {

// --- looks -------------------------------------------------------------------------------------

constexpr ImU32 PC_LINE = IM_COL32(150, 110, 20, 255);     // the instruction at PC
constexpr ImU32 CURSOR_LINE = IM_COL32(40, 70, 130, 255);  // the line the cursor is on
constexpr ImU32 MARGIN = IM_COL32(40, 40, 46, 255);        // where a click sets a breakpoint
constexpr ImU32 BREAK_DOT = IM_COL32(230, 60, 60, 255);
constexpr ImU32 LABEL_TEXT = IM_COL32(120, 200, 255, 255);
constexpr ImU32 TEXT = IM_COL32(230, 230, 230, 255);
const ImVec4 ERROR_TEXT(1.0f, 0.45f, 0.4f, 1.0f);

// Also decides what a click means: a press left of this width toggles a breakpoint, one to the
// right moves the cursor.
constexpr float MARGIN_CHARS = 2.5f;  // the code pane's margin, in character widths
// Shared by two panes: a notch moves three instructions in the code and three rows in the memory.
constexpr int WHEEL_LINES = 3;        // lines a notch of the mouse wheel scrolls
// A code line with its bytes, and room for most instructions: "> 0068  3E 16  ld a,16h".
constexpr float CODE_LINE_CHARS = 21 + 16;
// Has to stay a power of two, and so does its half: a followed address is rounded down to a row
// with a mask of columns - 1.
constexpr int MEMORY_COLUMNS = 8;  // bytes in a row of the memory pane, where they fit
// Words listed from SP upwards, so the stack tab covers 32 bytes.
constexpr int STACK_WORDS = 16;

// The panes get their place and size from draw() in every frame, so the user can't move or size
// them and ImGui stores no settings for them. A pane that appears leaves the keyboard focus where
// it was.
constexpr ImGuiWindowFlags PANE = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                  ImGuiWindowFlags_NoFocusOnAppearing |
                                  ImGuiWindowFlags_NoBringToFrontOnFocus;
// Enter alone makes such a field report a value, so half-typed digits are not written to the
// machine.
constexpr ImGuiInputTextFlags HEX_FIELD =
    ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
    ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll;

// Formats into a fixed buffer: a result of more than 127 characters is cut there, so this is for
// short pieces and not for names of unknown length.
std::string printed(const char* format, auto... values) {
  char s[128];
  std::snprintf(s, sizeof s, format, values...);
  return s;
}

// A plain function, so that it can be handed to instruction_length and disassemble as their
// reader; the panes then show the same bytes as the decoder sees.
uint8_t read_cpu(uint16_t address) { return static_cast<uint8_t>(Z80_RDMEM(address)); }

// Measured in the font in force at the call, so it has to be asked for after draw() has pushed its
// font. Widths counted in characters come out right with a fixed-pitch font.
float char_width() { return ImGui::CalcTextSize("0").x; }

// The wheel's turn in this frame, in whole notches (a touchpad's part of one counts as one).
int wheel_notches() {
  // Call it only when the wheel has moved: a turn of 0 would come out as -1. Otherwise 0.3 gives
  // 1, -0.3 gives -1 and 2.7 gives 2; a positive result means up.
  const float w = ImGui::GetIO().MouseWheel;
  return w > 0 ? std::max(1, static_cast<int>(w)) : std::min(-1, static_cast<int>(w));
}

// The next item on the line of the last one when it fits there, else on a line of its own.
void flow(float next_width) {
  // Window position plus content edge gives screen coordinates, the same space as GetItemRectMax
  // below, so the two can be compared.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_width <= right)
    ImGui::SameLine();
}

// The width ImGui will give a button with this label, needed before the button exists so that
// flow() can decide where it goes.
float button_width(const char* label) {
  return ImGui::CalcTextSize(label).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// The height the content of the window drawn so far took, padding included.
float content_height() { return ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y; }

// ImGui wants End() after Begin() whatever Begin() returned, so a caller that gets false still has
// to call End() before it leaves.
bool begin_pane(const char* title, const PanesRect& r) {
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
  ImGui::SetNextWindowSize(ImVec2(r.width, r.height));
  return ImGui::Begin(title, nullptr, PANE);
}

// The message both faces give for a word that is no address.
std::string address_error(const AddressWord& a, const char* word) {
  switch (a.error) {
    case AddressWord::NONE: return "";
    case AddressWord::NOT_A_NUMBER: return "Invalid number";
    case AddressWord::NO_SYMBOLS:
      return std::string("Invalid address: ") + word + " is no number, and no symbols are loaded";
    case AddressWord::NO_SUCH_NAME: return "Invalid address: " + a.message;
  }
  // Reached only if the error holds a value outside the cases above.
  return "";
}

// A field that takes an address or a symbol: the address once Enter is pressed in it, and
// otherwise nothing; `error` says what was wrong with the last word entered.
template <size_t N>
std::optional<uint16_t> address_field(const char* id, const char* hint, char (&text)[N],
                                      std::string* error) {
  // The error text is left alone until Enter is pressed, so a message stays on show over the
  // frames that follow a bad word.
  if (!ImGui::InputTextWithHint(
          id, hint, text, N,
          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll))
    return std::nullopt;
  // Enter on a bad word also returns an empty value; the caller tells it from no Enter only by the
  // error. A good word empties the error.
  const AddressWord a = read_address(text, the_debugger().symbols());
  *error = address_error(a, text);
  return a.value;
}

// --- the code view -----------------------------------------------------------------------------

// A start from which `before` instructions lead exactly onto `address`: the farthest back
// that does, since Z80 code decoded from a wrong byte falls into step within a few
// instructions. The address itself when nothing before it leads there.
uint16_t start_before(uint16_t address, int before) {
  if (before <= 0) return address;
  // The most bytes that many instructions can take, so a start farther back would be of no use.
  const int reach = MAX_INSTRUCTION_BYTES * before;
  for (int back = reach; back > 0; --back) {
    std::vector<uint16_t> starts;
    // The address wraps at 16 bits: 3 bytes before 0001h is FFFEh, so scrolling up goes round from
    // the bottom of memory to the top.
    uint16_t at = static_cast<uint16_t>(address - back);
    // Bytes walked are counted apart from the address, since the address may wrap on the way and
    // could not be compared with the target by size.
    for (int walked = 0; walked < back;) {
      starts.push_back(at);
      const int length = instruction_length(read_cpu, at);
      walked += length;
      at = static_cast<uint16_t>(at + length);
    }
    // The last instruction ran over the target, so this start is out of step with it; try one byte
    // nearer.
    if (at != address || starts.empty()) continue;
    // The walk may have met more instructions than asked for, and the last ones count. With before
    // = 2 and starts A, B, C, D, the result is starts[4 - 2] = C, from which C and D lead onto the
    // address. With fewer starts than asked for, it is the first of them.
    const size_t n = std::min(starts.size(), static_cast<size_t>(before));
    return starts[starts.size() - n];
  }
  return address;
}

// One instruction with the label that stands at it. It takes two rows on the screen when the label
// is set and one when it is not, so the number of these is not the number of rows.
struct CodeLine {
  uint16_t address;
  std::string label;  // a "name:" line before the instruction, or empty
  Instruction ins;
};

// The lines from `top`: a label line counts as one.
std::vector<CodeLine> code_lines(uint16_t top, int rows, const SymbolTable& symbols) {
  std::vector<CodeLine> lines;
  uint16_t at = top;
  // Counts rows, not instructions. A label and its instruction are added together, so the result
  // may need one row more than asked for (rows = 1 at a labelled address gives two); whoever draws
  // it has to stop at the last row itself.
  for (int used = 0; used < rows;) {
    CodeLine l{at, "", disassemble(read_cpu, at, &symbols)};
    if (auto name = symbols.label_at(at)) {
      l.label = std::string(*name) + ":";
      ++used;
    }
    ++used;
    lines.push_back(std::move(l));
    // Taken from the stored line, because l has been moved from by now.
    at = lines.back().ins.next();
  }
  return lines;
}

// --- the hardware ------------------------------------------------------------------------------

constexpr const char* kLcdSteps[] = {"up (row -1)", "down (row +1)", "left (column -1)",
                                     "right (column +1)"};

void hardware_lines() {
  ImGui::TextDisabled("Memory paging");
  for (unsigned w = 0; w < 4; ++w) {
    const uint16_t at = static_cast<uint16_t>(w * MEM_PAGE_BYTES);
    ImGui::Text("  %04X-%04X  %s%s", at, at + MEM_PAGE_BYTES - 1, page_name(page_at(at)).c_str(),
                paged(at) ? "  (paged)" : "");
  }
  // These two models are shown with the row, column and step state of an LCD controller; the
  // others show a screen address in memory instead.
  if (CALC == 82 || CALC == 83) {
    ImGui::TextDisabled("LCD controller");
    ImGui::Text("  %s, %s words, contrast %u", LCDon ? "on" : "off", VidMode ? "8-bit" : "6-bit",
                unsigned(Contrast));
    // Steps 4 to 7 are the entries 0 to 3 of kLcdSteps; the range test keeps other values from
    // indexing outside the table.
    ImGui::Text("  cursor row %u, column %u; steps %s", unsigned(VidY), unsigned(VidX),
                VidDir >= 4 && VidDir <= 7 ? kLcdSteps[VidDir - 4] : "nowhere");
    ImGui::Text("  scroll: row %u at the top", unsigned(VidScroll));
  } else {
    ImGui::TextDisabled("LCD");
    // The low six bits of the port value choose a 256-byte step above C000h: 3Ch gives C000h +
    // 3C00h = FC00h.
    ImGui::Text("  screen at %04X (port 0: %02X), contrast %u", 0xC000 + (VidOffset & 0x3F) * 0x100,
                unsigned(VidOffset), unsigned(Contrast));
    ImGui::Text("  power: %02X", unsigned(PowerReg));
  }
  ImGui::TextDisabled("Link");
  static constexpr struct {
    char mode;
    const char* what;
  } kModes[] = {
      {'K', "speaker"}, {'G', "link adapter"}, {'P', "parallel cable"}, {'S', "serial cable"}};
  // Stays when LINK matches none of the modes in the table.
  const char* mode = "?";
  for (const auto& m : kModes)
    if (m.mode == LINK) mode = m.what;
  // Bits 0 and 1 of LinkReg stand for the two lines, and a set bit is shown as pulled.
  ImGui::Text("  mode %c (%s); the calculator pulls line 0: %s, line 1: %s", LINK, mode,
              LinkReg & 1 ? "yes" : "no", LinkReg & 2 ? "yes" : "no");
  ImGui::Text("  the port reads %02X", unsigned(LinkPeek() & 0xFF));
  ImGui::TextDisabled("Interrupts and keypad");
  ImGui::Text("  ON interrupt %s, LCD interrupt %s; IM %u, %s", ONmask ? "on" : "off",
              LCDmask ? "on" : "off", unsigned(R.IM), R.IFF1 ? "enabled" : "disabled");
  ImGui::Text("  keypad groups %02X (a 0 bit is read)", unsigned(KeypadMask));
  ImGui::TextDisabled("Timer");
  ImGui::Text("  next interrupt in %d of %d T-states", Z80_ICount, Z80_IPeriod);
}

}  // namespace

// --- the frame -----------------------------------------------------------------------------------

PanesCommand Panes::draw(const PanesRect& area, bool stopped, ImFont* font) {
  // Positions hold for one frame. code() and memory() fill the list again as they draw, so
  // placed() answers for what was drawn last.
  placed_.clear();
  // Pushed before anything is measured, since the heights and character widths below depend on the
  // font. The matching pop comes after the last pane.
  if (font) ImGui::PushFont(font);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  const float field = ImGui::GetFrameHeightWithSpacing();
  const float chrome = ImGui::GetFrameHeight() + 2 * style.WindowPadding.y;  // title, padding
  // The toolbar and the registers are as high as their content was in the last frame (their
  // buttons and fields wrap where the panes are narrow).
  const float toolbar_h = toolbar_h_ > 0 ? toolbar_h_ : field + line + 2 * style.WindowPadding.y;
  const float left_w = std::floor(area.width * 0.5f);
  // The rest and not another half, so that rounding leaves no gap: a width of 801 splits into 400
  // and 401.
  const float right_w = area.width - left_w;
  const float body_y = area.y + toolbar_h;
  // At least 20 lines high, so that the panes keep usable sizes; in a lower area they run past its
  // bottom edge.
  const float body_h = std::max(area.height - toolbar_h, 20 * line);

  // Left: the code over the registers. Right: the memory, the stack (or the hardware) and the
  // breakpoints; the memory and the stack share what the breakpoints leave.
  const float registers_h = registers_h_ > 0 ? registers_h_ : chrome + 5 * field;
  // The breakpoints: their fields (as high as they were in the last frame) and six lines.
  const float breakpoints_h =
      (breakpoints_head_h_ > 0 ? breakpoints_head_h_ + style.WindowPadding.y : chrome + field) +
      6 * line;
  // With a body of 610 and 200 for the breakpoints, 410 is left: the memory gets 184 and the stack
  // the remaining 226.
  const float shared = body_h - breakpoints_h;
  const float memory_h = std::floor(shared * 0.45f);

  // The toolbar is the one pane that returns a command for the caller. The others act on the
  // debugger or the machine directly.
  PanesCommand command = toolbar({area.x, area.y, area.width, toolbar_h}, stopped);
  code({area.x, body_y, left_w, body_h - registers_h}, stopped);
  registers({area.x, body_y + body_h - registers_h, left_w, registers_h}, stopped);
  memory({area.x + left_w, body_y, right_w, memory_h}, stopped);
  stack_and_hardware({area.x + left_w, body_y + memory_h, right_w, shared - memory_h});
  breakpoints({area.x + left_w, body_y + shared, right_w, breakpoints_h});

  if (font) ImGui::PopFont();
  // Kept for the next frame, where code() compares them to notice a new stop. They have to be set
  // after code() has run, or it would compare the present with itself.
  was_stopped_ = stopped;
  last_pc_ = R.PC.W;
  return command;
}

// --- the toolbar ---------------------------------------------------------------------------------

namespace {
// These share one signature so that run() can take any of them as a plain function pointer; the
// address matters to request_until alone.
void request_resume(Debugger& d, uint16_t) { d.resume(); }
void request_step(Debugger& d, uint16_t) { d.step(1); }
void request_over(Debugger& d, uint16_t) { d.step_over(); }
void request_out(Debugger& d, uint16_t) { d.run_to_return(); }
void request_until(Debugger& d, uint16_t address) { d.go_until(address); }
}  // namespace

// The common path of everything that sets the program going: make the request, then drop what the
// panes still say about the old stop, so that status() does not repeat it at the next one. The
// caller learns from RUN that the machine is to run.
PanesCommand Panes::run(void (*request)(Debugger&, uint16_t), uint16_t arg) {
  Debugger& d = the_debugger();
  request(d, arg);
  d.left_stop(&face_);
  face_.interrupt.clear();
  user_stop_ = false;
  return PanesCommand::RUN;
}

PanesCommand Panes::shortcut(char letter, bool stopped) {
  // One key for both directions: it continues a stopped program and asks the caller to stop a
  // running one.
  if (letter == 'C') return stopped ? run(request_resume) : PanesCommand::STOP;
  if (letter == 'J') {
    // Only a note: the field doesn't exist at this point, so code() gives it the focus when it
    // next draws it. This works while the program runs, too.
    focus_goto_ = true;
    return PanesCommand::NONE;
  }
  // From here on the keys start the program, which makes sense only from a stop.
  if (!stopped) return PanesCommand::NONE;
  switch (letter) {
    case 'I': return run(request_step);
    case 'N': return run(request_over);
    case 'F': return run(request_out);
    // Without a cursor there is no address to run to, so the key does nothing.
    case 'U': return cursor_ ? run(request_until, *cursor_) : PanesCommand::NONE;
    default: return PanesCommand::NONE;
  }
}

std::string Panes::status(bool stopped) const {
  const Debugger& d = the_debugger();
  std::string s;
  // The text is chosen in order: running, then a stop by the user or after a step, which is worded
  // here with PC and the label exactly at it, then any other stop in the debugger's own words.
  if (!stopped) {
    s = "Running";
  } else if (user_stop_ || d.stop().kind == Stop::STEPPED) {
    const auto name = d.symbols().label_at(R.PC.W);
    s = printed("%s at %04X", user_stop_ ? "Stopped" : "Stepped", unsigned(R.PC.W)) +
        (name ? " " + std::string(*name) : "");
    // The interrupt note belongs to a step, so it is left out when the user stopped the program.
    if (!user_stop_ && !face_.interrupt.empty()) s += " (" + face_.interrupt + ")";
  } else {
    s = d.stop_text();
  }
  if (!face_.trace.empty()) s += "; " + face_.trace;
  return s;
}

PanesCommand Panes::toolbar(const PanesRect& r, bool stopped) {
  PanesCommand command = PanesCommand::NONE;
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
  ImGui::SetNextWindowSize(ImVec2(r.width, r.height));
  ImGui::Begin("##debugger toolbar", nullptr, PANE | ImGuiWindowFlags_NoTitleBar);
  if (ImGui::Button(stopped ? "Continue Alt+C" : "Stop Alt+C")) command = shortcut('C', stopped);
  static constexpr struct {
    const char* label;
    char key;
  } kSteps[] = {
      {"Step Alt+I", 'I'}, {"Over Alt+N", 'N'}, {"Out Alt+F", 'F'}, {"To cursor Alt+U", 'U'}};
  for (const auto& s : kSteps) {
    flow(button_width(s.label));
    // Matches the tests in shortcut(), so a button is live only when its key would do something:
    // "To cursor" needs a cursor as well as a stop.
    ImGui::BeginDisabled(!stopped || (s.key == 'U' && !cursor_));
    if (ImGui::Button(s.label)) command = shortcut(s.key, stopped);
    ImGui::EndDisabled();
  }
  flow(button_width("Hide Alt+D"));
  if (ImGui::Button("Hide Alt+D")) command = PanesCommand::CLOSE;
  const std::string said = status(stopped);
  if (stopped) {
    ImGui::TextUnformatted(said.c_str());
  } else {
    ImGui::TextDisabled("%s", said.c_str());
  }
  // Taken after the last item and before End(), while the window's cursor still tells how far the
  // content reached. draw() uses it as the height in the next frame, so a change in wrapping shows
  // one frame late.
  toolbar_h_ = content_height();
  ImGui::End();
  return command;
}

// --- code ----------------------------------------------------------------------------------------

std::optional<Panes::Place> Panes::placed(Shown what, uint16_t address) const {
  // Finds only what was on view in the last draw; an address scrolled out of the pane, or a byte
  // being edited, gives nothing.
  for (const Placed& p : placed_)
    if (p.what == what && p.address == address) return p.at;
  return std::nullopt;
}

void Panes::place(Shown what, uint16_t address, const Place& at) {
  placed_.push_back({what, address, at});
}

void Panes::toggle_breakpoint(uint16_t address) {
  Debugger& d = the_debugger();
  const Page here = page_at(address);
  // Numbers are gathered first and removed afterwards, because removing changes the list being
  // walked. A breakpoint without a page counts for any page; one with a page has to match the page
  // that is at the address now.
  std::vector<int> found;
  for (const Breakpoint& b : d.breakpoints())
    if (b.access == Access::EXEC && b.address == address && (!b.page || *b.page == here))
      found.push_back(b.number);
  for (int number : found) d.remove(number);
  // Where the paging decides what is there, the breakpoint is for the code shown now.
  if (found.empty())
    d.add(Access::EXEC, address, paged(address) ? std::optional(here) : std::nullopt);
}

void Panes::code(const PanesRect& r, bool stopped) {
  Debugger& d = the_debugger();
  // On this early way out focus_goto_ keeps its value, so a pending Alt+J waits until the pane is
  // drawn.
  if (!begin_pane("Code", r)) {
    ImGui::End();
    return;
  }
  ImGui::SetNextItemWidth(char_width() * 18);
  // SetKeyboardFocusHere acts on the next widget, so it has to come right before the field.
  // Clearing the flag gives the focus once, not in every frame.
  if (focus_goto_) {
    ImGui::SetKeyboardFocusHere();
    focus_goto_ = false;
  }
  if (const std::optional<uint16_t> at =
          address_field("##go to", "go to (Alt+J)", goto_text_, &goto_error_)) {
    // The address becomes the top line and the cursor too, so that "To cursor" can run there at
    // once.
    code_top_ = *at;
    cursor_ = *at;
  }
  ImGui::SameLine();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // SameLine has kept the position on the field's own line, so the height left includes that line,
  // and one row is taken off for it.
  const int rows = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().y / line) - 1);
  // Leaves some code above PC in view: with 40 rows, ten instructions. Below four rows the count
  // is 0 and PC itself comes to the top.
  if (ImGui::Button("PC")) { code_top_ = start_before(R.PC.W, rows / 4); }
  if (!goto_error_.empty()) {
    ImGui::SameLine();
    ImGui::TextColored(ERROR_TEXT, "%s", goto_error_.c_str());
  }

  // At a new stop the view moves only when PC is not in it already.
  if (stopped && (!was_stopped_ || R.PC.W != last_pc_)) {
    const std::vector<CodeLine> shown = code_lines(code_top_, rows, d.symbols());
    // The last two instructions don't count as seen, so stepping near the bottom moves the view
    // before PC leaves it. The last one may also be cut off by the row limit.
    const bool seen = std::any_of(shown.begin(), shown.end() - (shown.size() > 2 ? 2 : 0),
                                  [](const CodeLine& l) { return l.address == R.PC.W; });
    if (!seen) code_top_ = start_before(R.PC.W, rows / 4);
  }
  if (ImGui::IsWindowHovered() && ImGui::GetIO().MouseWheel != 0) {
    const int notches = wheel_notches();
    // Going down decodes one instruction ahead; going up has to search for a start, as Z80
    // instructions can't be decoded backwards. A label adds a row, so the picture may move by more
    // than three.
    for (int i = 0; i < WHEEL_LINES * std::abs(notches); ++i)
      code_top_ =
          notches > 0 ? start_before(code_top_, 1) : disassemble(read_cpu, code_top_).next();
  }

  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float cw = char_width();
  const float margin = cw * MARGIN_CHARS;
  // The row height measured above already includes the vertical spacing. With spacing set to 0 the
  // rows touch, so no click falls between two of them and the coloured bars have no gaps.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  const float width = ImGui::GetContentRegionAvail().x;
  // Decoded again, since the go-to field, the PC button, a new stop or the wheel may have changed
  // the top.
  const std::vector<CodeLine> lines = code_lines(code_top_, rows, d.symbols());
  // A narrow pane leaves the bytes out, so that the instructions show whole.
  const bool with_bytes = width - margin >= cw * CODE_LINE_CHARS;
  int row = 0;
  for (const CodeLine& l : lines) {
    // Part 0 is the label's row and part 1 the instruction's; a line without a label starts at
    // part 1. The row test drops what code_lines returned beyond the pane's height.
    for (int part = l.label.empty() ? 1 : 0; part < 2 && row < rows; ++part, ++row) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::PushID(row);
      // Takes clicks for the whole row and moves the layout on by one row, but shows nothing;
      // everything visible is painted over it from the position saved before. The row number keeps
      // the equal names apart.
      const bool clicked = ImGui::InvisibleButton("line", ImVec2(width, line));
      ImGui::PopID();
      // The PC bar has precedence over the cursor bar when both are on one line, and it colours
      // the margin as well.
      const bool on_pc = part == 1 && l.address == R.PC.W;
      if (on_pc) draw->AddRectFilled(at, ImVec2(at.x + width, at.y + line), PC_LINE);
      if (part == 1 && cursor_ == l.address && !on_pc)
        draw->AddRectFilled(ImVec2(at.x + margin, at.y), ImVec2(at.x + width, at.y + line),
                            CURSOR_LINE);
      draw->AddRectFilled(at, ImVec2(at.x + margin, at.y + line), on_pc ? PC_LINE : MARGIN);
      if (part == 0) {
        draw->AddText(ImVec2(at.x + margin + cw, at.y), LABEL_TEXT, l.label.c_str());
      } else {
        // Several breakpoints may share the address: a filled dot means at least one of them is
        // enabled, a ring that all are disabled.
        bool any = false, enabled = false;
        for (const Breakpoint& b : d.breakpoints())
          if (b.access == Access::EXEC && b.address == l.address) any = true, enabled |= b.enabled;
        const ImVec2 dot(at.x + margin / 2, at.y + line / 2);
        if (enabled)
          draw->AddCircleFilled(dot, line * 0.3f, BREAK_DOT);
        else if (any)
          draw->AddCircle(dot, line * 0.3f, BREAK_DOT);
        const std::string text =
            with_bytes ? listing_line(l.ins, on_pc)
                       : printed("%c %04X  ", on_pc ? '>' : ' ', unsigned(l.address)) + l.ins.text;
        draw->AddText(ImVec2(at.x + margin, at.y), TEXT, text.c_str());
        place(CODE, l.address, {at.x, at.y, line, margin});
      }
      if (clicked) {
        // Only the margin beside an instruction toggles. A click on a label's row, margin
        // included, puts the cursor on the instruction below it.
        if (part == 1 && ImGui::GetIO().MousePos.x < at.x + margin) {
          toggle_breakpoint(l.address);
        } else {
          cursor_ = l.address;
        }
      }
    }
  }
  ImGui::PopStyleVar();
  ImGui::End();
}

// --- registers -----------------------------------------------------------------------------------

void Panes::registers(const PanesRect& r, bool stopped) {
  if (!begin_pane("Registers", r)) {
    ImGui::End();
    return;
  }
  const ImGuiInputTextFlags flags = HEX_FIELD | (stopped ? 0 : ImGuiInputTextFlags_ReadOnly);
  const float cw = char_width();
  // A field of the register record: hexadecimal, written when Enter is pressed in it.
  auto field = [&](const char* name, int digits) {
    // The name has to be one that find_register knows, as the result is used directly.
    const RegisterName* n = find_register(name);
    ImGui::TextUnformatted(name);
    ImGui::SameLine(0, cw * (4 - static_cast<float>(std::strlen(name))));
    // Filled from the register in every frame. While the field is being edited ImGui keeps its own
    // copy of the text, so typing is not overwritten.
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, unsigned(register_value(R, *n)));
    ImGui::SetNextItemWidth(cw * (digits + 1.5f));
    ImGui::PushID(name);
    if (ImGui::InputText("##value", text, static_cast<size_t>(digits) + 1, flags))
      if (const std::optional<uint32_t> v = parse_hex(text)) set_register(R, *n, *v);
    ImGui::PopID();
  };
  const float field_w = cw * (4 + 5.5f) + 2 * ImGui::GetStyle().FramePadding.x;
  static constexpr const char* kPairs[] = {"AF",  "BC",  "DE", "HL", "AF'", "BC'",
                                           "DE'", "HL'", "IX", "IY", "SP",  "PC"};
  const float content = ImGui::GetContentRegionAvail().x;
  // A row of n fields has n - 1 gaps, so one gap is added to the width before dividing. With
  // fields of 90, gaps of 14 and a width of 300, 314 / 104 gives 3, which take 298.
  const int per_row = std::clamp(static_cast<int>((content + cw * 2) / (field_w + cw * 2)), 1, 4);
  for (int i = 0; i < static_cast<int>(std::size(kPairs)); ++i) {
    if (i % per_row) ImGui::SameLine(0, cw * 2);
    field(kPairs[i], 4);
  }
  field("I", 2);
  for (const auto& [name, digits] : {std::pair{"R", 2}, {"IM", 1}}) {
    flow(field_w);
    field(name, digits);
  }
  for (const char* name : {"IFF1", "IFF2"}) {
    flow(cw * 6 + ImGui::GetFrameHeight());
    const RegisterName* n = find_register(name);
    bool on = register_value(R, *n) != 0;
    ImGui::BeginDisabled(!stopped);
    if (ImGui::Checkbox(name, &on)) set_register(R, *n, on ? 1 : 0);
    ImGui::EndDisabled();
  }
  if (R.Halted) {
    flow(cw * 4);
    ImGui::TextUnformatted("HALT");
  }
  // The flags of F, bit 7 first.
  static constexpr const char* kFlags[] = {"S", "Z", "5", "H", "3", "P/V", "N", "C"};
  const RegisterName* f = find_register("F");
  ImGui::BeginDisabled(!stopped);
  for (int bit = 0; bit < 8; ++bit) {
    if (bit) flow(ImGui::GetFrameHeight() + cw * 4);
    // Box 0 is bit 7 (80h, S) and box 7 is bit 0 (01h, C).
    const unsigned mask = 0x80u >> bit;
    bool on = (register_value(R, *f) & mask) != 0;
    // The box reports a change, so flipping its one bit brings F into line with it and leaves the
    // other seven alone.
    if (ImGui::Checkbox(kFlags[bit], &on)) set_register(R, *f, register_value(R, *f) ^ mask);
  }
  registers_h_ = content_height();
  ImGui::EndDisabled();
  ImGui::End();
}

// --- memory --------------------------------------------------------------------------------------

namespace {
// What the memory view may follow: none, or a register pair.
constexpr const char* kFollow[] = {"nothing", "PC", "SP", "HL", "DE", "BC", "IX", "IY"};
}  // namespace

void Panes::memory(const PanesRect& r, bool stopped) {
  if (!begin_pane("Memory", r)) {
    ImGui::End();
    return;
  }
  const float cw = char_width();
  ImGui::SetNextItemWidth(cw * 14);
  if (const std::optional<uint16_t> at =
          address_field("##at", "address", memory_text_, &memory_error_)) {
    // A typed address ends the following; otherwise the register would set the top again further
    // down in this same frame.
    memory_top_ = *at;
    memory_follows_ = -1;
  }
  flow(cw * 10 + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("follow").x);
  ImGui::SetNextItemWidth(cw * 10);
  // The list has "nothing" at 0 while the member uses -1 for it, so the two differ by one: PC is
  // entry 1 and is stored as 0.
  int follow = memory_follows_ + 1;
  if (ImGui::Combo("follow", &follow, kFollow, static_cast<int>(std::size(kFollow))))
    memory_follows_ = follow - 1;
  if (!memory_error_.empty()) ImGui::TextColored(ERROR_TEXT, "%s", memory_error_.c_str());

  const float line = ImGui::GetTextLineHeightWithSpacing();
  const int rows = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().y / line));
  // A row: the address, the bytes and their characters; half as many bytes where they do not fit.
  const int columns = ImGui::GetContentRegionAvail().x >= cw * (6 + 4 * MEMORY_COLUMNS)
                          ? MEMORY_COLUMNS
                          : MEMORY_COLUMNS / 2;
  // Rounded down to a full row, so that the bytes keep their columns while the register moves:
  // 8435h shows from 8430h with eight columns and from 8434h with four.
  if (memory_follows_ >= 0)
    memory_top_ = static_cast<uint16_t>(
        register_value(R, *find_register(kFollow[memory_follows_ + 1])) & ~(columns - 1u));
  if (ImGui::IsWindowHovered() && ImGui::GetIO().MouseWheel != 0) {
    // Up means lower addresses: one notch with eight columns goes back 24 bytes, wrapping at 16
    // bits. Following stops here, or the next frame would undo the scroll.
    memory_top_ = static_cast<uint16_t>(memory_top_ - wheel_notches() * WHEEL_LINES * columns);
    memory_follows_ = -1;
  }
  for (int row = 0; row < rows; ++row) {
    const uint16_t start = static_cast<uint16_t>(memory_top_ + row * columns);
    ImGui::Text("%04X ", unsigned(start));
    for (int i = 0; i < columns; ++i) {
      const uint16_t at = static_cast<uint16_t>(start + i);
      ImGui::SameLine(0, cw);
      ImGui::PushID(at);
      // Once the program runs, the cell is drawn as plain text again and can't be typed in.
      if (editing_byte_ == at && stopped) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", read_cpu(at));
        ImGui::SetNextItemWidth(cw * 2.5f);
        // The focus is asked for only while no other item is active; otherwise the edited byte
        // would take the keyboard from a field the user has gone to.
        if (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("##byte", text, 3, HEX_FIELD)) {
          if (const std::optional<uint32_t> v = parse_hex(text))
            Z80_WRMEM(at, static_cast<int>(*v & 0xFF));
          // The next cell of this row is drawn after this, so it opens as the field in the same
          // frame. After FFFFh the edit goes on at 0000h.
          editing_byte_ = static_cast<uint16_t>(at + 1);  // on to the next byte, as hex editors do
        } else if (ImGui::IsItemDeactivated()) {
          editing_byte_.reset();
        }
      } else {
        const std::string byte = printed("%02X", read_cpu(at));
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable(byte.c_str(), false, 0, ImGui::CalcTextSize(byte.c_str())) && stopped)
          editing_byte_ = at;
        place(BYTE, at, {cell.x, cell.y, ImGui::GetTextLineHeight(), 0});
      }
      ImGui::PopID();
    }
    std::string ascii;
    for (int i = 0; i < columns; ++i) {
      // Read again and not taken from the cells, so a byte written just now shows in the text of
      // its row in this frame.
      const uint8_t b = read_cpu(static_cast<uint16_t>(start + i));
      ascii += b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
    }
    ImGui::SameLine(0, cw * 2);
    ImGui::TextUnformatted(ascii.c_str());
  }
  ImGui::End();
}

// --- stack and hardware --------------------------------------------------------------------------

void Panes::stack_and_hardware(const PanesRect& r) {
  const Debugger& d = the_debugger();
  if (!begin_pane("Stack and hardware", r)) {
    ImGui::End();
    return;
  }
  if (ImGui::BeginTabBar("##tabs")) {
    if (ImGui::BeginTabItem("Stack")) {
      for (int i = 0; i < STACK_WORDS; ++i) {
        const uint16_t at = static_cast<uint16_t>(R.SP.W + 2 * i);
        // The Z80 keeps the low byte first: 34h followed by 12h is the word 1234h. Both addresses
        // wrap, so a stack at the top of memory can still be listed.
        const unsigned word = read_cpu(at) | read_cpu(static_cast<uint16_t>(at + 1)) << 8;
        // A name with a lower-case letter is a label by the usual convention: a return address
        // or a pointer, where all capitals would be some constant that happens to be equal.
        auto name = d.symbols().name_at(static_cast<uint16_t>(word));
        if (name &&
            std::none_of(name->begin(), name->end(), [](char c) { return c >= 'a' && c <= 'z'; }))
          name.reset();
        ImGui::Text("%s %04X  %04X  %s", i == 0 ? "SP>" : "   ", unsigned(at), word,
                    name ? std::string(*name).c_str() : "");
      }
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Hardware")) {
      hardware_lines();
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

// --- breakpoints ---------------------------------------------------------------------------------

namespace {
// The position in this list picks the entry of kKindAccess, so the two have to keep the same order
// and length.
constexpr const char* kKinds[] = {"exec", "read", "write", "port in", "port out"};
constexpr Access kKindAccess[] = {Access::EXEC, Access::READ, Access::WRITE, Access::IN,
                                  Access::OUT};
}  // namespace

void Panes::breakpoints(const PanesRect& r) {
  Debugger& d = the_debugger();
  if (!begin_pane("Breakpoints and watches", r)) {
    ImGui::End();
    return;
  }
  // The fields and the button go on one line where the pane is wide enough, else on as many
  // as they need (a narrow screen, the debugger beside a large calculator).
  const float cw = char_width();
  ImGui::SetNextItemWidth(cw * 11);
  ImGui::Combo("##kind", &add_kind_, kKinds, static_cast<int>(std::size(kKinds)));
  flow(cw * 14);
  ImGui::SetNextItemWidth(cw * 14);
  bool add = ImGui::InputTextWithHint("##address", "address", add_address_, sizeof add_address_,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  flow(cw * 8);
  ImGui::SetNextItemWidth(cw * 8);
  // The |= keeps each widget drawn in every frame; a short-circuit || would skip the later ones
  // once an earlier one had been entered.
  add |= ImGui::InputTextWithHint("##page", "page", add_page_, sizeof add_page_,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
  flow(button_width("Add"));
  add |= ImGui::Button("Add");
  if (add) {
    const Access access = kKindAccess[add_kind_];
    const bool port = access == Access::IN || access == Access::OUT;
    const AddressWord a = read_address(add_address_, d.symbols());
    std::optional<Page> page;
    add_error_ = address_error(a, add_address_);
    // The page is optional and looked at only when the address was good, so the first error found
    // is the one shown. A port has no place in memory, so its page is checked without an address.
    if (a.value && add_page_[0] != '\0') {
      page = parse_page(add_page_);
      if (!page) {
        add_error_ = std::string("Invalid page: ") + add_page_ + " (romN or ramN, N hexadecimal)";
      } else if (auto wrong = page_error(*page, port ? std::nullopt : std::optional(*a.value))) {
        add_error_ = "Invalid page: " + *wrong;
      }
    }
    // An empty error stands for success here, which relies on read_address reporting an error
    // whenever it gives no value.
    if (add_error_.empty()) {
      // Port numbers are cut to their low byte, so 0110h sets a breakpoint on port 10h. The kind
      // and the page stay filled in for the next one; the address is emptied.
      d.add(access, port ? (*a.value & 0xFF) : *a.value, page);
      add_address_[0] = '\0';
    }
  }
  if (!add_error_.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ERROR_TEXT);
    ImGui::TextWrapped("%s", add_error_.c_str());
    ImGui::PopStyleColor();
  }
  // Title and top padding are included in this position, so draw() adds only the bottom padding
  // and the six lines of the list. An error message above makes the pane taller in the next frame.
  breakpoints_head_h_ = ImGui::GetCursorPosY();

  // A removal waits until the loop is over, since it would change the list that is being walked.
  std::optional<int> removed;
  for (const Breakpoint& b : d.breakpoints()) {
    ImGui::PushID(b.number);
    bool on = b.enabled;
    if (ImGui::Checkbox("##on", &on)) d.enable(b.number, on);
    ImGui::SameLine();
    // The number is shown in hexadecimal, so breakpoint 10 reads "A".
    ImGui::Text("%X: %s", unsigned(b.number), describe(b, d.symbols()).c_str());
    flow(ImGui::CalcTextSize("remove").x + 2 * ImGui::GetStyle().FramePadding.x);
    if (ImGui::SmallButton("remove")) removed = b.number;
    ImGui::PopID();
  }
  if (d.breakpoints().empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextWrapped("No breakpoints: a click in the code's margin sets one");
    ImGui::PopStyleColor();
  }
  if (removed) d.remove(*removed);
  ImGui::End();
}

}  // namespace debugger
