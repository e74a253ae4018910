// tempdir.h: a scratch directory per test, removed with everything in it, and whole-file
// reads and writes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Makes a uniquely named directory on construction and deletes its tree on destruction, while the
// free functions move whole files as bytes or text, usually at names built with operator/.
struct TempDir {
  std::filesystem::path path;

  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelkora-XXXXXX";
    // mkdtemp replaces the X's in place, so path is taken afterwards; on failure it stays empty.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // A copy's destructor would delete the directory still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty.
inline std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::string& name, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is flushed before
  // returning.
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_text(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
