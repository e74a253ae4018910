// firmware.js: what the page says of Zelkora's own firmware, in one place (docs/firmware.md
// says the same at length).
export const FIRMWARE_NAME = 'the free firmware';

// Said when a model runs it: what it can do, and how to get the real calculator.
export function firmwareAbout(model) {
  return `The TI-${model} runs Zelkora's own free firmware, not TI's: a scientific calculator ` +
      '(14-digit decimals, + − × ÷ ^ √, logs, trigonometry, π, e, Ans, variables A–Z) that ' +
      'keeps the variables it is sent and runs assembly programs from PRGM; no graphs, lists ' +
      'or BASIC programs. For the real calculator, choose ROM… and give it a dump of your own ' +
      'calculator\'s ROM';
}
