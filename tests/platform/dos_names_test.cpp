/*
 * Checks the rules that sit between DOS names and host entries. Valid83 decides whether a name
 * fits, MatchDos compares a name with a wildcard pattern, and FindEntry turns an upper-case DOS
 * name into the real spelling in a host folder, giving an empty string when nothing fits.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace ds::platform {
namespace {

TEST(DosNames, TheEightThreeRule) {
  struct Case {
    const char* name;
    bool valid;
    bool as_pattern;
  };
  // A trailing dot with no extension passes, but an empty base does not. Wildcards pass when the
  // second argument asks for a pattern.
  const Case cases[] = {
      {"DRAW.DAT", true, true},    {"A", true, true},        {"ABCDEFGH.XYZ", true, true},
      {"ABCDEFGHI", false, false}, {"A.ABCD", false, false}, {".DAT", false, false},
      {"A.B.C", false, false},     {"A B", false, false},    {"$#&!.~_-", true, true},
      {"*.DAT", false, true},      {"DR?W.*", false, true},  {"", false, false},
      {"A.", true, true},          {"PLOT/1", false, false}, {"C:DRAW", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Valid83(c.name), c.valid) << c.name;
    EXPECT_EQ(Valid83(c.name, true), c.as_pattern) << c.name;
  }
}

TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // DRAW does not match DRAW.DAT because its empty extension has to match too. A question mark may
  // stand for nothing at the end of a part, so DRA? takes DRA, but DR? is one place short for
  // DRAW.
  const Case cases[] = {
      {"*.*", "DRAW.DAT", true},      {"*.*", "README", true},       {"*.DAT", "DRAW.DAT", true},
      {"*.DAT", "DRAW.PIC", false},   {"D*.DAT", "DOOR.DAT", true},  {"D*.DAT", "ADOOR.DAT", false},
      {"DR?W.DAT", "DRAW.DAT", true}, {"DRA?.DAT", "DRA.DAT", true}, {"DR?.DAT", "DRAW.DAT", false},
      {"DRAW", "DRAW.DAT", false},    {"DRAW.*", "DRAW", true},      {"*", "DRAW.DAT", false},
      {"????????.???", "A.B", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchDos(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosNames, AHostEntryIsFoundByItsUpperCaseName) {
  test::TempFolder folder("ds-dos-names");
  std::ofstream(folder.path() / "Draw.dat") << "x";
  std::filesystem::create_directory(folder.path() / "plots");
  EXPECT_EQ(DosUpper("Draw.dat"), "DRAW.DAT");
  EXPECT_EQ(FindEntry(folder.path(), "DRAW.DAT", false), "Draw.dat");
  // With true a folder is wanted, so the plain file of that name is not found.
  EXPECT_EQ(FindEntry(folder.path(), "DRAW.DAT", true), "");
  EXPECT_EQ(FindEntry(folder.path(), "PLOTS", true), "plots");
  EXPECT_EQ(FindEntry(folder.path(), "Draw.dat", false), "");  // the DOS side is upper case
  EXPECT_EQ(FindEntry(folder.path() / "none", "DRAW.DAT", false), "");
}

}  // namespace
}  // namespace ds::platform
