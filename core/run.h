// run.h: the core's run functions, compiled by whoever includes this header.
//
// Offers run_period, run_checked and accept_interrupt, the bodies of Z80_RunPeriod,
// Z80_RunChecked and Z80_AcceptInterrupt (z80.h), as templates on the host's access class
// (pages.h: AccessHost; Callbacks, or one of the host's own), and the macros that define the
// three from them (Z80_RUN_FUNCTIONS, at the end; z80.h shows a host's use). core/run.cpp
// compiles them with Callbacks for a host whose callbacks are plain functions elsewhere (the
// `z80` library). A host that defines its memory callbacks inline compiles them itself, so
// that its memory accesses inline into every handler without link-time optimisation.
//
// Each run function inlines every handler of the seven pages: the fast one and the checked one
// take some ten seconds of compiler time each, so they are best compiled in files of their own,
// in parallel (Z80_RUN_PERIOD and Z80_RUN_CHECKED).
#pragma once

#include "core/decoded.h"
#include "core/page_cb.h"
#include "core/page_ed.h"
#include "core/page_index.h"
#include "core/page_main.h"

namespace z80core {

// The budget is spent, and no EI holds the period open for one more instruction.
template <class C>
Z80_INLINE bool period_spent(const C& c) {
  return c.budget_spent() && !c.ei_window;
}

// Only an EI that enables interrupts holds the period open for the instruction after it; the
// fast run asks at that one label, and the window is closed again before the next fetch (so
// it is open only between a checked run's stop and the next run).
template <int opcode, class C>
Z80_INLINE bool holds_period_open(const C& c) {
  if constexpr (opcode == 0xFB) {
    return c.ei_window;
  } else {
    return false;
  }
}

// The fast run function. Each main-page opcode has a label of its own, which runs the handler
// and then fetches and jumps on to the next opcode's label, so every opcode has its own jump
// to predict and the compiler keeps PC in a register through the whole loop. Marked hot: the
// compiler would otherwise take the opcodes of the prefix pages, each 1/65536 of the loop by
// its guess, for cold code and call the host's memory functions there instead of inlining
// them. Never inlined (its table of labels is a static), so Z80_RunPeriod calls it. A host
// that declares its memory (core/decoded.h) runs decoded blocks instead (run_period, below).
template <class Host>
[[gnu::hot, gnu::noinline]] void run_interpreted() {
  using C = Cpu<Host, Unchecked>;
  begin_period();
  C c;
  c.load();
  c.ei_window = false;  // the first instruction runs before any check, as the window asks
#define Z80_ADDRESS(h, l) &&op_##h##l,
  static const void* const labels[256] = {Z80_GRID(Z80_ADDRESS)};
  uint8_t op;
#define Z80_FETCH()               \
  op = c.fetch();                 \
  c.charge_fetch(fetch_main, op); \
  goto* labels[op];
#define Z80_LABEL(h, l)                                      \
  op_##h##l : {                                              \
    constexpr Handler<C> handler = opcode_main<C>[0x##h##l]; \
    handler(c);                                              \
    if (holds_period_open<0x##h##l>(c)) {                    \
      c.ei_window = false;                                   \
    } else if (c.budget_spent()) {                           \
      goto done;                                             \
    }                                                        \
    Z80_FETCH()                                              \
  }
  Z80_FETCH()
  Z80_GRID(Z80_LABEL)
done:
  c.store();
  end_period();
#undef Z80_ADDRESS
#undef Z80_FETCH
#undef Z80_LABEL
}

template <AccessHost Host>
void run_period() {
  if constexpr (ClaimsDecoded<Host>) {
    static_assert(DecodedHost<Host>, "a host with decoded = true declares what DecodedHost asks");
    run_decoded<Host>();
  } else {
    run_interpreted<Host>();
  }
}

// The checks of Z80_RunChecked: the first marked access of the instruction under way.
struct Checked {
  static constexpr bool checked = true;
  static constexpr bool decoded = false;
  const Z80_Checks* marks;
  int access_kind;
  unsigned address;
  int value;

