// monitor.h: the text monitor entered with End.
//
// Offers TICalcDebug: stops the calculator, shows and changes registers, memory and ports on
// the console, and resumes (Q) or ends the program with (S) or without (X) saving.
// Calls the core, the hardware ports and memory, SaveRAM, the display and the host console.
#pragma once

void TICalcDebug();
