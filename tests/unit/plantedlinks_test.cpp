// Symbolic links planted under the names the programs write: NAME.dat is
// refused in every form of both programs, the link and its target left as
// they were; Calcpack's NAME.89s replaces a link, never writes through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "calcpack/packager.h"
#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "support/packagerpath.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace fs = std::filesystem;

namespace {

// One record "chat" for "cat" after 40 unread bytes.
const std::string Dictionary =
    std::string(40, 'x') + "cat" + std::string(17, ' ') + "chat" + std::string(16, ' ');

struct Form {
  const char* Name;
  bool Pairlists;
  std::vector<std::string> Args;  // none: the screen form, driven by Keys
  std::vector<int> Keys;
};

const Form Forms[] = {
    {"dioexport from a script", false, {"0", "40", "FR.DIO"}, {}},
    {"dioexport on the screen", false, {"0", "40"}, {13}},
    {"pairlists from a script", true, {"A.TXT", "B.TXT", "FR"}, {}},
    {"pairlists from a script, a table", true, {"--table", "deck.tsv", "FR"}, {}},
    {"pairlists on the screen", true, {}, {13, 0, 80, 13, 'F', 'R', 13}},
};

// Every entry of a folder: a link as "-> target", a file as its bytes.
std::map<std::string, std::string> Entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    entries[name] =
        e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : ReadBytes(e.path().string());
  }
  return entries;
}

struct PlantedLinks : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "c";
  CalcpackOnPath Packager{Root / "bin"};

  void SetUp() override {
    MakeDirs(Dir);
    WriteBytes(Dir + "/FR.DIO", Dictionary);
    WriteBytes(Dir + "/A.TXT", "a\r\n");
    WriteBytes(Dir + "/B.TXT", "x\r\n");
    WriteBytes(Dir + "/deck.tsv", "a\tx\n");
    WriteBytes(Dir + "/notes.txt", "precious");
    ASSERT_EQ(chdir(Dir.c_str()), 0);
  }
  void TearDown() override {
    ClearFileFailures();
    DriveReset();
  }

  int Run(const Form& f) {
    DriveReset();
    DriveMap('C', Dir);
    KeyScriptClear();
    KeyScript(f.Keys);
    return RunTestProgram(f.Args, f.Pairlists ? PairlistsProgram : DioexportProgram);
  }
};

TEST_F(PlantedLinks, NoFormWritesThroughALinkedCalculatorTextFile) {
  for (const char* target : {"notes.txt", "absent.txt", "/dev/null"}) {
    for (const Form& f : Forms) {
      SCOPED_TRACE(std::string(f.Name) + ", FR.dat -> " + target);
      fs::remove(Dir + "/FR.dat");
      fs::create_symlink(target, Dir + "/FR.dat");
      const std::map<std::string, std::string> before = Entries(Dir);
      EXPECT_EQ(Run(f), 5) << ConsoleCaptured() << ErrorsCaptured();
      const std::string program = f.Pairlists ? "pairlists" : "dioexport";
      EXPECT_EQ(ErrorsCaptured(), program + ": FR.dat is a symbolic link; nothing was written\n");
      if (f.Args.size() != 3) {
        EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 005 at ");
      }
      EXPECT_EQ(Entries(Dir), before);
    }
  }
}

// The same runs without the link make the variable file: the refusal is the
// link's, not the forms'.
TEST_F(PlantedLinks, TheSameFormsWithoutTheLinkPackage) {
  for (const Form& f : Forms) {
    SCOPED_TRACE(f.Name);
    fs::remove(Dir + "/FR.89s");
    EXPECT_EQ(Run(f), 0) << ConsoleCaptured() << ErrorsCaptured();
    EXPECT_EQ(ReadWithTifiles(Dir + "/FR.89s").Result, 0);
    EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
  }
}

// Calcpack's new file is made under a name of its own and renamed over
// NAME.89s: a link there is replaced, and what it points to stays as it was.
TEST_F(PlantedLinks, CalcpackReplacesALinkedVariableFile) {
  WriteBytes(Dir + "/in.dat", std::string(1, '\0') + "T89:a\\b|a:x" + std::string("\0-", 2));
  for (const char* target : {"notes.txt", "absent.txt"}) {
    SCOPED_TRACE(target);
    fs::remove(Dir + "/FR.89s");
    fs::create_symlink(target, Dir + "/FR.89s");
    std::ostringstream out, err;
    EXPECT_EQ(RunCalcpack({"in.dat", "FR.89s", "main"}, out, err), 0) << err.str();
    EXPECT_FALSE(fs::is_symlink(Dir + "/FR.89s"));
    EXPECT_EQ(ReadWithTifiles(Dir + "/FR.89s").Result, 0);
    EXPECT_EQ(ReadBytes(Dir + "/notes.txt"), "precious");
    EXPECT_FALSE(PathExists(Dir + "/absent.txt"));
    for (const auto& [name, bytes] : Entries(Dir))
      EXPECT_NE(name.rfind(".calcpack-", 0), 0u) << "left " << name;
  }
}

}  // namespace
