// zelkora.h: the program around the calculator: start-up, the run, the services between
// periods, the commands, the title, the image files, the pictures, scripts, the debugger's
// panes and the file transfers.
//
// The files, each calling only those below it (tests/build/calls_test.py checks it):
//   main.cpp      StartUp, then RunCalculator
//   startup.cpp   the command line up to a running machine (StartUp, LoadMEM)
//   app.cpp       the App: one loop serving every state (running, paused, stopped in the
//                 panes, in the monitor); RunCalculator
//   service.cpp   PeriodicService, StandingService, the hotkeys, PumpWindow, the pacing
//   debugging.cpp the debugger's panes and where a stop goes (AtDebuggerStop, StopInPanes)
//   menu.cpp      the menus and their Alt shortcuts, laid out over the commands
//   commands.cpp  the table of commands (AppCommand: RunCommand, PostCommand), how each
//                 reports, the way out (TICalcExit, QuitSaving, DisplayLost), the monitor
//   scripted.cpp  a scripted run (LoadScript, StartScript, ScriptedService) and the key
//                 recording (RecordingService, StopRecording)
//   transfers.cpp the file transfers (SendFile, GetVariable, TransferService, ...)
//   pictures.cpp  the window's picture (ShowPicture), PNG snapshots and GIF recordings
//   ramimage.cpp  the image files: RAM image, ROM image, snapshot (LoadRAM, SaveRAM, LoadROM,
//                 SnapShot...), each failure reported one way: false, why in FileFailure
//   title.cpp     the window's title, its one owner (ShowTitle, WindowTitle, SpeedTitle)
//   settings.cpp  the settings file: read at the start, written at the end (LoadSettings,
//                 SaveSettings)
//   session.cpp   the globals: the file names, the session, the pace, the hotkey latch
// Calls the calculator library (core/, machine/, display/, calculator/), the debugger and its
// faces (debugger/: the monitor, the panes), the script front end (script/), the view (view/:
// PNG and GIF files, the key queue) and the platform (host/).
//
//   main: StartUp -> RunCalculator: StartScript, then the App's loop
//                    [ interrupt step -> Z80_RunPeriod -> PeriodicService ]
//         (the debugger's checked run in place of Z80_RunPeriod while it has something to
//         check; a stop goes to the monitor or the panes, whichever let it run, then the
//         period goes on; paused or stopped in the panes: StandingService)
//         the service: window events, dropped files -> End: monitor -> F11/F12/close
//                      -> Page Up/Down, Home -> Print Screen, Scroll Lock -> DrawScreen
//                      -> Caps Lock: recording -> present -> transfers -> pace
//         a scripted run's service: DrawScreen -> transfers -> the script's commands that
//                      are due
//
// A RAM image is written between a period and its interrupt step (in the service), so a run
// from an image starts with that step: the loop goes on exactly where the image was taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/window.h"
#include "machine/link.h"
#include "view/key_queue.h"

class ScriptRunner;     // script/runner.h
class Recorder;         // script/recorder.h
class TransferManager;  // shell/transfers.h

constexpr int NAME_BYTES = 256;  // file name buffers: 255 characters and the terminator

extern char ROMfilename[NAME_BYTES];
extern char SAVfilename[NAME_BYTES];
extern char BMPfilename[NAME_BYTES];
extern uint8_t InitRAM;           // 1 while loads must cold-start (no image file was found)
extern int key_stuck;             // hotkey latch
extern int SpeedPercent;          // pacing: percent of a real calculator's speed, 0 = unthrottled
extern bool CalculatorPaused;     // no period runs; the window, menus and hotkeys go on
constexpr int SPEED_MAX = 10000;  // percent

// What the program holds while it runs: the window (none when headless) and the queue its
// keys take to the calculator, the cable at the far end of the link port (none: a dead link),
// the script of a scripted run and the recording Caps Lock started. Released when the program
// ends.
struct Session {
  std::unique_ptr<Window> window;
  KeyQueue keys{WINDOW_KEYS};
  std::unique_ptr<LinkCable> cable;
  std::unique_ptr<TransferManager> transfers;  // made by the first transfer; gone before the cable
  std::unique_ptr<ScriptRunner> script;
  std::unique_ptr<Recorder> recording;
  // -debugger: stopped in the debugger before the first instruction.
  bool debugger_at_start = false;
};
extern Session session;

