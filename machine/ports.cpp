// ports.cpp: the calculator's I/O ports, decoded per model, and the TI-82/83 LCD controller.
//
// Only some address lines reach the port decoder: the TI-82/83 decode port AND 0x17 (so 0x18
// is 0x10 and 0x08 is 0), the TI-85/86 port AND 0x27 (so 0x10 is 0 and 0x11 is 1).
// Unassigned ports read the idle data bus: 0x08 on the TI-82/83, 0x78 on the TI-85/86.
#include "core/z80.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "machine/link.h"

uint8_t KeypadMask, ONmask, LCDmask, LCDon = 0x08, PowerReg, VidOffset = 0x3C, Contrast;
uint8_t VidX, VidY, VidDir = 7, VidMode, VidScroll;
uint8_t VidRAM[VIDRAM_BYTES];

// --- port indexes ---------------------------------------------------------------------------
constexpr unsigned DECODE_8283 = 0x17;
constexpr unsigned DECODE_8586 = 0x27;
constexpr uint8_t IDLE_8283 = 0x08;
constexpr uint8_t IDLE_8586 = 0x78;

enum : uint8_t {  // TI-82/83
  PORT_LINK = 0,
  PORT_KEYPAD = 1,
  PORT_PAGE = 2,
  PORT_STATUS = 3,
  PORT_LCD_COMMAND = 0x10,
  PORT_LCD_DATA = 0x11,
};

enum : uint8_t {  // TI-85/86 (keypad and status as above)
  PORT_SCREEN_BASE = 0,
  PORT_CONTRAST = 2,
  PORT_POWER_86 = 4,
  PORT_PAGE1 = 5,
  PORT_POWER_85_PAGE2_86 = 6,
  PORT_LINK_8586 = 7,
};

// Port 3 bits: 0 ON interrupt enable, 1 LCD interrupt enable, 3 LCD on.
constexpr uint8_t ON_ENABLE = 0x01;
constexpr uint8_t LCD_ENABLE = 0x02;
constexpr uint8_t LCD_ON = 0x08;
constexpr uint8_t ON_KEY_UP = 0x08;
constexpr uint8_t POWER_BITS = 0xC1;
constexpr uint8_t RAM_PAGE_TYPE = 0x40;  // TI-86 port 5/6 bit 6: the window shows a RAM page

// --- status port ----------------------------------------------------------------------------
// Bit 3 reads 0 while the ON key (PC Backslash) is down, and bit 0 then reads the ON
// interrupt enable; bit 1 is the LCD interrupt enable while the LCD is on. The ON key is PC
// Backslash in the held keys.
static int status() {
  int v = kb_key[KEY_BACKSLASH] ? ONmask : ON_KEY_UP;
  if (LCDon) v |= LCDmask;
  return v;
}

static void set_interrupt_masks(uint8_t v) {
  ONmask = v & ON_ENABLE;
  LCDmask = v & LCD_ENABLE;
  LCDon = v & LCD_ON;
}

// --- TI-82/83 LCD controller ----------------------------------------------------------------
// Display memory is 64 rows of 12 bytes. The cursor is a column (of 6 or 8 pixels) and a row;
// a data access moves it one step in the auto-step direction, wrapping at 16 columns and 64
// rows. Column 16, reachable only by the column command 0x30, falls on the next row.
enum : uint8_t { STEP_UP = 4, STEP_DOWN = 5, STEP_LEFT = 6, STEP_RIGHT = 7 };
constexpr unsigned ROW_BYTES = 12;
constexpr unsigned ROWS = 64;

static_assert((ROWS - 1) * ROW_BYTES + 31 < VIDRAM_BYTES, "8-bit cell of any column below 32");
static_assert((ROWS - 1) * ROW_BYTES + 31 * 6 / 8 + 1 < VIDRAM_BYTES, "6-bit cell likewise");