  Z80_INLINE void access(int kind, unsigned where, int v) {
    if (access_kind != 0 || marks == nullptr) return;
    const uint64_t* map = kind == Z80_READ      ? marks->read
                          : kind == Z80_WRITE   ? marks->write
                          : kind == Z80_PORT_IN ? marks->in
                                                : marks->out;
    if (!Z80_Marked(map, where)) return;
    access_kind = kind;
    address = where;
    value = v;
  }
};

// The checked run loop, also the interrupt step's way to run an opcode from the data bus
// (`bus`, for the first instruction; -1 fetches it as usual).
template <class Host>
[[gnu::noinline]] Z80_Stop checked_loop(Cpu<Host, Checked>& c, long steps, int bus) {
  using C = Cpu<Host, Checked>;
  const Z80_Checks* checks = c.checks.marks;
  Z80_Stop stop{};
  for (;;) {
    const uint16_t pc = uint16_t(c.pc);
    if (checks && stop.instructions > 0 && Z80_Marked(checks->exec, pc)) {
      bool confirmed = true;
      if (checks->confirm) {
        c.sync_out();
        confirmed = checks->confirm(pc) != 0;
        c.sync_in();
      }
      if (confirmed) {
        stop.reason = Z80_STOP_BREAK;
        stop.address = pc;
        break;
      }
    }
    c.ei_window = false;
    c.checks.access_kind = 0;
    uint8_t op;
    if (bus >= 0) {  // no opcode fetch: no refresh, only the cost
      op = uint8_t(bus);
      bus = -1;
      c.spend(cycles_main[op]);
    } else {
      op = c.fetch();
      c.charge_fetch(fetch_main, op);
    }
    execute<C, opcode_main<C>>(c, op);
    ++stop.instructions;
    stop.period_ended = period_spent(c);
    if (c.checks.access_kind != 0) {
      stop.reason = Z80_STOP_WATCH;
      stop.access = c.checks.access_kind;
      stop.address = c.checks.address;
      stop.value = c.checks.value;
      break;
    }
    if (steps > 0 && stop.instructions >= steps) {
      stop.reason = Z80_STOP_STEPS;
      break;
    }
    if (stop.period_ended) break;
  }
  return stop;
}

template <AccessHost Host>
Z80_INLINE Z80_Stop run_checked(const Z80_Checks* checks, long steps) {
  begin_period();
  Cpu<Host, Checked> c;
  c.load();
  c.checks = {checks, 0, 0, 0};
  Z80_Stop stop = checked_loop(c, steps, -1);
  c.store();
  if (stop.period_ended) end_period();
  return stop;
}

// --- interrupts ----------------------------------------------------------------------------

// Runs an opcode the interrupt step takes from the bus, as if it had been fetched: its cost,
// its handler, and after an EI that enables interrupts the instruction after it. Rare enough
// to go through the checked loop, with nothing marked.
template <class Host>
void execute_from_bus(uint8_t op) {
  Cpu<Host, Checked> c;
  c.load();
  c.checks = {nullptr, 0, 0, 0};
  checked_loop(c, 1, op);
  if (c.ei_window) checked_loop(c, 1, -1);
  c.ei_window = false;
  c.store();
}

// Accepts the value Z80_Interrupt returned: nothing, an NMI, or a maskable request with the
// data-bus value v, which is dropped while IFF1 is 0.
template <AccessHost Host>
Z80_INLINE void accept_interrupt(int v) {
  if (v == Z80_INT_NONE) return;
  if (v != Z80_INT_NMI && !R.IFF1) return;
  R.IFF1 = 0;
  if (R.Halted) {
    R.PC.W++;
    R.Halted = 0;
  }
  uint8_t bus = uint8_t(v);
  unsigned instruction = (unsigned(v) >> 16) & 0xFF;
  if (v != Z80_INT_NMI && R.IM != 2 && instruction != 0xCD && instruction != 0xC3) {
    // IM 1 runs RST 38h; mode 0 one opcode from the bus, unless bits 16 to 23 hold a CALL or
    // JP with its address below.
    execute_from_bus<Host>(R.IM == 1 ? 0xFF : bus);
    return;
  }
  Cpu<Host, Unchecked> c;
  c.load();
  if (v == Z80_INT_NMI) {
    c.push(c.pc);
    c.pc = 0x0066;
  } else if (R.IM == 2) {
    c.push(c.pc);
    c.pc = c.read16(uint16_t(bus + 256 * R.I));
  } else {
    if (instruction == 0xCD) c.push(c.pc);
    c.pc = uint16_t(v);
  }
  c.store();
}

}  // namespace z80core

// The run functions of z80.h for the access class Host, defined by one macro in the file
// that sees the host's accesses: Z80_RUN_FUNCTIONS(Host) all three, or, to compile the two
// big ones in parallel, Z80_RUN_PERIOD(Host) in one file and Z80_RUN_CHECKED(Host) (the
// checked run and the interrupt step, with the loops built on them and the register dump) in
// another. Z80_RUN_LINKAGE, if defined before this header, is put before each definition.
#ifndef Z80_RUN_LINKAGE
#define Z80_RUN_LINKAGE
#endif
#define Z80_RUN_PERIOD(Host)                                                          \
  static_assert(z80core::AccessHost<Host>, "the host's access class (core/pages.h)"); \
  Z80_RUN_LINKAGE void Z80_RunPeriod() { z80core::run_period<Host>(); }
#define Z80_RUN_CHECKED(Host)                                                     \
  Z80_RUN_LINKAGE Z80_Stop Z80_RunChecked(const Z80_Checks* checks, long steps) { \
    return z80core::run_checked<Host>(checks, steps);                             \
  }                                                                               \
  Z80_RUN_LINKAGE void Z80_AcceptInterrupt(int request) {                         \
    z80core::accept_interrupt<Host>(request);                                     \
  }                                                                               \
  Z80_RUN_LINKAGE int Z80_Execute() {                                             \
    Z80_RunPeriod();                                                              \
    Z80_AcceptInterrupt(Z80_Interrupt());                                         \
    return Z80_Running;                                                           \
  }                                                                               \
  Z80_RUN_LINKAGE unsigned Z80() {                                                \
    while (Z80_Execute()) {}                                                      \
    return Z80_GetPC();                                                           \
  }                                                                               \
  Z80_RUN_LINKAGE void Z80_RegisterDump() { z80core::print_registers(Z80_RDMEM); }
#define Z80_RUN_FUNCTIONS(Host) \
  Z80_RUN_PERIOD(Host)          \
  Z80_RUN_CHECKED(Host)
