// scripted.cpp: the script front end wired into the program: a scripted run's start and
// service, and the recording that Caps Lock starts and stops in the window.
//
// A scripted run has no window and no pacing: each period's service refreshes the screen,
// follows the file transfers and hands the period to the script, so only emulated time counts
// (but for the transfers, which follow the host's timing). It writes the RAM image only
// when the script says save; SIGINT, SIGTERM and SIGHUP end it with status 2 and nothing
// saved, also while its script is still being read from a FIFO.
//
// A recording starts at a period whose end found the CPU without T-states owed to the next
// one (waiting in HALT, as calculators wait for keys), so that its RAM image, which holds no
// such debt, restarts the CPU exactly; after a second of a busy CPU it starts anyway.
#include "shell/scripted.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "core/z80.h"
#include "display/display.h"
#include "host/files.h"
#include "host/system.h"
#include "machine/hardware.h"
#include "machine/keypad.h"
#include "script/recorder.h"
#include "script/runner.h"
#include "shell/ramimage.h"
#include "shell/session.h"
#include "shell/title.h"
#include "shell/transfers.h"

namespace {

constexpr int START_WAIT_PERIODS = 120;

std::optional<int> script_ended;  // the script's exit status, while a transfer still runs

// Far more than any script; more is another file given by mistake (/dev/zero, a disk image).
constexpr size_t MAX_SCRIPT_BYTES = 16 << 20;

// The whole of a file, or of standard input for "-"; false with errno set (EFBIG: longer
// than a script can be). A pipe is read as well, so that `-script <(...)` works.
bool read_all(const char* name, std::string* text) {
  const bool stdin_ = std::strcmp(name, "-") == 0;
  std::FILE* f = stdin_ ? stdin : std::fopen(name, "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while (text->size() <= MAX_SCRIPT_BYTES && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text->append(buf, n);
  const bool ok = !std::ferror(f) && text->size() <= MAX_SCRIPT_BYTES;
  const int err = text->size() > MAX_SCRIPT_BYTES ? EFBIG : errno;
  if (!stdin_) std::fclose(f);
  errno = err;
  return ok;
}

// The run ends with the script once the transfers it waits for are done: those of the command
// line too, so that a script that ends at once still sends what -send named. A transfer of the
// command line that failed turns an ended script's 0 into 2.
std::optional<int> run_ends() {
  if (!script_ended || TransferRunning()) return std::nullopt;
  if (*script_ended == 0 && TransfersFailed()) return STATUS_SCRIPT_ERROR;
  return script_ended;
}

// --- recording ---------------------------------------------------------------------------------
bool toggle_pending;  // Caps Lock, the menu or Alt+R asked
bool start_pending;
int start_waited;

void start_recording(bool busy) {
  const std::string dir = std::filesystem::path(SAVfilename).parent_path().string();
  Result<std::unique_ptr<Recorder>> r = Recorder::start(dir, ROMfilename, busy);
  if (!r.ok()) {
    std::fprintf(stderr, "Recording not started: %s\n", r.error().c_str());
    ShowTitle("recording NOT started (see the terminal)");
    return;
  }
  session.recording = std::move(r.value());
  TitleKeyRecording("recording to " + session.recording->script_name() + " (Caps Lock stops)");
  std::printf("Recording the keys to %s (Caps Lock stops)\n",
              session.recording->script_name().c_str());
  std::fflush(stdout);
  ShowTitle(nullptr);
}

}  // namespace

std::optional<int> LoadScript(const char* name) {
  std::string text;
  if (std::strcmp(name, "-") == 0 && (host_closed_at_start() & 1)) {
    std::fprintf(stderr, "zelkora: cannot read the script from standard input: it is closed\n");
    return STATUS_SCRIPT_ERROR;
  }
  // A script read from a FIFO or a pipe may wait for its writer: a signal then ends the run
  // as it ends one that runs, with status 2.
  host_install_signals();
  if (!read_all(name, &text)) {
    if (const char* signal = host_quit_signal()) {
      std::fprintf(stderr, "zelkora: the script %s was not read: stopped by %s\n", name, signal);
    } else if (errno == EFBIG) {
      std::fprintf(stderr,
                   "zelkora: cannot read the script %s: longer than a script can be (%zu bytes)\n",
                   name, MAX_SCRIPT_BYTES);
    } else {
      std::fprintf(stderr, "zelkora: cannot read the script %s: %s\n", name, std::strerror(errno));
    }
    return STATUS_SCRIPT_ERROR;
  }
  const bool stdin_ = std::strcmp(name, "-") == 0;
  Result<Script> script =
      parse_script(text, CALC, stdin_ ? "stdin" : name,
                   stdin_ ? "" : std::filesystem::path(name).parent_path().string());
  if (!script.ok()) {
    std::fprintf(stderr, "%s\n", script.error().c_str());
    return STATUS_SCRIPT_ERROR;
  }
  session.script = std::make_unique<ScriptRunner>(
      std::move(script.value()),
      ScriptHost{SaveRAM, LoadRAM, SAVfilename, ScriptTransfer, ScriptTransferEnd, ScriptReceive});
  return std::nullopt;
}

std::optional<int> StartScript() {
  if (!session.script) return std::nullopt;
  script_ended = session.script->start();
  return run_ends();
}

// A run that ends while a transfer runs (one the calculator started, or one of the command
// line) ends once it has finished, so that what was being received is not lost. A signal ends
// it at once; what of the command line it did not carry out is said as the program ends.
std::optional<int> ScriptedService() {
  DrawScreen();
  if (host_quit_requested()) {
    const char* signal = host_quit_signal();
    return session.script->stop(std::string("stopped by ") +
                                (signal ? signal : "a request to quit") +
                                "; the RAM image is not saved");
  }
  TransferService();
  if (!script_ended) script_ended = session.script->period();
  return run_ends();
}

void StartStopKeyRecording() { toggle_pending = true; }

void RecordingService() {
  const bool pressed = std::exchange(toggle_pending, false);
  if (session.recording) {
    // The period counts before Caps Lock ends the recording: the LCD it ends on is this one.
    session.recording->period();
    if (pressed) StopRecording(nullptr);
    return;
  }
  if (pressed) {
    start_pending = !start_pending;
    start_waited = 0;
  }
  if (start_pending && (Z80_ICount == Z80_IPeriod || ++start_waited > START_WAIT_PERIODS)) {
    start_pending = false;
    start_recording(Z80_ICount != Z80_IPeriod);
  }
}

void StopRecording(const char* why) {
  start_pending = false;
  if (!session.recording) return;
  const Status finished = session.recording->finish();
  const std::string name = session.recording->script_name();
  const std::string replay = session.recording->replay();
  session.recording.reset();
  TitleKeyRecording("");
  if (!finished.ok()) {
    std::fprintf(stderr, "Recording %s is incomplete: %s\n", name.c_str(), finished.error.c_str());
    ShowTitle("recording NOT complete (see the terminal)");
    return;
  }
  std::printf("Recorded %s%s%s; replay it with:\n  %s\n", name.c_str(), why ? ": stopped as " : "",
              why ? why : "", replay.c_str());
  std::fflush(stdout);
  ShowTitle(nullptr);
}
