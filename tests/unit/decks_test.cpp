// The package readers on packages made here: each generation of Anki's
// packages (the collection picked as Anki picks it, beside its placeholder),
// both schemas, Mnemosyne's card sets, and every kind of bad package, each
// refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decks/ankiread.h"
#include "decks/casefold.h"
#include "decks/packagereader.h"
#include "decks/zipread.h"
#include "pairlists/pairlists.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/deckfixtures.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

struct PackageRead {
  int Code = 0;
  PackageContents Contents;
  std::string Errors;
};

void RefuseInTest(const std::string& reason) {
  ErrorWrite("pairlists: p.apkg: " + reason + "\n");
  EndProgram(1);
}

PackageRead Read(const std::string& zip) {
  PackageRead read;
  read.Code = RunTestProgram({}, PairlistsHeapLimit, [&] {
    PackageRequest request;
    request.Bytes = zip;
    request.Refuse = RefuseInTest;
    ReadPackage(request, read.Contents);
  });
  read.Errors = ErrorsCaptured();
  return read;
}

// Each note as "type: field|field [deck, deck]".
std::vector<std::string> Notes(const PackageContents& c) {
  std::vector<std::string> out;
  for (const PackageNote& n : c.Notes) {
    std::string s = std::to_string(n.Id) + " " + c.Types[n.Type].Name + ": ";
    for (char ch : n.Fields) s += ch == '\x1f' ? std::string("| ") : std::string(1, ch);
    s += "[";
    for (std::size_t d : n.Decks) s += c.Decks[d] + ";";
    out.push_back(s + "]");
  }
  return out;
}

const std::vector<std::string> SampleNotes = {
    "1001 Basic: le chat| the cat| [Langues::Français;]",
    "1002 Basic: <b>le chien</b>| the&nbsp;dog| [Langues::Français;]",
    "1003 Vocab: la maison| the house| Ma maison est grande.| [Langues;]",
    "1004 Cloze: Le {{c1::chat::animal}} dort sur le {{c2::lit}}.| | [Langues::Français;]",
    "1005 Basic: [sound:x.mp3]| nothing| [Default;]",
};

std::string Image(int schema) { return CollectionImage(SampleCollection(), schema); }

TEST(AnkiPackage, EveryGenerationGivesTheRealCollection) {
  const std::string media = "\x89PNG fake image";
  struct Case {
    const char* Name;
    std::vector<ZipEntry> Members;
  } cases[] = {
      {"anki2 alone, JSON note types", {{"collection.anki2", Image(11)}, {"media", "{}"}}},
      {"anki21 beside the older placeholder",
       {{"collection.anki2", PlaceholderImage(11, true)}, {"collection.anki21", Image(11)}}},
      {"anki21b with meta, zstd without a size, beside the placeholder",
       {{"meta", MetaMember(3), false},
        {"collection.anki2", PlaceholderImage(11)},
        {"collection.anki21b", ZstdFrame(Image(18), false), false},
        {"0", media, false},
        {"media", "\x0a\x05", false}}},
      {"anki21b of a later col.ver, zstd with its size",
       {{"meta", MetaMember(3)}, {"collection.anki21b", ZstdFrame(Image(19), true)}}},
      {"meta version 2 picks anki21 over a present anki21b",
       {{"meta", MetaMember(2)},
        {"collection.anki21", Image(11)},
        {"collection.anki21b", "not zstd"}}},
      {"anki21 of the table schema, stored", {{"collection.anki21", Image(18), false}}},
  };
  for (const Case& c : cases) {
    const PackageRead read = Read(MakeZip(c.Members));
    ASSERT_EQ(read.Code, 0) << c.Name << "\n" << read.Errors;
    EXPECT_EQ(Notes(read.Contents), SampleNotes) << c.Name;
    ASSERT_EQ(read.Contents.Types.size(), 3u) << c.Name;
    EXPECT_EQ(read.Contents.Types[2].Cloze, ClozeSyntax::Anki) << c.Name;
    EXPECT_EQ(read.Contents.Types[1].Fields,
              (std::vector<std::string>{"Word", "Meaning", "Example"}))
        << c.Name;
  }
}

TEST(AnkiPackage, WalModeImageOpensFromMemory) {
  std::string image = Image(18);
  image[18] = image[19] = 2;
  const PackageRead read = Read(MakeZip({{"collection.anki21", image}}));
  ASSERT_EQ(read.Code, 0) << read.Errors;
  EXPECT_EQ(read.Contents.Notes.size(), 5u);
}

