// bench_functions: calculator time of the firmware's functions, for each model: sin(1) must
// take under 50 ms of it (a real TI-83 needs some 20-40 ms).
//
// An entry of ten calls, f(1)+f(1)+...+f(1), is timed against ten (1)+(1)+... : the periods
// the firmware is busy after ENTER (each 50,000 T-states, 1/120 s at 6 MHz), their
// difference over ten is one call. The resolution is a tenth of a period, 0.8 ms.
//
//   bench_functions
#include <cstdio>
#include <string>

#include "tests/e2e/calculator.h"

namespace {

constexpr int CALLS = 10;
constexpr double MS_PER_PERIOD = 1000.0 / 120;

// Busy periods of the entry (typed after CLEAR) once ENTER is pressed.
int busy_periods(int model, const std::string& entry) {
  const unsigned main_loop = calc::symbols(model)["main"];
  calc::power_on(model);
  calc::run(20);
  calc::type("#" + entry);
  keypad_press(KEY_ENTER);
  calc::run(1);
  int busy = 0;
  for (int i = 0; i < 20000; ++i) {
    if (i == 2) keypad_release(KEY_ENTER);
    calc::run(1);
    if (!calc::idle(main_loop))
      ++busy;
    else if (i > 3)
      break;
  }
  return busy;
}

std::string repeated(const std::string& call) {
  std::string s;
  for (int i = 0; i < CALLS; ++i) s += (i ? "+" : "") + call;
  return s;
}

struct Function {
  const char* name;
  const char* keys[2];  // TI-82/83, TI-85/86: the call with its argument and ")"
};

// The keys by the letters their PC keys carry (tests/e2e/calculator.h): on the TI-83 E is SIN,
// on the TI-86 B is; '[' is 2nd.
// clang-format off
const Function kFunctions[] = {
    {"sin(1)", {"E1)", "B1)"}},    {"cos(1)", {"F1)", "C1)"}},     {"tan(1)", {"G1)", "D1)"}},
    {"ln(2)", {"S2)", "F2)"}},     {"log(2)", {"N2)", "A2)"}},     {"e^(1)", {"[S1)", "[F1)"}},
    {"sqrt(2)", {"[I2)", "[K2)"}}, {"atan(1)", {"[G1)", "[D1)"}}, {"(2)^(.5)", {"(2)^(.5)", "(2)^(.5)"}},
};
// clang-format on

}  // namespace

int main() {
  std::printf("bench_functions: calculator ms per call (%d calls against %d of (1))\n", CALLS,
              CALLS);
  std::printf("%-10s %8s %8s %8s %8s\n", "", "TI-82", "TI-83", "TI-85", "TI-86");
  bool ok = true;
  int base[4];
  for (int m = 0; m < 4; ++m) base[m] = busy_periods(82 + m + (m >= 2 ? 1 : 0), repeated("(1)"));
  for (const Function& f : kFunctions) {
    std::printf("%-10s", f.name);
    for (int m = 0; m < 4; ++m) {
      const int model = m < 2 ? 82 + m : 83 + m;
      const double ms =
          (busy_periods(model, repeated(f.keys[model >= 85])) - base[m]) * MS_PER_PERIOD / CALLS;
      std::printf(" %8.1f", ms);
      if (std::string(f.name) == "sin(1)" && ms >= 50) ok = false;
    }
    std::printf("\n");
  }
  if (!ok) std::printf("sin(1) takes 50 ms or more\n");
  return ok ? 0 : 1;
}