// The command line, the model and its files, the window: everything up to the first period.
// Returns the exit status when the program ends here (the usage text, invalid parameters, a
// file that cannot be loaded).
std::optional<int> StartUp(int argc, char** argv);
// The value of -link: a mode letter and its digit (K needs none), nothing after them; false
// refuses it. Sets LINK (and the port address of P and S) as SetLink does.
bool SetLinkValue(const char* value);
// The model a RAM image name starts (work.86: 86, a.b.83: 83); 0 when it names none; and the
// model a word names (the model's argument: decimal, kept to its low 8 bits).
uint8_t model_of_image(const char* name);
uint8_t model_byte(const char* s);

// --- the settings (settings.cpp) ---------------------------------------------------------------
// What the window remembers between runs; each is left empty where the file does not say it.
struct Settings {
  std::optional<bool> keys_typed, keypad, menu_bar, sound;
  std::optional<int> scale, speed, volume;
};
// $XDG_CONFIG_HOME/zelkora/settings, else ~/.config/zelkora/settings; "" with neither set.
std::string SettingsPath();
// The user's key map beside it ("keys"), and the map read from it into the window, each line
// that maps nothing said on stderr (key_map.cpp).
std::string KeyMapPath();
void LoadKeyMap();
// The file's settings: none when it is missing, and none from a damaged one, which is said on
// stderr in one line.
Settings LoadSettings();
// The settings the command line gave: for this run only, so the file keeps its own for them.
void SettingsOfThisRunOnly(const Settings& given);
// Writes the window's settings and the speed, but the command line's as the file had them
// (nothing without a window or in a scripted run); a failure is said on stderr and changes
// nothing else.
void SaveSettings();

// The run of the calculator: one loop that serves every state (app.cpp). The program ends in
// it only.
class App {
 public:
  enum class State { Running, Paused, StoppedInPanes, InMonitor };
  // Until the user leaves; the program's exit status.
  int run();
  State state() const;

 private:
  // One turn of the loop: a period (or the rest of one), or a service while none runs; the
  // exit status when the program is to end.
  std::optional<int> turn();

  bool in_period_ = false;    // its interrupt step taken, a checked run stopped before its end
  bool service_due_ = false;  // a stop came at the period's end: the service follows it
};

// Runs the calculator until the user leaves (an App); returns the program's exit status.
int RunCalculator();

// The work between the end of a period and the interrupt step; the exit status when the
// program is to end.
std::optional<int> PeriodicService();

// Leaves the graphics screen and, with saving, writes the RAM image; then says whether the
// image was saved. Returns the exit status: 0, or 1 when the image was to be saved and could
// not be.
int TICalcExit(uint8_t save);

int Help();  // prints the banner and the usage text; returns 0
bool LoadMEM(const char* rom_name, const char* sav_name);  // false: "Error loading" printed
bool LoadROM();

// Loads the RAM image or, when the file does not exist, cold-starts. Returns false when the
// file exists but cannot be read, is not a regular file or has the wrong size; the machine is
// then left unchanged.
bool LoadRAM();
// Page Down: LoadRAM, except that a calculator that had an image (loaded or saved since) is
// not cold-started when the file has gone: false, with errno ENOENT.
bool ReloadRAM();
// Takes the lock of the RAM image for the life of the program; false when another program
// holds it. Taking it removes what programs killed in a save left beside the image.
bool LockRAM();
// Lets the lock go before the program ends without its destructors.
void UnlockRAM();
// Writes the image to a new file beside it and renames it over the old one; false when any
// step fails (the old image is then left as it was).
bool SaveRAM();
// File > Open a RAM image: another image of the model (it must exist) is locked, loaded and
// from then on the RAM image; File > Save as: the state is saved to another image, which from
// then on is the RAM image. False (why in FileFailure) leaves everything as it was.
bool OpenRAM(const char* name);
bool SaveRAMAs(const char* name);
// File > Open a ROM: a ROM image of the model's size in place of the one loaded; false (why in
// FileFailure) leaves it. The caller cold-starts the calculator on it.
bool OpenROM(const char* name);
// A fresh calculator, as a new run without an image starts: the CPU reset, the ports at their
// power-on values, RAM erased, at the ROM's boot entry.
void ColdStartCalculator();

bool SetBMP(const char* name);  // false (name unchanged) when it is longer than 255 characters
// Writes the display to the snapshot file, replacing the old one whole; false when the name is
// not a regular file or the file cannot be written.
bool SnapShot();

