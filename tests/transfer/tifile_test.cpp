// tifile_test.cpp: our calculator files against libtifiles2's: the same variables written by
// both give the same bytes, each reads what the other writes, our names are the library's,
// and damaged files are refused with their fault named.
#include "transfer/tifile.h"

#include <gtest/gtest.h>

#include "tests/lib/tempdir.h"
#include "tests/transfer/harness.h"
#include "tests/transfer/vars.h"

namespace {

using transfer::TiFile;
using transfer::TiVar;

TiVar ours(const harness::Var& v) { return {v.name, v.type, v.data}; }

// The file libtifiles2 writes for the variables (our comment, the rest of the field cleared).
std::vector<uint8_t> library_file(int model, const std::vector<harness::Var>& vars,
                                  const std::string& path) {
  // An empty vector stands for a file the library could not write, so a caller has to rule that
  // out before it compares bytes.
  return harness::var_file(model, vars, path) ? read_file(path) : std::vector<uint8_t>{};
}

// Each test of each model gets a fixture of its own, and so an empty directory: files written
// under the same name cannot meet.
class Files : public testing::TestWithParam<int> {
 protected:
  const int model = GetParam();
  TempDir dir;
};

// Every type of the model alone, and all of them as one group.
TEST_P(Files, WrittenAsTheLibraryWritesThemAndReadBothWays) {
  std::vector<harness::Var> all;
  for (const vars::Typed& t : vars::every_type(model)) all.push_back(vars::var_of(t));
  std::vector<std::vector<harness::Var>> files;
  // A type without a suffix cannot be a file by itself, so it is covered only by the group pushed
  // last.
  for (const harness::Var& v : all)  // alone where the model has a suffix for it
    if (!transfer::tifile_suffix(model, v.type).empty()) files.push_back({v});
  files.push_back(all);
  for (const auto& vars : files) {
    const std::string suffix = vars.size() == 1 ? transfer::tifile_suffix(model, vars[0].type)
                                                : transfer::group_suffix(model);
    const std::string path = dir / ("f." + suffix);
    const std::vector<uint8_t> theirs = library_file(model, vars, path);
    ASSERT_FALSE(theirs.empty());
    // The comment is part of the bytes compared below, so it has to equal the one the harness has
    // the library write.
    TiFile file{model, "made by the Zelkora tests", {}};
    for (const harness::Var& v : vars) file.vars.push_back(ours(v));
    const std::vector<uint8_t> mine = transfer::write_tifile(file);
    EXPECT_EQ(theirs, mine) << path << " with " << vars.size() << " variables";

    // Reads the library's bytes rather than ours, so that a mistake shared by our writer and
    // reader cannot cancel out.
    const transfer::TiFileRead back = transfer::read_tifile(theirs, model);
    ASSERT_TRUE(back.file) << back.error;
    EXPECT_EQ(file.vars, back.file->vars);
    EXPECT_EQ(file.comment, back.file->comment);
    EXPECT_EQ("", back.warning);

    // Replaces the library's file at the same path; from here on the library reads what we wrote.
    write_file(path, mine);
    const std::vector<harness::Var> read = harness::var_data(model, path);
    ASSERT_EQ(vars.size(), read.size());
    for (size_t i = 0; i < vars.size(); ++i) {
      EXPECT_EQ(vars[i].name, read[i].name);
      EXPECT_EQ(vars[i].type, read[i].type);
      EXPECT_EQ(vars[i].data, read[i].data);
    }
  }
}

TEST_P(Files, SuffixesAndNamesAreTheLibrarys) {
  tifiles_library_init();
  const CalcModel m = harness::calc_model(model);
  for (int type = 0; type < 0x40; ++type) {
    const std::string theirs = tifiles_vartype2fext(m, static_cast<uint8_t>(type));
    // The last letter of the library's suffix decides: b for a backup and ? for an unknown type
    // both have to give an empty suffix on our side, and anything else has to match exactly.
    const bool backup = theirs.back() == 'b', none = theirs.back() == '?';
    EXPECT_EQ(backup || none ? "" : theirs,
              transfer::tifile_suffix(model, static_cast<uint8_t>(type)))
        << "type " << type;
  }
  EXPECT_EQ(tifiles_fext_of_group(m), transfer::group_suffix(model));

  std::vector<TiVar> named;
  for (const vars::Typed& t : vars::every_type(model)) named.push_back({t.name, t.type, {}});
  if (model == 82 || model == 83) {
    // The calculator's tokens: lists, matrices, equations, pictures, databases, strings.
    const struct {
      // The range runs from `from` up to but not including `to`: {0x5D, 0, 6, 1} gives the six
      // names 5D 00 to 5D 05, all of type 1.
      uint8_t first, from, to, type;
    } tokens[] = {{0x5D, 0, 6, 1},       {0x5C, 0, 10, 2},      {0x5E, 0x10, 0x1A, 3},
                  {0x5E, 0x20, 0x2C, 3}, {0x5E, 0x40, 0x46, 3}, {0x5E, 0x80, 0x83, 3},
                  {0x60, 0, 10, 7},      {0x61, 0, 10, 8},      {0xAA, 0, 10, 4}};
    for (const auto& t : tokens)
      for (int k = t.from; k < t.to; ++k)
        named.push_back(
            {std::string{static_cast<char>(t.first), static_cast<char>(k)}, t.type, {}});
    // The literal is in two pieces because A, B and C are hex digits, which the \x escape would
    // otherwise take in.
    named.push_back(
        {"\x5D"
         "ABC",
         1,
         {}});
    named.push_back({"\x5B", 0, {}});
  }
  // A slash cannot stand in a file name, so this checks that both sides replace it alike. The
  // braces around each number keep the choice a uint8_t; a plain int would not compile here as a
  // narrowing conversion.
  named.push_back({"A/B", model == 82 || model == 83 ? uint8_t{5} : uint8_t{0x12}, {}});
  for (const TiVar& v : named) {
    if (transfer::tifile_suffix(model, v.type).empty()) continue;  // not a type of this model
    // Zeroed first: %s stops at the zero byte of a name such as 5D 00, and the second byte is then
    // still the right one.
    VarEntry ve{};
    std::snprintf(ve.name, sizeof ve.name, "%s", v.name.c_str());
    ve.type = v.type;
    // Both strings belong to the caller and are freed by different functions. The checks between
    // are EXPECT, not ASSERT, so a mismatch still reaches the frees.
    char* utf8 = ticonv_varname_to_utf8(m, ve.name, ve.type);
    char* file = tifiles_build_filename(m, &ve);
    EXPECT_EQ(utf8, transfer::var_display_name(model, v)) << "type " << int(v.type);
    EXPECT_EQ(file, transfer::tifile_name(model, v)) << "type " << int(v.type);
    ticonv_utf8_free(utf8);
    g_free(file);
  }
}

// Each fault as the reader names it; a wrong checksum alone is read, with a warning.
TEST_P(Files, DamagedFilesAreRefusedWithTheirFault) {
  const vars::Kind k = vars::kinds(model)[0];
  const std::vector<uint8_t> good = transfer::write_tifile({model, "", {ours(k.var)}});
  // Works on a copy, so each case carries only its own damage.
  const auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  const int other = model == 83 ? 86 : 83;
  const struct {
    std::vector<uint8_t> bytes;
    std::string error;
  } cases[] = {
      {{}, "not a calculator file"},
      {{'h', 'e', 'l', 'l', 'o'}, "not a calculator file"},
      {transfer::write_tifile({other, "", {{"A", 0, {1}}}}),
       "a TI-" + std::to_string(other) + " file, but the calculator is a TI-" +
           std::to_string(model)},
      {std::vector<uint8_t>(good.begin(), good.begin() + 40),
       "corrupt file: it ends inside its header"},
      {std::vector<uint8_t>(good.begin(), good.end() - 3),
       "corrupt file: it ends before its data section does"},
      {with([](auto& b) { b.push_back(0); }),
       "corrupt file: it goes on past its data section and checksum"},
      {with([](auto& b) { b[55] = 200; }),
       "corrupt file: the entry at byte 55 has a header that does not fit"},
      {with([](auto& b) {
         // Sets the section length, low byte first at 53 and 54, to 2 and keeps 55 + 2 + 2 bytes:
         // header, section, checksum. The file's size then agrees with its length field, and only
         // the entry is too short.
         b[53] = 2;
         b[54] = 0;
         b.resize(55 + 4);
       }),
       "corrupt file: the entry at byte 55 is cut short"},
      {transfer::write_tifile({model, "", {}}), "the file holds no variable"},
  };
  for (const auto& c : cases) {
    const transfer::TiFileRead r = transfer::read_tifile(c.bytes, model);
    EXPECT_FALSE(r.file) << c.error;
    EXPECT_EQ(c.error, r.error);
  }
  // A backup of the whole calculator is not a variable.
  std::vector<uint8_t> backup = good;
  // The first entry starts at byte 55 with two bytes of header length and two of data length, so
  // 59 is its type. The checksum is left stale, yet the backup has to be what is reported.
  backup[59] = model == 82 ? 0x0F : model == 83 ? 0x13 : 0x1D;
  EXPECT_EQ("a backup of a whole calculator: only variables and groups can be sent here",
            transfer::read_tifile(backup, model).error);

  std::vector<uint8_t> sum = good;
  // Flipping one bit of the stored checksum makes it wrong for certain and leaves the data alone,
  // which is why the data can still be compared below.
  sum.back() ^= 0x01;
  const transfer::TiFileRead r = transfer::read_tifile(sum, model);
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_NE(std::string::npos, r.warning.find("its stored checksum is ")) << r.warning;
  EXPECT_EQ(k.var.data, r.file->vars.at(0).data);
}

INSTANTIATE_TEST_SUITE_P(Models, Files, testing::Values(82, 83, 85, 86),
                         [](const auto& info) { return "TI" + std::to_string(info.param); });

}  // namespace
