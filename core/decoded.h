// decoded.h: the fast run for a host whose memory the core may read as one array: its code is
// decoded once into blocks of ready instructions (each with the address of its handler's code,
// its cost and its operands or where they are) and run from those blocks.
//
// Owns the code cache of each such host (code_cache<Host>): the blocks, their instructions,
// copies of the bytes they were decoded from, the table from an address to its blocks and a
// count, for every byte of the host's memory, of the blocks decoded from it. Offers
// run_decoded, the body of Z80_RunPeriod for such a host (core/run.h picks it).
//
// A block is the instructions from one address up to the first that may go anywhere but on (a
// jump, call, return, restart, HALT, ED FE, RETI and RETN), at most kBlockOps of them, never
// across the end of the host's window; a port access whose callback changed PC or the map
// leaves its block too. A block runs
// pass by pass as the interpreter does, with the same registers, memory, T-states, refresh
// counter and callbacks at every pass; what it saves is the fetch of every byte through the
// host, the decoding, the prefix pages' second dispatch, and on a jump the search for the next
// block: each jump keeps a link to the block it last led to.
//
// The cache never trusts what it holds:
//   - An instruction keeps copies of its operands in its record, and its operand bytes are
//     watched like its opcodes, until the CPU rewrites an operand in its 64-byte page: that
//     instruction's block ends, and instructions decoded there from then on read their
//     operands from memory as the handler fetches them, as the interpreter reads them, so a
//     patched immediate, address, displacement or jump target costs nothing more. A link away
//     from a branch that reads its target from memory holds only while the branch goes where
//     it went; a copied jump's target is worked out when it is decoded.
//   - A write by the CPU into an opcode byte some block was decoded from decodes that
//     instruction again in place when it keeps its shape (length, flow); otherwise the block
//     ends at once, and the instruction that wrote it is the last one run from its block: code
//     that changes the next instruction runs it as it now is.
//   - Anything else may have changed memory between two runs (the host, the checked run, the
//     interrupt step): each run starts a new generation, and a block is compared with memory
//     again before its first use in a generation. So are the blocks after an ED FE, RETI or
//     RETN, whose host hooks may change anything.
//   - A paged host's address may read other memory after a port access: when the map has
//     changed, a block is found good again (at an address that still reads the memory it was
//     decoded from) before a link to it is followed.
//   - A link to a block holds while that block is found good in the cache's epoch, which moves
//     on with every generation and change of the map; a block that ends is never good again.
//   - An instruction that runs across the end of a window is left to the interpreter
//     (Z80_RunChecked, one step), as is nothing else.
//
// What a host declares for this run is the concept DecodedHost, below.
#pragma once

#include <bit>
#include <cstring>

#include "core/page_cb.h"
#include "core/page_ed.h"
#include "core/page_index.h"
#include "core/page_main.h"

namespace z80core {

// A host whose memory the core may read as one array, besides what every host declares
// (AccessHost, core/pages.h): its port callbacks may change the map but never memory, and
// nothing else writes its memory while a run is under way.
template <class Host>
concept DecodedHost = AccessHost<Host> && Host::plain_memory && requires(unsigned a) {
  requires bool(Host::decoded);
  // The size of its memory, as one array.
  { Host::memory_bytes } -> std::convertible_to<uint32_t>;
  // A power of two: the addresses of one window read (and write) consecutive bytes.
  { Host::window_bytes } -> std::convertible_to<unsigned>;
  requires((Host::window_bytes & (Host::window_bytes - 1)) == 0);
  // Whether a port write may change the map.
  { Host::paged } -> std::convertible_to<bool>;
  { Host::memory() } -> std::same_as<uint8_t*>;
  // memory()[read_offset(a)] is what read(a) gives, and write(a, v) stores v at
  // memory()[write_offset(a)].
  { Host::read_offset(a) } -> std::convertible_to<uint32_t>;
  { Host::write_offset(a) } -> std::convertible_to<uint32_t>;
} &&(!Host::paged || requires {
  // A paged host's count that moves on whenever the map changes.
  { Host::map_version() } -> std::convertible_to<uint32_t>;
});

// A host that says it is one (decoded = true), whether or not it declares the rest.
template <class Host>
concept ClaimsDecoded = requires {
  requires bool(Host::decoded);
};

// --- what each opcode is, for the decoder and the run ----------------------------------------

// How an instruction leaves its block: it goes on to the next (plain; EI, which may hold the
// period open; an ignored DD or FD, a plain no-op of its own), repeats in place or goes on
// (the repeating block transfers and searches), or goes where its handler set PC (a branch; a
// port access, whose callback may change PC; a hook, whose callback may change anything). A
// prefix is decoded with the byte after it and never runs by itself.
enum class Flow : uint8_t { plain, ei, ignored, repeat, branch, port, hook, prefix };

struct Shape {
  uint8_t operands;  // bytes the handler fetches after the opcodes
  Flow flow;
};

enum Page : unsigned { MAIN, CB_PAGE, ED_PAGE, DD_PAGE, FD_PAGE, DD_CB_PAGE, FD_CB_PAGE, PAGES };

// The main page's operand bytes: an immediate byte, a displacement or a port (1), or a word
// (2).
// clang-format off
constexpr uint8_t kMainOperands[256] = {
    /* 00 */ 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0,
    /* 10 */ 1, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0,
    /* 20 */ 1, 2, 2, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 1, 0,
    /* 30 */ 1, 2, 2, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 1, 0,
    /* 40 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 50 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 60 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 70 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 90 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* A0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* B0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* C0 */ 0, 0, 2, 2, 2, 0, 1, 0, 0, 0, 2, 0, 2, 2, 1, 0,
    /* D0 */ 0, 0, 2, 1, 2, 0, 1, 0, 0, 0, 2, 1, 2, 0, 1, 0,
    /* E0 */ 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 2, 0, 2, 0, 1, 0,
    /* F0 */ 0, 0, 2, 0, 2, 0, 1, 0, 0, 0, 2, 0, 2, 0, 1, 0,
};
// clang-format on
constexpr unsigned main_operands(unsigned op) { return kMainOperands[op]; }

constexpr Flow main_flow(unsigned op) {
  if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) return Flow::prefix;
  if (op == 0xD3 || op == 0xDB) return Flow::port;
  if (op == 0xFB) return Flow::ei;
  if (op == 0x10 || op == 0x18 || op == 0x76 || op == 0xC3 || op == 0xC9 || op == 0xCD ||
      op == 0xE9)
    return Flow::branch;
  if (op >= 0x20 && op <= 0x38 && (op & 7) == 0) return Flow::branch;  // JR cc
  if (op >= 0xC0) {
    unsigned low = op & 7;  // RET cc, JP cc, CALL cc, RST
    if (low == 0 || low == 2 || low == 4 || low == 7) return Flow::branch;
  }
  return Flow::plain;
}

