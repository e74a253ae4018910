// disasm.cpp: the mnemonic tables of the seven pages and the decoder that walks them as the
// core's dispatch does: main page, then CB, ED, DD or FD, then DD CB or FD CB.
//
// A table entry is the instruction's text with its operands as placeholders, filled in left
// to right as the bytes follow the opcode:
//
//   @b  the next byte, a number        @w  the next two bytes, a word (or its name)
//   @r  the next byte as a relative jump, shown as the target address (or its name)
//   @x  the index register of the page (ix, iy); @xh and @xl are its halves
//   @d  the next byte as a displacement: (ix+05h), (iy-10h)
//
// An empty entry is a slot the core runs as a no-op (ED) or as an ignored prefix (DD, FD).
#include "debugger/disasm.h"

#include <cstdio>
#include <string_view>

#include "debugger/symbols.h"

namespace debugger {
namespace {

using Table = std::array<const char*, 256>;

// The prefix slots CB, DD, ED and FD are empty here: they lead into their pages.
// clang-format off
constexpr Table kMain = {
    /* 00 */ "nop",        "ld bc,@w",  "ld (bc),a",  "inc bc",
    /* 04 */ "inc b",      "dec b",     "ld b,@b",    "rlca",
    /* 08 */ "ex af,af'",  "add hl,bc", "ld a,(bc)",  "dec bc",
    /* 0C */ "inc c",      "dec c",     "ld c,@b",    "rrca",
    /* 10 */ "djnz @r",    "ld de,@w",  "ld (de),a",  "inc de",
    /* 14 */ "inc d",      "dec d",     "ld d,@b",    "rla",
    /* 18 */ "jr @r",      "add hl,de", "ld a,(de)",  "dec de",
    /* 1C */ "inc e",      "dec e",     "ld e,@b",    "rra",
    /* 20 */ "jr nz,@r",   "ld hl,@w",  "ld (@w),hl", "inc hl",
    /* 24 */ "inc h",      "dec h",     "ld h,@b",    "daa",
    /* 28 */ "jr z,@r",    "add hl,hl", "ld hl,(@w)", "dec hl",
    /* 2C */ "inc l",      "dec l",     "ld l,@b",    "cpl",
    /* 30 */ "jr nc,@r",   "ld sp,@w",  "ld (@w),a",  "inc sp",
    /* 34 */ "inc (hl)",   "dec (hl)",  "ld (hl),@b", "scf",
    /* 38 */ "jr c,@r",    "add hl,sp", "ld a,(@w)",  "dec sp",
    /* 3C */ "inc a",      "dec a",     "ld a,@b",    "ccf",
    /* 40 */ "ld b,b",     "ld b,c",    "ld b,d",     "ld b,e",
    /* 44 */ "ld b,h",     "ld b,l",    "ld b,(hl)",  "ld b,a",
    /* 48 */ "ld c,b",     "ld c,c",    "ld c,d",     "ld c,e",
    /* 4C */ "ld c,h",     "ld c,l",    "ld c,(hl)",  "ld c,a",
    /* 50 */ "ld d,b",     "ld d,c",    "ld d,d",     "ld d,e",
    /* 54 */ "ld d,h",     "ld d,l",    "ld d,(hl)",  "ld d,a",
    /* 58 */ "ld e,b",     "ld e,c",    "ld e,d",     "ld e,e",
    /* 5C */ "ld e,h",     "ld e,l",    "ld e,(hl)",  "ld e,a",
    /* 60 */ "ld h,b",     "ld h,c",    "ld h,d",     "ld h,e",
    /* 64 */ "ld h,h",     "ld h,l",    "ld h,(hl)",  "ld h,a",
    /* 68 */ "ld l,b",     "ld l,c",    "ld l,d",     "ld l,e",
    /* 6C */ "ld l,h",     "ld l,l",    "ld l,(hl)",  "ld l,a",
    /* 70 */ "ld (hl),b",  "ld (hl),c", "ld (hl),d",  "ld (hl),e",
    /* 74 */ "ld (hl),h",  "ld (hl),l", "halt",       "ld (hl),a",
    /* 78 */ "ld a,b",     "ld a,c",    "ld a,d",     "ld a,e",
    /* 7C */ "ld a,h",     "ld a,l",    "ld a,(hl)",  "ld a,a",
    /* 80 */ "add a,b",    "add a,c",   "add a,d",    "add a,e",
    /* 84 */ "add a,h",    "add a,l",   "add a,(hl)", "add a,a",
    /* 88 */ "adc a,b",    "adc a,c",   "adc a,d",    "adc a,e",
    /* 8C */ "adc a,h",    "adc a,l",   "adc a,(hl)", "adc a,a",
    /* 90 */ "sub b",      "sub c",     "sub d",      "sub e",
    /* 94 */ "sub h",      "sub l",     "sub (hl)",   "sub a",
    /* 98 */ "sbc a,b",    "sbc a,c",   "sbc a,d",    "sbc a,e",
    /* 9C */ "sbc a,h",    "sbc a,l",   "sbc a,(hl)", "sbc a,a",
    /* A0 */ "and b",      "and c",     "and d",      "and e",
    /* A4 */ "and h",      "and l",     "and (hl)",   "and a",
    /* A8 */ "xor b",      "xor c",     "xor d",      "xor e",
    /* AC */ "xor h",      "xor l",     "xor (hl)",   "xor a",
    /* B0 */ "or b",       "or c",      "or d",       "or e",
    /* B4 */ "or h",       "or l",      "or (hl)",    "or a",
    /* B8 */ "cp b",       "cp c",      "cp d",       "cp e",
    /* BC */ "cp h",       "cp l",      "cp (hl)",    "cp a",
    /* C0 */ "ret nz",     "pop bc",    "jp nz,@w",   "jp @w",
    /* C4 */ "call nz,@w", "push bc",   "add a,@b",   "rst 00h",
    /* C8 */ "ret z",      "ret",       "jp z,@w",    "",
    /* CC */ "call z,@w",  "call @w",   "adc a,@b",   "rst 08h",
    /* D0 */ "ret nc",     "pop de",    "jp nc,@w",   "out (@b),a",
    /* D4 */ "call nc,@w", "push de",   "sub @b",     "rst 10h",
    /* D8 */ "ret c",      "exx",       "jp c,@w",    "in a,(@b)",
    /* DC */ "call c,@w",  "",          "sbc a,@b",   "rst 18h",
    /* E0 */ "ret po",     "pop hl",    "jp po,@w",   "ex (sp),hl",
    /* E4 */ "call po,@w", "push hl",   "and @b",     "rst 20h",
    /* E8 */ "ret pe",     "jp (hl)",   "jp pe,@w",   "ex de,hl",
    /* EC */ "call pe,@w", "",          "xor @b",     "rst 28h",
    /* F0 */ "ret p",      "pop af",    "jp p,@w",    "di",
    /* F4 */ "call p,@w",  "push af",   "or @b",      "rst 30h",
    /* F8 */ "ret m",      "ld sp,hl",  "jp m,@w",    "ei",
    /* FC */ "call m,@w",  "",          "cp @b",      "rst 38h",
};

// The mirrors of 40-7F run as their twins in this core: NEG in every xC and x4 slot, RETN in
// x5, RETI in xD, and IM 0 in 4E, 66 and 6E. ED 70 reads a port for the flags alone.
constexpr Table kEd = {
    /* 00 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* 10 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* 20 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* 30 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* 40 */ "in b,(c)", "out (c),b", "sbc hl,bc", "ld (@w),bc", "neg", "retn", "im 0", "ld i,a",
    /* 48 */ "in c,(c)", "out (c),c", "adc hl,bc", "ld bc,(@w)", "neg", "reti", "im 0", "ld r,a",
    /* 50 */ "in d,(c)", "out (c),d", "sbc hl,de", "ld (@w),de", "neg", "retn", "im 1", "ld a,i",
    /* 58 */ "in e,(c)", "out (c),e", "adc hl,de", "ld de,(@w)", "neg", "reti", "im 2", "ld a,r",
    /* 60 */ "in h,(c)", "out (c),h", "sbc hl,hl", "ld (@w),hl", "neg", "retn", "im 0", "rrd",
    /* 68 */ "in l,(c)", "out (c),l", "adc hl,hl", "ld hl,(@w)", "neg", "reti", "im 0", "rld",
    /* 70 */ "in f,(c)", "out (c),0", "sbc hl,sp", "ld (@w),sp", "neg", "retn", "im 1", "",
    /* 78 */ "in a,(c)", "out (c),a", "adc hl,sp", "ld sp,(@w)", "neg", "reti", "im 2", "",
    /* 80 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* 90 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* A0 */ "ldi",  "cpi",  "ini",  "outi", "", "", "", "",
    /* A8 */ "ldd",  "cpd",  "ind",  "outd", "", "", "", "",
    /* B0 */ "ldir", "cpir", "inir", "otir", "", "", "", "",
    /* B8 */ "lddr", "cpdr", "indr", "otdr", "", "", "", "",
    /* C0 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* D0 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* E0 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
    /* F0 */ "", "", "", "", "", "", "", "",   "", "", "", "", "", "", "", "",
};

// DD and FD: the index forms. H and L next to (IX+d) stay the registers H and L; an empty slot
// is a prefix the core ignores (the byte after it then runs unprefixed). CB leads to DD CB.
constexpr Table kIndex = {
    /* 00 */ "",           "",           "",           "",
    /* 04 */ "",           "",           "",           "",
    /* 08 */ "",           "add @x,bc",  "",           "",
    /* 0C */ "",           "",           "",           "",
    /* 10 */ "",           "",           "",           "",
    /* 14 */ "",           "",           "",           "",
    /* 18 */ "",           "add @x,de",  "",           "",
    /* 1C */ "",           "",           "",           "",
    /* 20 */ "",           "ld @x,@w",   "ld (@w),@x", "inc @x",
    /* 24 */ "inc @xh",    "dec @xh",    "ld @xh,@b",  "",
    /* 28 */ "",           "add @x,@x",  "ld @x,(@w)", "dec @x",
    /* 2C */ "inc @xl",    "dec @xl",    "ld @xl,@b",  "",
    /* 30 */ "",           "",           "",           "",
    /* 34 */ "inc @d",     "dec @d",     "ld @d,@b",   "",
    /* 38 */ "",           "add @x,sp",  "",           "",
    /* 3C */ "",           "",           "",           "",
    /* 40 */ "",           "",           "",           "",
    /* 44 */ "ld b,@xh",   "ld b,@xl",   "ld b,@d",    "",
    /* 48 */ "",           "",           "",           "",
    /* 4C */ "ld c,@xh",   "ld c,@xl",   "ld c,@d",    "",
    /* 50 */ "",           "",           "",           "",
    /* 54 */ "ld d,@xh",   "ld d,@xl",   "ld d,@d",    "",
    /* 58 */ "",           "",           "",           "",
    /* 5C */ "ld e,@xh",   "ld e,@xl",   "ld e,@d",    "",
    /* 60 */ "ld @xh,b",   "ld @xh,c",   "ld @xh,d",   "ld @xh,e",
    /* 64 */ "ld @xh,@xh", "ld @xh,@xl", "ld h,@d",    "ld @xh,a",
    /* 68 */ "ld @xl,b",   "ld @xl,c",   "ld @xl,d",   "ld @xl,e",
    /* 6C */ "ld @xl,@xh", "ld @xl,@xl", "ld l,@d",    "ld @xl,a",
    /* 70 */ "ld @d,b",    "ld @d,c",    "ld @d,d",    "ld @d,e",
    /* 74 */ "ld @d,h",    "ld @d,l",    "",           "ld @d,a",
    /* 78 */ "",           "",           "",           "",
    /* 7C */ "ld a,@xh",   "ld a,@xl",   "ld a,@d",    "",
    /* 80 */ "",           "",           "",           "",
    /* 84 */ "add a,@xh",  "add a,@xl",  "add a,@d",   "",
    /* 88 */ "",           "",           "",           "",
    /* 8C */ "adc a,@xh",  "adc a,@xl",  "adc a,@d",   "",
    /* 90 */ "",           "",           "",           "",
    /* 94 */ "sub @xh",    "sub @xl",    "sub @d",     "",
    /* 98 */ "",           "",           "",           "",
    /* 9C */ "sbc a,@xh",  "sbc a,@xl",  "sbc a,@d",   "",
    /* A0 */ "",           "",           "",           "",
    /* A4 */ "and @xh",    "and @xl",    "and @d",     "",
    /* A8 */ "",           "",           "",           "",
    /* AC */ "xor @xh",    "xor @xl",    "xor @d",     "",
    /* B0 */ "",           "",           "",           "",
    /* B4 */ "or @xh",     "or @xl",     "or @d",      "",
    /* B8 */ "",           "",           "",           "",
    /* BC */ "cp @xh",     "cp @xl",     "cp @d",      "",
    /* C0 */ "",           "",           "",           "",
    /* C4 */ "",           "",           "",           "",
    /* C8 */ "",           "",           "",           "",
    /* CC */ "",           "",           "",           "",
    /* D0 */ "",           "",           "",           "",
    /* D4 */ "",           "",           "",           "",
    /* D8 */ "",           "",           "",           "",
    /* DC */ "",           "",           "",           "",
    /* E0 */ "",           "pop @x",     "",           "ex (sp),@x",
    /* E4 */ "",           "push @x",    "",           "",
    /* E8 */ "",           "jp (@x)",    "",           "",
    /* EC */ "",           "",           "",           "",
    /* F0 */ "",           "",           "",           "",
    /* F4 */ "",           "",           "",           "",
    /* F8 */ "",           "ld sp,@x",   "",           "",
    /* FC */ "",           "",           "",           "",
};
// clang-format on

// The CB page by its rule: the top two bits pick the group, bits 5-3 the operation or the
// bit number, bits 2-0 the operand.
constexpr const char* kShifts[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
constexpr const char* kBitOps[4] = {"", "bit", "res", "set"};
constexpr const char* kOperands[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr int OPERAND_MEMORY = 6;  // (hl), or (ix+d) on the DD CB page

constexpr uint8_t PREFIX_CB = 0xCB, PREFIX_DD = 0xDD, PREFIX_ED = 0xED, PREFIX_FD = 0xFD;
constexpr uint8_t ED_PATCH = 0xFE;

constexpr const char* kRepeats[] = {"ldir", "lddr", "cpir", "cpdr", "inir", "indr", "otir", "otdr"};

Flow flow_of(std::string_view text) {
  if (text.starts_with("call") || text.starts_with("rst")) return Flow::CALL;
  if (text.starts_with("ret")) return Flow::RETURN;
  for (const char* r : kRepeats)
    if (text == r) return Flow::REPEAT;
  return Flow::NEXT;
}

std::string cb_text(uint8_t op, std::string_view operand) {
  if (op < 0x40) return std::string(kShifts[op >> 3]) + " " + std::string(operand);
  return std::string(kBitOps[op >> 6]) + " " + char('0' + ((op >> 3) & 7)) + "," +
         std::string(operand);
}

// Numbers as the assembler reads them: hexadecimal with an h, a leading 0 before a letter.
std::string hex(unsigned v, int digits) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  std::string s = buf;
  if (s[0] > '9') s.insert(0, "0");
  return s + "h";
}
std::string hex8(unsigned v) { return hex(v & 0xFF, 2); }
std::string hex16(unsigned v) { return hex(v & 0xFFFF, 4); }

// Reads the instruction's bytes one after the other and fills in its text.
class Decoder {
 public:
  Decoder(const ByteReader& read, const SymbolTable* symbols, Instruction& out)
      : read_(read), symbols_(symbols), out_(out) {}

  uint8_t fetch() {
    const uint8_t b = read_(uint16_t(out_.address + out_.length));
    out_.bytes[out_.length++] = b;
    return b;
  }

  // A jump's or call's target is named only by a code label, never by a constant that
  // happens to share its value; the stack's top by a constant first (STACK, not the variable
  // at the bottom of the RAM above it).
  enum class Use { VALUE, TARGET, STACK_TOP };
  std::string word(uint16_t v, Use use = Use::VALUE) const {
    if (symbols_ != nullptr)
      if (auto name = use == Use::TARGET      ? symbols_->label_at(v)
                      : use == Use::STACK_TOP ? symbols_->stack_top_at(v)
                                              : symbols_->name_at(v))
        return std::string(*name);
    return hex16(v);
  }

  std::string displacement(const char* index) {
    const int8_t d = int8_t(fetch());
    const int magnitude = d < 0 ? -d : d;
    return std::string("(") + index + (d < 0 ? "-" : "+") + hex8(unsigned(magnitude)) + ")";
  }

  // Fills in a table entry; `index` is the page's register for @x and @d.
  void fill(const char* entry, const char* index = nullptr) {
    std::string text;
    for (const char* p = entry; *p != '\0'; ++p) {
      if (*p != '@') {
        text += *p;
        continue;
      }
      switch (*++p) {
        case 'b': text += hex8(fetch()); break;
        case 'w': {
          const unsigned lo = fetch();
          const Use use = text.starts_with("jp ") || text.starts_with("call ") ? Use::TARGET
                          : text == "ld sp,"                                   ? Use::STACK_TOP
                                                                               : Use::VALUE;
          text += word(uint16_t(lo | fetch() << 8), use);
          break;
        }
        case 'r': {
          const int8_t e = int8_t(fetch());
          text += word(uint16_t(out_.address + out_.length + e), Use::TARGET);
          break;
        }
        case 'x': text += index; break;
        case 'd': text += displacement(index); break;
      }
    }
    out_.flow = flow_of(text);
    out_.text = std::move(text);
  }

  // Bytes the core runs without effect: shown as data, with what the core makes of them.
  void data(const char* note) {
    std::string text = "defb ";
    for (int i = 0; i < out_.length; ++i) text += (i ? "," : "") + hex8(out_.bytes[i]);
    out_.text = text + " ; " + note;
    out_.flow = Flow::NEXT;
  }

  void cb_page() {
    const uint8_t op = fetch();
    out_.text = cb_text(op, kOperands[op & 7]);
  }

  void ed_page() {
    const uint8_t op = fetch();
    if (op == ED_PATCH) return data("patch hook");
    if (*kEd[op] == '\0') return data("no-op");
    fill(kEd[op]);
  }

  // DD CB d op: every BIT slot tests (IX+d); the others work on (IX+d) only in the memory
  // operand's column, and the register-copy slots beside it do nothing.
  void index_cb_page(const char* index) {
    const std::string at = displacement(index);
    const uint8_t op = fetch();
    if ((op & 7) != OPERAND_MEMORY && (op < 0x40 || op >= 0x80)) return data("no-op");
    out_.text = cb_text(op, at);
  }

  void index_page(const char* index) {
    const uint8_t op = read_(uint16_t(out_.address + 1));
    if (op == PREFIX_CB) {
      fetch();
      return index_cb_page(index);
    }
    if (*kIndex[op] == '\0') return data("prefix ignored");
    fetch();
    fill(kIndex[op], index);
  }

  void main_page() {
    const uint8_t op = fetch();
    switch (op) {
      case PREFIX_CB: return cb_page();
      case PREFIX_ED: return ed_page();
      case PREFIX_DD: return index_page("ix");
      case PREFIX_FD: return index_page("iy");
      default: fill(kMain[op]);
    }
  }

 private:
  const ByteReader& read_;
  const SymbolTable* symbols_;
  Instruction& out_;
};

}  // namespace

Instruction disassemble(const ByteReader& read, uint16_t address, const SymbolTable* symbols) {
  Instruction out;
  out.address = address;
  Decoder(read, symbols, out).main_page();
  return out;
}

int instruction_length(const ByteReader& read, uint16_t address) {
  return disassemble(read, address).length;
}

Flow instruction_flow(const ByteReader& read, uint16_t address) {
  return disassemble(read, address).flow;
}

}  // namespace debugger
