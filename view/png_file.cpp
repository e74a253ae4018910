// png_file.cpp: libpng's simplified reader and writer on bytes in memory; PNG files opened for
// exclusive creation.
#include "view/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// Turns pictures into PNG bytes or files and PNG bytes back into pictures, and picks the numbers
// snapshots are saved under. A picture is encoded wholly in memory before its file is created, so
// a failed encoding leaves the disk untouched. write_lcd_pngs runs the whole chain: next_number
// scans the directory, numbered_name builds the paths, and write_png encodes and stores each
// picture. Failures of libpng and of the file come back as messages, and no state is kept between
// calls.
struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Removes the file it names unless kept: a failed write leaves nothing behind.
class Unfinished {
 public:
  explicit Unfinished(std::string path) : path_(std::move(path)) {}
  ~Unfinished() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // An empty path tells the destructor to remove nothing, so this may be called only once the
  // close has succeeded.
  void keep() { path_.clear(); }
  // A copy would remove the file again, even after the other one had been told to keep it.
  Unfinished(const Unfinished&) = delete;
  Unfinished& operator=(const Unfinished&) = delete;

 private:
  std::string path_;
};

}  // namespace

Result<std::vector<uint8_t>> encode_png(const Picture& picture, const std::string& name) {
  if (picture.width <= 0 || picture.height <= 0) return Failure{"no picture to write to " + name};
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  // Alpha is dropped, not blended: a half transparent red is written as full red.
  for (const Rgba& p : picture.pixels) rgb.insert(rgb.end(), {p.r, p.g, p.b});

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // The first call gives the size, the second writes.
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  // With a null buffer libpng only works out the size. The 0 after the pixels means rows packed
  // without gaps, width * 3 bytes each, as rgb was filled.
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
  if (encoded) {
    png.resize(size);
    encoded = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    png.resize(size);
  }
  // libpng can leave a warning here even when it succeeds, so success is judged by encoded alone.
  const std::string why = image.message[0] ? image.message : "the encoder failed";
  png_image_free(&image);
  if (!encoded) return Failure{"could not write " + name + ": " + why};
  return png;
}

Status write_png(const std::string& path, const Picture& picture) {
  Result<std::vector<uint8_t>> png = encode_png(picture, path);
  if (!png.ok()) return Status::failed(png.error());
  std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wbx"));
  if (!f) return Status::failed("could not create " + path + ": " + std::strerror(errno));
  // Set up only after the exclusive create succeeded: any earlier, it would remove a file that was
  // already there.
  Unfinished unfinished(path);
  const std::vector<uint8_t>& bytes = png.value();
  // The last bytes may still be buffered: a full disk shows only at the flush.
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fflush(f.get()) != 0 || std::ferror(f.get())) {
    return Status::failed("could not write " + path + ": " + std::strerror(errno));
  }
  // Closing can still report a write error, which Closer would ignore. release() gives up
  // ownership first, so the file is not closed twice.
  if (std::fclose(f.release()) != 0)
    return Status::failed("could not write " + path + ": " + std::strerror(errno));
  unfinished.keep();
  return {};
}

Result<Picture> decode_png(std::string_view bytes, const std::string& name,
                           const PngSizeCheck& fits) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto failed = [&](std::string why) {
    png_image_free(&image);
    return Failure{"cannot read " + name + ": " + why};
  };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return failed(image.message[0] ? image.message : "not a PNG file");
  // Only the header has been read so far, so the size is known before the pixels are allocated. A
  // refusal goes back in the check's own words, without "cannot read" in front.
  if (fits) {
    if (const std::optional<std::string> refused =
            fits(static_cast<int>(image.width), static_cast<int>(image.height))) {
      png_image_free(&image);
      return Failure{*refused};
    }
  }
  // Must be set between begin and finish: libpng converts the file's own format to this one while
  // it reads the pixels.
  image.format = PNG_FORMAT_RGBA;
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    return failed(image.message[0] ? image.message : "not a PNG file");
  return picture;
}

Result<int> next_number(const std::string& dir, std::string_view stem) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
  if (ec) return Failure{"cannot read the directory " + dir + ": " + ec.message()};
  int highest = 0;
  std::string highest_name;
  const std::string prefix = std::string(stem) + "-";
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    const char* end = name.c_str() + name.size();
    int n = 0;
    const auto [stop, err] = std::from_chars(digits, end, n);
    // At least four characters must parse as the number: "snapshot-12.png" is passed over, and
    // "snapshot-0007-2x.png" counts as 7 because parsing stops at the second dash. A second dash
    // straight after the prefix gives a negative number or zero, which never raises highest.
    if (err == std::errc() && stop - digits >= 4 && n >= highest) {
      highest = n;
      highest_name = name;
    }
  }
  if (highest == std::numeric_limits<int>::max()) {
    return Failure{"no number is left for another " + std::string(stem) + " in " +
                   (dir.empty() ? "." : dir) + ": " + highest_name +
                   " has the largest; rename or remove it"};
  }
  return highest + 1;
}

std::string numbered_name(const std::string& dir, std::string_view stem, int n,
                          std::string_view suffix) {
  // Room for any int: ten digits, a sign and the end mark. Padding to four digits matches what
  // next_number looks for: 7 becomes 0007, 12345 stays whole.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  const std::string name = std::string(stem) + "-" + digits + std::string(suffix);
  return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

Result<std::vector<std::string>> write_lcd_pngs(const std::string& dir, const LcdLevels& lcd,
                                                Palette palette, int scale) {
  // Both files share this one number. If another program takes the name in the meantime, write_png
  // fails instead of replacing that file.
  Result<int> n = next_number(dir, "snapshot");
  if (!n.ok()) return Failure{n.error()};
  std::vector<std::string> names = {numbered_name(dir, "snapshot", n.value(), ".png")};
  if (scale > 1)
    names.push_back(
        numbered_name(dir, "snapshot", n.value(), "-" + std::to_string(scale) + "x.png"));
  for (size_t i = 0; i < names.size(); ++i) {
    const Status s = write_png(names[i], lcd_picture(lcd, palette, i == 0 ? 1 : scale));
    if (!s.ok()) return Failure{s.error};
  }
  return names;
}