constexpr Shape ed_shape(unsigned op) {
  if (op >= 0x40 && op <= 0x7F) {
    switch (op & 7) {
      case 0:  // IN r,(C)
      case 1:  // OUT (C),r
        return {0, Flow::port};
      case 3:  // LD (nn),rr and LD rr,(nn)
        return {2, Flow::plain};
      case 5:  // RETN, RETI: a host hook, then the return
        return {0, Flow::hook};
      default: return {0, Flow::plain};
    }
  }
  if (op >= 0xA0 && op <= 0xBF && (op & 7) <= 3) {  // the block instructions
    if ((op & 3) >= 2) return {0, Flow::port};      // INI, OUTI and the rest
    return {0, op >= 0xB0 ? Flow::repeat : Flow::plain};
  }
  return {0, op == 0xFE ? Flow::hook : Flow::plain};
}

// An index form has its main-page twin's operands, and a displacement more where the twin
// reads or writes the byte at HL.
constexpr bool uses_byte_at_hl(unsigned op) {
  if (op == 0x34 || op == 0x35 || op == 0x36) return true;
  if (op == 0x76) return false;
  if (op >= 0x40 && op <= 0xBF) return (op & 7) == 6 || (op >= 0x70 && op <= 0x77);
  return false;
}

template <class C>
constexpr Shape index_shape(unsigned op) {
  if (opcode_dd<C>[op] == no_op<C>) return {0, Flow::ignored};
  if (op == 0xCB) return {0, Flow::prefix};
  unsigned operands = main_operands(op) + (uses_byte_at_hl(op) ? 1 : 0);
  return {uint8_t(operands), op == 0xE9 ? Flow::branch : Flow::plain};
}

// A branch that may go on to the next instruction: JR cc, DJNZ, JP cc, CALL cc, RET cc. A
// block goes on past it (it leaves its block only when taken).
constexpr bool conditional(Page page, unsigned op) {
  if (page != MAIN) return false;
  if (op == 0x10 || (op >= 0x20 && op <= 0x38 && (op & 7) == 0)) return true;
  return op >= 0xC0 && ((op & 7) == 0 || (op & 7) == 2 || (op & 7) == 4);
}

// A branch whose target is not in its bytes: RET, RET cc, JP (HL), JP (IX), JP (IY).
constexpr bool goes_by_register(Page page, unsigned op) {
  if (page == MAIN) return op == 0xC9 || op == 0xE9 || (op >= 0xC0 && (op & 7) == 0);
  return (page == DD_PAGE || page == FD_PAGE) && op == 0xE9;
}

template <class C>
constexpr Shape shape(Page page, unsigned op) {
  switch (page) {
    case MAIN: return {uint8_t(main_operands(op)), main_flow(op)};
    case CB_PAGE: return {0, Flow::plain};
    case ED_PAGE: return ed_shape(op);
    case DD_PAGE:
    case FD_PAGE: return index_shape<C>(op);
    default:  // DD CB d op, FD CB d op: the displacement
      return {1, Flow::plain};
  }
}

template <class C, Page page>
constexpr const OpcodeTable<C>& page_table() {
  if constexpr (page == MAIN) return opcode_main<C>;
  if constexpr (page == CB_PAGE) return opcode_cb<C>;
  if constexpr (page == ED_PAGE) return opcode_ed<C>;
  if constexpr (page == DD_PAGE) return opcode_dd<C>;
  if constexpr (page == FD_PAGE) return opcode_fd<C>;
  if constexpr (page == DD_CB_PAGE) return opcode_dd_cb<C>;
  if constexpr (page == FD_CB_PAGE) return opcode_fd_cb<C>;
}

// The cell whose code an opcode runs is the first of its page with the same handler and flow
// (the ED page's empty slots run ED 00's, and FD's ignored prefixes DD's), which keeps
// run_decoded to the cells that differ. (Sharing cells with the main page measured slower: it
// moved hot code about.) What a cell's code depends on: its handler and its flow.
template <class C>
struct CellKind {
  Handler<C> handler;
  Flow flow;
  constexpr bool operator==(const CellKind&) const = default;
};

template <class C, Page page>
constexpr std::array<CellKind<C>, 256> cell_kinds() {
  std::array<CellKind<C>, 256> kinds{};
  for (unsigned op = 0; op < 256; ++op)
    kinds[op] = {page_table<C, page>()[op], shape<C>(page, op).flow};
  return kinds;
}

template <class C, Page page>
constexpr std::array<uint16_t, 256> canonical_cells() {
  constexpr auto kinds = cell_kinds<C, page>();
  // FD's cells like DD's (the ignored prefix), FD CB's like DD CB's (the empty slots).
  constexpr Page twin = page == FD_PAGE ? DD_PAGE : page == FD_CB_PAGE ? DD_CB_PAGE : page;
  constexpr auto twins = cell_kinds<C, twin>();
  std::array<uint16_t, 256> cells{};
  for (unsigned op = 0; op < 256; ++op) {
    cells[op] = uint16_t(page * 256 + op);
    bool found = false;
    for (unsigned o = 0; o < 256 && twin != page && !found; ++o)
      if (twins[o] == kinds[op]) cells[op] = uint16_t(twin * 256 + o), found = true;
    for (unsigned o = 0; o < op && !found; ++o)
      if (kinds[o] == kinds[op]) cells[op] = uint16_t(page * 256 + o), found = true;
  }
  return cells;
}

template <class C, Page page>
inline constexpr std::array<uint16_t, 256> kPageCells = canonical_cells<C, page>();

// The cell that runs opcode op of a page, with its operands read from memory.
template <class C>
constexpr unsigned live_cell_of(Page page, unsigned op) {
  switch (page) {
    case MAIN: return kPageCells<C, MAIN>[op];
    case CB_PAGE: return kPageCells<C, CB_PAGE>[op];
    case ED_PAGE: return kPageCells<C, ED_PAGE>[op];
    case DD_PAGE: return kPageCells<C, DD_PAGE>[op];
    case FD_PAGE: return kPageCells<C, FD_PAGE>[op];
    case DD_CB_PAGE: return kPageCells<C, DD_CB_PAGE>[op];
    default: return kPageCells<C, FD_CB_PAGE>[op];
  }
}

