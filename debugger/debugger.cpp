// debugger.cpp: breakpoints and their maps, the pages of the memory map, the trace, and the
// checked run that serves the faces' steps and stops.
#include "debugger/debugger.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "debugger/format.h"
#include "host/files.h"
#include "machine/hardware.h"

namespace debugger {

// --- pages of the memory map ----------------------------------------------------------------

namespace {

// What a 16 KB window of the address space can hold: any ROM page, any RAM page, or only
// the one page it is wired to.
struct Window {
  bool any_rom, any_ram;
  Page fixed;
};

constexpr Window kWindows8x[4] = {
    {false, false, {false, 0}},  // 0000-3FFF ROM page 0
    {true, false, {}},           // 4000-7FFF the switched ROM page
    {false, false, {true, 0}},   // 8000-BFFF RAM page 0
    {false, false, {true, 1}},   // C000-FFFF RAM page 1
};
constexpr Window kWindows86[4] = {
    {false, false, {false, 0}},  // 0000-3FFF ROM page 0
    {true, true, {}},            // 4000-7FFF ROM or RAM, port 5
    {true, true, {}},            // 8000-BFFF ROM or RAM, port 6
    {false, false, {true, 0}},   // C000-FFFF RAM page 0
};

// The model's four windows, 0000-3FFF first.
const Window* windows() { return CALC == 86 ? kWindows86 : kWindows8x; }

std::string hex(unsigned value, int digits) {
  char s[8];
  std::snprintf(s, sizeof s, "%0*X", digits, value);
  return s;
}

}  // namespace

Page page_at(uint16_t address) {
  const unsigned offset = Address(address);
  return {Mem_Type != 0, static_cast<uint8_t>(offset / MEM_PAGE_BYTES)};
}

std::string page_name(Page page) {
  return (page.ram ? "RAM page " : "ROM page ") + hex(page.number, 2);
}

std::optional<std::string> page_error(Page page, std::optional<uint16_t> address) {
  const unsigned pages = page.ram ? (RAMSIZE + 1) / MEM_PAGE_BYTES : ROMSIZE / MEM_PAGE_BYTES;
  if (page.number >= pages)
    return "the TI-" + std::to_string(CALC) + " has " + (page.ram ? "RAM" : "ROM") + " pages 00-" +
           hex(pages - 1, 2);
  if (!address) return std::nullopt;
  const unsigned w = *address / MEM_PAGE_BYTES;
  const Window& window = windows()[w];
  if (page.ram ? window.any_ram : window.any_rom) return std::nullopt;
  if (!window.any_rom && !window.any_ram && window.fixed == page) return std::nullopt;
  const std::string range = hex(*address, 4) + " is in " + hex(w * MEM_PAGE_BYTES, 4) + "-" +
                            hex(w * MEM_PAGE_BYTES + MEM_PAGE_BYTES - 1, 4);
  if (window.any_rom) return range + ", which holds ROM pages only";
  return range + ", which is always " + page_name(window.fixed);
}

bool paged(uint16_t address) {
  const Window& w = windows()[address / MEM_PAGE_BYTES];
  return w.any_rom || w.any_ram;
}

std::optional<Page> parse_page(std::string_view word) {
  if (word.size() < 4 || word.size() > 5) return std::nullopt;
  std::string kind(word.substr(0, 3));
  for (char& c : kind) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (kind != "ROM" && kind != "RAM") return std::nullopt;
  const std::optional<uint32_t> number = parse_hex(word.substr(3));
  if (!number || word[3] == '$' || word.back() == 'h' || word.back() == 'H') return std::nullopt;
  return Page{kind == "RAM", static_cast<uint8_t>(*number)};
}

// --- breakpoints ----------------------------------------------------------------------------

std::string describe(const Breakpoint& b, const SymbolTable& symbols) {
  static constexpr const char* kAccess[] = {"exec", "read", "write", "in port", "out port"};
  const bool port = b.access == Access::IN || b.access == Access::OUT;
  std::string s =
      std::string(kAccess[static_cast<int>(b.access)]) + " " + hex(b.address, port ? 2 : 4);
  if (!port)
    if (auto name = symbols.name_at(b.address)) s += " " + std::string(*name);
  if (b.page) s += (port ? ", code in " : " in ") + page_name(*b.page);
  return s;
}

namespace {

// The place a breakpoint watches, as one number: no two breakpoints share one.
uint32_t place(Access access, uint16_t address, std::optional<Page> page) {
  const uint32_t p = page ? 0x200u | (page->ram ? 0x100u : 0u) | page->number : 0u;
  return static_cast<uint32_t>(access) << 26 | p << 16 | address;
}

// The core's map for each kind of access, in the order of Access.
uint64_t* map_of(Z80_Checks& c, Access access) {
  uint64_t* const maps[] = {c.exec, c.read, c.write, c.in, c.out};
  return maps[static_cast<int>(access)];
}

// The core's kinds of access (Z80_READ ... Z80_PORT_OUT, from 1) as ours.
constexpr Access kCoreAccess[] = {Access::EXEC, Access::READ, Access::WRITE, Access::IN,
                                  Access::OUT};
static_assert(Z80_READ == 1 && Z80_WRITE == 2 && Z80_PORT_IN == 3 && Z80_PORT_OUT == 4);

uint8_t read_cpu(uint16_t address) { return static_cast<uint8_t>(Z80_RDMEM(address)); }

}  // namespace

// The core asks before it stops at a marked exec address; only the debugger knows the pages.
// The target of G or N comes first: reaching it is what the user waits for.
int confirm_exec(unsigned pc) {
  Debugger& d = the_debugger();
  d.hit_.reset();
  if (d.target_ && d.target_->address == pc && R.SP.W >= d.target_->sp) return 1;
  for (const Breakpoint& b : d.breakpoints_) {
    if (!b.enabled || b.access != Access::EXEC || b.address != pc) continue;
    if (b.page && *b.page != page_at(static_cast<uint16_t>(pc))) continue;
    d.hit_ = b;
    return 1;
  }
  return 0;
}

// --- the trace file -------------------------------------------------------------------------

struct Debugger::TraceFile {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path;
  std::unique_ptr<std::FILE, Closer> file;
  long instructions = 0;
  int error = 0;  // errno of the write that failed
};

// The trace goes to a regular file or a character device; a FIFO is refused, as the machine
// would stand still whenever nobody reads it.
Debugger::TraceStart Debugger::start_trace(const std::string& path) {
  int fd = -1;
  if (const std::optional<FileFault> fault = host_open_output(path.c_str(), &fd))
    return {"could not open " + path + ": " + fault->reason, {}};
  std::unique_ptr<std::FILE, TraceFile::Closer> file(fdopen(fd, "w"));
  if (!file) {
    const int error = errno;
    close(fd);
    return {"could not open " + path + ": " + std::strerror(error), {}};
  }
  TraceStart started;
  if (trace_) started.ended = stop_trace();
  trace_ = std::make_unique<TraceFile>();
  trace_->path = path;
  trace_->file = std::move(file);
  return started;
}

std::string Debugger::stop_trace() {
  if (!trace_) return "no trace is running";
  const std::unique_ptr<TraceFile> t = std::move(trace_);
  errno = 0;
  // A write that failed earlier may have left nothing for the close to fail on.
  if (std::ferror(t->file.get()) && t->error == 0) t->error = EIO;
  if (std::fclose(t->file.release()) != 0 && t->error == 0) t->error = errno ? errno : EIO;
  const std::string count = std::to_string(t->instructions) + " instructions";
  if (t->error != 0)
    return t->path + " is incomplete (" + count + "): the write failed: " + std::strerror(t->error);
  return count + " written to " + t->path;
}

// A failed write ends the trace there and says so, so a full disk does not go unnoticed.
void Debugger::trace_line(const std::string& line) {
  std::FILE* f = trace_->file.get();
  errno = 0;
  if (std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF) return;
  trace_failed();
}

void Debugger::trace_failed() {
  trace_->error = errno ? errno : EIO;
  const std::string why = stop_trace();
  if (face_) face_->trace_stopped(why);
}

// --- requests -------------------------------------------------------------------------------

Debugger::Debugger() : checks_(std::make_unique<Z80_Checks>()) { rebuild_marks(); }
Debugger::~Debugger() = default;

Debugger::Added Debugger::add(Access access, uint16_t address, std::optional<Page> page) {
  if (places_.count(place(access, address, page))) {
    for (const Breakpoint& b : breakpoints_)
      if (b.access == access && b.address == address && b.page == page) return {b, true};
  }
  int number = next_number_;
  if (!freed_.empty()) {
    number = freed_.top();
    freed_.pop();
  } else {
    ++next_number_;
  }
  const Breakpoint b{number, access, address, page};
  // A new highest number goes at the end; only a number used again is put in its place.
  if (breakpoints_.empty() || breakpoints_.back().number < number) {
    breakpoints_.push_back(b);
  } else {
    breakpoints_.insert(std::upper_bound(breakpoints_.begin(), breakpoints_.end(), b,
                                         [](const Breakpoint& x, const Breakpoint& y) {
                                           return x.number < y.number;
                                         }),
                        b);
  }
  places_.insert(place(access, address, page));
  Z80_Mark(map_of(*checks_, access), address, true);
  enabled_ = true;
  return {b, false};
}

bool Debugger::remove(int number) {
  const auto at = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                               [&](const Breakpoint& b) { return b.number == number; });
  if (at == breakpoints_.end()) return false;
  places_.erase(place(at->access, at->address, at->page));
  freed_.push(number);
  breakpoints_.erase(at);
  rebuild_marks();
  return true;
}

