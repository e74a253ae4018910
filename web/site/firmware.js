// firmware.js: what the page says of Zelkora's own firmware, in one place (it grows into a
// scientific calculator: change the words here).
export const FIRMWARE_NAME = 'the free firmware';

// Said when a model runs it: what it can do, and how to get the real calculator.
export function firmwareAbout(model) {
  return `The TI-${model} runs Zelkora's own free firmware, not TI's: it works out whole-number ` +
      'expressions (+ − × ÷ and parentheses) and takes variables over the link. For the real ' +
      'calculator, choose ROM… and give it a dump of your own calculator\'s ROM';
}