// Each cell of an instruction with operands has a twin that reads them from copies in its
// record, PAGES * 256 labels on.
constexpr unsigned kCopiedCells = PAGES * 256;

// The instructions that read copies of their operands, unless rewritten: all but SET and RES
// at (IX+d) and (IY+d), whose copied cells would make the run function so much bigger that
// its registers are given out worse.
constexpr bool copies_operands(Page page, unsigned op) {
  return (page != DD_CB_PAGE && page != FD_CB_PAGE) || op < 0x80;
}

// The cell that runs opcode op of a page, with its operands copied or read from memory.
template <class C>
constexpr unsigned cell_of(Page page, unsigned op, bool copied) {
  return live_cell_of<C>(page, op) + (copied ? kCopiedCells : 0);
}

// --- the cache -------------------------------------------------------------------------------

// One decoded instruction: its record in the cache's store, read by its code in run_decoded.
struct Op {
  const void* label;  // its code in run_decoded
  uint64_t charge;    // added to the clock before it runs: its opcode fetches and T-states
  union {
    uint32_t operands;  // the offset in the host's memory of its operand bytes, which its
                        // handler reads there as it fetches them, as the interpreter does
    uint8_t copy[4];    // or (a cell that reads copies) the bytes themselves, watched
  };
  uint16_t next;  // the address after it
  uint16_t away;  // a branch: where its link away leads
};
static_assert(sizeof(Op) == 24);

struct Block;

// An instruction that ends its block (and a block's way on at its end, or a step left to the
// interpreter) links to the block it last went on to, away from next [0] and at next [1]:
// the link holds while that block is found good in the cache's epoch, and away from next
// while it goes to the same address (`away`).
struct Branch : Op {
  Block* to[2];  // none: block 0, never good
  Op* first[2];  // their first instructions, at hand while their blocks are tested
};

constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

struct Block {
  uint64_t generation;  // in which its bytes were last found unchanged
  Op* first;            // its first instruction
  uint32_t epoch;       // in which it was last found good at its address; 0: never again
  uint32_t pc;          // its first address; kNoAddress for a dead block
  uint32_t offset;      // of its bytes in the host's memory
  uint32_t copy;        // the copy of its bytes in the cache's store
  uint32_t same_pc;     // the next block of the same address (another page of the map)
  uint32_t in_page[3];  // the next block in the list of each 64-byte page it covers
  uint16_t length;      // its bytes: every one decoding looked at
};

constexpr unsigned kBlockOps = 32;     // instructions in a block, at most
constexpr unsigned kBlockBytes = 100;  // a block ends at the first instruction beyond this
constexpr unsigned kBlocks = 1 << 13;
constexpr unsigned kStoreBytes = 1 << 21;
constexpr unsigned kCopyBytes = 1 << 18;
constexpr unsigned kPageShift = 6;  // a block's bytes (at most kBlockBytes + 3) span 3 pages

template <class Host>
struct CodeCache {
  static constexpr uint32_t kPages = (Host::memory_bytes >> kPageShift) + 1;
  // Moves on with every run and host hook: every block is compared with memory again.
  uint64_t generation;
  // Moves on with every generation and every change of the map: a block is found good at its
  // address again (its bytes, the memory its address reads) before a link to it is followed.
  // Never 0.
  uint32_t epoch;
  uint32_t map_version;  // the host's, when the epoch last moved on for it
  uint64_t flushes;
  int cycles_version;  // of the cycle tables the charges were taken from
  uint32_t blocks_used, store_used, copy_used;
  Block blocks[kBlocks];                  // block 0 is none
  alignas(8) uint8_t store[kStoreBytes];  // the instructions, block after block
  uint8_t copies[kCopyBytes];
  // Beside each byte of a copy, the instruction that was decoded from it (kRoleOf, below),
  // or 0 where a write into the byte ends the block.
  uint16_t roles[kCopyBytes];
  // Beside each byte of a copy, FFh where the byte is watched (an opcode, or a byte decoding
  // looked at), 0 where it is an operand, read afresh from memory at each run of its
  // instruction: the copy holds the watched bits alone.
  uint8_t masks[kCopyBytes];
  const void* const* labels;  // run_decoded's, for the instructions decoded again in place
  uint32_t table[0x10000];    // address -> its first block
  uint32_t page_first[kPages];
  uint8_t code[Host::memory_bytes];  // blocks decoded from each byte (255: at least)
  // The 64-byte pages in which the CPU has rewritten an operand that a block had copied: the
  // instructions decoded there since read their operands from memory.
  bool operands_rewritten[kPages];
};

template <class Host>
inline CodeCache<Host> code_cache;

inline unsigned first_page(const Block& b) { return b.offset >> kPageShift; }
inline unsigned last_page(const Block& b) { return (b.offset + b.length - 1) >> kPageShift; }

// Where block b keeps its link in the list of page p.
inline uint32_t& page_link(Block& b, unsigned p) { return b.in_page[p - first_page(b)]; }

template <class Host>
void unlist(CodeCache<Host>& cache, uint32_t index, unsigned page) {
  for (uint32_t* at = &cache.page_first[page]; *at != 0; at = &page_link(cache.blocks[*at], page)) {
    if (*at == index) {
      *at = page_link(cache.blocks[index], page);
      return;
    }
  }
}

// The block ends: nothing finds it or links to it again.
template <class Host>
void kill(CodeCache<Host>& cache, uint32_t index) {
  Block& b = cache.blocks[index];
  for (uint32_t* at = &cache.table[b.pc]; *at != 0; at = &cache.blocks[*at].same_pc) {
    if (*at == index) {
      *at = b.same_pc;
      break;
    }
  }
  if (b.length != 0) {
    for (unsigned p = first_page(b); p <= last_page(b); ++p) unlist(cache, index, p);
    for (unsigned i = 0; i < b.length; ++i) {
      uint8_t& n = cache.code[b.offset + i];
      if (cache.masks[b.copy + i] != 0 && n != 255) --n;
    }
  }
  b.pc = kNoAddress;
  b.epoch = 0;
}