bool Debugger::enable(int number, bool enabled) {
  for (Breakpoint& b : breakpoints_) {
    if (b.number != number) continue;
    b.enabled = enabled;
    rebuild_marks();
    return true;
  }
  return false;
}

const Breakpoint* Debugger::exec_breakpoint(uint16_t address) const {
  for (const Breakpoint& b : breakpoints_)
    if (b.enabled && b.access == Access::EXEC && b.address == address) return &b;
  return nullptr;
}

bool Debugger::has_enabled() const {
  return std::any_of(breakpoints_.begin(), breakpoints_.end(),
                     [](const Breakpoint& b) { return b.enabled; });
}

void Debugger::rebuild_marks() {
  Z80_Checks& c = *checks_;
  std::memset(&c, 0, sizeof c);
  enabled_ = has_enabled();
  for (const Breakpoint& b : breakpoints_)
    if (b.enabled) Z80_Mark(map_of(c, b.access), b.address, true);
  if (target_) Z80_Mark(c.exec, target_->address, true);
  c.confirm = confirm_exec;
}

void Debugger::resume() {
  request_ = Request::NONE;
  target_.reset();
  rebuild_marks();
}

void Debugger::step(long count) {
  resume();
  request_ = Request::STEP;
  steps_left_ = count;
}