TEST(AnkiPackage, MetaVersionOfProtobuf) {
  EXPECT_EQ(AnkiMetaVersion(MetaMember(3)), 3);
  // Another field first (a length-delimited one), then the version.
  EXPECT_EQ(AnkiMetaVersion(std::string("\x12\x02xy\x08\x02", 6)), 2);
  EXPECT_EQ(AnkiMetaVersion(""), 0);
  EXPECT_EQ(AnkiMetaVersion("\x12\x7f"), 0);  // a length past the end
}

TEST(MnemosyneCardSet, FactsTagsAndCardTypes) {
  const std::string xml =
      "<openSM2sync number_of_entries=\"9\">"
      "<log type=\"10\" o_id=\"t1\"><name>Langues::Español</name></log>\n"
      "<log type=\"10\" o_id=\"t2\"><name>Langues</name></log>\n"
      "<log type=\"16\" o_id=\"f1\"><f>la casa</f><b>the house&lt;br&gt;home</b></log>\n"
      "<log type=\"16\" o_id=\"f2\"><f>el perro</f><p_1>pe-ro</p_1><m_1>the dog</m_1></log>\n"
      "<log type=\"16\" o_id=\"f3\"><text>La [casa:house] es [grande]</text></log>\n"
      "<log type=\"16\" o_id=\"f4\"><___1>uno</___1><___2>one</___2></log>\n"
      "<log type=\"6\" o_id=\"c1\" card_t=\"2\" fact=\"f1\" tags=\"t1\"/>\n"
      "<log type=\"6\" o_id=\"c2\" card_t=\"2\" fact=\"f1\" tags=\"t1,t2\"/>\n"
      "<log type=\"6\" o_id=\"c3\" card_t=\"3::mine\" fact=\"f2\" tags=\"t2\"/>\n"
      "<log type=\"6\" o_id=\"c4\" card_t=\"5\" fact=\"f3\" tags=\"t1\"/>\n"
      "<log type=\"6\" o_id=\"c5\" card_t=\"99\" fact=\"f4\" tags=\"\"/>\n"
      "</openSM2sync>\n";
  const PackageRead read = Read(MakeZip({{"cards.xml", xml}, {"METADATA", "author_name:x\n"}}));
  ASSERT_EQ(read.Code, 0) << read.Errors;
  EXPECT_EQ(Notes(read.Contents),
            (std::vector<std::string>{
                "1 Front-to-back and back-to-front: la casa| the house<br>home| "
                "[Langues::Español;Langues;]",
                "2 Vocabulary: el perro| pe-ro| the dog| | [Langues;]",
                "3 Cloze deletion: La [casa:house] es [grande]| [Langues::Español;]",
                "4 card type 99: uno| one| []"}));
  const PackageNoteType& vocabulary = read.Contents.Types[1];
  EXPECT_EQ(vocabulary.Fields[vocabulary.HeadField], "Foreign word or phrase");
  EXPECT_EQ(vocabulary.Fields[vocabulary.TranslationField], "Meaning");
  EXPECT_EQ(read.Contents.Types[2].Cloze, ClozeSyntax::Mnemosyne);
}

TEST(Package, RefusalsOfBadPackages) {
  const std::string zip = MakeZip({{"collection.anki2", Image(11)}});
  FixtureCollection nul = SampleCollection();
  nul.Notes[0].Fields[0] = std::string("le\0chat", 7);
  std::string corrupt = Image(11);
  for (std::size_t k = 100; k < corrupt.size(); ++k) corrupt[k] = static_cast<char>(k * 7);
  // A bomb: one MiB of zeros deflates to about a thousand bytes.
  const std::string zeros(1 << 20, '\0');
  std::string truncatedFrame = ZstdFrame(Image(18), false);
  truncatedFrame.resize(truncatedFrame.size() / 2);
  struct Case {
    const char* Name;
    std::string Zip;
    const char* Says;
  } cases[] = {
      {"cut short", zip.substr(0, zip.size() / 2), "a truncated zip"},
      {"directory past the end", zip.substr(0, zip.size() - 30) + zip.substr(zip.size() - 22),
       "a truncated zip"},
      {"no collection", MakeZip({{"readme.txt", "hello"}}),
       "a zip that holds neither an Anki collection nor a Mnemosyne card set"},
      {"meta names a missing collection",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki2", Image(11)}}),
       "an Anki package without its collection collection.anki21b"},
      {"from a newer Anki", MakeZip({{"meta", MetaMember(4)}, {"collection.anki21b", "x"}}),
       "a package of version 4, from an Anki newer than pairlists knows"},
      {"only the placeholder", MakeZip({{"collection.anki2", PlaceholderImage(11)}}),
       "collection.anki2 is only the note Anki writes for versions that cannot read"},
      {"not a database", MakeZip({{"collection.anki2", std::string(4096, 'x'), false}}),
       "collection.anki2: the notes cannot be read: file is not a database"},
      {"corrupt database", MakeZip({{"collection.anki2", corrupt}}),
       "collection.anki2: the notes cannot be read: database disk image is malformed"},
      {"zstd that does not decode",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", "not a frame"}}),
       "collection.anki21b does not decode as zstd: Unknown frame descriptor"},
      {"zstd cut short",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", truncatedFrame, false}}),
       "collection.anki21b does not decode as zstd: the frame ends early"},
      {"deflate bomb", MakeZip({{"collection.anki2", zeros}}),
       "the member collection.anki2 would unpack past 100 times its packed size"},
      {"zstd bomb",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", ZstdFrame(zeros, false), false}}),
       "collection.anki21b would unpack past 100 times its packed size"},
      {"a field with a NUL", MakeZip({{"collection.anki2", CollectionImage(nul, 11)}}),
       "collection.anki2: note 1001: its fields hold a NUL byte"},
      {"XML that does not parse", MakeZip({{"cards.xml", "<openSM2sync><log type=\"16\">"}}),
       "cards.xml does not parse: no element found at line 1"},
      {"an unknown method",
       [] {
         std::string z = MakeZip({{"collection.anki2", "abc", false}});
         z[8] = 12;
         z[z.find("PK\1\2") + 10] = 12;
         return z;
       }(),
       "the member collection.anki2 is packed by method 12"},
  };
  for (const Case& c : cases) {
    const PackageRead read = Read(c.Zip);
    EXPECT_EQ(read.Code, 1) << c.Name;
    EXPECT_EQ(read.Errors.rfind(std::string("pairlists: p.apkg: ") + c.Says, 0), 0u)
        << c.Name << ": " << read.Errors;
    EXPECT_EQ(std::count(read.Errors.begin(), read.Errors.end(), '\n'), 1) << c.Name;
  }
}

