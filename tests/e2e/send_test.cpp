// --send through the scripted calculator on the cable: Calcpack's own form
// and the script forms of both programs, for every row of the calculator's
// script. Each row holds the exit code, the one line said, what the
// calculator received (the bytes Calcpack --show reads in the files), and
// the files left as written.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>

#include "calcpack/groupreader.h"
#include "calcpack/varreader.h"
#include "calctext/cables.h"
#include "support/detached.h"
#include "support/hex.h"
#include "support/scriptedcalc.h"
#include "support/tempdir.h"

namespace {

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

// Every file of a folder with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  for (dirent* e = d ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") files[name] = ReadBytes(dir + "/" + name);
  }
  if (d) closedir(d);
  return files;
}

// What the calculator must receive for a variable as --show reads it: its
// length word, then its object.
std::string SentBytes(const ReadVariable& v) {
  std::string bytes{static_cast<char>(v.Object.size() >> 8),
                    static_cast<char>(v.Object.size() & 0xFF)};
  return bytes + std::string(v.Object.begin(), v.Object.end());
}

std::vector<ReadVariable> ShownVariables(const std::string& path) {
  if (IsGroupPath(path)) return ReadGroupFile(path);
  return {ReadVariableFile(path)};
}

enum class Form { Calcpack, Pairlists, Dioexport };

const char* FormName(Form f) {
  return f == Form::Calcpack ? "Calcpack --send" : f == Form::Pairlists ? "pairlists" : "dioexport";
}

struct SendRun : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "work", Log = Root / "calc.log";

  void SetUp() override {
    MakeDirs(Dir);
    std::string fr, en, dio;
    for (int k = 0; k < 5000; ++k) {
      fr += "mot" + std::to_string(k) + "\n";
      en += "word" + std::to_string(k) + "\n";
      dio += Field("trans" + std::to_string(k)) + Field("head" + std::to_string(k));
    }
    WriteBytes(Root / "long-fr.txt", fr);
    WriteBytes(Root / "long-en.txt", en);
    WriteBytes(Root / "long.dio", dio);
    WriteBytes(Root / "short-fr.txt", "chat\nchien\n");
    WriteBytes(Root / "short-en.txt", "cat\ndog\n");
    WriteBytes(Root / "short.dio", Field("cat") + Field("chat") + Field("dog") + Field("chien"));
  }

  // An empty work folder and no log, for the next row.
  void Fresh() {
    RemoveTree(Dir);
    MakeDirs(Dir);
    RemoveTree(Log);
  }

  Detached Run(const std::string& program, const std::vector<std::string>& args,
               const std::string& row) {
    DetachedOptions o;
    o.WorkDir = Dir;
    o.Unset = {"COMSPEC"};
    o.Env = {{"PATH", BUILD_ROOT ":/usr/bin:/bin"}};
    if (!row.empty())
      for (auto& v : ScriptedCalculatorVars(row, Log, Usb)) o.Env.push_back(v);
    return RunWithoutTerminal(BUILD_ROOT "/" + program, args, o);
  }

  // Writes fr.89s (or what the packing options make of it: file, with the
  // parts of a long text) and sends it through the calculator's row in the
  // form given. Calcpack's own form packs first, without a calculator, then
  // sends file.
  Detached PackAndSend(Form form, const std::vector<std::string>& packing, bool longText,
                       const std::string& row, const std::vector<std::string>& sending,
                       const std::string& file = "fr.89s") {
    const std::string size = longText ? "long" : "short";
    std::vector<std::string> args = packing;
    args.insert(args.end(), sending.begin(), sending.end());
    if (form == Form::Pairlists) {
      args.insert(args.end(), {"--send", "../" + size + "-fr.txt", "../" + size + "-en.txt", "fr"});
      return Run("pairlists", args, row);
    }
    if (form == Form::Dioexport) {
      WriteBytes(Dir + "/../fr.dio", ReadBytes(Root / (size + ".dio")));
      args.insert(args.end(), {"--send", "0", "40", "../fr.dio"});
      return Run("dioexport", args, row);
    }
    std::vector<std::string> pack = packing;
    pack.insert(pack.end(), {"--", "../" + size + "-fr.txt", "../" + size + "-en.txt", "fr"});
    const Detached packed = Run("pairlists", pack, "");
    EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
    Before = FilesIn(Dir);
    std::vector<std::string> send = {"--send"};
    send.insert(send.end(), sending.begin(), sending.end());
    send.push_back(file);
    return Run("Calcpack", send, row);
  }

  std::map<std::string, std::string> Before;
  bool Usb = false;  // the probe finds the TI-89 Titanium's own USB port
};