template <class Host>
void flush(CodeCache<Host>& cache) {
  for (uint32_t i = 1; i < cache.blocks_used; ++i) {
    const Block& b = cache.blocks[i];
    if (b.pc == kNoAddress) continue;
    cache.table[b.pc] = 0;
    if (b.length == 0) continue;
    std::memset(&cache.code[b.offset], 0, b.length);
    for (unsigned p = first_page(b); p <= last_page(b); ++p) cache.page_first[p] = 0;
  }
  cache.blocks_used = 1;
  cache.store_used = cache.copy_used = 0;
  ++cache.flushes;
  ++cache.generation;
  if (++cache.epoch == 0) cache.epoch = 1;
}

template <class Host>
void new_epoch(CodeCache<Host>& cache) {
  if (++cache.epoch == 0) flush(cache);  // a block found good 2^32 epochs ago must not look so now
}

template <class Host>
void new_generation(CodeCache<Host>& cache) {
  ++cache.generation;
  new_epoch(cache);
}

// --- decoding --------------------------------------------------------------------------------

struct Instruction {
  unsigned label;     // index into run_decoded's labels: page * 256 + opcode
  unsigned length;    // bytes to the next instruction
  unsigned examined;  // bytes looked at (an ignored prefix looks at the byte after it)
  uint64_t charge;
  Flow flow;
  unsigned operands;  // operand bytes after its opcodes
};

constexpr unsigned kContinueLabel = 2 * PAGES * 256;  // a block's way on at its end
constexpr unsigned kInterpretLabel = kContinueLabel + 1;
constexpr unsigned kLabels = kInterpretLabel + 1;

inline bool decoded_as(Instruction& in, Page page, unsigned op, unsigned opcodes, Shape s,
                       uint64_t charge, unsigned room) {
  in.length = in.examined = opcodes + s.operands;
  in.operands = s.operands;
  if (in.length > room) return false;
  in.label = page * 256 + op;
  in.charge = charge;
  in.flow = s.flow == Flow::ignored ? Flow::plain : s.flow;
  return true;
}

// Decodes the instruction at `code`, of which `room` bytes may be read; false when it needs
// more. Its charge is what the interpreter's fetches of its opcodes add to the clock.
template <class C>
bool decode(const uint8_t* code, unsigned room, Instruction& in) {
  if (room < 1) return false;
  const unsigned op = code[0];
  const Flow flow = main_flow(op);
  if (flow != Flow::prefix)
    return decoded_as(in, MAIN, op, 1, shape<C>(MAIN, op), fetch_main[op], room);
  if (room < 2) return false;
  const unsigned second = code[1];
  const uint64_t prefix = fetch_main[op];
  if (op == 0xCB)
    return decoded_as(in, CB_PAGE, second, 2, shape<C>(CB_PAGE, second), prefix + fetch_cb[second],
                      room);
  if (op == 0xED)
    return decoded_as(in, ED_PAGE, second, 2, ed_shape(second), prefix + fetch_ed[second], room);
  const Page page = op == 0xDD ? DD_PAGE : FD_PAGE;
  if (second == 0xCB) {  // DD CB d op: the op byte is read, not fetched; its cost is spent
    if (room < 4) return false;
    const unsigned last = code[3];
    in.label = (op == 0xDD ? DD_CB_PAGE : FD_CB_PAGE) * 256 + last;
    in.length = in.examined = 4;
    in.operands = 1;
    in.charge = prefix + fetch_xx[0xCB] - uint64_t(int64_t(cycles_xx_cb[last]));
    in.flow = Flow::plain;
    return true;
  }
  const Shape s = index_shape<C>(second);
  if (s.flow == Flow::ignored) {  // the prefix alone; the byte after it runs again by itself
    in.label = page * 256 + second;
    in.length = 1;
    in.examined = 2;
    in.charge = prefix + fetch_xx[second];
    in.flow = Flow::plain;
    return true;
  }
  return decoded_as(in, page, second, 2, s, prefix + fetch_xx[second], room);
}

// A branch goes on in its block when not taken, so a block ends only at one that is always taken.
inline bool ends_block(const Instruction& in) {
  if (in.flow == Flow::hook) return true;
  return in.flow == Flow::branch && !conditional(Page(in.label >> 8), in.label & 0xFF);
}

// Whether the watched bits (mask) of the n bytes at now differ from then: 16 bytes at a time,
// the last 16 overlapping those before them; 8 at a time for fewer.
inline bool watched_differ(const uint8_t* now, const uint8_t* then, const uint8_t* mask,
                           unsigned n) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  const auto differ16 = [&](unsigned i) {
    Bytes x, y, m;
    std::memcpy(&x, now + i, 16);
    std::memcpy(&y, then + i, 16);
    std::memcpy(&m, mask + i, 16);
    const Bytes d = (x & m) ^ y;
    uint64_t w[2];
    std::memcpy(w, &d, 16);
    return (w[0] | w[1]) != 0;
  };
  const auto differ8 = [&](unsigned i) {
    uint64_t x, y, m;
    std::memcpy(&x, now + i, 8);
    std::memcpy(&y, then + i, 8);
    std::memcpy(&m, mask + i, 8);
    return (x & m) != y;
  };
  if (n >= 16) {
    for (unsigned i = 0; i + 16 < n; i += 16)
      if (differ16(i)) return true;
    return differ16(n - 16);
  }
  if (n >= 8) return differ8(0) || differ8(n - 8);
  for (unsigned i = 0; i < n; ++i)
    if ((now[i] & mask[i]) != then[i]) return true;
  return false;
}

// Whether block b's bytes are still those in memory, compared at most once a generation. A
// block whose bytes changed ends.
template <class Host>
bool unchanged(CodeCache<Host>& cache, Block& b) {
  if (b.generation == cache.generation) return true;
  if (watched_differ(Host::memory() + b.offset, &cache.copies[b.copy], &cache.masks[b.copy],
                     b.length)) {
    kill(cache, uint32_t(&b - cache.blocks));
    return false;
  }
  b.generation = cache.generation;
  return true;
}

// The role of a watched byte of a block: the instruction decoded from it (its record's place
// after the block's first, in 8-byte units) and the byte's place in it; 0 for a byte that two
// instructions looked at (the byte after an ignored prefix).
constexpr uint16_t kRoleOf = 0x8000;
constexpr uint16_t role(unsigned record, unsigned place) {
  return uint16_t(kRoleOf | place << 11 | record);
}

// Whether byte i of an instruction is one of its operands (in place, after its opcodes; the
// displacement of DD CB d op before its last opcode).
inline bool is_operand(const Instruction& in, unsigned i) {
  if (in.label >= DD_CB_PAGE * 256) return i == 2;
  return i >= in.length - in.operands && i < in.length;
}

