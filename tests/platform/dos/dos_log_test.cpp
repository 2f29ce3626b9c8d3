// The usage log as file 1.
#include <dirent.h>

#include <filesystem>

#include "dos_fixture.h"

namespace pix {
namespace {

using test::errorOf;
namespace fs = std::filesystem;

struct DosLogTest : test::DosFixture {
  // Asks AtLogEnd before each read, because ReadLogLine raises InputPastEnd once the lines are
  // used up.
  std::vector<std::string> readAll(Dos& dos) {
    std::vector<std::string> lines;
    while (!dos.AtLogEnd()) lines.push_back(dos.ReadLogLine());
    return lines;
  }
};

// The count takes in the dot entries and the descriptor opendir itself holds, so only the
// difference between two counts means anything.
int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

TEST_F(DosLogTest, ReadsTheLogThroughADoubledBackslashAndOpensAgainAfterClosing) {
  // The lone CR ends "second", and the Ctrl-Z after it ends the log, so "hidden" is not read.
  tmp.write("d/PixTrim.Use", "first\r\nsecond\r\x1Ahidden\r\n");
  auto dos = start();
  dos->OpenLog("D:\\\\pixtrim.use");
  // The refused second open leaves the first one as it was: reading still starts at "first".
  EXPECT_EQ(errorOf([&] { dos->OpenLog("D:\\pixtrim.use"); }), err::FileAlreadyOpen);
  EXPECT_EQ(readAll(*dos), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(errorOf([&] { dos->ReadLogLine(); }), err::InputPastEnd);
  dos->CloseFiles();
  EXPECT_EQ(errorOf([&] { dos->AtLogEnd(); }), err::IllegalFunctionCall);
  dos->ChangeDrive("D");
  dos->OpenLog("PIXTRIM.USE");
  EXPECT_EQ(dos->ReadLogLine(), "first");
  dos->CloseFiles();
}

TEST_F(DosLogTest, OpenFailuresCarryTheirNumbers) {
  tmp.write("c/file.txt", "x");
  tmp.mkdir("c/Folder");
  auto dos = start();
  struct Case {
    const char* path;
    int error;
  };
  // A last name that is not there is FileNotFound and a folder on the way PathNotFound; a folder
  // opened as a file, or a file used as a folder, is PathFileAccess.
  const Case cases[] = {
      {"C:\\missing.use", err::FileNotFound},
      {"nodir\\pixtrim.use", err::PathNotFound},
      {"C:\\folder", err::PathFileAccess},
      {"C:\\", err::PathFileAccess},
      {"file.txt\\pixtrim.use", err::PathFileAccess},
      {"file.txt\\", err::PathFileAccess},
      {"Q:\\pixtrim.use", err::DeviceUnavailable},
      {"pix*.use", err::BadFileName},
      {"pix<.use", err::BadFileName},
      {"E:\\pixtrim.use", err::DiskNotReady},
  };
  for (const Case& k : cases) EXPECT_EQ(errorOf([&] { dos->OpenLog(k.path); }), k.error) << k.path;
  dos->OpenLog("file.txt");  // none of those left a file open
  dos->CloseFiles();
}

TEST_F(DosLogTest, AMediumTakenOutWhileReadingIsNotReadyUntilItIsBack) {
  tmp.write("d/pixtrim.use", "one\r\ntwo\r\n");
  auto dos = start();
  dos->OpenLog("D:\\pixtrim.use");
  EXPECT_EQ(dos->ReadLogLine(), "one");
  dos->eject('D');
  EXPECT_EQ(errorOf([&] { dos->AtLogEnd(); }), err::DiskNotReady);
  EXPECT_EQ(errorOf([&] { dos->ReadLogLine(); }), err::DiskNotReady);
  // The read position outlasts the medium change, so the next line is "two" and not "one" again.
  dos->insert('D');
  EXPECT_EQ(dos->ReadLogLine(), "two");
  EXPECT_TRUE(dos->AtLogEnd());
  dos->CloseFiles();
}

TEST_F(DosLogTest, AnOpenLogReadsOnWhenItsHostFolderGoesButANewOpenIsNotReady) {
  tmp.write("d/pixtrim.use", "one\r\ntwo\r\n");
  auto dos = start();
  dos->OpenLog("D:\\pixtrim.use");
  EXPECT_EQ(dos->ReadLogLine(), "one");
  // A POSIX host keeps a removed file readable through a descriptor already open. That differs
  // from eject, which stops reads on the open log too.
  fs::remove_all(d);
  EXPECT_EQ(dos->ReadLogLine(), "two");
  EXPECT_TRUE(dos->AtLogEnd());
  dos->CloseFiles();
  EXPECT_EQ(errorOf([&] { dos->OpenLog("D:\\pixtrim.use"); }), err::DiskNotReady);
}

TEST_F(DosLogTest, TheLogIsClosedOnEveryWayOut) {
  tmp.write("c/pixtrim.use", "a\r\n");
  const int before = openDescriptors();
  {
    auto dos = start();
    for (int i = 0; i < 3; ++i) {
      dos->OpenLog("pixtrim.use");
      dos->CloseFiles();
    }
    EXPECT_EQ(openDescriptors(), before);
    dos->OpenLog("pixtrim.use");
    // An open log costs exactly one descriptor, and destroying Dos has to give it back without
    // CloseFiles.
    EXPECT_EQ(openDescriptors(), before + 1);
  }  // still open when DOS goes away
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace pix
