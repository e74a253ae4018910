// lcd_read.js: the LCD's text for a screen reader, read off its pixels (the script's lcd text,
// '#' dark) cell by cell: 6 x 8 pixel cells from the top left, as the free firmware and the
// calculators' home screens lay their text out, matched against the free firmware's 5 x 7
// characters (lcd_font.js, from firmware/font.asm), dark on clear or clear on dark (a menu's
// highlighted entry). A cell that is no character reads as a space when clear, else as '?'.
import {GLYPHS} from './lcd_font.js';

const SOLID = '▮';  // the entry cursor
const SHOWN = {0x2a: '×', 0x2f: '÷', 0x2d: '−', 0x5f: SOLID};  // as the firmware draws them
const byShape = new Map(GLYPHS.map(([code, rows]) => [
  rows.map((r) => r >> 3).join(','), SHOWN[code] ?? String.fromCharCode(code)]));

// The LCD's lines of text, blank ones left out.
export function readLcd(text) {
  const rows = text.split('\n');
  const width = rows[0].length;
  const lines = [];
  for (let top = 0; top + 7 <= rows.length - 1; top += 8) {
    let line = '';
    let inverted = 0;
    for (let left = 0; left + 5 <= width; left += 6) {
      const shape = [];
      let dark = 0;
      for (let y = 0; y < 7; ++y) {
        let v = 0;
        for (let x = 0; x < 5; ++x) v = v << 1 | (rows[top + y][left + x] === '#' ? 1 : 0);
        shape.push(v);
        dark += v ? 1 : 0;
      }
      const solid = shape.every((v) => v === 31);
      let c = solid ? SOLID : byShape.get(shape.join(','));
      if (c === undefined) {
        c = byShape.get(shape.map((v) => v ^ 31).join(','));
        if (c !== undefined) ++inverted;
      }
      line += c ?? (dark ? '?' : ' ');
    }
    // On a line of clear text on dark, a solid cell is a dark space, not the cursor.
    if (inverted) line = line.replaceAll(SOLID, ' ');
    if (line.trim()) lines.push(line.trimEnd());
  }
  return lines.join('\n');
}