// The two ports the probe may find: the SilverLink, which speaks the link
// protocol of the family, and the TI-89 Titanium's own USB port, which
// speaks its USB protocol.
struct Port {
  bool Usb;
  const char* Cable;  // as the messages name it
  const char* Word;   // as --cable takes it
};
constexpr Port Ports[] = {{false, "SilverLink", "silverlink"}, {true, "DirectLink", "directlink"}};

// The calculator takes each variable: one exchange per variable, in the
// file's order, the bytes --show reads, archived ones as archived.
TEST_F(SendRun, EveryFormSendsWhatShowReads) {
  const struct {
    const char* What;
    std::vector<std::string> Packing;
    bool Long;
    const char* File;
    std::vector<std::string> Names;
    // The requests' type on the SilverLink, where the link library asks for an
    // archived variable by a type of its own, and on the USB port, where an
    // attribute says it.
    unsigned Type, UsbType;
    const char* UsbArchived;
  } rows[] = {
      {"a string", {}, false, "fr.89s", {"fr"}, 0x0C, 0x0C, "0"},
      {"a group", {"--split"}, true, "fr.89g", {"fr1", "fr2"}, 0x0C, 0x0C, "0"},
      {"archived", {"--archive"}, false, "fr.89s", {"fr"}, 0x27, 0x0C, "1"},
      {"a text", {"--text"}, false, "fr.89t", {"fr"}, 0x0B, 0x0B, "0"},
      {"a TI-92 Plus string", {"--model=ti92plus"}, false, "fr.9xs", {"fr"}, 0x0C, 0x0C, "0"},
      {"a Voyage 200 group",
       {"--model=v200", "--split"},
       true,
       "fr.v2g",
       {"fr1", "fr2"},
       0x0C,
       0x0C,
       "0"},
  };
  for (const Port& port : Ports) {
    Usb = port.Usb;
    for (Form form : {Form::Calcpack, Form::Pairlists, Form::Dioexport}) {
      for (const auto& row : rows) {
        // The TI-92 Plus and the Voyage 200 have no USB port of their own.
        if (port.Usb && row.Packing.size() > 0 && row.Packing[0].starts_with("--model")) continue;
        SCOPED_TRACE(std::string(port.Cable) + ", " + FormName(form) + ", " + row.What);
        Fresh();
        const Detached run = PackAndSend(form, row.Packing, row.Long, "normal", {}, row.File);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_NE(run.Out.find("Calcpack: " + std::string(row.File) + ": sent on the " +
                               port.Cable + " cable"),
                  std::string::npos)
            << run.Out;
        const CalcReceived got = ReadCalcLog(Log);
        EXPECT_TRUE(got.Faults.empty()) << got.Faults.front();
        const std::vector<ReadVariable> shown = ShownVariables(Dir + "/" + row.File);
        ASSERT_EQ(got.Requests.size(), row.Names.size());
        ASSERT_EQ(got.Data.size(), shown.size());
        for (std::size_t k = 0; k < shown.size(); ++k) {
          EXPECT_EQ(got.Requests[k].Folder, "main");
          EXPECT_EQ(got.Requests[k].Name, row.Names[k]);
          EXPECT_EQ(got.Requests[k].Type, port.Usb ? row.UsbType : row.Type);
          EXPECT_EQ(got.Requests[k].Archived, port.Usb ? row.UsbArchived : "-");
          EXPECT_EQ(got.Requests[k].Size, shown[k].Object.size() + 2);
          EXPECT_EQ(Hex(got.Data[k]), Hex(SentBytes(shown[k])));
        }
        if (form == Form::Calcpack) EXPECT_EQ(FilesIn(Dir), Before) << "no file changed";
        else EXPECT_FALSE(PathExists(Dir + "/fr.dat"));
      }
    }
  }
}

