// transfer_exports.cpp: the page's link transfers, behind the exported C functions.
#include "web/transfer_exports.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machine/hardware.h"
#include "transfer/host_link.h"
#include "transfer/tifile.h"
#include "web/module.h"

namespace {

using transfer::HostLink;

std::unique_ptr<HostLink> host;
uint64_t last_periods;
std::vector<uint8_t> file_in(transfer::TIFILE_MAX_BYTES);
std::vector<uint8_t> file_out;
std::string out_name, text;
std::string doing;    // "sending PROG.83p", "get PROG", "receiving from the calculator"
std::string warning;  // of the file being sent
std::string refused;  // why the last start was refused
bool collect;         // the transfer under way may bring variables to hand out
bool all;             // they are all the calculator's: a group

// The page's link, for the model that runs now: a calculator powered on afresh (its period
// count starts again) has a link port with nothing attached.
HostLink& link() {
  const auto periods = static_cast<uint64_t>(zk_periods());
  // A count lower than at the last look means a power on in between: 5000 and then 0 makes a new
  // link even for the same model. The old session's texts go with it; file_out stays, so a file
  // already received can still be fetched.
  if (!host || host->model() != CALC || periods < last_periods) {
    host = std::make_unique<HostLink>(CALC);
    doing.clear();
    warning.clear();
    refused.clear();
  }
  // zk_transfer_step passes this to the link as the present time, so it has to call link() first.
  last_periods = periods;
  return *host;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Gives the 0 that the caller returns. The reason stays until a transfer starts or the link is
// made again, and meanwhile it replaces the link's own state and message in zk_transfer_status.
int refuse(const std::string& why) {
  refused = why;
  doing.clear();
  return 0;
}

// `ok` is the link's answer to a start the caller has already tried. Only a successful start drops
// the file received before. `warning` is left alone, since zk_send sets it just before and the
// other starts clear it themselves.
int started(bool ok, const std::string& what) {
  if (!ok) return refuse(link().message());
  refused.clear();
  doing = what;
  file_out.clear();
  out_name.clear();
  collect = true;
  return 1;
}

}  // namespace

extern "C" {

uint8_t* zk_file_buffer() { return file_in.data(); }
int zk_file_capacity() { return static_cast<int>(file_in.size()); }

int zk_send(int size, const char* name) {
  HostLink& h = link();
  const std::string file = name;
  // Checked before the file is read, because read_tifile is given a view of this length on the
  // buffer.
  if (size < 0 || static_cast<size_t>(size) > file_in.size()) {
    return refuse(file + " is " + std::to_string(size) +
                  " bytes: larger than any calculator file (" + std::to_string(file_in.size()) +
                  " bytes at most)");
  }
  const transfer::TiFileRead r =
      transfer::read_tifile({file_in.data(), static_cast<size_t>(size)}, h.model());
  if (!r.file) return refuse(file + ": " + r.error);
  warning = r.warning.empty() ? "" : file + ": " + r.warning;
  return started(h.send(r.file->vars, file), "sending " + file);
}

int zk_list() {
  warning.clear();
  return started(link().list(), "list");
}

int zk_get(const char* name) {
  warning.clear();
  const std::string n = name;
  HostLink& h = link();
  all = n == "all";
  return started(all ? h.get_all() : h.get(n), "get " + n);
}

int zk_receive() {
  warning.clear();
  all = false;
  return started(link().receive(), "receiving from the calculator");
}

void zk_cancel_transfer() { link().cancel(); }

int zk_transfer_step() {
  HostLink& h = link();
  h.step(last_periods);
  const int state = static_cast<int>(h.state());
  // `collect` makes the end count once: the first call that finds the link no longer busy builds
  // the file, and later calls only report the state.
  if (!collect || h.busy()) return state;
  collect = false;
  // With nothing received, file_out stays empty as started() left it, and zk_received_size gives
  // 0.
  if (h.received().empty()) return state;
  // What came, as the file the user downloads.
  transfer::TiFile f{h.model(), "Received by Zelkora", h.received()};
  file_out = transfer::write_tifile(f);
  // A lone variable takes its own file name, except after "all", where even a single one is named
  // as a group.
  out_name = f.vars.size() == 1 && !all ? transfer::tifile_name(h.model(), f.vars[0])
                                        : "variables." + transfer::group_suffix(h.model());
  return state;
}

const char* zk_transfer_status() {
  HostLink& h = link();
  static constexpr const char* STATES[] = {"idle", "running", "done", "failed"};
  std::string message = refused.empty() ? h.message() : refused;
  const char* state = refused.empty() ? STATES[static_cast<int>(h.state())] : "refused";
  // The desktop's progress line: "sending PROG.83p: PROG 40%".
  std::string progress = doing;
  if (!doing.empty()) {
    if (!h.label().empty()) progress += ": " + h.label();
    // The product is taken in 64 bits before the division, so large counts do not overflow and the
    // fraction is not lost early: 3 of 8 gives 37%. The test of the total keeps out a division by
    // zero.
    if (h.total() > 0) progress += " " + std::to_string(h.done() * 100ull / h.total()) + "%";
    if (h.label().empty() && h.total() == 0) progress += ": waiting for the calculator";
  }
  text = "{\"state\":" + json_string(state) + ",\"message\":" + json_string(message) +
         ",\"warning\":" + json_string(warning) + ",\"progress\":" + json_string(progress) + "}";
  return text.c_str();
}

const char* zk_listed() {
  HostLink& h = link();
  text = "[";
  for (const HostLink::Listed& v : h.listed()) {
    // The listing gives a name, type and size but no contents, so the data is left empty; `var`
    // serves only to work out the display name and the file name.
    const transfer::TiVar var{v.name, v.type, {}};
    // The opening bracket alone is one character, so a longer text already holds an entry and
    // needs a comma.
    text += (text.size() > 1 ? "," : "") + std::string("{\"name\":") +
            json_string(transfer::var_display_name(h.model(), var)) +
            ",\"type\":" + std::to_string(v.type) + ",\"size\":" + std::to_string(v.size) +
            ",\"file\":" + json_string(transfer::tifile_name(h.model(), var)) + "}";
  }
  text += "]";
  return text.c_str();
}

int zk_received_size() { return static_cast<int>(file_out.size()); }
const uint8_t* zk_received_bytes() { return file_out.data(); }
const char* zk_received_name() { return out_name.c_str(); }

}  // extern "C"