// Where an instruction's operand bytes begin.
inline unsigned first_operand(const Instruction& in) {
  return in.label >= DD_CB_PAGE * 256 ? 2 : in.length - in.operands;
}

// Whether an instruction decoded again from changed bytes can take the old one's place in its
// block: as long, reaching as far, its operands in the same bytes (the only ones not watched),
// leaving the block the same way (and so in a record of the same size).
inline bool same_shape(const Instruction& was, const Instruction& now) {
  const Page pw = Page(was.label >> 8), pn = Page(now.label >> 8);
  return was.length == now.length && was.examined == now.examined && was.flow == now.flow &&
         was.operands == now.operands && first_operand(was) == first_operand(now) &&
         ends_block(was) == ends_block(now) &&
         conditional(pw, was.label & 0xFF) == conditional(pn, now.label & 0xFF) &&
         goes_by_register(pw, was.label & 0xFF) == goes_by_register(pn, now.label & 0xFF);
}

// The CPU wrote v at offset o, byte `at` of block b. An operand is read from memory when it
// runs, so only an opcode matters: its instruction is decoded again and updated in place
// where it keeps its shape (INC C into INC E, JP Z into JP NZ, SET into RES), unless it is
// the one running. False when the block must end.
template <class Host, class C>
bool patch(CodeCache<Host>& cache, Block& b, unsigned at, uint8_t v, const Op* running) {
  if (cache.masks[b.copy + at] == 0) return true;  // an operand here
  uint8_t* copy = &cache.copies[b.copy];
  if (copy[at] == v) return true;
  const uint16_t r = cache.roles[b.copy + at];
  if (r == 0) return false;
  Op* op = reinterpret_cast<Op*>(reinterpret_cast<uint8_t*>(b.first) + (r & 0x7FF) * 8);
  const unsigned start = at - (r >> 11 & 3);
  Instruction was{}, now{};
  const unsigned room = b.length - start;
  if (!decode<C>(copy + start, room, was)) return false;
  if (is_operand(was, at - start)) {  // a copied operand: from now on read where it is
    cache.operands_rewritten[(b.offset + at) >> kPageShift] = true;
    return false;
  }
  if (op == running) return false;
  const bool copied = was.operands != 0 && cache.masks[b.copy + start + first_operand(was)] != 0;
  const uint8_t old = copy[at];
  copy[at] = v;
  if (!decode<C>(copy + start, room, now) || !same_shape(was, now) ||
      (copied && !copies_operands(Page(now.label >> 8), now.label & 0xFF))) {
    copy[at] = old;
    return false;
  }
  op->label = cache.labels[cell_of<C>(Page(now.label >> 8), now.label & 0xFF, copied)];
  op->charge = now.charge;
  return true;
}

// The CPU wrote v at offset o, which some blocks were decoded from: each is updated in place,
// or ends. True when one ended.
template <class Host, class C>
[[gnu::noinline, gnu::cold]] bool patch_code_at(uint32_t o, uint8_t v, const Op* running) {
  CodeCache<Host>& cache = code_cache<Host>;
  const unsigned page = o >> kPageShift;
  bool ended = false;
  for (uint32_t b = cache.page_first[page]; b != 0;) {
    Block& k = cache.blocks[b];
    uint32_t next = page_link(k, page);
    if (k.offset <= o && o < k.offset + k.length &&
        !patch<Host, C>(cache, k, o - k.offset, v, running)) {
      kill(cache, b);
      ended = true;
    }
    b = next;
  }
  return ended;
}

// Where a copied jump or call goes when taken (JR, DJNZ, JR cc: after it, as far as its
// displacement says; JP, CALL and their conditions: the address in it).
inline uint16_t copied_target(const Instruction& in, const Op& op) {
  const unsigned code = in.label & 0xFF;
  if (code == 0x10 || code == 0x18 || (code >= 0x20 && code <= 0x38))
    return uint16_t(op.next + int8_t(op.copy[0]));
  return uint16_t(op.copy[0] | op.copy[1] << 8);
}

template <class Host, class C>
[[gnu::noinline]] Block* translate(CodeCache<Host>& cache, unsigned pc, uint32_t offset,
                                   const void* const* labels) {
  if (cache.blocks_used == 0) {  // block 0 is at no address
    cache.blocks[0].pc = kNoAddress;
    cache.blocks_used = 1;
  }
  if (cache.blocks_used == kBlocks ||
      cache.store_used + (kBlockOps + 1) * sizeof(Branch) > kStoreBytes ||
      cache.copy_used + kBlockBytes + 4 > kCopyBytes)
    flush(cache);
  const uint32_t index = cache.blocks_used++;
  Block& b = cache.blocks[index];
  const uint8_t* code = Host::memory() + offset;
  const unsigned room = Host::window_bytes - (pc & (Host::window_bytes - 1));
  b.first = reinterpret_cast<Op*>(&cache.store[cache.store_used]);
  uint16_t roles[kBlockBytes + 8] = {};
  uint8_t masks[kBlockBytes + 8] = {};
  bool claimed[kBlockBytes + 8] = {};
  unsigned at = 0, seen = 0;
  for (unsigned n = 0;; ++n) {
    Instruction in{};
    Op* op = reinterpret_cast<Op*>(&cache.store[cache.store_used]);
    if (n == kBlockOps || at >= kBlockBytes || !decode<C>(code + at, room - at, in)) {
      Branch* end = static_cast<Branch*>(op);
      *end = Branch{};
      end->to[0] = end->to[1] = &cache.blocks[0];
      end->label = labels[n == 0 ? kInterpretLabel : kContinueLabel];
      end->next = uint16_t(pc + at);  // where it goes on
      cache.store_used += sizeof(Branch);
      break;
    }
    const bool last = ends_block(in);
    if (last || in.flow == Flow::branch) {
      Branch* branch = static_cast<Branch*>(op);
      *branch = Branch{};
      branch->to[0] = branch->to[1] = &cache.blocks[0];
      cache.store_used += sizeof(Branch);
    } else {
      *op = Op{};
      cache.store_used += sizeof(Op);
    }
    const uint32_t operands = offset + at + first_operand(in);
    const bool copied = in.operands != 0 && copies_operands(Page(in.label >> 8), in.label & 0xFF) &&
                        !cache.operands_rewritten[operands >> kPageShift] &&
                        !cache.operands_rewritten[(operands + in.operands - 1) >> kPageShift];
    op->label = labels[cell_of<C>(Page(in.label >> 8), in.label & 0xFF, copied)];
    op->charge = in.charge;
    op->next = uint16_t(pc + at + in.length);
    if (copied) {
      std::memcpy(op->copy, code + at + first_operand(in), in.operands);
      if (in.flow == Flow::branch) op->away = copied_target(in, *op);
    } else {
      op->operands = operands;
    }
    const unsigned record =
        unsigned(reinterpret_cast<uint8_t*>(op) - reinterpret_cast<uint8_t*>(b.first)) / 8;
    for (unsigned i = 0; i < in.examined; ++i) {
      roles[at + i] = claimed[at + i] || i >= in.length ? 0 : role(record, i);
      claimed[at + i] = true;
      if (copied || !is_operand(in, i)) masks[at + i] = 0xFF;
    }
    if (at + in.examined > seen) seen = at + in.examined;
    at += in.length;
    if (last) break;
  }
  b.generation = cache.generation;
  b.epoch = cache.epoch;
  b.pc = pc;
  b.offset = offset;
  b.length = uint16_t(seen);
  b.copy = cache.copy_used;
  for (unsigned i = 0; i < seen; ++i) cache.copies[b.copy + i] = code[i] & masks[i];
  std::memcpy(&cache.roles[b.copy], roles, seen * sizeof roles[0]);
  std::memcpy(&cache.masks[b.copy], masks, seen);
  cache.copy_used += seen;
  b.same_pc = cache.table[pc];
  cache.table[pc] = index;
  b.in_page[0] = b.in_page[1] = b.in_page[2] = 0;
  if (seen != 0) {
    for (unsigned i = 0; i < seen; ++i) {
      uint8_t& n = cache.code[offset + i];
      if (masks[i] != 0 && n != 255) ++n;
    }
    for (unsigned p = first_page(b); p <= last_page(b); ++p) {
      page_link(b, p) = cache.page_first[p];
      cache.page_first[p] = index;
    }
  }
  return &b;
}

