// The bash completion of the three programs, run in bash as the shell runs
// it: the line split into words where blanks and "=" break them, the
// function the file registers for the program called, its offers read
// back. The options offered are the programs' own tables, so that one the
// help leaves out is caught; the words offered for a value are words the
// program takes; the files offered are the ones each form reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calcpack/commandline.h"
#include "calctext/cables.h"
#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/start/program.h"
#include "support/detached.h"
#include "support/tempdir.h"

namespace {

// Sources the completion and completes the line given as $1, through the
// function that `complete -p` names for the line's program.
const char Harness[] = R"(source "$COMPLETION"
line=$1
COMP_LINE=$line
COMP_POINT=${#line}
COMP_WORDS=()
word=
for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == ' ' ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word=
    elif [[ $c == = ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        COMP_WORDS+=("=")
        word=
    else
        word+=$c
    fi
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
spec=$(complete -p "${COMP_WORDS[0]}") || exit 3
function=${spec#*-F }
function=${function%% *}
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

struct Completion : ::testing::Test {
  TempDir Dir;

  void SetUp() override {
    WriteBytes(Dir / "harness.sh", Harness);
    for (const char* file : {"FR.DIO", "x.dio", "a.txt", "t.csv", "d.apkg", "c.COLPKG", "s.89s",
                             "v.v2t", "w.89g", "in.dat", "notes.odt"})
      WriteBytes(Dir / file, "");
    MakeDirs(Dir / "sub");
  }

  // What completing the line offers, in order.
  std::set<std::string> Offers(const std::string& line) {
    DetachedOptions o;
    o.WorkDir = Dir.Path;
    o.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"},
             {"COMPLETION", SOURCE_ROOT "/completions/calctools.bash"}};
    Detached run = RunWithoutTerminal("/bin/bash", {"harness.sh", line}, o);
    EXPECT_EQ(run.ExitCode, 0) << line << "\n" << run.Err;
    EXPECT_EQ(run.Err, "") << line;
    std::set<std::string> offers;
    std::istringstream in(run.Out);
    for (std::string offer; std::getline(in, offer);)
      if (!offer.empty()) offers.insert(offer);
    return offers;
  }
};

std::set<std::string> LongOptions(const std::vector<OptionSpec>& table) {
  std::set<std::string> words{"--help", "--version"};
  for (const OptionSpec& o : table)
    words.insert(std::string("--") + o.Long + (o.TakesValue ? "=" : ""));
  return words;
}

// The cables that sending takes, by their words.
std::set<std::string> Cables() {
  std::set<std::string> words;
  for (const CableWord& cable : CableWords) words.insert(cable.Word);
  return words;
}

TEST_F(Completion, OffersEveryOptionOfTheProgram) {
  EXPECT_EQ(Offers("dioexport --"), LongOptions(DioexportProgram.Options));
  EXPECT_EQ(Offers("pairlists --"), LongOptions(PairlistsProgram.Options));
  EXPECT_EQ(Offers("Calcpack --"), LongOptions(CalcpackOptions));
  EXPECT_EQ(Offers("pairlists --sep"), (std::set<std::string>{"--separator="}));
  // After "--" every word is an operand.
  EXPECT_EQ(Offers("Calcpack -- -"), (std::set<std::string>{}));
}

// Each word offered for a value is one the program takes: a run with it is
// refused for another reason, never for the value.
TEST_F(Completion, OffersTheWordsOfAValueThatTheProgramTakes) {
  const struct {
    std::string Line;
    std::set<std::string> Offers;
    std::vector<std::string> Run;  // the program and its words before the value
  } cases[] = {
      {"pairlists --charset=",
       {"auto", "cp437", "utf8", "windows-1252", "raw"},
       {"pairlists", "--table", "none.txt", "n", "--charset="}},
      {"pairlists --table --charset=u", {"utf8"}, {}},
      {"Calcpack --charset=",
       {"auto", "cp437", "utf8", "windows-1252", "raw"},
       {"Calcpack", "none.dat", "--charset="}},
      {"dioexport 0 40 --model=",
       {"ti89", "ti92plus", "v200"},
       {"dioexport", "0", "40", "none.dio", "--model="}},
      {"pairlists --table --separator=",
       {"tab", "comma", "semicolon", "pipe", "space"},
       {"pairlists", "--table", "none.txt", "n", "--separator="}},
      {"pairlists --table --row-separator=",
       {"newline", "semicolon"},
       {"pairlists", "--table", "none.txt", "n", "--row-separator="}},
      {"Calcpack --send --cable=", Cables(), {"Calcpack", "--send", "--cable="}},
      {"pairlists --send --cable=", Cables(), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Offers(c.Line), c.Offers) << c.Line;
    if (c.Run.empty()) continue;
    for (const std::string& value : c.Offers) {
      std::vector<std::string> args(c.Run.begin() + 1, c.Run.end());
      args.back() += value;
      DetachedOptions o;
      o.WorkDir = Dir.Path;
      Detached run = RunWithoutTerminal(std::string(BUILD_ROOT "/") + c.Run[0], args, o);
      EXPECT_EQ(run.Err.find("invalid"), std::string::npos) << args.back() << ": " << run.Err;
    }
  }
}

// The operands by what each form reads; folders always, for a path.
TEST_F(Completion, OffersTheFilesEachFormReads) {
  const struct {
    std::string Line;
    std::set<std::string> Offers;
  } cases[] = {
      {"dioexport ", {}},  // the header offset, a number
      {"dioexport 0 -40 ", {"FR.DIO", "x.dio", "sub"}},
      {"dioexport --folder=main 0 40 ", {"FR.DIO", "x.dio", "sub"}},
      {"pairlists ",
       {"FR.DIO", "x.dio", "a.txt", "t.csv", "d.apkg", "c.COLPKG", "s.89s", "v.v2t", "w.89g",
        "in.dat", "notes.odt", "harness.sh", "sub"}},
      {"pairlists a.txt a.txt ", {"sub"}},  // NAME
      {"pairlists --table ", {"a.txt", "t.csv", "d.apkg", "c.COLPKG", "sub"}},
      {"pairlists -t --separator tab ", {"a.txt", "t.csv", "d.apkg", "c.COLPKG", "sub"}},
      {"pairlists --tab a.txt ", {"sub"}},
      {"pairlists --table --list ", {"d.apkg", "c.COLPKG", "sub"}},
      {"Calcpack ", {"in.dat", "sub"}},
      {"Calcpack in.dat ", {"s.89s", "v.v2t", "sub"}},
      {"Calcpack in.dat s.89s ", {}},  // FOLDER
      {"Calcpack --show ", {"s.89s", "v.v2t", "w.89g", "sub"}},
      {"Calcpack --send ", {"in.dat", "s.89s", "v.v2t", "w.89g", "sub"}},
      {"Calcpack --send s.89s ", {"s.89s", "v.v2t", "w.89g", "sub"}},
      {"Calcpack --send in.dat ", {"s.89s", "v.v2t", "sub"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Offers(c.Line), c.Offers) << c.Line;
}

}  // namespace
