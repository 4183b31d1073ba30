// Calcpack's own reading of a variable file's layout: one variable as Calcpack
// writes it, group files of several folders, and the files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calcpack/refusal.h"
#include "calcpack/varfile.h"
#include "calcpack/varlayout.h"

namespace {

Bytes StringObject(const std::string& text) {
  Bytes b{0x00};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0x00);
  b.push_back(0x2D);
  return b;
}

void Put(Bytes& b, std::size_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutName(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.insert(b.end(), CalcNameMax - s.size(), 0x00);
}

struct GroupFolder {
  std::string Name;
  std::vector<std::pair<std::string, Bytes>> Strings;
};

// A group file laid out as the link software writes one: the header, a
// folder entry before the entries of its variables, the file size, A5 5A,
// then each variable's four zero bytes, length word, object and checksum.
Bytes GroupFile(const std::vector<GroupFolder>& folders) {
  std::size_t entries = 0;
  for (const auto& f : folders) entries += 1 + f.Strings.size();
  Bytes b;
  const std::string signature = "**TI89**";
  b.insert(b.end(), signature.begin(), signature.end());
  Put(b, 1, 2);
  PutName(b, "main");
  b.insert(b.end(), 40, 0x00);
  Put(b, entries, 2);
  std::size_t at = 0x52 + 16 * (entries - 1);
  Bytes data;
  for (const auto& f : folders) {
    Put(b, at, 4);
    PutName(b, f.Name);
    Put(b, 0x1F, 2);
    Put(b, f.Strings.size(), 2);
    for (const auto& [name, object] : f.Strings) {
      Put(b, at, 4);
      PutName(b, name);
      Put(b, StringTypeId, 4);
      Put(data, 0, 4);
      data.push_back(static_cast<std::uint8_t>(object.size() >> 8));
      data.push_back(static_cast<std::uint8_t>(object.size()));
      data.insert(data.end(), object.begin(), object.end());
      Put(data, ObjectChecksum(object), 2);
      at += 4 + 2 + object.size() + 2;
    }
  }
  Put(b, b.size() + 6 + data.size(), 4);
  b.push_back(0xA5);
  b.push_back(0x5A);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::string RefusalOf(const Bytes& file, const std::string& path) {
  try {
    ReadVariableLayout(file, path);
  } catch (const PackRefusal& r) {
    return r.Message;
  }
  return "(no refusal)";
}

Bytes WithLength(const Bytes& object) {
  Bytes b{static_cast<std::uint8_t>(object.size() >> 8), static_cast<std::uint8_t>(object.size())};
  b.insert(b.end(), object.begin(), object.end());
  return b;
}

}  // namespace

TEST(VariableLayout, OneVariableAsCalcpackWritesIt) {
  const Bytes object = StringObject("T89:fr\\en|chat:cat");
  const struct {
    CalcForm Form;
    const char* Path;
    const char* Model;
  } forms[] = {{CalcForm::Ti89, "a.89s", "TI89"},
               {CalcForm::Ti92Plus, "a.9xs", "TI92+"},
               {CalcForm::Voyage200, "A.V2S", "V200"}};
  for (const auto& f : forms) {
    const VariableFileLayout layout =
        ReadVariableLayout(BuildVarFile(object, "words", "fr", f.Form), f.Path);
    EXPECT_EQ(layout.Model, f.Model);
    ASSERT_EQ(layout.Variables.size(), 1u);
    const LaidOutVariable& v = layout.Variables[0];
    EXPECT_EQ(v.Folder, "words");
    EXPECT_EQ(v.Name, "fr");
    EXPECT_EQ(v.Type, StringTypeId);
    EXPECT_EQ(v.Data, WithLength(object));
    EXPECT_EQ(v.Stored, ObjectChecksum(object));
  }
}

// A group's table under a variable's name: every variable, each in its folder.
TEST(VariableLayout, TableOfSeveralGivesEveryVariableWithItsFolder) {
  const Bytes a = StringObject("T89:a"), b = StringObject("T89:bb"), c = StringObject("T89:ccc");
  const Bytes file = GroupFile({{"main", {{"one", a}, {"two", b}}}, {"words", {{"three", c}}}});
  const VariableFileLayout layout = ReadVariableLayout(file, "deck.89s");
  ASSERT_EQ(layout.Variables.size(), 3u);
  const struct {
    const char* Folder;
    const char* Name;
    const Bytes& Object;
  } expected[] = {{"main", "one", a}, {"main", "two", b}, {"words", "three", c}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layout.Variables[i].Folder, expected[i].Folder);
    EXPECT_EQ(layout.Variables[i].Name, expected[i].Name);
    EXPECT_EQ(layout.Variables[i].Data, WithLength(expected[i].Object));
    EXPECT_EQ(layout.Variables[i].Stored, ObjectChecksum(expected[i].Object));
  }
}

TEST(VariableLayout, Refusals) {
  const Bytes good = BuildVarFile(StringObject("T89:fr"), "main", "fr", CalcForm::Ti89);
  Bytes ti83 = good;
  std::copy_n("**TI83F*", 8, ti83.begin());
  const Bytes group = GroupFile({{"main", {{"one", StringObject("T89:a")}}}});
  Bytes badOffset = group;
  badOffset[0x3C + 16] = 0xF0;  // the variable's data offset, past the end
  const struct {
    const char* What;
    Bytes File;
    const char* Path;
    std::string Says;
  } cases[] = {
      {"another calculator's signature", ti83, "x.89s",
       "x.89s is not a variable file of the TI-89"},
      {"an application's extension", good, "x.89k", "x.89k is not a variable file of the TI-89"},
      {"no extension", good, "x", "x is not a variable file of the TI-89"},
      {"a group's extension", good, "x.89g", "x.89g is not a variable file of the TI-89"},
      {"a table cut short", Bytes(group.begin(), group.begin() + 0x50), "x.89s",
       "x.89s is truncated: 80 bytes, where its table needs"},
      {"a data offset past the end", badOffset, "x.89s",
       "x.89s is truncated: " + std::to_string(group.size()) + " bytes, where its table needs"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(RefusalOf(c.File, c.Path).starts_with(c.Says))
        << c.What << ": " << RefusalOf(c.File, c.Path);
}
