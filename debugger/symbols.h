// symbols.h: the debugger's symbol table, names for the addresses and values of a program.
//
// Owns the names and their 16-bit values.
// Offers load_file and load_text, which read a symbol file whole or not at all, the lookups
// name -> value (find) and value -> name (name_at, names_at), and the count; and the reading
// of a word typed for an address (read_address), which both faces of the debugger use.
// Calls the file system only in load_file, by the file rules (host/files.h): a regular file
// of at most 16 MB.
//
// A symbol file has one symbol a line, in any of these forms:
//
//   main_loop       EQU 0009DH     the firmware assembler's (pasmo's) symbol output
//   main_loop equ 9Dh              the same without the tab, any case of EQU
//   main_loop: equ 157             with a colon after the name: a code label (below)
//   main_loop = 0x009D             with an equals sign
//
// Values are hexadecimal with an h suffix (0FC00h, FC00h) or a 0x or $ prefix, or decimal, and
// fit in 16 bits. A ';' starts a comment; blank lines are skipped. A name begins with a letter
// or one of _ . ? @ and goes on with those, digits and $.
//
// Names are found case-insensitively: a name typed exactly as defined wins; otherwise the
// one name that differs from it only in case (several such names make the lookup fail, with
// a message that lists them).
//
// A symbol is a code label (a place in the program) or an equate (a constant, a port, a
// variable's address): an assembler's symbol file gives both as EQU. A file that marks its
// labels with the colon (as the firmware's build does) says which is which; in a file that
// marks none, a name with a lower-case letter is taken for a label, by the usual convention
// that all capitals are a constant (P_LINK, E_SYNTAX). label_at gives only labels: the name
// over an instruction, and of a jump's target. When several names share a value, name_at
// prefers a label, then a name with a lower-case letter (ticks before VARS), and among those
// the one defined first in the file. The operand of `ld sp,nn` is the stack's top, a fixed end
// of memory that a program names by a constant: stack_top_at prefers an equate in capitals
// (STACK before ticks and before a label of that value), then as name_at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace debugger {

// The value of a name, or why there is none.
struct SymbolLookup {
  std::optional<uint16_t> value;
  std::string error;  // "no symbol main_lop", "Main could be MAIN or main"
};

class SymbolTable {
 public:
  // Replace the whole table with the symbols of a file. On any error (a file that cannot be
  // read, a line not understood, a name defined twice) the table is kept as it was and the
  // message says what to fix: "symbols.txt: line 3 not understood: ld a,5".
  std::optional<std::string> load_file(const std::string& path);
  // The same for text already in memory; `source` names it in messages.
  std::optional<std::string> load_text(std::string_view text, std::string_view source);

  SymbolLookup find(std::string_view name) const;
  std::optional<std::string_view> name_at(uint16_t value) const;
  std::optional<std::string_view> label_at(uint16_t address) const;    // a code label only
  std::optional<std::string_view> stack_top_at(uint16_t value) const;  // for ld sp,nn
  std::vector<std::string_view> names_at(uint16_t value) const;        // in file order
  // The names that begin with `prefix`, in any case, in file order: what Tab completes.
  std::vector<std::string_view> names_starting(std::string_view prefix) const;

  size_t size() const { return symbols_.size(); }
  bool empty() const { return symbols_.empty(); }

 private:
  struct Symbol {
    std::string name;
    uint16_t value;
    bool label;  // a code label, not an equate
  };
  template <class Rank>
  void prefer(Rank rank, std::unordered_map<uint16_t, size_t>* out) const;
  std::optional<std::string_view> chosen(const std::unordered_map<uint16_t, size_t>& by,
                                         uint16_t value) const;

  std::vector<Symbol> symbols_;                     // in file order
  std::unordered_map<uint16_t, size_t> preferred_;  // value -> the symbol name_at shows
  std::unordered_map<uint16_t, size_t> stack_top_;  // value -> the one stack_top_at shows
};

// A hexadecimal number as the debugger's faces take it: C000, 0xC000, $C000 or 0C000h (with
// the h, a digit first, as the assembler writes it); the value keeps its low 32 bits.
// Nothing for any other word.
std::optional<uint32_t> parse_hex(std::string_view word);

// A word typed for an address: a loaded symbol's name or a hexadecimal number. A word that
// is both (add, c0de) is the name; a $ or 0x before it or an h after it makes it a number
// whatever names are loaded, since no name begins with a digit or $.
struct AddressWord {
  enum Error : uint8_t {
    NONE,
    NOT_A_NUMBER,  // no name, and no number either
    NO_SYMBOLS,    // it looks like a name, but none are loaded
    NO_SUCH_NAME,  // symbols are loaded and none fits: `message` says so
  };
  std::optional<uint16_t> value;  // the low 16 bits of a number
  Error error = NONE;
  std::string message;  // NO_SUCH_NAME: "no symbol mian", "Main could be MAIN or main"
};
AddressWord read_address(std::string_view word, const SymbolTable& symbols);

}  // namespace debugger
