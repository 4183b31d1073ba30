// The package readers on packages made here: each generation of Anki's
// packages (the collection picked as Anki picks it, beside its placeholder),
// both schemas, Mnemosyne's card sets, and every kind of bad package, each
// refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decks/ankiread.h"
#include "decks/casefold.h"
#include "decks/collectionlimits.h"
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

// The notes given out one at a time, as the conversion takes them: the same
// notes as the held reading, their decks when asked for (from the cards) and
// none otherwise, and the deck a message names each by.
struct Given {
  std::vector<std::string> Notes;
  std::vector<std::int64_t> DeckOf;
};

Given GiveOut(const std::string& zip, bool withDecks) {
  Given given;
  PackageContents contents;
  const int code = RunTestProgram({}, PairlistsHeapLimit, [&] {
    PackageRequest request;
    request.Bytes = zip;
    request.Refuse = RefuseInTest;
    request.NotesWithDecks = withDecks;
    request.Taker = &given;
    request.Take = [](void* taker, const PackageContents& c, PackageNotes& notes) {
      auto& g = *static_cast<Given*>(taker);
      PackageContents copy;
      copy.Types = c.Types;
      copy.Decks = c.Decks;
      for (PackageNoteView v; notes.Next(notes.Reader, v);) {
        PackageNote& n = copy.Notes.emplace_back();
        n.Id = v.Id;
        n.Type = v.Type;
        n.Fields = std::string(v.Fields) + "\x1f";
        n.Decks.assign(v.Decks, v.Decks + v.DeckCount);
        g.DeckOf.push_back(notes.DeckOf(notes.Reader, v.Id));
      }
      g.Notes = Notes(copy);
    };
    ReadPackage(request, contents);
  });
  EXPECT_EQ(code, 0) << ErrorsCaptured();
  EXPECT_TRUE(contents.Notes.empty());
  return given;
}