// A cell's first byte and the position of its first pixel in it (0 = bit 7). The controller
// never holds a column beyond 16 or a row beyond 63; a cursor restored from a RAM image may,
// and is taken modulo 32 columns and 64 rows so that it stays inside the display memory.
struct Cell {
  unsigned i, b;
};

static Cell cell_at(unsigned x, unsigned y) {
  x &= 31;
  y &= ROWS - 1;
  if (VidMode) return {y * ROW_BYTES + x, 0};
  const unsigned c = x * 6;
  return {y * ROW_BYTES + c / 8, c % 8};
}

static void lcd_step() {
  switch (VidDir) {
    case STEP_UP: --VidY; break;
    case STEP_DOWN: ++VidY; break;
    case STEP_LEFT: --VidX; break;
    case STEP_RIGHT: ++VidX; break;
    default: break;
  }
  VidX &= 0x0F;
  VidY &= ROWS - 1;
}

static void lcd_command(uint8_t v) {
  if (v <= 0x01) {
    VidMode = v;
  } else if (v >= 0x04 && v <= 0x07) {
    VidDir = v;
  } else if (v >= 0x20 && v <= 0x30) {
    VidX = v - 0x20;
  } else if (v >= 0x40 && v <= 0x7F) {
    VidScroll = v - 0x40;
  } else if (v >= 0x80 && v <= 0xBF) {
    VidY = v - 0x80;
  } else if (v >= 0xD8) {
    Contrast = v - 0xD8;
  }
}

// A 6-bit word goes to the six pixels of the cell: the top six bits of w, shifted to the
// cell's position, spilling into the next byte when the cell starts at bit position 4 or 6.
static void lcd_write(uint8_t v) {
  const Cell cell = cell_at(VidX, VidY);
  if (VidMode) {
    VidRAM[cell.i] = v;
  } else {
    const unsigned w = (v * 4u) & 0xFF;
    const unsigned b = cell.b;
    VidRAM[cell.i] = static_cast<uint8_t>((VidRAM[cell.i] & ~(0xFCu >> b)) | (w >> b));
    if (b > 2) {
      const unsigned keep = ~((0xFCu << (8 - b)) & 0xFF);
      VidRAM[cell.i + 1] =
          static_cast<uint8_t>((VidRAM[cell.i + 1] & keep) | ((w << (8 - b)) & 0xFF));
    }
  }
  lcd_step();
}

// A data read lags one step: it returns the cell one step behind the cursor, then steps.
// In 6-bit mode bits 7 and 6 carry the two pixels before the cell.
static int lcd_read() {
  unsigned x = VidX, y = VidY;
  switch (VidDir) {
    case STEP_UP: ++y; break;
    case STEP_DOWN: --y; break;
    case STEP_LEFT: ++x; break;
    case STEP_RIGHT: --x; break;
    default: break;
  }
  const Cell cell = cell_at(x & 0x0F, y & (ROWS - 1));
  int v;
  if (VidMode) {
    v = VidRAM[cell.i];
  } else {
    v = static_cast<int>(((VidRAM[cell.i] * 256u + VidRAM[cell.i + 1]) >> (10 - cell.b)) & 0xFF);
  }
  lcd_step();
  return v;
}

// --- paging ---------------------------------------------------------------------------------
// TI-82/83 port 2 reads bits 0-2 of the page with bits 7 and 3 set (the TI-83's page bit 3
// is in port 0); TI-85 port 5 reads the page; TI-86 ports 5 and 6 read type and page together.
uint8_t PageByte(int window) {
  if (CALC == 82 || CALC == 83) return static_cast<uint8_t>((Sector1_Page & 7) | 0x88);
  if (CALC != 86) return Sector1_Page;
  return window == 1 ? static_cast<uint8_t>(Sector1_Type | Sector1_Page)
                     : static_cast<uint8_t>(Sector2_Type | Sector2_Page);
}