// Each failure is one line on standard error and exit 1, and the files stay
// as written: the calculator's text file of the programs goes as after a
// send, the variable files stay.
TEST_F(SendRun, EveryFailureIsOneLineAndKeepsTheFiles) {
  for (const Port& port : Ports) {
    Usb = port.Usb;
    const std::string on = std::string(" on the ") + port.Cable + " cable";
    const std::string variable = "main\\fr";
    const struct {
      const char* Row;
      std::vector<std::string> Sending;
      std::size_t Requests, Data;  // what reached the calculator
      std::string Line;
    } rows[] = {
        {"silence",
         {},
         0,
         0,
         "no calculator answered" + on + ": check that it is on and on the Home screen"},
        {"no-cts",
         {},
         1,
         0,
         "the calculator stopped answering" + on + " while " + variable +
             " was sent: check that it is on the Home screen, then send again"},
        {"bad-checksum",
         {},
         1,
         1,
         "the exchange" + on + " was garbled (" +
             (port.Usb ? "a packet out of place" : "a checksum error") + ") while " + variable +
             " was sent: check the cable's plugs, then send again"},
        {"skp-locked",
         {},
         1,
         0,
         "the calculator refused the variable " + variable +
             ": a variable of that name is locked or archived there; unlock, unarchive or delete "
             "it, then send again"},
        {"skp-memory",
         {},
         1,
         0,
         "the calculator refused the variable " + variable + ": " +
             (port.Usb ? "it is out of memory; delete or archive something, then send again"
                       : "check that it has memory free for it and no locked variable of that "
                         "name, then send again")},
        {"pulled",
         {},
         1,
         0,
         std::string("the ") + port.Cable + " cable stopped working while " + variable +
             " was sent: check that it is plugged in, then send again"},
        {"no-cable",
         {},
         0,
         0,
         "no link cable found: plug in the SilverLink or the TI-89 Titanium's USB cable, or name "
         "the cable with --cable"},
        {"permission",
         {},
         0,
         0,
         "cannot use the USB cable: permission denied; libticables2's udev rule, with the "
         "system's own, gives it to the user logged in at the machine"},
        {"unplugged",
         {std::string("--cable=") + port.Word},
         0,
         0,
         std::string("no ") + port.Cable + " cable found: check that it is plugged in"},
    };
    for (Form form : {Form::Calcpack, Form::Pairlists, Form::Dioexport}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(std::string(port.Cable) + ", " + FormName(form) + ", " + row.Row);
        Fresh();
        const Detached run = PackAndSend(form, {}, false, row.Row, row.Sending);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "Calcpack: " + row.Line + "\n");
        const CalcReceived got = ReadCalcLog(Log);
        EXPECT_TRUE(got.Faults.empty()) << got.Faults.front();
        // The SilverLink's silent calculator still hears the request it does
        // not answer; on the USB port the mode comes first.
        EXPECT_EQ(got.Requests.size(),
                  row.Row == std::string("silence") && !port.Usb ? 1 : row.Requests);
        ASSERT_EQ(got.Data.size(), row.Data);
        const std::vector<ReadVariable> shown = ShownVariables(Dir + "/fr.89s");
        if (row.Data > 0) {
          EXPECT_EQ(Hex(got.Data[0]), Hex(SentBytes(shown[0])));
        }
        if (form == Form::Calcpack) EXPECT_EQ(FilesIn(Dir), Before) << "no file changed";
        else EXPECT_FALSE(PathExists(Dir + "/fr.dat"));
      }
    }
  }
}

// Every cable --cable takes is one the link library knows by that name: the
// scripted calculator answers on whichever handle is made.
TEST_F(SendRun, EveryNamedCableIsOneTheLinkLibraryKnows) {
  const Detached packed = Run("pairlists", {"../short-fr.txt", "../short-en.txt", "fr"}, "");
  ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
  for (const CableWord& cable : CableWords) {
    SCOPED_TRACE(cable.Word);
    const Detached run =
        Run("Calcpack", {"--send", std::string("--cable=") + cable.Word, "fr.89s"}, "normal");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Calcpack: fr.89s: sent on the " + std::string(cable.Shown) + " cable\n");
  }
}

}  // namespace