TEST(Package, NotesGivenOutOneAtATime) {
  for (const std::string& zip :
       {MakeZip({{"collection.anki2", Image(11)}}),
        MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", ZstdFrame(Image(18), true)}})}) {
    const PackageRead held = Read(zip);
    ASSERT_EQ(held.Code, 0) << held.Errors;
    std::vector<std::int64_t> firstDecks;
    std::vector<std::string> withoutDecks;
    for (std::string note : Notes(held.Contents)) {
      const PackageNote& n = held.Contents.Notes[firstDecks.size()];
      firstDecks.push_back(n.Decks.empty() ? -1 : n.Decks[0]);
      withoutDecks.push_back(note.substr(0, note.rfind('[')) + "[]");
    }
    const Given with = GiveOut(zip, true), without = GiveOut(zip, false);
    EXPECT_EQ(with.Notes, Notes(held.Contents));
    EXPECT_EQ(without.Notes, withoutDecks);
    EXPECT_EQ(with.DeckOf, firstDecks);
    EXPECT_EQ(without.DeckOf, firstDecks);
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
  // Bombs past the 128 MiB a small package may unpack to: zeros deflated, and
  // 200 zstd frames of a MiB of zeros each, stored or deflated (the inflated
  // frames and what they decode to share the one budget).
  const std::string deflateBomb = MakeZip({{"collection.anki2", std::string(129 << 20, '\0')}});
  std::string frames;
  for (int k = 0; k < 200; ++k) frames += ZstdFrame(zeros, false);
  // A member stored whole, then one of its bytes changed.
  std::string damaged = MakeZip({{"collection.anki2", Image(11), false}});
  damaged[damaged.find("SQLite format 3") + 200] ^= 1;
  std::string encrypted = MakeZip({{"collection.anki2", Image(11)}});
  encrypted[6] |= 1;
  encrypted[encrypted.find("PK\1\2") + 8] |= 1;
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
      {"encrypted", encrypted,
       "collection.anki2 is encrypted; export the deck again from its program without a"
       " password"},
      {"damaged", damaged, "collection.anki2 is damaged (its CRC-32 does not match)"},
      {"corrupt database", MakeZip({{"collection.anki2", corrupt}}),
       "collection.anki2: the notes cannot be read: database disk image is malformed"},
      {"zstd that does not decode",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", "not a frame"}}),
       "collection.anki21b does not decode as zstd: Unknown frame descriptor"},
      {"zstd cut short",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", truncatedFrame, false}}),
       "collection.anki21b does not decode as zstd: the data ends within a frame"},
      {"deflate bomb", deflateBomb, "collection.anki2 would unpack past 128 MiB"},
      {"zstd bomb stored",
       MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", frames, false}}),
       "collection.anki21b would unpack past 128 MiB"},
      {"zstd bomb deflated", MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", frames}}),
       "collection.anki21b would unpack past 128 MiB"},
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
       "collection.anki2 is packed by method 12"},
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
  EXPECT_EQ(UnpackLimit(1000), UnpackFloor);
  EXPECT_EQ(UnpackLimit(std::uint64_t{3} << 20), std::uint64_t{300} << 20);
  EXPECT_EQ(UnpackLimit(std::uint64_t{1} << 30), UnpackCeiling);
  EXPECT_EQ(UnpackLimit(~std::uint64_t{0}), UnpackCeiling);
}

// A collection is data: a table the reader reads that is a view (the
// recursive one would run for ever, the printf one fill the memory), has a
// trigger or is a virtual table is refused before any of it is read; so is a
// text past the length a collection may hold.
TEST(Package, CollectionsThatWouldRunCode) {
  const std::string endless =
      "drop table notes; create view notes as with recursive r(id, mid, flds) as"
      " (select 1, 100, 'a' union all select id + 1, mid, flds from r) select * from r";
  const struct {
    const char* Name;
    std::string Sql;
    const char* Says;
  } cases[] = {
      {"recursive notes", endless, "the collection's notes are not a table (they are a view)"},
      {"huge field",
       "drop table notes; create view notes as select 1 id, 100 mid,"
       " printf('%.*c', 900000000, 120) flds",
       "the collection's notes are not a table (they are a view)"},
      {"recursive cards",
       "drop table cards; create view cards as with recursive r(nid, did, odid) as"
       " (select 1, 1, 0 union all select nid + 1, 1, 0 from r) select * from r",
       "the collection's cards are not a table (they are a view)"},
      {"trigger", "create trigger t after insert on notes begin select 1; end",
       "the collection's notes are not a plain table (they have a trigger)"},
      {"virtual", "drop table notes; create virtual table notes using fts5(id, mid, flds)",
       "the collection's notes are not a table (they are a virtual table)"},
      {"no cards", "drop table cards", "the collection's cards table is missing"},
      {"note types a view",
       "drop table notetypes; create view notetypes as select 1 id, 'x' name, '' config",
       "the collection's notetypes are not a table (they are a view)"},
  };
  for (const auto& c : cases) {
    const PackageRead read =
        Read(MakeZip({{"collection.anki21", ImageAfterSql(Image(18), c.Sql), false}}));
    EXPECT_EQ(read.Code, 1) << c.Name;
    EXPECT_EQ(read.Errors, std::string("pairlists: p.apkg: collection.anki21: ") + c.Says + "\n")
        << c.Name;
  }
  // A text past 64 MiB in a table of its own.
  const PackageRead long_ = Read(MakeZip(
      {{"collection.anki21",
        ImageAfterSql(Image(11), "update notes set flds = zeroblob(65 << 20) where id = 1001"),
        false}}));
  EXPECT_EQ(long_.Code, 1);
  EXPECT_NE(long_.Errors.find("it holds a text or blob longer than 64 MiB"), std::string::npos)
      << long_.Errors;
}

// The limits behind the check of the tables, on a statement that would run
// long or take much memory: the step budget interrupts it, the memory limit
// (for its scope only) fails it, the length limit refuses a long text.
TEST(CollectionLimits, StepsMemoryAndLengthStopAStatement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  StepBudget steps;
  steps.Budget = StepsFor(4096);
  LimitConnection(db, steps);
  const auto run = [&](const char* sql) {
    steps.Used = 0;
    steps.Spent = false;
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(run("with recursive r(n) as (select 1 union all select n + 1 from r)"
                " select count(*) from r"),
            SQLITE_INTERRUPT);
  EXPECT_TRUE(steps.Spent);
  EXPECT_EQ(run("select count(*) from (with recursive r(n) as (select 1 union all"
                " select n + 1 from r where n < 1000) select n from r)"),
            SQLITE_OK);
  EXPECT_FALSE(steps.Spent);
  EXPECT_EQ(run("select length(zeroblob(70000000))"), SQLITE_TOOBIG);
  {
    const HeapLimitScope small(8 << 20);
    EXPECT_EQ(run("select length(printf('%.*c', 30000000, 120))"), SQLITE_NOMEM);
  }
  EXPECT_EQ(run("select length(printf('%.*c', 30000000, 120))"), SQLITE_OK);
  sqlite3_close(db);
}

// zstd data reads as zstd -d reads it: every frame in turn, a skippable frame
// skipped; and a collection packed past 100:1 reads when it stays under the
// floor of the budget.
TEST(Package, ZstdFramesAndRatios) {
  const std::string image = Image(18);
  const std::string skippable = std::string("\x50\x2a\x4d\x18\x04\0\0\0skip", 12);
  FixtureCollection big = SampleCollection();
  const std::string shared(4000, 'x');
  for (int k = 0; k < 500; ++k) {
    big.Notes.push_back({5000 + k, 100, {"head " + std::to_string(k), shared}});
    big.Cards.push_back({5000 + k, 10});
  }
  const std::string bigImage = CollectionImage(big, 18);
  const std::string bigFrame = ZstdFrame(bigImage, true);
  ASSERT_GT(bigImage.size(), bigFrame.size() * 100);
  const struct {
    const char* Name;
    std::string Frames;
    std::size_t Notes;
  } cases[] = {
      {"two frames", ZstdFrame(image.substr(0, 5000), true) + ZstdFrame(image.substr(5000), false),
       SampleNotes.size()},
      {"a skippable frame first", skippable + ZstdFrame(image, true), SampleNotes.size()},
      {"packed past 100:1", bigFrame, SampleNotes.size() + 500},
  };
  for (const auto& c : cases) {
    const PackageRead read =
        Read(MakeZip({{"meta", MetaMember(3)}, {"collection.anki21b", c.Frames, false}}));
    EXPECT_EQ(read.Code, 0) << c.Name << ": " << read.Errors;
    EXPECT_EQ(read.Contents.Notes.size(), c.Notes) << c.Name;
  }
}

// A deflated member unpacks to exactly its bound and no byte past it, whether
// its directory tells its size truly or says nothing of it: the packed size
// says 1,000 bytes (the deflate stream is shorter; inflate stops at its end),
// so the bound is 100,000.
TEST(Package, AMemberUnpacksToItsBoundAndNotAByteMore) {
  // A budget of 1 MiB, as a member's stages share one.
  constexpr std::uint64_t Packed = 4096, Bound = 1 << 20;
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
        UnpackBudget budget{Bound, Bound};
        unpacked = UnpackMember(zip, members[0], RefuseInTest, budget);
      });
      if (size <= Bound) {
        EXPECT_EQ(code, 0) << ErrorsCaptured();
        EXPECT_EQ(unpacked, std::string(size, 'a'));
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(ErrorsCaptured(),
                  "pairlists: p.apkg: m would unpack past 1 MiB, the most a package of its size"
                  " may unpack to (100 times its size, from 128 MiB to 1 GiB)\n");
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