// Why the last LoadROM, LoadRAM, ReloadRAM, LockRAM, SaveRAM or SnapShot failed, as a user
// reads it after the file's name ("No such file or directory", "not a regular file but a
// FIFO", "5 bytes long, but a TI-83 RAM image is 33580 bytes"). errno is set as well.
extern std::string FileFailure;

// --- the window's title, its one owner (title.cpp) ---------------------------------------------
// The window's title: "Zelkora TI-83 - help: Pause key", or with <what> in place of the help
// key when the emulator has something to tell (a failed save, the monitor at work); the RAM
// image's name after the model when it is not image.NN.
void ShowTitle(const char* what);
// What an action did ("saved image.83"), in the title for a few seconds in place of the help
// key (a message, such as a failure, stays in front of it). ExpireNotice, called as the
// program runs, takes it away.
void ShowNotice(const std::string& what);
void ExpireNotice();
// The title again with the message it has, after the speed, the pause or a recording changed.
void ShowTitleAgain();
// A failure of a save, a reload or a BMP snapshot in the title (nullptr: none); ClearFailure
// takes it away, after the next of them that succeeds.
void ShowFailure(const char* what);
void ClearFailure();
// Whether the title's message is `message`; ForgetTitleMessage: it is no longer, without a
// new title.
bool TitleSays(const char* message);
void ForgetTitleMessage(const char* message);
// What the title is told of the recordings and the pace as they change: the key recording's
// text ("" none), the GIF recording's file ("" none), the speed measured over the last second.
void TitleKeyRecording(const std::string& text);
void TitleGifRecording(const std::string& path);
void TitleMeasuredSpeed(double speed);
// What the title says of the pace: "" at 100 %, "speed 200%", "unthrottled 41.3x" (measured
// over the last second), "paused".
std::string SpeedTitle();
// Tab held runs the calculator unthrottled, where Tab presses no calculator key.
bool TurboHeld();
// The title ShowTitle sets: the model, <what> or the help key, and a recording while one runs.
std::string WindowTitle(const char* what);
// The title's text while a key recording runs; nullptr when none does.
const char* RecordingTitle();

// --- the commands: what the hotkeys, the menus and the Alt shortcuts do (commands.cpp) -------
// The table's commands, in its order.
// clang-format off
enum class AppCommand {
  SaveImage, SaveImageAs, ReloadImage, OpenRom, OpenImage, ColdStart,
  BmpSnapshot, PngSnapshot, GifRecording, KeyRecording,
  SendFiles, ReceiveFolder, ReceiveNext,
  Pause, Unthrottled, Sound,
  Keypad, MenuBar, FrameView, FullScreen, Help, KeysByPosition, KeysTyped,
  Paste, CopyScreen,
  Monitor, QuitSaving, QuitWithoutSaving,
  COUNT
};
// clang-format on
// Does the command now (in the service, between two periods); the exit status when it ends
// the program.
std::optional<int> RunCommand(AppCommand c);
// A menu item's command: posted to the service, or at once for the views and the dialogs.
void PostCommand(AppCommand c);
void PostSpeed(int percent);  // Emulation > Speed
// F11, F12, a request to quit (the close button, a signal): the exit status once it is safe;
// `fresh` in the first service that sees F11 or the request (service.cpp).
std::optional<int> ExitHotkeys(bool fresh);
bool MonitorActive();  // the monitor has the terminal

// Each reports as its hotkey does, with the same messages.
bool SaveImageNow();               // Page Up; false when the save failed
void ReloadImage();                // Page Down
void TakeSnapShot();               // Home: the BMP snapshot
void TakePngSnapshot();            // Print Screen (pictures.cpp)
void StartStopGif();               // Scroll Lock (pictures.cpp)
void CopyScreen();                 // Edit > Copy screen: the LCD on the clipboard (pictures.cpp)
void PasteText();                  // Edit > Paste: the clipboard's text typed
bool GifRecording();               // a GIF recording runs
void FinishGif();                  // the recording finished and said so, the title untouched
void StartStopKeyRecording();      // Caps Lock (scripted.cpp)
std::optional<int> OpenMonitor();  // End
std::optional<int> QuitSaving();   // F11: leaves once the image is saved
int QuitWithoutSaving();           // F12
// The display went away under the window (the X server ended): the recordings are finished,
// the image saved as at a signal, and the program ends here with TICalcExit's status.
[[noreturn]] void DisplayLost();

