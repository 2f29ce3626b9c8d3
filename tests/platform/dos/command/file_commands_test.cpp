// COPY, DEL, REN, MD, RD and MOVE on real host folders mapped as drives C
// and D: what each leaves on the host, what it prints and what it asks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/command_fixture.h"

namespace pix::test {
namespace {

namespace fs = std::filesystem;

// Runs file commands through a real command processor and then looks at both sides of the result:
// the host folders, and the text on the emulated screen. The base class first creates the drive
// folders and the processor; this class adds a few known files and a folder that lies beside the
// drives, reachable from neither. Answers to questions must be queued on the presenter before the
// command that asks runs. Screen rows keep filling from one command to the next, so tests clear
// the console before they count rows from 1 again. Tests that need another drive or a printer
// build a second processor on the same console.
class FileCommandsTest : public CommandTest {
 protected:
  FileCommandsTest() {
    writeFile(c() + "/a.txt", "alpha\n");
    writeFile(c() + "/b.txt", "bravo\n");
    writeFile(c() + "/c.gif", "GIF89a");
    writeFile(c() + "/.hidden.txt", "secret\n");
    fs::create_directories(outside());
    writeFile(outside() + "/victim.txt", "outside\n");
    // Sets a.txt 400 days back, so that a copy stamped with the current time would differ from its
    // source.
    fs::last_write_time(c() + "/a.txt", fs::last_write_time(c() + "/a.txt") - std::chrono::hours(24 * 400));
  }
  // A sibling of the C and D folders under the same temporary root, so no drive letter maps to it.
  std::string outside() const { return root.path() + "/outside"; }
  // Takes a host path with forward slashes and the host's spelling, so a test can tell c.gif from
  // C.GIF.
  bool has(const std::string& rel) const { return fs::exists(c() + "/" + rel); }
  std::string at(const std::string& rel) const { return readFile(c() + "/" + rel); }
  // Host names of a folder, dot names too, sorted.
  std::vector<std::string> names(const std::string& dir) const {
    // The directory iterator gives no fixed order; sorting makes lists comparable with each other
    // and with literals.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(FileCommandsTest, CopyToANameAFolderAndAnotherDrive) {
  // Four kinds of target: a new name, an existing folder, a bare drive and a folder with a
  // trailing backslash. The last source is typed in capitals but is found as a.txt.
  run({"copy a.txt new.txt", "copy b.txt sub", "copy c.gif d:", "copy A.TXT d:\\data\\"});
  EXPECT_EQ(at("new.txt"), "alpha\n");
  EXPECT_EQ(at("sub/b.txt"), "bravo\n");
  EXPECT_EQ(readFile(d() + "/c.gif"), "GIF89a");
  EXPECT_EQ(readFile(d() + "/data/a.txt"), "alpha\n");  // the host's spelling of the name
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(row(r), "        1 file(s) copied") << r;
  // A copy keeps its file's date and time, as DIR shows them.
  EXPECT_EQ(fs::last_write_time(c() + "/new.txt"), fs::last_write_time(c() + "/a.txt"));
  // Nothing half-written is left beside a copy.
  EXPECT_EQ(names(c() + "/sub"), (std::vector<std::string>{"b.txt", "deeper"}));
}

TEST_F(FileCommandsTest, CopyWildcardsNameEachFileAndPassHiddenOnes) {
  // With a wildcard source, each file's name is printed before the total.
  run({"copy *.txt sub"});
  EXPECT_EQ(row(1), "a.txt");
  EXPECT_EQ(row(2), "b.txt");
  EXPECT_EQ(row(3), "        2 file(s) copied");
  EXPECT_FALSE(has("sub/.hidden.txt"));
  console->ClearScreen();
  // A '*' in the target takes over the source's stem, so a.txt becomes a.bak.
  run({"copy *.txt *.bak", "copy ?.gif x?.dat"});
  EXPECT_EQ(at("a.bak"), "alpha\n");
  EXPECT_EQ(at("b.bak"), "bravo\n");
  EXPECT_EQ(at("x.dat"), "GIF89a");  // '?' keeps the character in its own place, and c.gif has none second
}

TEST_F(FileCommandsTest, CopyJoinsFiles) {
  // The order matters: the second command also picks up the ab.txt made by the first, and the
  // third changes a.txt only after it has been read.
  run({"copy a.txt+b.txt ab.txt", "copy *.txt all.dat", "copy a.txt + b.txt"});
  EXPECT_EQ(at("ab.txt"), "alpha\nbravo\n");
  // The four lines are a.txt (alpha), ab.txt (alpha, bravo) and b.txt (bravo), joined in that
  // order.
  EXPECT_EQ(at("all.dat"), "alpha\nalpha\nbravo\nbravo\n");  // ab.txt, a.txt, b.txt in name order
  EXPECT_EQ(at("a.txt"), "alpha\nbravo\n");                  // with no target, onto the first
  console->ClearScreen();
  writeFile(c() + "/b.txt", "bravo\n");
  // The target is also the second source. Its old text is gone by the time its turn comes, so only
  // the bytes of c.gif remain. /y keeps the overwrite question away, as no key is queued.
  run({"copy c.gif+b.txt b.txt /y"});
  EXPECT_TRUE(shows("Content of destination lost before copy"));
  EXPECT_EQ(at("b.txt"), "GIF89a");
}

TEST_F(FileCommandsTest, CopyRefusals) {
  struct Case {
    const char* line;
    const char* first;   // first line printed
    const char* second;  // the next one, "" for none
  };
  // Mistakes in the command line itself print one row, while failures on files are followed by a
  // count of 0. The second case spells a.txt by a detour through sub and is still recognized as
  // the same file. The switch is reported in capitals.
  const Case cases[] = {
      {"copy a.txt", "File cannot be copied onto itself", "        0 file(s) copied"},
      {"copy sub\\..\\a.txt a.txt", "File cannot be copied onto itself", "        0 file(s) copied"},
      {"copy missing.txt x.txt", "File not found - missing.txt", "        0 file(s) copied"},
      {"copy", "Required parameter missing", ""},
      {"copy a b c", "Too many parameters - c", ""},
      {"copy a.txt b.txt /q", "Invalid switch - /Q", ""},
      {"copy a.txt nowhere\\x.txt", "Invalid path", "        0 file(s) copied"},
  };
  for (const Case& k : cases) {
    console->ClearScreen();
    processor->execute(k.line);
    EXPECT_EQ(row(1), k.first) << k.line;
    EXPECT_EQ(row(2), k.second) << k.line;
  }
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(has("x.txt"));
}

TEST_F(FileCommandsTest, CopyAsksBeforeReplacingAFile) {
  // Both keys are used up, but only the N appears after the question.
  presenter.type(0, "xn");  // x is no answer
  run({"copy a.txt b.txt"});
  EXPECT_EQ(row(1), "Overwrite b.txt (Yes/No/All)?N");
  EXPECT_EQ(row(2), "        0 file(s) copied");
  EXPECT_EQ(at("b.txt"), "bravo\n");
  presenter.type(0, "y");
  run({"copy a.txt b.txt"});
  EXPECT_EQ(at("b.txt"), "alpha\n");
  // All: the first answer covers the rest.
  writeFile(c() + "/sub/a.txt", "old");
  writeFile(c() + "/sub/b.txt", "old");
  console->ClearScreen();
  // One key has to serve for two existing targets, sub\a.txt and sub\b.txt. The question is on row
  // 2 because row 1 holds the name of the file being copied.
  presenter.type(0, "a");
  run({"copy *.txt sub"});
  EXPECT_EQ(row(2), "Overwrite sub\\a.txt (Yes/No/All)?A");
  EXPECT_EQ(at("sub/b.txt"), "alpha\n");
  // /Y, COPYCMD and a batch file's own copy replace without asking.
  writeFile(c() + "/b.txt", "bravo\n");
  run({"copy a.txt b.txt /y"});
  EXPECT_EQ(at("b.txt"), "alpha\n");
  // c.gif is the source here because b.txt already holds a.txt's text, and another copy of that
  // would show no change.
  writeFile(c() + "/quiet.bat", "@copy c.gif b.txt\r\n");
  run({"quiet"});
  EXPECT_EQ(at("b.txt"), "GIF89a");
  // The variable stays set in this processor, so a question test placed after this line would no
  // longer be asked anything.
  run({"set copycmd=/Y", "copy a.txt b.txt"});
  EXPECT_EQ(at("b.txt"), "alpha\n");
  // An empty queue shows that the typed answers were used up.
  EXPECT_TRUE(presenter.keys.empty());
}

TEST_F(FileCommandsTest, ACopyThatFailsHalfWayLeavesTheTargetAsItWas) {
  // Reading this process's own memory from its start fails: a source that
  // breaks off while it is being copied.
  DriveMap map;
  map.folder[2] = c();
  // Index 2 is drive C, so index 4 is drive E, whose file mem is the source that breaks off.
  map.folder[4] = "/proc/self";
  Dos withProc(map, c(), PrinterSettings{""});
  CommandProcessor p(*console, withProc, "");
  const std::vector<std::string> before = names(c());
  // In the first command the failing file is the only source. In the second, a.txt has been read
  // before the failure and is itself the target, so writing straight into it would have damaged
  // it.
  p.execute("copy e:mem b.txt /y");
  p.execute("copy a.txt+e:mem a.txt");
  EXPECT_EQ(at("b.txt"), "bravo\n");
  EXPECT_EQ(at("a.txt"), "alpha\n");
  EXPECT_EQ(names(c()), before);  // no half-written file left beside them
  EXPECT_EQ(row(1), "General failure");
}

TEST_F(FileCommandsTest, NothingOutsideADriveIsReachedOrTouched) {
  // The links are made on the host, behind the commands' back: one leads to a folder, the other to
  // a file.
  fs::create_symlink(outside(), c() + "/out");
  fs::create_symlink(outside() + "/victim.txt", c() + "/evil.txt");
  // Tries to read, write, delete, rename, create and move through the links. In the last command,
  // the host would take out\.. as the parent of the link's target, and from there the real outside
  // folder could be reached.
  run({"copy a.txt out\\x.txt", "copy a.txt evil.txt /y", "del out\\*.txt", "ren out\\victim.txt v.txt",
       "md out\\new", "copy out\\victim.txt mine.txt", "copy a.txt ..\\..\\..\\up.txt", "move b.txt out",
       "move out\\victim.txt .", "move b.txt evil.txt /y", "rd out", "rd out\\..\\outside"});
  EXPECT_EQ(names(outside()), (std::vector<std::string>{"victim.txt"}));
  // This looks at the link itself, so it shows that neither rd nor a move has taken it away.
  EXPECT_TRUE(fs::is_symlink(c() + "/out"));
  EXPECT_EQ(readFile(outside() + "/victim.txt"), "outside\n");
  EXPECT_FALSE(has("mine.txt"));
  // Two refused moves had b.txt as their source, and a refused move must leave it in place.
  EXPECT_EQ(at("b.txt"), "bravo\n");
  EXPECT_EQ(at("up.txt"), "alpha\n");  // ".." stops at the drive's root
  EXPECT_FALSE(fs::exists(root.path() + "/up.txt"));
  EXPECT_TRUE(shows("Access denied")) << screen();
}

TEST_F(FileCommandsTest, DelByNameAndByPattern) {
  // A successful delete prints nothing, so the three failures land on rows 1 to 3.
  run({"del b.txt", "erase *.gif", "del missing.txt", "del", "del nowhere\\x"});
  EXPECT_FALSE(has("b.txt"));
  EXPECT_FALSE(has("c.gif"));
  EXPECT_TRUE(has("a.txt"));
  EXPECT_EQ(row(1), "File not found");
  EXPECT_EQ(row(2), "Required parameter missing");
  EXPECT_EQ(row(3), "Path not found");
}

TEST_F(FileCommandsTest, DelOfEverythingAsksFirst) {
  // A pattern, a folder name and the current folder all mean every file in a folder, and get the
  // same question.
  for (const char* line : {"del *.*", "del sub", "del ."}) {
    SCOPED_TRACE(line);
    writeFile(c() + "/sub/x.txt", "x");
    console->ClearScreen();
    presenter.type(0, "n");
    processor->execute(line);
    EXPECT_EQ(row(1), "All files in directory will be deleted!");
    EXPECT_EQ(row(2), "Are you sure (Y/N)?N");
    EXPECT_TRUE(has("a.txt"));
    EXPECT_TRUE(has("sub/x.txt"));
  }
  presenter.type(0, "y");
  run({"del *.*"});
  // Even after a yes, dot files and subfolders stay.
  EXPECT_EQ(names(c()), (std::vector<std::string>{".hidden.txt", "sub"}));
  // /P asks for each file instead.
  writeFile(c() + "/sub/y.txt", "y");
  console->ClearScreen();
  // One answer per file, in name order: y for x.txt, n for y.txt. No key is queued for the
  // question about the whole folder, since /P replaces it.
  presenter.type(0, "yn");
  run({"del sub\\*.* /p"});
  // The folder part is shown in capitals, while the file keeps the host's spelling.
  EXPECT_EQ(row(1), "C:\\SUB\\x.txt,    Delete (Y/N)?Y");
  EXPECT_EQ(row(2), "C:\\SUB\\y.txt,    Delete (Y/N)?N");
  EXPECT_FALSE(has("sub/x.txt"));
  EXPECT_TRUE(has("sub/y.txt"));
}

TEST_F(FileCommandsTest, RenByNameAndWithWildcards) {
  writeFile(c() + "/a1.txt", "one");
  // Each step builds on the one before. b.txt keeps its name when first.txt is taken, so *.bak
  // covers first, b and a1; then ?1.bak picks a1.bak, and its 1 is carried into x1.dat. A change
  // of case alone is not treated as a duplicate name.
  run({"ren a.txt first.txt", "rename b.txt first.txt", "ren *.txt *.bak", "ren ?1.bak x?.dat",
       "ren c.gif C.GIF"});
  EXPECT_EQ(at("first.bak"), "alpha\n");
  EXPECT_EQ(at("b.bak"), "bravo\n");
  EXPECT_EQ(at("x1.dat"), "one");
  EXPECT_TRUE(has("C.GIF"));
  EXPECT_FALSE(has("c.gif"));
  EXPECT_EQ(row(1), "Duplicate file name or file not found");  // first.txt was there
  EXPECT_TRUE(has(".hidden.txt"));
  console->ClearScreen();
  // A missing source, a path in the new name, no new name at all, and a folder as the source: four
  // refusals, one row each.
  run({"ren missing.txt x.txt", "ren first.bak sub\\x.txt", "ren first.bak", "ren sub x"});
  EXPECT_EQ(row(1), "Duplicate file name or file not found");
  EXPECT_EQ(row(2), "Invalid parameter");
  EXPECT_EQ(row(3), "Required parameter missing");
  EXPECT_EQ(row(4), "Duplicate file name or file not found");
}

TEST_F(FileCommandsTest, MdAndRd) {
  // Successful commands print nothing, so the rows below belong to the failures. The folder sub is
  // refused for its contents, a.txt for being a file, and deeper for being the current folder. The
  // last path climbs above the root and ends up as \top.
  run({"md new", "mkdir new", "md nowhere\\new", "md", "md n?w", "rd new", "rd sub", "rd a.txt", "rmdir missing",
       "cd sub\\deeper", "rd \\sub\\deeper", "cd \\", "md ..\\..\\top"});
  EXPECT_FALSE(has("new"));
  EXPECT_TRUE(has("sub/deeper"));
  EXPECT_TRUE(fs::is_directory(c() + "/top"));
  EXPECT_FALSE(fs::exists(root.path() + "/top"));
  const std::string cannot = "Invalid path, not directory,";
  // Four single rows for md, two rows for each of the three failed rd commands, and one for the
  // current folder: 11 rows.
  const std::vector<std::string> expected{"Unable to create directory",
                                          "Unable to create directory",
                                          "Required parameter missing",
                                          "Unable to create directory",
                                          cannot,
                                          "or directory not empty",
                                          cannot,
                                          "or directory not empty",
                                          cannot,
                                          "or directory not empty",
                                          "Attempt to remove current directory - \\sub\\deeper"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(int(i) + 1), expected[i]) << i;
  writeFile(c() + "/sub/deeper/.keep", "");
  run({"rd sub\\deeper"});
  EXPECT_TRUE(has("sub/deeper/.keep"));  // a hidden file is still a file
}

TEST_F(FileCommandsTest, MoveFilesAndRenameAFolder) {
  // Once a.txt is in sub, *.txt finds only b.txt. The third move changes drive and name at once,
  // and the fourth renames a folder along with what it contains.
  run({"move a.txt sub", "move *.txt d:\\data", "move sub\\a.txt d:\\moved.txt", "move sub newsub", "move c.gif"});
  EXPECT_EQ(readFile(d() + "/data/b.txt"), "bravo\n");
  EXPECT_EQ(readFile(d() + "/moved.txt"), "alpha\n");
  EXPECT_FALSE(has("a.txt"));
  EXPECT_FALSE(has("b.txt"));
  EXPECT_TRUE(has("newsub/deeper"));
  EXPECT_TRUE(has(".hidden.txt"));
  // The report uses capitals on both sides, although the files keep their lower-case host names.
  EXPECT_EQ(row(1), "C:\\A.TXT => C:\\SUB\\A.TXT [ok]");
  EXPECT_EQ(row(2), "C:\\B.TXT => D:\\DATA\\B.TXT [ok]");
  EXPECT_EQ(row(3), "C:\\SUB\\A.TXT => D:\\MOVED.TXT [ok]");
  EXPECT_EQ(row(4), "C:\\SUB => C:\\NEWSUB [ok]");
  EXPECT_EQ(row(5), "Required parameter missing");
  writeFile(c() + "/x.txt", "x");
  writeFile(c() + "/y.txt", "y");
  writeFile(c() + "/z.dat", "z");
  console->ClearScreen();
  presenter.type(0, "n");
  // The first move is refused without asking, which leaves the queued n for the second.
  run({"move *.txt z.dat", "move x.txt z.dat"});
  EXPECT_EQ(row(1), "Cannot move multiple files to a single file");
  EXPECT_EQ(row(2), "Overwrite C:\\Z.DAT (Yes/No/All)?N");
  EXPECT_EQ(at("z.dat"), "z");
}

TEST_F(FileCommandsTest, NewNamesFromWildcardsKeepCharactersCodePage437Lacks) {
  writeFile(c() + "/\u4e2d\u6587.txt", "zh");
  writeFile(c() + "/caf\u00e9.txt", "fr");
  writeFile(c() + "/raw\xff.txt", "bytes");  // not UTF-8 at all
  run({"ren *.txt *.bak", "copy *.bak *.old", "move ??.old sub\\*.new", "ren caf?.bak ?a??x.dat"});
  EXPECT_EQ(at("\u4e2d\u6587.bak"), "zh");
  EXPECT_EQ(at("sub/\u4e2d\u6587.new"), "zh");
  EXPECT_EQ(at("caf\u00e9x.dat"), "fr");
  EXPECT_EQ(at("caf\u00e9.old"), "fr");
  EXPECT_EQ(at("raw\xff.bak"), "bytes");
  // A character without a code page 437 form must not reach the host as a literal question mark.
  EXPECT_FALSE(has("??.bak"));
  EXPECT_FALSE(has("??.old"));
}

TEST_F(FileCommandsTest, ReadOnlyFilesAreNeitherReplacedNorDeleted) {
  writeFile(c() + "/ro.txt", "keep\n");
  ::chmod((c() + "/ro.txt").c_str(), 0444);
  struct Case {
    const char* line;
    const char* first;
    const char* second;
  };
  // A joined copy prints its source names first, so rows 1 and 2 show those and the unchanged
  // content proves the refusal. With no target named, ro.txt+a.txt would write onto ro.txt.
  const Case cases[] = {
      {"copy a.txt ro.txt /y", "Access denied", "        0 file(s) copied"},
      {"copy a.txt+b.txt ro.txt /y", "a.txt", "b.txt"},
      {"copy ro.txt+a.txt", "ro.txt", "a.txt"},
      {"move b.txt ro.txt /y", "C:\\B.TXT => C:\\RO.TXT [Access denied]", ""},
      {"del ro.txt", "Access denied", ""},
      {"erase r?.txt", "Access denied", ""},
  };
  for (const Case& k : cases) {
    console->ClearScreen();
    processor->execute(k.line);
    EXPECT_EQ(row(1), k.first) << k.line;
    EXPECT_EQ(row(2), k.second) << k.line;
    EXPECT_EQ(at("ro.txt"), "keep\n") << k.line;
  }
  // The refused move must not have removed its source.
  EXPECT_EQ(at("b.txt"), "bravo\n");
  EXPECT_TRUE(shows("Access denied"));
  // A read-only file is still read, copied and renamed as any other.
  console->ClearScreen();
  run({"copy ro.txt sub", "ren ro.txt kept.txt"});
  EXPECT_EQ(at("sub/ro.txt"), "keep\n");
  // Masking leaves just the owner's write bit: the copy can be written to although its source is
  // read-only.
  EXPECT_EQ(fs::status(c() + "/sub/ro.txt").permissions() & fs::perms::owner_write, fs::perms::owner_write);
  EXPECT_EQ(at("kept.txt"), "keep\n");
}

TEST_F(FileCommandsTest, DirTakesAQuotedFolderName) {
  // The cls is needed: COPY's own "1 file(s) copied" would otherwise satisfy the check meant for
  // DIR's total.
  run({"md \"new folder\"", "copy a.txt \"new folder\"", "cls", "dir \"new folder\""});
  EXPECT_TRUE(shows(" Directory of C:\\NEW FOLDER")) << screen();
  EXPECT_TRUE(shows("        1 file(s)")) << screen();
}

TEST_F(FileCommandsTest, CopyConWritesWhatIsTypedUpToCtrlZ) {
  // Backspace mends a line; F6 ends the text as Ctrl-Z does.
  presenter.type(0, "@echo offx\b\recho hi\r");
  // F6 carries no character, only a scan code, so it is pressed as a key and not typed as text.
  presenter.press(0, Key{0, scan::function(6)});
  presenter.type(0, "\r");
  run({"copy con hi.bat"});
  // Each Return is stored as CR LF; the line holding only Ctrl-Z adds nothing.
  EXPECT_EQ(at("hi.bat"), "@echo off\r\necho hi\r\n");
  EXPECT_EQ(row(1), "@echo off");
  EXPECT_EQ(row(2), "echo hi");
  EXPECT_EQ(row(3), "^Z");
  EXPECT_EQ(row(4), "        1 file(s) copied");
  console->ClearScreen();
  // The new file also has to work as a batch file: echo is off, so only its output appears.
  run({"hi"});
  EXPECT_EQ(row(1), "hi");
  // Text on the Ctrl-Z's line before it belongs to the file; Ctrl-C keeps
  // the old file as it was.
  presenter.type(0, "last\x1a\rnew\x03");
  // The first command reads up to the Return and leaves "new" and Ctrl-C for the second. No answer
  // is queued although both targets exist, so typed text replaces a file without a question.
  run({"copy CON: b.txt", "copy con a.txt"});
  EXPECT_EQ(at("b.txt"), "last");
  EXPECT_EQ(at("a.txt"), "alpha\n");
  EXPECT_TRUE(shows("new^C")) << screen();
  console->ClearScreen();
  // None of these wait for text, as no keys are queued. Naming a folder as the target gives the
  // same refusal as naming none. Each refusal fills two rows, hence rows 1, 3 and 5.
  run({"copy con", "copy con sub", "copy con nowhere\\x.txt"});
  EXPECT_EQ(row(1), "File cannot be copied onto itself");
  EXPECT_EQ(row(3), "File cannot be copied onto itself");
  EXPECT_EQ(row(5), "Invalid path");
  EXPECT_TRUE(presenter.keys.empty());
}

TEST_F(FileCommandsTest, CtrlCAtAQuestionStopsTheCommand) {
  // The commands need existing targets in sub, or there would be nothing to ask about.
  writeFile(c() + "/sub/a.txt", "old a");
  writeFile(c() + "/sub/b.txt", "old b");
  struct Case {
    const char* line;
    const char* question;  // the row the question and the "^C" are on
  };
  const Case cases[] = {
      {"copy *.txt sub", "Overwrite sub\\a.txt (Yes/No/All)?^C"},
      {"move *.txt sub", "Overwrite C:\\SUB\\A.TXT (Yes/No/All)?^C"},
      {"del sub\\*.txt /p", "C:\\SUB\\a.txt,    Delete (Y/N)?^C"},
      {"del sub", "Are you sure (Y/N)?^C"},
  };
  for (const Case& k : cases) {
    console->ClearScreen();
    presenter.type(0, "\x03");
    processor->execute(k.line);
    EXPECT_TRUE(shows(k.question)) << k.line << "\n" << screen();
    // Neither a total nor an [ok] may appear: the command ends at the question, without a summary.
    EXPECT_FALSE(shows("file(s)")) << k.line;
    EXPECT_FALSE(shows("[ok]")) << k.line;
    EXPECT_TRUE(presenter.keys.empty()) << k.line;
  }
  EXPECT_EQ(at("sub/a.txt"), "old a");
  EXPECT_EQ(at("sub/b.txt"), "old b");
  EXPECT_EQ(at("a.txt"), "alpha\n");
  EXPECT_EQ(at("b.txt"), "bravo\n");
  // Inside a batch file the question to end it follows.
  writeFile(c() + "/ask.bat", "@del sub\\*.* /p\r\n@echo after\r\n");
  console->ClearScreen();
  // Ctrl-C answers the delete question, and y then answers the one about ending the batch job.
  presenter.type(0, "\x03y");
  run({"ask"});
  EXPECT_TRUE(shows("Terminate batch job (Y/N)? Y")) << screen();
  // The second batch line must not run. Its @ hides the command itself, so the word could only
  // come from its output.
  EXPECT_FALSE(shows("after"));
  EXPECT_EQ(at("sub/a.txt"), "old a");
}

TEST_F(FileCommandsTest, CopyToConShowsTheFilesAndToNulWritesNothing) {
  const std::vector<std::string> before = names(c());
  // A wildcard source with CON as its target joins the files into one output, so two files are
  // shown but the total is 1. NUL still counts as a copy.
  run({"copy a.txt con", "copy *.txt CON:", "copy b.txt nul"});
  const std::vector<std::string> expected{"alpha",
                                          "        1 file(s) copied",
                                          "a.txt",
                                          "alpha",
                                          "b.txt",
                                          "bravo",
                                          "        1 file(s) copied",
                                          "        1 file(s) copied"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(int(i) + 1), expected[i]) << i;
  presenter.type(0, "gone\x1a\r");
  run({"copy con nul"});
  EXPECT_EQ(names(c()), before);  // no file called CON or NUL
}

TEST_F(FileCommandsTest, AnEmptyQuotedNameNamesNoFileNotTheCurrentFolder) {
  const std::vector<std::string> before = names(c());
  // The empty name is tried as source and as target. Read as the current folder, it would make del
  // ask about everything and the copy of a.txt land on itself, so row 1 would differ.
  for (const char* line : {"del \"\"", "copy a.txt \"\"", "move b.txt \"\"", "ren \"\" x.txt", "copy con \"\""}) {
    console->ClearScreen();
    processor->execute(line);
    EXPECT_EQ(row(1), "File not found") << line;
  }
  EXPECT_EQ(names(c()), before);
  EXPECT_TRUE(presenter.keys.empty());
}

TEST_F(FileCommandsTest, CopyToPrnPrintsTheFiles) {
  DriveMap map;
  map.folder[2] = c();
  const std::string printed = root.path() + "/lpt1.txt";
  // The fixture's own Dos has an empty printer path; this one prints to a host file, which the
  // test can read back.
  Dos withPrinter(map, c(), PrinterSettings{printed});
  CommandProcessor p(*console, withPrinter, "");
  // The literal is split after \x1a because the a and f of "after" are hex digits and would be
  // read as part of the escape.
  writeFile(c() + "/two.txt",
            "line one\r\ncaf\xc3\xa9\n\x1a"
            "after the end");
  const std::vector<std::string> before = names(c());
  p.execute("copy two.txt prn");
  p.execute("copy a.txt+b.txt LPT1");
  // The accented letter goes out as its code page 437 byte, a bare line feed gains a carriage
  // return, and Ctrl-Z ends the text. LPT1 names the same printer as PRN, and the second copy is
  // added after the first.
  EXPECT_EQ(readFile(printed), "line one\r\ncaf\x82\r\nalpha\r\nbravo\r\n");
  EXPECT_EQ(names(c()), before);  // no file called PRN or LPT1
  EXPECT_EQ(row(1), "        1 file(s) copied");
  // No printer: DOS's words, and nothing counted as copied.
  console->ClearScreen();
  // Uses the fixture's processor, which has no printer, on the same console.
  processor->execute("copy a.txt prn");
  EXPECT_EQ(row(1), "Not ready error writing device PRN") << screen();
  EXPECT_EQ(row(2), "        0 file(s) copied");
}

}  // namespace
}  // namespace pix::test