// The first instruction to run at pc: of a block whose bytes are those in memory now (found
// so earlier in this generation, or compared again now), or of a new one.
template <class Host, class C>
[[gnu::noinline]] Block* find(unsigned pc, const void* const* labels) {
  CodeCache<Host>& cache = code_cache<Host>;
  if (cache.cycles_version != cycle_tables_version) {
    flush(cache);
    cache.cycles_version = cycle_tables_version;
  }
  const uint32_t offset = Host::read_offset(pc);
  for (uint32_t i = cache.table[pc]; i != 0;) {
    Block& b = cache.blocks[i];
    const uint32_t next = b.same_pc;
    if (b.offset == offset) {
      if (!unchanged(cache, b)) break;
      b.epoch = cache.epoch;
      return &b;
    }
    i = next;
  }
  return translate<Host, C>(cache, pc, offset, labels);
}

// The block at pc for the branch's link k, found good in this epoch: the block it led to
// before, if that still holds, else the one find gives (unless the cache was flushed, and the
// branch with it).
template <class Host, class C>
[[gnu::noinline]] Op* relink(Branch* branch, unsigned k, unsigned pc, const void* const* labels) {
  CodeCache<Host>& cache = code_cache<Host>;
  Block* b = branch->to[k];
  const bool same = b->pc == pc && (!Host::paged || b->offset == Host::read_offset(pc));
  if (same && unchanged(cache, *b)) {
    b->epoch = cache.epoch;
  } else {
    const uint64_t flushes = cache.flushes;
    b = find<Host, C>(pc, labels);
    if (cache.flushes != flushes) return b->first;
  }
  branch->to[k] = b;
  branch->first[k] = b->first;
  if (k == 0) branch->away = uint16_t(pc);
  return b->first;
}

// A paged host's map may have changed in a port callback: the links then no longer hold.
template <class Host>
Z80_INLINE bool map_changed() {
  if constexpr (Host::paged) {
    CodeCache<Host>& cache = code_cache<Host>;
    if (Host::map_version() != cache.map_version) [[unlikely]] {
      cache.map_version = Host::map_version();
      new_epoch(cache);
      return true;
    }
  }
  return false;
}

// --- the run ---------------------------------------------------------------------------------

// The decoded run's policy for Cpu (pages.h): operands from the decoded instruction, writes
// watched for code.
template <class Host>
struct Decoded {
  static constexpr bool checked = false;
  static constexpr bool decoded = true;
  Op* ip;
  unsigned fetched;
  bool copied;        // the instruction's operands are copies in its record
  bool code_written;  // the instruction wrote a byte of decoded code
  bool taken;         // a branch went away from next (Cpu::skip says when not)

  Z80_INLINE void begin(Op* op, bool copies) {
    ip = op;
    fetched = 0;
    copied = copies;
    code_written = false;
    taken = true;
  }
  Z80_INLINE uint8_t operand() {
    if (copied) return ip->copy[fetched++];
    return Host::memory()[ip->operands + fetched++];
  }
  // Both bytes of a word operand (low first), in one load: an instruction's bytes never cross
  // the end of a window, so they lie side by side in the host's memory (or in the copy).
  Z80_INLINE uint16_t operand16() {
    const uint8_t* at = copied ? ip->copy + fetched : Host::memory() + ip->operands + fetched;
    fetched += 2;
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    } else {
      return uint16_t(at[0] | at[1] << 8);
    }
  }
  Z80_INLINE void access(int, unsigned, int) {}
  Z80_INLINE void write(uint16_t address, unsigned v) {
    const uint32_t o = Host::write_offset(address);
    Host::memory()[o] = uint8_t(v);
    if (code_cache<Host>.code[o] != 0) [[unlikely]] {
      if (patch_code_at<Host, Cpu<Host, Decoded>>(o, uint8_t(v), ip)) code_written = true;
    }
  }
};