// --- the debugger (commands.cpp, debugging.cpp) and the standing service (service.cpp) ------
// A stop of the debugger's run, for the face that let the calculator run: the panes (while the
// window has them: the stop begins, and the App's loop serves it) or the monitor (in the
// terminal, until it lets go). The exit status when the program is to end there.
std::optional<int> AtDebuggerStop();
std::optional<int> MonitorAtStop();  // the monitor at the stop, in the terminal
// The calculator stopped in the panes at the user's word (-debugger, Alt+D, their Stop),
// between two periods (the stop begins; the App's loop serves it); the monitor where there is
// no window.
std::optional<int> StopInPanes();
bool PanesStopped();  // the calculator stands still in the panes
// Before each service while stopped in the panes: true while the stop goes on; false once they
// (or the monitor, or a menu) let the calculator go, which ends the stop.
bool PanesHoldStop();
void FollowPanes();  // in the service: the panes shown while the calculator runs follow it
// Gives the window its Debugger menu: the panes (Alt+D) and their keys while they are shown.
void InstallDebuggerMenu();
// The display memory as it is at a stop, the blur settled, in the window.
void ShowStoppedPicture();
// The service while no period runs (paused, or stopped in the panes): the window, the menus
// and the hotkeys, 60 times a second.
std::optional<int> StandingService();

// --- the menus and the Alt shortcuts (menu.cpp), the work posted to the service (commands.cpp)
// Gives the window its menus: File, Emulation, View, Tools.
void InstallMenus();
// A menu item's work, done in the service between two periods; the exit status when it ends
// the program.
void PostMenuCommand(std::function<std::optional<int>()> command);
std::optional<int> RunMenuCommands();

// --- scripts (scripted.cpp) ---------------------------------------------------------------------
// Reads the script (- for standard input) and makes the run a scripted one: no window, no
// pacing, no save but the script's. The exit status, after the messages, when the script
// cannot be read or has mistakes.
std::optional<int> LoadScript(const char* name);
// Before the first period: the script's commands up to its first wait (nothing without one).
std::optional<int> StartScript();
// A scripted run's service: the screen's refresh, then the script's commands that are due;
// SIGINT and SIGTERM end the run without saving.
std::optional<int> ScriptedService();
// In the window's service after the screen's refresh: a press of Caps Lock (service.cpp) or
// StartStopKeyRecording starts or stops a recording, which notes the period's key changes.
void RecordingService();
// Ends the recording under way, if any, and says where it is; `why` when something other
// than Caps Lock ended it.
void StopRecording(const char* why);

// --- the window and the pictures of the LCD (pictures.cpp) -----------------------------------
// The window's key events and clicks into the held keys; its close button asks to quit.
void PumpWindow();
// Print Screen writes PNG snapshots of the LCD, Scroll Lock starts or stops a GIF recording:
// each once per press, into the directory of the BMP snapshot (service.cpp).
void PictureHotkeys();
// After the refresh: the recording takes the LCD, the window shows it.
void ShowPicture();
// --- file transfers (transfers.cpp) ------------------------------------------------------------
// -receive: where variables go that the calculator sends on its own and that -get fetches, and
// a receive armed for the whole run; false (and why, in FileFailure) when it is not a directory.
bool SetReceiveDir(const char* dir);
const std::string& ReceiveDir();  // "" is the current directory
// The window's receive command: what the calculator sends next is received into the -receive
// folder (the current directory by default), also when it has already begun to send.
void ArmReceive();
// -send and a file dropped on the window: sent once the calculator answers, after those before.
void SendFile(const std::string& path);
// -get NAME, or -get all: fetched into the -receive folder. On the TI-82 and TI-85, which
// cannot be asked, says so once.
void GetVariable(const std::string& name);
// The cable of mode K: the speaker (or none) and, when the calculator starts to send while a
// receive is armed, that receive, which takes the link over. With none armed the calculator
// has nothing plugged in.
std::unique_ptr<LinkCable> ReceivingCable(std::unique_ptr<LinkCable> speaker);
// Between two periods, in both services: starts, follows and ends the transfers.
void TransferService();
// A script's send (no name) or get of NAME into FILE ("all": every variable, as one group
// file); then, between periods, nothing while it runs and its end ("" or why it failed).
void ScriptTransfer(const std::string& name, const std::string& file);
std::optional<std::string> ScriptTransferEnd();
// A script's receive: waits for what the calculator sends, into FILE (several variables as one
// group file), and ends as ScriptTransferEnd tells.
void ScriptReceive(const std::string& file);
// A transfer runs or waits: a scripted run finishes it before it ends.
bool TransferRunning();
// A send or get of the command line (or of a file dropped on the window) failed.
bool TransfersFailed();
