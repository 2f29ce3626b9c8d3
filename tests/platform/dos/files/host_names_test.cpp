// Host names are UTF-8, what the Shell shows and what is typed code page 437:
// each crosses the platform's edge converted, and pure ASCII stays as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/command_fixture.h"
#include "platform/dos/files/host_name.h"

namespace pix::test {
namespace {

// é, É in code page 437.
constexpr const char* kE = "\x82";

class HostNamesTest : public CommandTest {};

TEST_F(HostNamesTest, AccentedNamesShowAndAreReachedInCodePage437) {
  std::filesystem::create_directories(c() + "/Résumé");
  writeFile(c() + "/café.txt", "coffee\n");
  installPixtrim(c());
  processor->execute("dir/w");
  EXPECT_TRUE(shows(std::string("[R") + kE + "sum" + kE + "]"));
  EXPECT_TRUE(shows(std::string("caf") + kE + ".txt"));

  EXPECT_EQ(dos->FindFile(std::string("CAF") + kE + ".TXT"), std::string("caf") + kE + ".txt");
  EXPECT_EQ(dos->FindFile("c*.txt"), std::string("caf") + kE + ".txt");
  processor->execute(std::string("cd r") + kE + "sum" + kE);
  EXPECT_EQ(dos->CurrentDir(), std::string("C:\\R") + kE + "SUM" + kE);
  EXPECT_EQ(dos->hostCurrentDir('C'), c() + "/Résumé");
  EXPECT_EQ(dos->currentComponents('C'), std::vector<std::string>{std::string("R") + kE + "sum" + kE});
  EXPECT_EQ(processor->prompt(), std::string("C:\\R") + kE + "SUM" + kE + ">");

  console->ClearScreen();
  processor->execute(std::string("type \\caf") + kE + ".txt");
  EXPECT_EQ(row(1), "coffee");

  // A child gets UTF-8: a plain word as typed, a path as the host path,
  // the folder of a new file as it is on the host.
  processor->execute(std::string("\\pixtrim ") + kE + "t" + kE + " c:\\caf" + kE + ".txt c:\\r" + kE + "sum" + kE +
                     "\\n" + kE + "e.gif");
  EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"été", c() + "/café.txt", c() + "/Résumé/née.gif"}));
}

TEST_F(HostNamesTest, WhatCodePage437LacksShowsAsQuestionMarksAndAWildcardReachesIt) {
  std::filesystem::create_directories(c() + "/日本");
  writeFile(c() + "/a✓b.txt", "arrow\n");
  writeFile(c() + "/bad\xff.txt", "latin-1\n");
  processor->execute("dir/w");
  EXPECT_TRUE(shows("[??]"));
  EXPECT_TRUE(shows("a?b.txt"));
  EXPECT_TRUE(shows("bad?.txt"));
  EXPECT_EQ(dos->FindFile("a?b.txt"), "a?b.txt");
  EXPECT_EQ(dos->FindFile("bad*.*"), "bad?.txt");
  EXPECT_EQ(dos->FindFile("a*.*"), "a?b.txt");
}

TEST_F(HostNamesTest, ControlCharactersShowAsGlyphsAndNeverBreakADirRow) {
  std::filesystem::create_directories(c() + "/ctl");
  for (const char* name : {"new\nline", "bell\a", "back\bspace", "cr\rname"}) writeFile(c() + "/ctl/" + name, "x");
  for (const char* listing : {"dir ctl", "dir ctl /w"}) {
    console->ClearScreen();
    processor->execute(listing);
    for (const char* name : {"new\nline", "bell\a", "back\bspace", "cr\rname"})
      EXPECT_TRUE(shows(name)) << listing << ": " << testing::PrintToString(std::string(name));
    EXPECT_TRUE(shows("4 file(s)")) << listing;
  }
  // The normal format: a header of six lines, the two dot entries, one row
  // for each name and the two summary lines.
  EXPECT_EQ(row(13), "");
}

TEST(HostNameConversion, BothWaysAndAsciiUnchanged) {
  struct Case {
    std::string host, shown;
  };
  const Case cases[] = {
      {"PIXTRIM.EXE", "PIXTRIM.EXE"},
      {"a b~!.x", "a b~!.x"},
      {"Résumé", "R\x82sum\x82"},
      {"Ärger", "\x8Erger"},
      {"a☺b",
       "a\x01"
       "b"},
      {"€", "?"},
      {"\xe9t\xe9", "?t?"},
      {"\xc3", "?"},
      {"new\nline", "new\nline"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(dosName(k.host), k.shown) << k.host;
    EXPECT_TRUE(namesMatch(k.host, k.shown)) << k.host;
  }
  EXPECT_EQ(hostText("R\x82sum\x82 \x8E"), "Résumé Ä");
  EXPECT_EQ(hostText("plain"), "plain");
  EXPECT_TRUE(namesMatch("Résumé", "r\x82SUM\x82"));
  EXPECT_FALSE(namesMatch("Résumé", "r\x90sum\x82"));  // only ASCII letters fold
}

}  // namespace
}  // namespace pix::test
