// monitor.cpp: placeholder until the monitor lands; End does nothing.
#include "debugger/monitor.h"

void TICalcDebug() {}
