// The DOS services on real host folders: drives, paths, case, the current directory.
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dos_fixture.h"
#include "platform/trace.h"

namespace pix {
namespace {

namespace fs = std::filesystem;
using test::errorOf;

struct DosTest : test::DosFixture {};

TEST_F(DosTest, StartsInTheDeepestDriveFolderHoldingTheWorkingDirectory) {
  const std::string deep = tmp.mkdir("c/Deep");
  tmp.mkdir("c/Deep/Sub");
  tmp.mkdir("c/Other/Inner");
  // D's folder lies inside C's, so c/Deep/Sub is on both drives. The deeper folder wins, which
  // makes it D:\SUB and not C:\DEEP\SUB, whatever the order in the setting.
  const std::string drives = "D=" + deep + ",C=" + c;
  {
    auto dos = startWith(drives, deep + "/Sub");
    EXPECT_EQ(dos->currentDrive(), 'D');
    EXPECT_EQ(dos->CurrentDir(), "D:\\SUB");
    // A drive that does not hold the working directory starts at its root.
    EXPECT_EQ(dos->CurrentDir("c"), "C:\\");
    EXPECT_EQ(dos->hostCurrentDir('D'), deep + "/Sub");
  }
  {
    auto dos = startWith(drives, c + "/Other/Inner");
    EXPECT_EQ(dos->CurrentDir(), "C:\\OTHER\\INNER");
    // The components keep the host's spelling, while CurrentDir shows the same names in upper
    // case.
    EXPECT_EQ(dos->currentComponents('C'), (std::vector<std::string>{"Other", "Inner"}));
  }
  // Outside every drive: C when mapped, else the first mapped drive, at its root.
  EXPECT_EQ(startWith(drives, tmp.path())->CurrentDir(), "C:\\");
  // First means the lowest letter, not the first in the setting: F is listed before E, yet E is
  // taken.
  EXPECT_EQ(startWith("F=" + d + ",E=" + deep, tmp.path())->CurrentDir(), "E:\\");
  // Two letters on one folder: C wins.
  EXPECT_EQ(startWith("B=" + c + ",C=" + c, c + "/Other")->CurrentDir(), "C:\\OTHER");
  // A drive folder named through a link still holds the real working directory.
  fs::create_directory_symlink(c, tmp.path() + "/clink");
  auto linked = startWith("G=" + tmp.path() + "/clink", c + "/Other");
  EXPECT_EQ(linked->CurrentDir(), "G:\\OTHER");
  // The match is made on real paths, but the host path handed back still begins with the folder as
  // it was mapped, link and all.
  EXPECT_EQ(linked->hostCurrentDir('G'), tmp.path() + "/clink/Other");
}

TEST_F(DosTest, ResolvesWithoutRegardToCaseAndPrefersAnExactMatch) {
  tmp.write("c/Tools/Gif/PixTrim.EXE", "x");
  auto dos = start();
  dos->ChangeDir("\\tools\\GIF");
  EXPECT_EQ(dos->CurrentDir(), "C:\\TOOLS\\GIF");
  EXPECT_EQ(dos->hostCurrentDir('C'), c + "/Tools/Gif");
  EXPECT_EQ(dos->FindFile("pixtrim.exe"), "PixTrim.EXE");
  // The answer is the bare file name in the host's spelling, even when the pattern names a drive
  // and folders.
  EXPECT_EQ(dos->FindFile("C:\\TOOLS\\gif\\PIXTRIM.EXE"), "PixTrim.EXE");

  // Needs a host that tells case apart, so that all three names exist side by side. In byte order
  // README comes before ReadMe and ReadMe before readme, as capitals have the lower values.
  tmp.write("c/readme", "1");
  tmp.write("c/README", "2");
  tmp.write("c/ReadMe", "3");
  tmp.mkdir("c/Data");
  tmp.mkdir("c/DATA");
  EXPECT_EQ(dos->FindFile("\\ReadMe"), "ReadMe");
  EXPECT_EQ(dos->FindFile("\\readme"), "readme");
  EXPECT_EQ(dos->FindFile("\\rEADME"), "README");  // no exact one: the first in byte order
  // Folders follow the same rule as files: \data matches neither spelling exactly, so DATA is
  // taken as the first in byte order.
  EXPECT_EQ(dos->existingHostPath("\\data"), c + "/DATA");
  EXPECT_EQ(dos->existingHostPath("\\Data"), c + "/Data");
}

TEST_F(DosTest, DotsDoubledSeparatorsAndSlashesStayInsideTheDrive) {
  tmp.mkdir("c/Tools/Gif");
  auto dos = start();
  // Going up from the root is no error and stays at the root.
  dos->ChangeDir("..");
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
  // Both leading .. stay at the root, then tools is entered, the single dot and the doubled
  // backslash add nothing, and gif is entered last.
  dos->ChangeDir("\\..\\..\\tools\\.\\\\gif");
  EXPECT_EQ(dos->CurrentDir(), "C:\\TOOLS\\GIF");
  dos->ChangeDir("..\\..\\..");
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
  dos->ChangeDir("tools/gif");
  EXPECT_EQ(dos->CurrentDir(), "C:\\TOOLS\\GIF");
  // The .. names are used up at the drive's root before the host path is built, so the result lies
  // under C's folder and not in the host's own /etc.
  EXPECT_EQ(dos->hostPath("C:\\..\\..\\etc\\passwd"), c + "/etc/passwd");
  dos->ChangeDir("\\");
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
}

TEST_F(DosTest, HostPathKeepsMissingNamesAsTyped) {
  tmp.mkdir("c/Tools");
  auto dos = start();
  // Tools exists and takes the host's spelling. From New on nothing exists, so the rest is kept as
  // typed, ready for a child that creates the file.
  EXPECT_EQ(dos->hostPath("tools\\New\\File.TXT"), c + "/Tools/New/File.TXT");
  // With no backslash after the colon the name is relative to D's own current directory, here its
  // root.
  EXPECT_EQ(dos->hostPath("D:out.gif"), d + "/out.gif");
  EXPECT_EQ(dos->hostPath("C:"), c);
  // Where hostPath still builds a path for a name that is not there, existingHostPath gives an
  // empty result.
  EXPECT_FALSE(dos->existingHostPath("tools\\New"));
  EXPECT_EQ(dos->existingHostPath("TOOLS"), c + "/Tools");
}

// A child given C:\TOOLS\*.GIF gets the host folder and the pattern as
// typed, to match itself; dots and links lead no pattern off the drive.
TEST_F(DosTest, APatternInTheLastNameIsHandedOverInItsHostFolder) {
  tmp.mkdir("c/Tools");
  tmp.mkdir("outside");
  fs::create_directory_symlink(tmp.path() + "/outside", c + "/out");
  auto dos = start();
  EXPECT_EQ(dos->hostPath("C:\\tools\\*.GIF"), c + "/Tools/*.GIF");
  EXPECT_EQ(dos->hostPath("C:\\..\\..\\TOOLS\\c?t.gif"), c + "/Tools/c?t.gif");
  EXPECT_EQ(dos->hostPath("C:\\*.*"), c + "/*.*");
  EXPECT_EQ(errorOf([&] { dos->hostPath("C:\\out\\*.gif"); }), err::PathNotFound);
}

TEST_F(DosTest, LinksLeadingOutOfTheDriveCountAsMissing) {
  tmp.write("outside/secret.txt", "s");
  tmp.mkdir("c/Tools");
  fs::create_directory_symlink(tmp.path() + "/outside", c + "/out");
  fs::create_symlink(tmp.path() + "/outside/secret.txt", c + "/secret.txt");
  // The target does not exist, so this link can be judged only by where it points.
  fs::create_symlink(tmp.path() + "/outside/none.txt", c + "/dangling.txt");
  // The alias link and inlink.txt below stay inside the drive, so they must work like ordinary
  // names.
  fs::create_directory_symlink(c + "/Tools", c + "/alias");
  tmp.write("c/Tools/inside.txt", "i");
  fs::create_symlink(c + "/Tools/inside.txt", c + "/inlink.txt");
  auto dos = start();

  EXPECT_EQ(errorOf([&] { dos->ChangeDir("out"); }), err::PathNotFound);
  EXPECT_EQ(dos->FindFile("out\\secret.txt"), "");
  EXPECT_EQ(dos->FindFile("secret.txt"), "");
  // In byte order dangling.txt comes before inlink.txt, so this answer shows that the dangling
  // link was passed over and did not end the search.
  EXPECT_EQ(dos->FindFile("*.txt"), "inlink.txt");
  EXPECT_FALSE(dos->existingHostPath("OUT\\secret.txt"));
  EXPECT_EQ(errorOf([&] { dos->hostPath("out\\secret.txt"); }), err::PathNotFound);
  // A plain name that is not there would be handed back as typed. A dangling link must fail
  // instead, or a child creating the file would write through it to a place outside the drive.
  EXPECT_EQ(errorOf([&] { dos->hostPath("dangling.txt"); }), err::PathNotFound);
  EXPECT_EQ(errorOf([&] { dos->OpenLog("secret.txt"); }), err::FileNotFound);

  dos->ChangeDir("alias");
  // The directory shows the name it was entered by, ALIAS, and not the link's target, TOOLS.
  EXPECT_EQ(dos->CurrentDir(), "C:\\ALIAS");
  EXPECT_EQ(dos->FindFile("inside.txt"), "inside.txt");
}

// A folder of host programs (a drive on /usr/bin) holds PIXTRIM.EXE.
TEST_F(DosTest, FindFileTakesAnExeOrComNameForAHostProgramWithoutExtension) {
  tmp.write("c/bin/pixtrim", "#!/bin/sh\n", true);
  tmp.write("c/bin/Viewer", "#!/bin/sh\n", true);
  tmp.write("c/bin/viewer", "#!/bin/sh\n", true);
  tmp.write("c/bin/readme", "#!/bin/sh\n", false);
  tmp.mkdir("c/bin/folder");
  auto dos = start();
  // A found name joins the host's file name to the extension as typed: PIXTRIM.COM on the host
  // file pixtrim gives pixtrim.COM.
  const std::pair<const char*, const char*> cases[] = {
      {"\\bin\\pixtrim.exe", "pixtrim.exe"},
      {"C:\\BIN\\PIXTRIM.COM", "pixtrim.COM"},
      {"\\bin\\viewer.exe", "viewer.exe"},  // the exact spelling wins
      {"\\bin\\VIEWER.EXE", "Viewer.EXE"},  // else the first in byte order
      {"\\bin\\pixtrim.bat", ""},
      {"\\bin\\pixtrim", "pixtrim"},
      {"\\bin\\readme.exe", ""},  // not executable
      {"\\bin\\folder.exe", ""},
      {"\\bin\\pixtr?m.exe", ""},  // wildcards see the files as they are
      {"\\bin\\*.exe", ""},
      {"\\bin\\.exe", ""},
  };
  for (const auto& [pattern, found] : cases) EXPECT_EQ(dos->FindFile(pattern), found) << pattern;
  // A file that really bears the full name goes before the extensionless program, even though
  // pixtrim still exists. It matches without regard to case and need not be executable.
  tmp.write("c/bin/PIXTRIM.EXE", "#!/bin/sh\n", false);
  EXPECT_EQ(dos->FindFile("\\bin\\pixtrim.exe"), "PIXTRIM.EXE");
}

TEST_F(DosTest, FindFileSeesOnlyNormalFilesInSortedOrder) {
  for (const char* f : {"b.gif", "a.GIF", "a.gif.bak", "gif", "x.y.gif", ".hidden.gif", "noext"})
    tmp.write(std::string("c/") + f, "x");
  tmp.mkdir("c/dir.gif");
  tmp.mkdir("c/Sub");
  tmp.write("c/Sub/pixtrim.use", "x");
  auto dos = start();
  EXPECT_EQ(dos->FindFile("*.gif"), "a.GIF");
  // The question mark stands for one character: a.GIF and b.gif fit, x.y.gif does not. The star in
  // the next pattern also runs across a dot.
  EXPECT_EQ(dos->FindFile("?.gif"), "a.GIF");
  EXPECT_EQ(dos->FindFile("x*.GIF"), "x.y.gif");
  // Both .hidden.gif and the folder Sub sort before a.GIF in byte order, so this answer shows that
  // hidden names and folders are left out.
  EXPECT_EQ(dos->FindFile("*"), "a.GIF");
  EXPECT_EQ(dos->FindFile("*.*"), "a.GIF");
  EXPECT_EQ(dos->FindFile("no*"), "noext");
  EXPECT_EQ(dos->FindFile(".hidden.gif"), "");
  EXPECT_EQ(dos->FindFile("dir.gif"), "");
  EXPECT_EQ(dos->FindFile("sub"), "");
  EXPECT_EQ(dos->FindFile("sub\\"), "");
  EXPECT_EQ(dos->FindFile("C:\\sub\\*.u?e"), "pixtrim.use");
  EXPECT_EQ(dos->FindFile("C:\\\\sub\\\\pixtrim.use"), "pixtrim.use");
  EXPECT_EQ(dos->FindFile("*.png"), "");
  EXPECT_EQ(dos->FindFile("nodir\\*.*"), "");
  // A file used as a folder finds nothing here, while ChangeDir raises PathFileAccess for the same
  // mistake.
  EXPECT_EQ(dos->FindFile("b.gif\\x"), "");
  EXPECT_EQ(dos->FindFile("D:*.*"), "");
}

TEST_F(DosTest, BadNamesUnmappedDrivesAndNonLetters) {
  tmp.write("c/file.txt", "x");
  auto dos = start();
  struct Case {
    const char* what;
    std::function<void()> op;
    int error;
  };
  // A letter with no drive is DeviceUnavailable everywhere. A character that is no letter is
  // IllegalFunctionCall as a drive argument but BadFileName inside a file pattern.
  const Case cases[] = {
      {"FindFile Q:", [&] { dos->FindFile("Q:\\x"); }, err::DeviceUnavailable},
      {"FindFile <", [&] { dos->FindFile("a<b"); }, err::BadFileName},
      {"FindFile >", [&] { dos->FindFile("a>b"); }, err::BadFileName},
      {"FindFile |", [&] { dos->FindFile("a|b"); }, err::BadFileName},
      {"FindFile quote", [&] { dos->FindFile("a\"b"); }, err::BadFileName},
      {"FindFile colon", [&] { dos->FindFile("C:a:b"); }, err::BadFileName},
      {"FindFile digit drive", [&] { dos->FindFile("1:\\x"); }, err::BadFileName},
      {"FindFile control",
       [&] {
         // The literal is split because a hex escape takes in each hex digit that follows: written
         // as one, \x01b would be the single character 0x1B.
         dos->FindFile(
             "a\x01"
             "b");
       },
       err::BadFileName},
      {"CurrentDir 1", [&] { dos->CurrentDir("1"); }, err::IllegalFunctionCall},
      {"CurrentDir Q", [&] { dos->CurrentDir("q"); }, err::DeviceUnavailable},
      {"ChangeDrive 1", [&] { dos->ChangeDrive("1"); }, err::IllegalFunctionCall},
      {"ChangeDrive :", [&] { dos->ChangeDrive(":"); }, err::IllegalFunctionCall},
      {"ChangeDrive Q", [&] { dos->ChangeDrive("Q:"); }, err::DeviceUnavailable},
      {"ChangeDir missing", [&] { dos->ChangeDir("nowhere"); }, err::PathNotFound},
      {"ChangeDir missing deeper", [&] { dos->ChangeDir("\\nowhere\\x"); }, err::PathNotFound},
      {"ChangeDir empty", [&] { dos->ChangeDir(""); }, err::PathNotFound},
      {"ChangeDir file", [&] { dos->ChangeDir("FILE.TXT"); }, err::PathFileAccess},
      {"ChangeDir through a file", [&] { dos->ChangeDir("file.txt\\sub"); }, err::PathFileAccess},
      {"ChangeDir Q", [&] { dos->ChangeDir("Q:\\"); }, err::DeviceUnavailable},
      {"hostPath Q", [&] { dos->hostPath("Q:x"); }, err::DeviceUnavailable},
  };
  for (const Case& k : cases) EXPECT_EQ(errorOf(k.op), k.error) << k.what;
  // A directory name that no directory can have is a path not found, like a
  // missing one; a file pattern that cannot exist finds nothing.
  for (const char* bad : {"a|b", "a<b", "a>b", "a\"b", "p*", "pi?s", "C:a:b", "1:\\x",
                          "a\x01"
                          "b",
                          "fil*\\x"})
    EXPECT_EQ(errorOf([&] { dos->ChangeDir(bad); }), err::PathNotFound) << bad;
  // The folder pics would fit p* and pi?s and does hold cat.gif, so the empty answers show that
  // wildcards count in the last name only.
  tmp.write("c/pics/cat.gif", "x");
  for (const char* none : {"c:\\p*\\cat.gif", "c:\\pi?s\\cat.gif", "*\\x.gif", "a?\\", "\\p*\\*.gif"})
    EXPECT_EQ(dos->FindFile(none), "") << none;
  // None of the failures moved anything.
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
  // An empty drive name is accepted and changes nothing.
  dos->ChangeDrive("");
  EXPECT_EQ(dos->currentDrive(), 'C');
  dos->ChangeDrive("dz");  // first character only
  EXPECT_EQ(dos->CurrentDir(), "D:\\");
  // E is mapped although its folder does not exist: being mapped and having a medium in are
  // separate questions.
  EXPECT_TRUE(dos->driveMapped('e'));
  EXPECT_FALSE(dos->driveMapped('Q'));
  EXPECT_FALSE(dos->driveMapped('1'));
}

TEST_F(DosTest, ChangeDirSetsTheDirectoryOfTheDriveItNames) {
  tmp.mkdir("d/Data/Sub");
  auto dos = start();
  // Naming D moves D's directory only; the current drive stays C until ChangeDrive is called.
  dos->ChangeDir("D:\\data");
  EXPECT_EQ(dos->currentDrive(), 'C');
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
  EXPECT_EQ(dos->CurrentDir("D"), "D:\\DATA");
  dos->ChangeDir("d:sub");  // relative to D's own current directory
  EXPECT_EQ(dos->CurrentDir("D"), "D:\\DATA\\SUB");
  dos->ChangeDrive("d");
  EXPECT_EQ(dos->CurrentDir(), "D:\\DATA\\SUB");
  dos->ChangeDrive("C");
  EXPECT_EQ(dos->CurrentDir("d:"), "D:\\DATA\\SUB");
}

TEST_F(DosTest, AMediumThatIsOutIsNotReady) {
  tmp.write("d/x.txt", "x");
  tmp.mkdir("d/Sub");
  auto dos = start();
  // Runs seven operations on one drive and collects their error numbers, so a single comparison
  // covers them all. An operation that wrongly succeeded would show as 0 in its place.
  auto everyOperation = [&](char letter) {
    const std::string x(1, letter);
    return std::vector<int>{
        errorOf([&] { dos->FindFile(x + ":*.*"); }),    errorOf([&] { dos->CurrentDir(x); }),
        errorOf([&] { dos->ChangeDrive(x); }),          errorOf([&] { dos->ChangeDir(x + ":\\"); }),
        errorOf([&] { dos->OpenLog(x + ":\\x.txt"); }), errorOf([&] { dos->hostCurrentDir(letter); }),
        errorOf([&] { dos->hostPath(x + ":x.txt"); }),
    };
  };
  const std::vector<int> notReady(7, err::DiskNotReady);
  EXPECT_EQ(everyOperation('E'), notReady);  // its folder is not there
  EXPECT_FALSE(dos->mediumIn('E'));

  dos->ChangeDir("D:\\sub");
  // The current directory is set to D:\SUB beforehand, so that its survival can be checked once
  // the medium is back.
  dos->eject('d');
  EXPECT_FALSE(dos->mediumIn('D'));
  EXPECT_EQ(everyOperation('D'), notReady);
  dos->insert('D');
  EXPECT_TRUE(dos->mediumIn('D'));
  EXPECT_EQ(dos->CurrentDir("D"), "D:\\SUB");  // the directory survives the medium change
  EXPECT_EQ(dos->FindFile("D:\\*.txt"), "x.txt");

  // No eject is called here: the folder is looked for again at each operation, so its loss counts
  // as a medium taken out.
  fs::remove_all(d);  // taken away on the host
  EXPECT_EQ(everyOperation('D'), notReady);
  // The failed ChangeDrive calls left the current drive alone.
  EXPECT_EQ(dos->CurrentDir(), "C:\\");
}

TEST_F(DosTest, RefusedPermissionIsAnAccessError) {
  // Root passes mode 0 unhindered, so none of the errors expected below would be raised.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const std::string locked = tmp.mkdir("c/Locked");
  tmp.mkdir("c/Locked/Sub");
  ::chmod(locked.c_str(), 0);
  auto dos = start();
  EXPECT_EQ(errorOf([&] { dos->ChangeDir("locked"); }), err::PathFileAccess);
  EXPECT_EQ(errorOf([&] { dos->ChangeDir("LOCKED\\sub"); }), err::PathFileAccess);
  EXPECT_EQ(errorOf([&] { dos->OpenLog("locked\\pixtrim.use"); }), err::PathFileAccess);
  // A folder that may not be read finds nothing instead of raising, as with other folders FindFile
  // cannot search.
  EXPECT_EQ(dos->FindFile("locked\\*.*"), "");
}

TEST_F(DosTest, TracesOnlySuccessfulDriveDirectoryFileAndPrinterEvents) {
  tmp.mkdir("c/Tools");
  tmp.write("c/log.txt", "a\r\n");
  const std::string traceFile = tmp.path() + "/trace.txt";
  // The trace is one shared instance, so it is opened before Dos starts and closed again before
  // the file is read back.
  Trace::instance().open(traceFile);
  {
    auto dos = start();
    dos->ChangeDrive("d");
    errorOf([&] { dos->ChangeDrive("Q"); });
    dos->ChangeDir("C:\\tools");
    errorOf([&] { dos->ChangeDir("C:\\nowhere"); });
    dos->OpenLog("c:\\\\LOG.TXT");
    dos->CloseFiles();
    // With nothing open this second close leaves no line, hence the single "Close" expected below.
    dos->CloseFiles();
    // The form feed is traced as its hex code, <0C>, which keeps the event on one readable line.
    dos->PrinterPut("line\x0C");
  }
  Trace::instance().close();
  std::ifstream in(traceFile);
  std::vector<std::string> lines;
  // Cuts each line after its first blank, so what the trace puts before the event is not compared.
  // A line without a blank stays whole, as npos + 1 wraps to 0.
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ') + 1));
  // Paths are traced as typed, doubled backslash included, not as the host path they led to.
  EXPECT_EQ(lines, (std::vector<std::string>{"Drive D", "Chdir C:\\tools", "Open c:\\\\LOG.TXT", "Close",
                                             "Print line<0C>"}));
}

}  // namespace
}  // namespace pix
