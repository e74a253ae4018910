// help.js: the keyboard help, every calculator key of the model with the PC keys that press it,
// as a dialog that reads on a phone as well (opened by the Help button and by `?`).
//
// For each key: its face and its 2nd and alpha functions, the characters that type it when the
// page reads characters (ALPHA or 2nd pressed first where the character needs it), and the PC
// keys that press it by place on the keyboard (the desktop's table). Then the page's own keys.

let source = null;  // {pad(), typedKeys(codePoint), mode(), onClose()}
const dialog = () => document.getElementById('help');

// Characters a keyboard types, and the few of the calculator's own that a PC can enter.
const CHARACTERS = [...Array(95).keys()].map((i) => String.fromCharCode(32 + i)).concat(['π', 'θ']);

export function init(from) {
  source = from;
  const d = dialog();
  d.querySelector('#help-close').addEventListener('click', () => d.close());
  d.addEventListener('close', () => source.onClose());
  // A tap outside the dialog's box closes it.
  d.addEventListener('click', (e) => {
    if (e.target === d) d.close();
  });
}

function cell(row, text, tag = 'td') {
  const c = document.createElement(tag);
  c.textContent = text;
  row.append(c);
  return c;
}

const shown = (c) => (c === ' ' ? 'Space' : c);

export function open() {
  if (!source) return;
  const d = dialog();
  if (d.open) return;
  const pad = source.pad();
  const typed = new Map();  // key name -> characters
  for (const c of CHARACTERS) {
    const keys = source.typedKeys(c.codePointAt(0));
    if (!keys) continue;
    const names = keys.split(' ');
    const key = names.pop();
    const text = shown(c) + (names.length ? ` (${names.join(' ')})` : '');
    typed.set(key, [...(typed.get(key) || []), text]);
  }
  const body = d.querySelector('tbody');
  body.replaceChildren();
  for (const k of pad.keys) {
    const row = document.createElement('tr');
    cell(row, k.label, 'th').scope = 'row';
    cell(row, [k.second && `2nd: ${k.second}`, k.alpha && `alpha: ${k.alpha}`].filter(Boolean).join(', '));
    cell(row, (typed.get(k.name) || []).join('  '));
    cell(row, pad.model >= 85 ? k.pcKeys.replace('Tab', 'Page Down') : k.pcKeys);
    body.append(row);
  }
  d.querySelector('#help-mode').textContent = source.mode() === 'typed' ?
      'The page reads the characters you type (the Keys box above changes it).' :
      'The page reads the keys by their place on the keyboard (the Keys box above changes it).';
  d.showModal();
  d.querySelector('#help-close').focus();
}