// The cells of a page, each a label of its own: the first cell of each handler and flow runs
// the handler and then what its flow does next; the others, and a prefix's, are never reached
// (the decoder names the first cell of their kind, and reads the byte after a prefix). Each
// page's cells spell out only the flows it has (TAILS), which keeps the function quick to
// compile; every cell ends in a jump of its own.
#define Z80_DECODED_CELL(PAGE, h, l, TAILS)                    \
  Z80_DECODED_CELL_AS(PAGE, h, l, PAGE##_##h##l, false, TAILS) \
  Z80_DECODED_CELL_AS(PAGE, h, l, PAGE##_##h##l##_copied, true, TAILS)
#define Z80_DECODED_CELL_AS(PAGE, h, l, NAME, COPIED, ...)                              \
  NAME : {                                                                              \
    constexpr unsigned op = 0x##h##l;                                                   \
    constexpr Shape s = shape<C>(PAGE, op);                                             \
    constexpr Flow flow = s.flow;                                                       \
    if constexpr (flow == Flow::prefix || kPageCells<C, PAGE>[op] != PAGE * 256 + op || \
                  (COPIED && (s.operands == 0 || !copies_operands(PAGE, op)))) {        \
      __builtin_unreachable();                                                          \
    } else {                                                                            \
      constexpr Handler<C> handler = page_table<C, PAGE>()[op];                         \
      constexpr bool copied = COPIED;                                                   \
      c.checks.begin(ip, copied);                                                       \
      if constexpr (flow >= Flow::repeat) c.pc = ip->next;                              \
      handler(c);                                                                       \
      __VA_ARGS__                                                                       \
      Z80_DECODED_NEXT()                                                                \
    }                                                                                   \
  }

// An ordinary instruction: on with the block, unless it wrote into decoded code.
#define Z80_DECODED_PLAIN                                       \
  if constexpr (flow == Flow::plain || flow == Flow::ignored) { \
    if (c.checks.code_written) {                                \
      c.pc = ip->next;                                          \
      goto leave;                                               \
    }                                                           \
  }
// An EI that enables interrupts: the next instruction runs whatever the budget.
#define Z80_DECODED_EI              \
  if constexpr (flow == Flow::ei) { \
    if (c.ei_window) {              \
      c.ei_window = false;          \
      ++ip;                         \
      c.clock += ip->charge;        \
      goto * ip->label;             \
    }                               \
  }
// A block transfer or search: the same instruction again while it repeats.
#define Z80_DECODED_REPEAT                 \
  if constexpr (flow == Flow::repeat) {    \
    if (c.checks.code_written) goto leave; \
    if (uint16_t(c.pc) != ip->next) {      \
      if (c.budget_spent()) goto done;     \
      c.clock += ip->charge;               \
      goto * ip->label;                    \
    }                                      \
  }
// A port access: on with the block unless the callback changed PC or the map (or an INI wrote
// into code).
#define Z80_DECODED_PORT                                                                        \
  if constexpr (flow == Flow::port) {                                                           \
    if (map_changed<Host>() || c.checks.code_written || uint16_t(c.pc) != ip->next) goto leave; \
  }
// A host hook may have changed anything.
#define Z80_DECODED_HOOK              \
  if constexpr (flow == Flow::hook) { \
    new_generation(cache);            \
    goto leave;                       \
  }
// A branch: on to the block it leads to, or, not taken, on with its own block.
//   A copied jump or call whose target is in its operands always goes to the same address:
// `away`, worked out when it was decoded.
#define Z80_DECODED_BRANCH(PAGE)                                  \
  if constexpr (flow == Flow::branch) {                           \
    constexpr bool fixed = copied && !goes_by_register(PAGE, op); \
    if (c.checks.taken) {                                         \
      if constexpr (fixed) c.pc = ip->away;                       \
      if (c.budget_spent()) goto done;                            \
      Z80_DECODED_LINK(0, fixed)                                  \
    }                                                             \
    if (c.budget_spent()) goto done;                              \
    ip = static_cast<Branch*>(ip) + 1;                            \
    c.clock += ip->charge;                                        \
    goto * ip->label;                                             \
  }

// On to the next instruction of the block.
#define Z80_DECODED_NEXT() \
  if (c.budget_spent()) {  \
    c.pc = ip->next;       \
    goto done;             \
  }                        \
  ++ip;                    \
  c.clock += ip->charge;   \
  goto * ip->label;

// Into the block at PC, through the branch's link when it still holds: k is 0 for a branch
// taken (the link holds while it goes to the same address: its target may be read from
// operands patched since, or from a register), 1 for one that went on to next.
#define Z80_DECODED_LINK(k, fixed)                                                           \
  {                                                                                          \
    Branch* branch = static_cast<Branch*>(ip);                                               \
    const Block* to = branch->to[k];                                                         \
    if (to->epoch == cache.epoch && ((k) == 1 || (fixed) || branch->away == uint16_t(c.pc))) \
        [[likely]]                                                                           \
      ip = branch->first[k];                                                                 \
    else                                                                                     \
      ip = relink<Host, C>(branch, k, uint16_t(c.pc), labels);                               \
    c.clock += ip->charge;                                                                   \
    goto * ip->label;                                                                        \
  }
#define Z80_DECODED_ENTER(first) \
  ip = (first);                  \
  c.clock += ip->charge;         \
  goto * ip->label;

#define Z80_DECODED_MAIN(h, l) \
  Z80_DECODED_CELL(MAIN, h, l, \
                   Z80_DECODED_PLAIN Z80_DECODED_EI Z80_DECODED_PORT Z80_DECODED_BRANCH(MAIN))
#define Z80_DECODED_CB(h, l) Z80_DECODED_CELL(CB_PAGE, h, l, Z80_DECODED_PLAIN)
#define Z80_DECODED_ED(h, l)      \
  Z80_DECODED_CELL(ED_PAGE, h, l, \
                   Z80_DECODED_PLAIN Z80_DECODED_REPEAT Z80_DECODED_PORT Z80_DECODED_HOOK)
#define Z80_DECODED_DD(h, l) \
  Z80_DECODED_CELL(DD_PAGE, h, l, Z80_DECODED_PLAIN Z80_DECODED_BRANCH(DD_PAGE))
#define Z80_DECODED_FD(h, l) \
  Z80_DECODED_CELL(FD_PAGE, h, l, Z80_DECODED_PLAIN Z80_DECODED_BRANCH(FD_PAGE))
#define Z80_DECODED_DD_CB(h, l) Z80_DECODED_CELL(DD_CB_PAGE, h, l, Z80_DECODED_PLAIN)
#define Z80_DECODED_FD_CB(h, l) Z80_DECODED_CELL(FD_CB_PAGE, h, l, Z80_DECODED_PLAIN)
#define Z80_DECODED_ADDRESS(PAGE, h, l) &&PAGE##_##h##l,
#define Z80_DECODED_COPIED(PAGE, h, l) &&PAGE##_##h##l##_copied,
#define Z80_DECODED_COPIED_MAIN(h, l) Z80_DECODED_COPIED(MAIN, h, l)
#define Z80_DECODED_COPIED_CB(h, l) Z80_DECODED_COPIED(CB_PAGE, h, l)
#define Z80_DECODED_COPIED_ED(h, l) Z80_DECODED_COPIED(ED_PAGE, h, l)
#define Z80_DECODED_COPIED_DD(h, l) Z80_DECODED_COPIED(DD_PAGE, h, l)
#define Z80_DECODED_COPIED_FD(h, l) Z80_DECODED_COPIED(FD_PAGE, h, l)
#define Z80_DECODED_COPIED_DD_CB(h, l) Z80_DECODED_COPIED(DD_CB_PAGE, h, l)
#define Z80_DECODED_COPIED_FD_CB(h, l) Z80_DECODED_COPIED(FD_CB_PAGE, h, l)
#define Z80_DECODED_ADDRESS_MAIN(h, l) Z80_DECODED_ADDRESS(MAIN, h, l)
#define Z80_DECODED_ADDRESS_CB(h, l) Z80_DECODED_ADDRESS(CB_PAGE, h, l)
#define Z80_DECODED_ADDRESS_ED(h, l) Z80_DECODED_ADDRESS(ED_PAGE, h, l)
#define Z80_DECODED_ADDRESS_DD(h, l) Z80_DECODED_ADDRESS(DD_PAGE, h, l)
#define Z80_DECODED_ADDRESS_FD(h, l) Z80_DECODED_ADDRESS(FD_PAGE, h, l)
#define Z80_DECODED_ADDRESS_DD_CB(h, l) Z80_DECODED_ADDRESS(DD_CB_PAGE, h, l)
#define Z80_DECODED_ADDRESS_FD_CB(h, l) Z80_DECODED_ADDRESS(FD_CB_PAGE, h, l)

// The fast run for a host that declares its memory (above). Never inlined (its table of
// labels is a static); marked hot for the same reason as the interpreter's.
template <class Host>
[[gnu::hot, gnu::noinline]] void run_decoded() {
  using C = Cpu<Host, Decoded<Host>>;
  CodeCache<Host>& cache = code_cache<Host>;
  static const void* const labels[kLabels] = {
      Z80_GRID(Z80_DECODED_ADDRESS_MAIN) Z80_GRID(Z80_DECODED_ADDRESS_CB)
              Z80_GRID(Z80_DECODED_ADDRESS_ED) Z80_GRID(Z80_DECODED_ADDRESS_DD)
                  Z80_GRID(Z80_DECODED_ADDRESS_FD) Z80_GRID(Z80_DECODED_ADDRESS_DD_CB)
                      Z80_GRID(Z80_DECODED_ADDRESS_FD_CB) Z80_GRID(Z80_DECODED_COPIED_MAIN)
                          Z80_GRID(Z80_DECODED_COPIED_CB) Z80_GRID(Z80_DECODED_COPIED_ED)
                              Z80_GRID(Z80_DECODED_COPIED_DD) Z80_GRID(Z80_DECODED_COPIED_FD)
                                  Z80_GRID(Z80_DECODED_COPIED_DD_CB)
                                      Z80_GRID(Z80_DECODED_COPIED_FD_CB) &&
          go_on,
      &&interpret};
  begin_period();
  cache.labels = labels;
  new_generation(cache);  // memory and the map may have changed since the last run
  if constexpr (Host::paged) cache.map_version = Host::map_version();
  C c;
  c.load();
  c.ei_window = false;  // the first instruction runs before any check, as the window asks
  Op* ip;
  Z80_DECODED_ENTER((find<Host, C>(uint16_t(c.pc), labels)->first))

  Z80_GRID(Z80_DECODED_MAIN)
  Z80_GRID(Z80_DECODED_CB)
  Z80_GRID(Z80_DECODED_ED)
  Z80_GRID(Z80_DECODED_DD)
  Z80_GRID(Z80_DECODED_FD)
  Z80_GRID(Z80_DECODED_DD_CB)
  Z80_GRID(Z80_DECODED_FD_CB)

go_on:  // the end of a block cut short: on at its next address
  c.pc = ip->next;
  Z80_DECODED_LINK(1, true)

leave:  // out of the block after an instruction that changed what comes next (PC set)
  if (c.budget_spent()) goto done;
  Z80_DECODED_ENTER((find<Host, C>(uint16_t(c.pc), labels)->first))

interpret:  // an instruction across the end of a window: one step of the interpreter
  c.pc = ip->next;
  c.store();
  if (Z80_RunChecked(nullptr, 1).period_ended) return;  // it ended the period
  c.load();
  c.ei_window = false;
  new_generation(cache);  // its writes were not watched
  Z80_DECODED_ENTER((find<Host, C>(uint16_t(c.pc), labels)->first))

done:
  c.store();
  end_period();
}

#undef Z80_DECODED_CELL
#undef Z80_DECODED_CELL_AS
#undef Z80_DECODED_COPIED
#undef Z80_DECODED_COPIED_MAIN
#undef Z80_DECODED_COPIED_CB
#undef Z80_DECODED_COPIED_ED
#undef Z80_DECODED_COPIED_DD
#undef Z80_DECODED_COPIED_FD
#undef Z80_DECODED_COPIED_DD_CB
#undef Z80_DECODED_COPIED_FD_CB
#undef Z80_DECODED_PLAIN
#undef Z80_DECODED_EI
#undef Z80_DECODED_REPEAT
#undef Z80_DECODED_PORT
#undef Z80_DECODED_HOOK
#undef Z80_DECODED_BRANCH
#undef Z80_DECODED_NEXT
#undef Z80_DECODED_LINK
#undef Z80_DECODED_ENTER
#undef Z80_DECODED_MAIN
#undef Z80_DECODED_CB
#undef Z80_DECODED_ED
#undef Z80_DECODED_DD
#undef Z80_DECODED_FD
#undef Z80_DECODED_DD_CB
#undef Z80_DECODED_FD_CB
#undef Z80_DECODED_ADDRESS
#undef Z80_DECODED_ADDRESS_MAIN
#undef Z80_DECODED_ADDRESS_CB
#undef Z80_DECODED_ADDRESS_ED
#undef Z80_DECODED_ADDRESS_DD
#undef Z80_DECODED_ADDRESS_FD
#undef Z80_DECODED_ADDRESS_DD_CB
#undef Z80_DECODED_ADDRESS_FD_CB

}  // namespace z80core