TEST(Package, JsonThatDoesNotParse) {
  // col.models replaced by text that is not JSON.
  std::string image = Image(11);
  const std::string models = "{\"100\":{\"id\":100";
  const std::size_t at = image.find(models);
  ASSERT_NE(at, std::string::npos);
  image[at] = '[';
  const PackageRead read = Read(MakeZip({{"collection.anki2", image}}));
  EXPECT_EQ(read.Code, 1);
  EXPECT_NE(read.Errors.find("the note types (col.models) cannot be read: malformed JSON"),
            std::string::npos)
      << read.Errors;
}

TEST(Package, UnpackLimit) {
  EXPECT_EQ(UnpackLimit(1000), 100000u);
  EXPECT_EQ(UnpackLimit(std::uint64_t{1} << 30), UnpackCeiling);
}

// A deflated member unpacks to exactly its bound and no byte past it, whether
// its directory tells its size truly or says nothing of it: the packed size
// says 1,000 bytes (the deflate stream is shorter; inflate stops at its end),
// so the bound is 100,000.
TEST(Package, AMemberUnpacksToItsBoundAndNotAByteMore) {
  constexpr std::uint64_t Packed = 1000, Bound = Packed * UnpackRatio;
  for (const std::uint64_t size : {Bound, Bound + 1}) {
    for (const bool truthful : {true, false}) {
      SCOPED_TRACE(testing::Message() << size << (truthful ? " told" : " untold"));
      std::string zip = MakeZip({{"m", std::string(size, 'a')}});
      std::vector<ZipMember> members;
      std::string unpacked;
      const int code = RunTestProgram({}, PairlistsHeapLimit, [&] {
        members = ReadZipDirectory(zip, RefuseInTest);
        ASSERT_EQ(members.size(), 1u);
        ASSERT_LT(members[0].PackedSize, Packed);
        members[0].PackedSize = Packed;
        members[0].Size = truthful ? size : 0;
        zip += std::string(Packed, '\0');  // room for what the packed size claims
        unpacked = UnpackMember(zip, members[0], RefuseInTest);
      });
      if (size <= Bound) {
        EXPECT_EQ(code, 0) << ErrorsCaptured();
        EXPECT_EQ(unpacked, std::string(size, 'a'));
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(ErrorsCaptured(),
                  "pairlists: p.apkg: the member m would unpack past 100 times its packed size\n");
      }
    }
  }
}

TEST(CaseFold, NamesComparedAsAnkiComparesThem) {
  EXPECT_EQ(CompareFolded("ça", "Ça"), 0);
  EXPECT_EQ(CompareFolded("LANGUES::Français", "langues::FRANÇAIS"), 0);
  EXPECT_EQ(CompareFolded("Straße", "STRASSE"), 0);
  EXPECT_EQ(CompareFolded("Ωμέγα", "ΩΜΈΓΑ"), 0);
  EXPECT_LT(CompareFolded("a", "B"), 0);
  EXPECT_EQ(FoldCase("\xff\xfe"), "\xff\xfe");
}

}  // namespace