void Debugger::step_over() {
  resume();
  request_ = Request::OVER;
  armed_ = false;
}

void Debugger::go_until(uint16_t address) {
  resume();
  request_ = Request::UNTIL;
  target_ = Target{address, 0};
  rebuild_marks();
}

void Debugger::run_to_return() {
  resume();
  request_ = Request::RETURN;
  armed_ = false;
}

void Debugger::left_stop(Face* face) {
  resume_pc_ = R.PC.W;
  face_ = face;
  ++lets_go_;
}

void Debugger::reset() {
  if (trace_) stop_trace();
  breakpoints_.clear();
  places_.clear();
  freed_ = {};
  next_number_ = 1;
  symbols_ = SymbolTable();
  resume();
  resume_pc_.reset();
  hit_.reset();
  stop_ = Stop();
  face_ = nullptr;
}

// N and P look at the CPU when they begin to run, after any interrupt the main loop took
// since the monitor left: N then steps over the instruction that really runs next.
void Debugger::arm() {
  if (armed_) return;
  armed_ = true;
  if (request_ == Request::OVER) {
    over_ = disassemble(read_cpu, R.PC.W, &symbols_);
    over_call_ = steps_over(over_.flow);
    if (over_call_) {
      target_ = Target{over_.next(), R.SP.W};
      rebuild_marks();
    }
  } else if (request_ == Request::RETURN) {
    return_sp_ = R.SP.W;
  }
}

// --- the main loop's side -------------------------------------------------------------------

bool Debugger::wants_checks() const {
  return enabled_ || request_ != Request::NONE || trace_ != nullptr;
}

// One instruction per call of the core when each one is looked at; otherwise the core runs
// on until a mark or the period's end.
bool Debugger::single_steps() const {
  return trace_ != nullptr || request_ == Request::STEP || request_ == Request::RETURN ||
         (request_ == Request::OVER && !over_call_);
}

// An interrupt is shown while T steps and before N has begun; inside a call that N steps
// over, or while G or P runs, it is part of what runs unseen.
bool Debugger::shows_interrupts() const {
  return request_ == Request::STEP || (request_ == Request::OVER && (!armed_ || !over_call_));
}

// The core checks exec marks from the second instruction of a call on; the first one of each
// call is checked here, unless it is the instruction the monitor left the CPU on, or the
// CPU sits in a HALT it has already executed.
bool Debugger::stops_before(uint16_t pc) {
  if (resume_pc_ == pc || R.Halted) return false;
  return Z80_Marked(checks_->exec, pc) && confirm_exec(pc) != 0;
}

