// pictures.h: the window's picture, PNG snapshots and GIF recordings of the LCD (pictures.cpp).
// Calls the title.
#pragma once

// After the refresh: the recording takes the LCD, the window shows it.
void ShowPicture();
void TakePngSnapshot();  // Print Screen
void StartStopGif();     // Scroll Lock
void CopyScreen();       // Edit > Copy screen: the LCD on the clipboard as a picture
bool GifRecording();     // a GIF recording runs
void FinishGif();        // the recording finished and said so, the title untouched
