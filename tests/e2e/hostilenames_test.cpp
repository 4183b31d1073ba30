// Names a stranger's files give (decks, note types, fields, the files
// themselves) reach neither stream raw, in pairlists' listing and refusals
// and in Calcpack's status and refusal lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/deckfixtures.h"
#include "support/detached.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// A name that would retitle, clear and colour the terminal.
const std::string Hostile = "\x1b]0;PWNED\x07\x1b[2J\x1b[31mred";
const std::string HostileShown = "\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mred";

// The offset of the first control byte but a line end, or npos.
std::size_t FirstControl(const std::string& s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return k;
  }
  return std::string::npos;
}

struct HostileNames : ::testing::Test {
  TempDir Dir;
  Detached Run(const char* program, std::vector<std::string> args) {
    DetachedOptions o;
    o.WorkDir = Dir.Path;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Dir.Path}};
    Detached run = RunWithoutTerminal(std::string(BUILD_ROOT "/") + program, args, o);
    EXPECT_EQ(FirstControl(run.Out), std::string::npos) << run.Out;
    EXPECT_EQ(FirstControl(run.Err), std::string::npos) << run.Err;
    return run;
  }
};

TEST_F(HostileNames, DeckAndNoteTypeNamesInListingAndRefusals) {
  FixtureCollection c;
  c.Types = {{1, Hostile, false, {"Front", Hostile}}};
  c.Decks = {{1, Hostile}};
  c.Notes = {{10, 1, {"chat", "cat"}}, {11, 1, {"chien", ""}}};
  c.Cards = {{10, 1}, {11, 1}};
  WriteBytes(Dir / "deck.apkg", MakeZip({{"collection.anki21", CollectionImage(c, 18)}}));

  const Detached list = Run("pairlists", {"--table", "--list", "deck.apkg"});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_NE(list.Out.find("  " + HostileShown + "  2\n"), std::string::npos) << list.Out;

  const Detached unknown = Run("pairlists", {"--table", "--deck", "none", "deck.apkg", "x"});
  EXPECT_EQ(unknown.ExitCode, 1);
  EXPECT_NE(unknown.Err.find("holds these decks: " + HostileShown + "\n"), std::string::npos)
      << unknown.Err;

  const Detached leftOut = Run("pairlists", {"--table", "deck.apkg", "x"});
  EXPECT_EQ(leftOut.ExitCode, 0) << leftOut.Err;
  EXPECT_NE(leftOut.Err.find("the first: note 11 (deck " + HostileShown + ")"), std::string::npos)
      << leftOut.Err;

  const Detached field = Run("pairlists", {"--table", "--columns=a,b", "deck.apkg", "x"});
  EXPECT_EQ(field.ExitCode, 1);
  EXPECT_NE(field.Err.find("its fields: Front, " + HostileShown), std::string::npos) << field.Err;
}

TEST_F(HostileNames, FileNamesInPairlistsAndCalcpack) {
  const std::string table = "\x1b[2J table.txt";
  WriteBytes(Dir / table, "a\tb\nno tab here\n");
  const Detached refused = Run("pairlists", {"--table", table, "x"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Err.rfind("pairlists: '\\x1b[2J table.txt':2: ", 0), 0u) << refused.Err;

  WriteBytes(Dir / "in.dat", std::string("\0T89:a\\b|x:y\0\x2d", 14));
  const Detached packed = Run("Calcpack", {"in.dat", "fr\x1b[2J.89s", "main"});
  EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
  EXPECT_EQ(packed.Out.rfind("Calcpack: fr\\x1b[2J.89s: string", 0), 0u) << packed.Out;

  const Detached missing = Run("Calcpack", {"\x1b[2J\nmissing.dat", "fr.89s", "main"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("\\x1b[2J\\x0amissing.dat"), std::string::npos) << missing.Err;

  // An output that may not be replaced is named quoted, as every other name.
  WriteBytes(Dir / "my fr.89s", "older");
  fs::permissions(Dir / "my fr.89s", fs::perms::owner_read);
  const Detached kept = Run("Calcpack", {"in.dat", "my fr.89s", "main"});
  EXPECT_EQ(kept.ExitCode, 1);
  EXPECT_NE(kept.Err.find("cannot write 'my fr.89s': "), std::string::npos) << kept.Err;
}

}  // namespace