Stop Debugger::stop_before() {
  if (hit_) return {Stop::BREAK, *hit_, 0};
  if (request_ == Request::OVER) {
    show_step(over_);
    return {Stop::STEPPED, {}, 0};
  }
  return {Stop::REACHED, {}, 0};
}

// A marked access stops only for a breakpoint whose page is the one in force.
std::optional<Stop> Debugger::access_stop(const Z80_Stop& s) const {
  const Access access = kCoreAccess[s.access];
  const bool port = access == Access::IN || access == Access::OUT;
  const Page page = page_at(port ? R.PC.W : static_cast<uint16_t>(s.address));
  for (const Breakpoint& b : breakpoints_)
    if (b.enabled && b.access == access && b.address == s.address && (!b.page || *b.page == page))
      return Stop{Stop::BREAK, b, s.value};
  return std::nullopt;
}

void Debugger::show_step(const Instruction& ins) const {
  if (face_) face_->stepped(ins);
}

std::optional<Stop> Debugger::after_instruction(const Instruction& ins,
                                                const Z80_RegisterSet& before) {
  if (trace_) {
    ++trace_->instructions;
    trace_line(debugger::trace_line(ins, before));
  }
  switch (request_) {
    case Request::STEP:
      show_step(ins);
      if (--steps_left_ <= 0) return Stop{Stop::STEPPED, {}, 0};
      break;
    case Request::OVER:
      if (!over_call_) {
        show_step(ins);
        return Stop{Stop::STEPPED, {}, 0};
      }
      break;
    case Request::RETURN:
      // A return taken pops two bytes; from at or above where SP stood when P began, it
      // leaves the routine (a deeper call's return pops from below).
      if (ins.flow == Flow::RETURN && R.SP.W == static_cast<uint16_t>(before.SP.W + 2) &&
          before.SP.W >= return_sp_)
        return Stop{Stop::RETURNED, {}, 0};
      break;
    default: break;
  }
  return std::nullopt;
}

Outcome Debugger::finish(const Stop& stop, bool period_ended) {
  stop_ = stop;
  resume();
  errno = 0;
  if (trace_ && std::fflush(trace_->file.get()) != 0) trace_failed();
  return {true, period_ended};
}

Outcome Debugger::run() {
  arm();
  for (;;) {
    if (stops_before(R.PC.W)) return finish(stop_before(), false);
    const bool single = single_steps();
    const Z80_RegisterSet before = R;
    // P alone needs only how control leaves the instruction, not its text.
    Instruction ins;
    if (single && (trace_ || request_ != Request::RETURN))
      ins = disassemble(read_cpu, R.PC.W, &symbols_);
    else if (single)
      ins.flow = instruction_flow(read_cpu, R.PC.W);
    const Z80_Stop s = Z80_RunChecked(checks_.get(), single ? 1 : 0);
    resume_pc_.reset();

    std::optional<Stop> stop;
    if (single) stop = after_instruction(ins, before);
    if (s.reason == Z80_STOP_BREAK) stop = stop_before();
    if (s.reason == Z80_STOP_WATCH)
      if (std::optional<Stop> hit = access_stop(s)) stop = hit;
    if (stop) return finish(*stop, s.period_ended != 0);
    if (s.period_ended) return {false, true};
  }
}

void Debugger::accept_interrupt(int request) {
  const bool taken = request != Z80_INT_NONE && (request == Z80_INT_NMI || R.IFF1);
  const Z80_RegisterSet before = R;
  Z80_AcceptInterrupt(request);
  if (!taken) return;
  if (!trace_ && !shows_interrupts()) return;
  const std::string line = interrupt_line(before, request, R);
  if (trace_) trace_line("----  " + line);
  if (shows_interrupts() && face_) face_->interrupted(line);
}

std::string Debugger::stop_text() const {
  switch (stop_.kind) {
    case Stop::STEPPED: return "";
    case Stop::BREAK: {
      std::string s = "Break " + hex(unsigned(stop_.breakpoint.number), 1) + ": " +
                      describe(stop_.breakpoint, symbols_);
      if (stop_.breakpoint.access != Access::EXEC) s += ", value " + hex(stop_.value & 0xFF, 2);
      return s;
    }
    case Stop::REACHED: {
      const auto name = symbols_.label_at(R.PC.W);
      return "Reached " + hex(R.PC.W, 4) + (name ? " " + std::string(*name) : "");
    }
    case Stop::RETURNED: return "Returned to " + hex(R.PC.W, 4);
  }
  return "";
}

Debugger& the_debugger() {
  static Debugger d;
  return d;
}

}  // namespace debugger
