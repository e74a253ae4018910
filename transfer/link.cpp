// link.cpp: the protocol driver: sends, receives, gets, screenshots and pings through
// libticalcs2, on the cable of cable.h, with the files of calc_file.h.
#include "transfer/link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/files.h"
#include "transfer/cable.h"
#include "transfer/calc_file.h"
#include "transfer/library.h"
#include "transfer/received.h"

namespace transfer {

namespace {

// The library writes the comment field whole, and fills it with a dated text of its own when it
// makes a file's content: the text goes in with NULs to the field's end, so that nothing of the
// old one is left behind it and the same variable makes the same file.
template <size_t N>
void set_comment(char (&field)[N], const std::string& text) {
  std::fill(field, field + N, '\0');
  // At most N - 1 bytes are copied, so a longer text is cut and the field still ends in a NUL.
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The names a received variable may go to: dir/PROG.83p, then dir/PROG-1.83p, ...
struct FileNames {
  // ext keeps its dot and is empty when the built name has none, so in() can put "-1" between the
  // two parts without looking at the name again.
  std::string stem, ext;
  Names in(const std::string& dir) const {
    // dir and the object are captured by value, so the function stays usable after the FileNames
    // is gone. It never returns "", so the search for a free name ends only with a success or with
    // a fault other than EEXIST.
    return [=, *this](int n) {
      return (std::filesystem::path(dir) /
              (n == 0 ? stem + ext : stem + "-" + std::to_string(n) + ext))
          .string();
    };
  }
};

// Splits the library's name at its last dot: "PROG.83p" gives "PROG" and ".83p". With nothing
// before the dot, ".83p" gives "variable" and ".83p"; a null name gives "variable" with no suffix.
FileNames names_for(CalcModel m, const VarEntry& ve) {
  char* built = tifiles_build_filename(m, &ve);
  std::string name = built ? built : "variable";
  if (built) g_free(built);
  const size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (stem.empty()) stem = "variable";
  return {stem, dot == std::string::npos ? "" : name.substr(dot)};
}

// Writes each variable of content to a file of its own in dir, under a name nothing has.
bool write_entries(CalcModel m, const FileContent& content, const std::string& dir,
                   std::vector<std::string>& files, std::string& error) {
  // Stops at the first variable that cannot be written; those placed before it stay on disk and in
  // files.
  for (unsigned i = 0; i < content.num_entries; ++i) {
    const VarEntry& ve = *content.entries[i];
    Regular one(tifiles_content_create_regular(m));
    // The entry is duplicated because a content owns the entries added to it, and content still
    // owns ve.
    tifiles_content_add_entry(one.get(), tifiles_ve_dup(const_cast<VarEntry*>(&ve)));
    set_comment(one->comment, "Received by Zelkora");
    const LibraryWrite write = [&](const std::string& path) {
      const int err = tifiles_file_write_regular(path.c_str(), one.get(), nullptr);
      return err ? library_message(err) : std::string();
    };
    const FileNames names = names_for(m, ve);
    std::string file;
    // A returned string is the failure, nothing is success. The file read back is compared with ve
    // itself, not with the duplicate that was written.
    if (std::optional<std::string> why =
            place_library_file(m, names.ext, write, {&ve}, names.in(dir), &file)) {
      error = *why;
      return false;
    }
    files.push_back(file);
  }
  return true;
}

Outcome failed(std::string message) { return {false, std::move(message), {}}; }

// The TI-83 and TI-86 libraries have no receive for what the calculator sends from its own
// link menu; this is that exchange on their packet functions, as the TI-82/85 libraries do it:
// VAR -> ACK, CTS; ACK; DATA -> ACK; then the next VAR, or EOT -> ACK.
int recv_sent(CalcHandle* h, int model, FileContent* content, const std::atomic<bool>& cancelled) {
  // The caller owns content and gets 0 or a library error code. Entries are added one at a time as
  // they arrive, so on an error content may already hold some.
  const bool ti83 = model == 83;  // else the TI-86, on the TI-85 packet functions
  const auto send_ack = [&] { return ti83 ? ti82_send_ACK(h) : ti85_send_ACK(h); };
  const auto send_cts = [&] { return ti83 ? ti82_send_CTS(h) : ti85_send_CTS(h); };
  const auto recv_ack = [&] {
    return ti83 ? ti82_recv_ACK(h, nullptr) : ti85_recv_ACK(h, nullptr);
  };
  for (;;) {
    uint16_t size = 0;
    uint8_t type = 0;
    char name[VARNAME_MAX] = {};
    int err;
    // Until the first variable has come, a timeout only means that nobody has pressed send yet, so
    // the wait is repeated, with a look at cancelled before each try. Once an entry is held, a
    // timeout leaves the loop.
    do {
      if (cancelled) return CALC_ABORT;
      err = ti83 ? ti82_recv_VAR(h, &size, &type, name) : ti85_recv_VAR(h, &size, &type, name);
    } while (err == CABLE_READ_TIMEOUT && content->num_entries == 0);
    // The end of the transmission is acknowledged too, and the result of that ACK becomes the
    // result of the whole exchange.
    if (err == CALC_EOT) return send_ack();
    if (err == CABLE_READ_TIMEOUT) return 0;  // what came is whole; only its EOT is missing
    // The || chain runs the steps in protocol order and stops at the first nonzero code, which err
    // then holds. The calculator's ACK of the CTS must be read here, or it would be taken for the
    // start of the data packet.
    if (err || (err = send_ack()) || (err = send_cts()) || (err = recv_ack())) return err;
    // The length of a packet is 16 bits, at most 65535, so this buffer holds any data the packet
    // can announce. ve->size is set below from the length that really arrived.
    VarEntry* ve = tifiles_ve_create_alloc_data(65536);
    uint16_t length = 0;
    err = ti83 ? ti82_recv_XDP(h, &length, ve->data) : ti85_recv_XDP(h, &length, ve->data);
    // Until it is added to content the entry belongs to this function, so a failed data packet or
    // ACK must delete it here.
    if (err || (err = send_ack())) {
      tifiles_ve_delete(ve);
      return err;
    }
    std::snprintf(ve->name, sizeof ve->name, "%s", name);
    ve->type = type;
    ve->size = length;
    tifiles_content_add_entry(content, ve);
  }
}

}  // namespace

// --- free functions ------------------------------------------------------------------------
bool has_silent_link(int model) { return model == 83 || model == 86; }

std::optional<std::string> write_group(const std::vector<std::string>& files,
                                       const std::string& path) {
  init_libraries();
  std::vector<char*> names;
  for (const std::string& f : files) names.push_back(const_cast<char*>(f.c_str()));
  // The library finds the end of the list by this null pointer. The others point into the strings
  // of files, which must stay unchanged until the group is written.
  names.push_back(nullptr);
  // What the group must hold: the variables of the files, in order.
  const CalcModel m = files.empty() ? CALC_NONE : tifiles_file_get_model(files.front().c_str());
  // parts owns what expected points to, so it has to live until place_library_file has made its
  // comparison. Growing the vector moves only the owners, not the contents, and the pointers stay
  // good.
  std::vector<Regular> parts;
  std::vector<const VarEntry*> expected;
  for (const std::string& f : files) {
    parts.emplace_back(tifiles_content_create_regular(m));
    if (tifiles_file_read_regular(f.c_str(), parts.back().get()) != 0) {
      (void)parts.back().release();  // the library freed it
      return "could not read " + f;
    }
    for (unsigned i = 0; i < parts.back()->num_entries; ++i)
      expected.push_back(parts.back()->entries[i]);
  }
  const LibraryWrite write = [&](const std::string& made) {
    const int err = tifiles_group_files(names.data(), made.c_str());
    return err ? library_message(err) : std::string();
  };
  std::string placed;
  // Only n = 0 has a name, so a file already at path ends the search with "File exists" instead of
  // leading to a numbered name.
  return place_library_file(
      m, std::string(".") + tifiles_fext_of_group(m), write, expected,
      [&](int n) { return n == 0 ? path : std::string(); }, &placed);
}

std::optional<std::string> write_variable(int model, const Variable& var,
                                          const std::string& comment, const std::string& path) {
  const CalcModel m = calc_model(model);
  if (m == CALC_NONE) return "no such calculator: TI-" + std::to_string(model);
  // A size of 65535 passes and 65536 does not; the check also keeps the casts to 32 bits below
  // from losing anything.
  if (var.data.size() > 0xFFFF) return "the variable's data is longer than 65535 bytes";
  init_libraries();
  namespace fs = std::filesystem;
  std::error_code ec;
  // A missing path passes, and so does one that cannot be examined, since exists() then gives
  // false; the write below reports the reason for that one. A directory is refused before anything
  // is made.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
    return path + ": there is something else under that name, not a file";
  Regular content(tifiles_content_create_regular(m));
  VarEntry* ve = tifiles_ve_create_alloc_data(static_cast<uint32_t>(var.data.size()));
  std::snprintf(ve->name, sizeof ve->name, "%s", var.name.c_str());
  ve->type = var.type;
  ve->size = static_cast<uint32_t>(var.data.size());
  std::copy(var.data.begin(), var.data.end(), ve->data);
  // content owns the entry from here on; ve stays valid as a plain pointer for the comparison
  // below because content outlives it.
  tifiles_content_add_entry(content.get(), ve);
  set_comment(content->comment, comment);
  // Checked as it is written, and replacing the file whole: a full disk keeps the old one.
  const LibraryWrite write = [&](const std::string& made) {
    const int err = tifiles_file_write_regular(made.c_str(), content.get(), nullptr);
    return err ? library_message(err) : std::string();
  };
  // The suffix comes from the model and the variable's type, not from path, so the user may give
  // the file any name while the library still sees the kind it expects.
  if (const std::optional<std::string> why = replace_by_library_file(
          m, std::string(".") + tifiles_vartype2fext(m, ve->type), write, {ve}, path))
    return path + ": cannot be written (" + *why + ")";
  return std::nullopt;
}

// --- Link ------------------------------------------------------------------------------------
Link::Link(int model, ByteChannel& channel)
    : model_(model), channel_(channel), impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type: the unique_ptr needs that to delete it, and the
// header only declares it.
Link::~Link() = default;

std::unique_ptr<Link> Link::open(int model, ByteChannel& channel, std::string& error) {
  const CalcModel m = calc_model(model);
  if (m == CALC_NONE) {
    error = "no such calculator: TI-" + std::to_string(model);
    return nullptr;
  }
  init_libraries();
  // The constructor is private, so make_unique cannot be used. The object stays at this heap
  // address, which matters because the cable handle keeps a pointer to it.
  std::unique_ptr<Link> link(new Link(model, channel));
  Impl& impl = *link->impl_;
  impl.cable = ticables_handle_new(CABLE_NUL, PORT_1);
  impl.calc = ticalcs_handle_new(m);
  if (!impl.cable || !impl.calc) {
    error = "the TI link libraries could not make a " + model_name(m) + " link";
    return nullptr;
  }
  // The handle is made as the null cable and then given our function table, with the Link in a
  // private field where those functions can find it. This comes before the attach below, which
  // opens the cable through that table.
  impl.cable->cable = &kCable;
  impl.cable->priv3 = link.get();
  ticables_options_set_timeout(impl.cable, DEFAULT_TIMEOUT_TENTHS);
  impl.update.start = impl.update.stop = &CableAccess::idle;
  impl.update.refresh = impl.update.pbar = impl.update.label = &CableAccess::progress;
  ticalcs_update_set(impl.calc, &impl.update);
  const int err = ticalcs_cable_attach(impl.calc, impl.cable);
  if (err) {
    error = "cannot attach the link: " + library_message(err);
    return nullptr;
  }
  return link;
}

void Link::set_timeout(std::chrono::milliseconds timeout) {
  // Rounds up to the library's unit of a tenth of a second: 1500 ms gives 15, 1501 ms gives 16 and
  // 1 ms gives 1. timeout_ms takes the rounded value, so both sides wait equally long.
  const auto tenths = static_cast<unsigned>((timeout.count() + 99) / 100);
  impl_->timeout_ms = tenths * 100;
  ticables_options_set_timeout(impl_->cable, tenths);
}

void Link::cancel() {
  // The flag is set first, so a transfer ended by either of the next two steps already finds it
  // when it words its failure. recv_sent() and fetch() read it directly; the library looks at
  // update.cancel.
  cancelled_ = true;
  impl_->update.cancel = 1;
  channel_.cancel();
}

Outcome Link::send(const std::string& path) {
  // The file is loaded before the cable is taken, so a bad file fails without a byte sent.
  Loaded l = load(path, model_);
  if (!l.error.empty()) return failed(l.error);
  CableAccess::Running running(*this);
  int err = 0;
  std::string what;
  if (l.backup) {
    err = ticalcs_calc_send_backup(impl_->calc, l.backup.get());
    what = "the backup";
  } else {
    const unsigned n = l.regular->num_entries;
    // The models with a silent link take the normal mode; the others are sent to with
    // MODE_SEND_ONE_VAR.
    const int mode = has_silent_link(model_) ? MODE_NORMAL : MODE_SEND_ONE_VAR;
    err = ticalcs_calc_send_var(impl_->calc, static_cast<CalcMode>(mode), l.regular.get());
    what = n == 1 ? utf8_name(calc_model(model_), *l.regular->entries[0])
                  : std::to_string(n) + " variables";
  }
  if (err) {
    Outcome o = failed("send " + path + " failed: " + describe_failure(err, cancelled_));
    // The warnings go out with a failure as well, since a wrong stored checksum may help to
    // explain it.
    o.warnings = l.warnings;
    return o;
  }
  return {true, "sent " + path + " (" + what + ")", {}, l.warnings};
}

Outcome Link::receive(const std::string& dir, std::chrono::milliseconds wait) {
  CableAccess::Running running(*this, false);
  deadline_ = std::chrono::steady_clock::now() + wait;
  const CalcModel m = calc_model(model_);
  Regular content(tifiles_content_create_regular(m));
  VarEntry* ve = nullptr;
  // The library's own receive is used where it has one; recv_sent() stands in for the other models
  // and fills the same content.
  const bool library_can = ticalcs_calc_features(impl_->calc) & FTS_NONSILENT;
  const int err = library_can
                      ? ticalcs_calc_recv_var_ns(impl_->calc, MODE_NORMAL, content.get(), &ve)
                      : recv_sent(impl_->calc, model_, content.get(), cancelled_);
  if (ve) tifiles_ve_delete(ve);  // the library's copy of the last entry
  if (err) {
    // An abort that cancel() did not ask for means the wait ran out, so it gets a message of its
    // own.
    if (err == CALC_ABORT && !cancelled_)
      return failed("receive failed: the calculator sent nothing");
    return failed("receive failed: " + describe_failure(err, cancelled_));
  }
  Outcome out{true, "", {}};
  std::string error;
  if (!write_entries(m, *content, dir, out.files, error)) return failed("receive failed: " + error);
  out.message = "received";
  for (const std::string& f : out.files) out.message += " " + f;
  return out;
}

Outcome Link::ping() {
  if (ticalcs_calc_features(impl_->calc) & OPS_ISREADY) {
    // Held only in this branch, which returns; screenshot() below makes its own, so the two are
    // never nested.
    CableAccess::Running running(*this);
    const int err = ticalcs_calc_isready(impl_->calc);
    if (err) return failed("the calculator is not ready: " + describe_failure(err, cancelled_));
    return {true, "the calculator is ready", {}};
  }
  std::vector<uint8_t> pixels;
  Outcome o = screenshot(pixels);
  const std::string asked = "screenshot failed: ";
  // Drops the inner prefix so that the message reads "the calculator is not ready: <reason>" and
  // does not name a screenshot the user never asked for.
  if (o.message.rfind(asked, 0) == 0) o.message.erase(0, asked.size());
  if (!o.ok) return failed("the calculator is not ready: " + o.message);
  return {true, "the calculator is ready", {}};
}

Outcome Link::screenshot(std::vector<uint8_t>& pixels) {
  CableAccess::Running running(*this);
  CalcScreenCoord sc{};
  sc.format = SCREEN_CLIPPED;
  uint8_t* bitmap = nullptr;
  const int err = ticalcs_calc_recv_screen(impl_->calc, &sc, &bitmap);
  if (err) return failed("screenshot failed: " + describe_failure(err, cancelled_));
  // One bit a pixel: 96 x 64 makes 768 bytes and 128 x 64 makes 1024. The copy is taken before the
  // library's bitmap is freed; on a failure pixels is left as it was.
  pixels.assign(bitmap, bitmap + static_cast<size_t>(sc.width) * sc.height / 8);
  ticalcs_free_screen(bitmap);
  return {true, "screenshot " + std::to_string(sc.width) + " x " + std::to_string(sc.height), {}};
}

Outcome Link::get(const std::string& name, const std::string& dir) {
  return fetch(name, dir, false);
}

Outcome Link::get_all(const std::string& dir) { return fetch("", dir, true); }

Outcome Link::fetch(const std::string& name, const std::string& dir, bool every) {
  const CalcModel m = calc_model(model_);
  const std::string what = every ? "all" : name;
  if (!has_silent_link(model_))
    return failed("get " + what + ": the " + model_name(m) +
                  " has no silent link; send the variable from the calculator's link menu "
                  "instead (it is received into the -receive folder)");
  CableAccess::Running running(*this);
  GNode* vars = nullptr;
  GNode* apps = nullptr;
  int err = ticalcs_calc_get_dirlist(impl_->calc, &vars, &apps);
  if (err) return failed("get " + what + " failed: " + describe_failure(err, cancelled_));
  // Frees both lists on every way out. The entries in listed and wanted point into them, so they
  // must last until the final request is done.
  struct Trees {
    GNode*& a;
    GNode*& b;
    ~Trees() {
      ticalcs_dirlist_destroy(&a);
      ticalcs_dirlist_destroy(&b);
    }
  } trees{vars, apps};

  std::vector<VarEntry*> listed;
  // The tree has two levels, folders and then their variables; a null tree simply gives an empty
  // list.
  for (GNode* folder = vars ? g_node_first_child(vars) : nullptr; folder;
       folder = g_node_next_sibling(folder))
    for (GNode* n = g_node_first_child(folder); n; n = g_node_next_sibling(n))
      if (auto* ve = static_cast<VarEntry*>(n->data)) listed.push_back(ve);
  // The calculator's list and the library's own entries for the settings may name one
  // variable twice.
  std::vector<VarEntry*> wanted;
  for (VarEntry* ve : listed) {
    // The type counts as well as the name: two variables of one name but different types are both
    // kept.
    const bool again = std::any_of(wanted.begin(), wanted.end(), [&](const VarEntry* w) {
      return w->type == ve->type && std::strcmp(w->name, ve->name) == 0;
    });
    if (!again && (every || names(m, name, *ve))) wanted.push_back(ve);
  }
  if (wanted.empty())
    return every ? Outcome{true, "get all: the calculator holds no variable", {}}
                 : failed("get " + name + ": the calculator has no variable of that name");
  // One name can match variables of several types; choose() settles on one, so a plain get makes a
  // single request.
  if (!every) wanted = {choose(model_, name, wanted)};

  Outcome out{true, "", {}};
  std::string missed;
  for (VarEntry* ve : wanted) {
    Regular content(tifiles_content_create_regular(m));
    err = ticalcs_calc_recv_var(impl_->calc, MODE_NORMAL, content.get(), ve);
    // Entries the library lists by itself may not exist on the calculator, so in a get_all their
    // refusal is no failure.
    if (every && err == CALC_REFUSED && listed_by_library(model_, ve->type)) continue;
    std::string why;
    if (err == CALC_REFUSED)  // SKIP/EXIT: the library's text speaks of sending
      why = "the calculator declined the request: it holds no such variable";
    else if (err)
      why = describe_failure(err, cancelled_);
    else
      write_entries(m, *content, dir, out.files, why);  // "could not write <file>: <reason>"
    // why is still empty only when the variable was received and written. Otherwise a single get
    // ends at once, while get_all notes the failure and goes on to the next variable.
    if (why.empty()) continue;
    if (!every) return {false, "get " + utf8_name(m, *ve) + " failed: " + why, out.files};
    missed += (missed.empty() ? "" : "; ") + utf8_name(m, *ve) + " (" + why + ")";
    // After a cancel the remaining variables are not asked for.
    if (cancelled_) break;
  }
  out.message = every && out.files.empty() ? "get all: nothing received" : "received";
  for (const std::string& f : out.files) out.message += " " + f;
  // A partial get_all counts as failed but keeps its files: with A written and B declined, the
  // message names A's file first and then "; could not fetch B (...)".
  if (!missed.empty()) {
    out.ok = false;
    out.message += "; could not fetch " + missed;
  }
  return out;
}

}  // namespace transfer