void SetPageByte(int window, uint8_t v) {
  if (CALC == 86) {
    uint8_t& page = window == 1 ? Sector1_Page : Sector2_Page;
    uint8_t& type = window == 1 ? Sector1_Type : Sector2_Type;
    page = v & 0x0F;
    type = v & RAM_PAGE_TYPE;
  } else {
    Sector1_Page = static_cast<uint8_t>((CALC == 83 ? Sector1_Page & 8 : 0) | (v & 7));
  }
  RefreshPaging();
}

// --- TI-82/83 -------------------------------------------------------------------------------
static int in_8283(unsigned index) {
  switch (index) {
    case PORT_LINK: return LinkRecv() & 0xFF;  // TI-83: bit 4 is ROM page bit 3
    case PORT_KEYPAD: return KeyboardRead() & 0xFF;
    case PORT_PAGE: return PageByte(1);
    case PORT_STATUS: return status();
    case PORT_LCD_DATA: return lcd_read();
    default: return IDLE_8283;
  }
}

static void out_8283(unsigned index, uint8_t v) {
  switch (index) {
    case PORT_LINK:
      LinkSend(v);  // TI-83: bit 4 becomes ROM page bit 3 (LinkSend remaps the window)
      break;
    case PORT_KEYPAD: KeypadMask = v; break;
    case PORT_PAGE: SetPageByte(1, v); break;
    case PORT_STATUS: set_interrupt_masks(v); break;
    case PORT_LCD_COMMAND: lcd_command(v); break;
    case PORT_LCD_DATA: lcd_write(v); break;
    default: break;
  }
}

// --- TI-85/86 -------------------------------------------------------------------------------
static int in_8586(unsigned index) {
  const bool ti86 = CALC == 86;
  switch (index) {
    case PORT_KEYPAD: return KeyboardRead() & 0xFF;
    case PORT_STATUS: return status();
    case PORT_POWER_86: return ti86 ? PowerReg : IDLE_8586;
    case PORT_PAGE1: return PageByte(1);
    case PORT_POWER_85_PAGE2_86: return ti86 ? PageByte(2) : PowerReg;
    case PORT_LINK_8586: return LinkRecv() & 0xFF;
    default: return IDLE_8586;
  }
}

static void out_8586(unsigned index, uint8_t v) {
  const bool ti86 = CALC == 86;
  switch (index) {
    case PORT_SCREEN_BASE: VidOffset = v; break;
    case PORT_KEYPAD: KeypadMask = v; break;
    case PORT_CONTRAST: Contrast = v; break;
    case PORT_STATUS: set_interrupt_masks(v); break;
    case PORT_POWER_86:
      if (ti86) PowerReg = v & POWER_BITS;
      break;
    case PORT_PAGE1: SetPageByte(1, v); break;
    case PORT_POWER_85_PAGE2_86:
      if (ti86) {
        SetPageByte(2, v);
      } else {
        PowerReg = v & POWER_BITS;
      }
      break;
    case PORT_LINK_8586: LinkSend(v); break;
    default: break;
  }
}

// --- the CPU's port callbacks ---------------------------------------------------------------
static bool family_8283() { return CALC == 82 || CALC == 83; }

int Z80_In(int port) {
  if (family_8283()) return in_8283(static_cast<unsigned>(port) & DECODE_8283);
  return in_8586(static_cast<unsigned>(port) & DECODE_8586);
}

void Z80_Out(int port, int value) {
  const uint8_t v = static_cast<uint8_t>(value);
  if (family_8283()) {
    out_8283(static_cast<unsigned>(port) & DECODE_8283, v);
  } else {
    out_8586(static_cast<unsigned>(port) & DECODE_8586, v);
  }
}

void ResetHardware() {
  Sector1_Page = Sector1_Type = Sector2_Page = Sector2_Type = Mem_Type = 0;
  KeypadMask = ONmask = LCDmask = PowerReg = Contrast = 0;
  LCDon = LCD_ON;
  VidOffset = 0x3C;
  VidX = VidY = VidMode = VidScroll = 0;
  VidDir = STEP_RIGHT;
  for (uint8_t& b : VidRAM) b = 0;
  LinkReg = 0;
  RefreshPaging();
}
