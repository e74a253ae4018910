// console.cpp: the terminal the program was started from, through standard input and output,
// with libedit's line editing and history when both are a terminal.
#include "host/console.h"

#include <histedit.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/system.h"

namespace {

constexpr int HISTORY_LINES = 500;

bool word_cut;

bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// --- input that is not a terminal: character by character --------------------------------------

int word_end = EOF;  // the character that ended the last word read

bool read_plain_word(char* buf, size_t size) {
  int c = host_quit_requested() ? EOF : std::getchar();
  while (c != EOF && is_separator(c)) c = std::getchar();
  if (c == EOF) {
    std::clearerr(stdin);
    if (size > 0) buf[0] = '\0';
    return false;
  }
  size_t n = 0;
  for (; c != EOF && !is_separator(c); c = std::getchar()) {
    if (n + 1 < size) {
      buf[n++] = static_cast<char>(c);
    } else {
      word_cut = true;
    }
  }
  word_end = c;
  if (size > 0) buf[n] = '\0';
  return true;
}

// Blanks up to the next word or the line's end are read here; a line end is put back, so
// that asking twice gives the same answer.
bool plain_word_follows() {
  if (word_end == '\n' || word_end == EOF) return false;
  int c = std::getchar();
  while (c != '\n' && c != EOF && is_separator(c)) c = std::getchar();
  if (c == EOF) {
    word_end = EOF;  // left for the next read to see
    return false;
  }
  std::ungetc(c, stdin);
  return c != '\n';
}

// --- a terminal: lines from libedit ------------------------------------------------------------

// Waits for the terminal; false when a request to quit came first, also one that came just
// before the wait (the signals are held until ppoll waits, so none slips in between).
bool wait_for_input() {
  sigset_t quit, before;
  sigemptyset(&quit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&quit, sig);
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  bool ready = false;
  if (!host_quit_requested()) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ready = ppoll(&p, 1, nullptr, &before) > 0;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ready && !host_quit_requested();
}

// A character for libedit, UTF-8 decoded. A signal ends the wait (the request to quit is then
// seen by the program), where libedit's own reader would read on once.
int read_char(EditLine*, wchar_t* out) {
  unsigned char first;
  if (!wait_for_input()) return -1;
  const ssize_t n = read(STDIN_FILENO, &first, 1);
  if (n != 1) return n == 0 ? 0 : -1;
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  wchar_t c = more == 3   ? first & 0x07
              : more == 2 ? first & 0x0F
              : more == 1 ? first & 0x1F
                          : first;
  for (; more > 0; --more) {
    unsigned char next;
    if (read(STDIN_FILENO, &next, 1) != 1) return -1;
    c = static_cast<wchar_t>((c << 6) | (next & 0x3F));
  }
  *out = c;
  return 1;
}

ConsoleCompleter completer;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Tab: the rest of the one word that fits, or of what all that fit share; with nothing to add,
// the words that fit, listed below the line.
unsigned char complete(EditLine* el, int) {
  const LineInfo* line = el_line(el);
  const char* start = line->cursor;
  while (start > line->buffer && !is_separator(static_cast<unsigned char>(start[-1]))) --start;
  const std::string prefix(start, line->cursor);
  if (prefix.empty() || !completer) return CC_ERROR;
  const std::vector<std::string> words = completer(prefix);
  if (words.empty()) return CC_ERROR;
  size_t common = words[0].size();
  for (const std::string& w : words) {
    size_t n = 0;
    while (n < common && n < w.size() && lower(w[n]) == lower(words[0][n])) ++n;
    common = n;
  }
  std::string rest =
      words[0].substr(std::min(prefix.size(), common), common - std::min(prefix.size(), common));
  if (words.size() == 1) rest += ' ';
  if (!rest.empty()) {
    el_insertstr(el, rest.c_str());
    return CC_REFRESH;
  }
  std::string list = "\n";
  for (const std::string& w : words) list += w + "  ";
  std::puts(list.c_str());
  std::fflush(stdout);
  return CC_REDISPLAY;
}

class LineEditor {
 public:
  static std::unique_ptr<LineEditor> open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;
    auto editor = std::unique_ptr<LineEditor>(new LineEditor());
    if (editor->el_ == nullptr || editor->history_ == nullptr) return nullptr;
    return editor;
  }
  ~LineEditor() {
    if (el_) el_end(el_);
    if (history_) history_end(history_);
  }
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // The next line, its line end dropped; false at the end of the input or on a signal.
  bool read_line(const std::string& prompt, std::string* line) {
    prompt_ = prompt;
    std::fflush(stdout);
    int count = 0;
    const char* got = el_gets(el_, &count);
    if (got == nullptr || count <= 0) return false;
    line->assign(got, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    if (line->find_first_not_of(" \t") != std::string::npos) {
      HistEvent ev;
      history(history_, &ev, H_ENTER, line->c_str());
    }
    return true;
  }

 private:
  LineEditor() {
    history_ = history_init();
    el_ = el_init("zelkora", stdin, stdout, stderr);
    if (el_ == nullptr || history_ == nullptr) return;
    HistEvent ev;
    history(history_, &ev, H_SETSIZE, HISTORY_LINES);
    history(history_, &ev, H_SETUNIQUE, 1);
    el_set(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(el_, EL_EDITOR, "emacs");
    el_set(el_, EL_HIST, history, history_);
    el_set(el_, EL_GETCFN, read_char);
    el_set(el_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    // The wide form: the narrow one copies the name and help and never frees them.
    el_wset(el_, EL_ADDFN, L"zelkora-complete", L"complete a symbol's name", complete);
    el_set(el_, EL_BIND, "^I", "zelkora-complete", nullptr);
    el_source(el_, nullptr);
  }

  static char* prompt_of(EditLine* el) {
    void* data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return const_cast<char*>(static_cast<LineEditor*>(data)->prompt_.c_str());
  }

  EditLine* el_ = nullptr;
  History* history_ = nullptr;
  std::string prompt_;
};

struct Terminal {
  bool tried = false;
  std::unique_ptr<LineEditor> editor;
  std::string line;  // the last line read, and how far its words have been taken
  size_t at = 0;
  std::string prompt;  // the last line of the prompt not printed yet
};

Terminal terminal;

LineEditor* editor() {
  if (!terminal.tried) {
    terminal.tried = true;
    terminal.editor = LineEditor::open();
  }
  return terminal.editor.get();
}

size_t next_word_start() {
  size_t i = terminal.at;
  while (i < terminal.line.size() && is_separator(static_cast<unsigned char>(terminal.line[i])))
    ++i;
  return i;
}

bool read_edited_word(LineEditor& e, char* buf, size_t size) {
  size_t start = next_word_start();
  const bool waiting = start < terminal.line.size();
  while (start >= terminal.line.size()) {
    if (!e.read_line(terminal.prompt, &terminal.line)) {
      terminal.line.clear();
      terminal.at = 0;
      terminal.prompt.clear();
      if (size > 0) buf[0] = '\0';
      return false;
    }
    terminal.at = 0;
    start = next_word_start();
  }
  size_t end = start;
  while (end < terminal.line.size() &&
         !is_separator(static_cast<unsigned char>(terminal.line[end])))
    ++end;
  const std::string word = terminal.line.substr(start, end - start);
  terminal.at = end;
  // An answer that was typed ahead is shown at its prompt.
  if (waiting && !terminal.prompt.empty())
    std::printf("%s%s\n", terminal.prompt.c_str(), word.c_str());
  terminal.prompt.clear();
  const size_t n = size > 0 ? std::min(word.size(), size - 1) : 0;
  word_cut = n < word.size();
  if (size > 0) {
    std::memcpy(buf, word.data(), n);
    buf[n] = '\0';
  }
  return true;
}

}  // namespace

void clrscr() {
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}

int console_columns() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void console_prompt(const char* text) {
  if (editor() == nullptr) {
    std::fputs(text, stdout);
    return;
  }
  std::string t = terminal.prompt + text;
  const size_t line_end = t.rfind('\n');
  if (line_end != std::string::npos) {
    std::fwrite(t.data(), 1, line_end + 1, stdout);
    t.erase(0, line_end + 1);
  }
  terminal.prompt = t;
}

bool console_read_word(char* buf, size_t size) {
  std::fflush(stdout);
  word_cut = false;
  if (LineEditor* e = editor()) return read_edited_word(*e, buf, size);
  return read_plain_word(buf, size);
}

void console_complete_with(ConsoleCompleter c) { completer = std::move(c); }

bool console_word_was_cut() { return word_cut; }

bool console_word_follows() {
  if (editor() != nullptr) return next_word_start() < terminal.line.size();
  return plain_word_follows();
}
