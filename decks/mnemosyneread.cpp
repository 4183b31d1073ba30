#include "decks/mnemosyneread.h"

#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The log entries of cards.xml this reader takes.
constexpr int AddedTag = 10, AddedFact = 16, AddedCard = 6;

struct Fact {
  std::vector<std::pair<std::string, std::string>> Fields;  // in the order written
  std::string CardType;
  std::vector<std::string> Tags;  // tag ids
  bool Carded = false;
};

// What the parser's calls gather.
struct Log {
  int Depth = 0;  // 1 inside <openSM2sync>, 2 inside a <log>, 3 in one of its fields
  int Type = 0;
  std::string Id, Key, Value;
  std::map<std::string, std::string> TagNames;
  std::vector<std::string> TagOrder;
  std::map<std::string, std::size_t> FactAt;
  std::vector<Fact> Facts;
};

std::string Attribute(const XML_Char** attributes, const char* name) {
  for (int k = 0; attributes[k]; k += 2)
    if (std::strcmp(attributes[k], name) == 0) return attributes[k + 1];
  return {};
}

void TakeCard(Log& log, const XML_Char** attributes) {
  auto at = log.FactAt.find(Attribute(attributes, "fact"));
  if (at == log.FactAt.end()) return;
  Fact& fact = log.Facts[at->second];
  if (!fact.Carded) fact.CardType = Attribute(attributes, "card_t");
  fact.Carded = true;
  const std::string tags = Attribute(attributes, "tags");
  for (std::size_t from = 0; from < tags.size();) {
    std::size_t comma = tags.find(',', from);
    if (comma == std::string::npos) comma = tags.size();
    std::string tag = tags.substr(from, comma - from);
    if (!tag.empty() && std::find(fact.Tags.begin(), fact.Tags.end(), tag) == fact.Tags.end())
      fact.Tags.push_back(tag);
    from = comma + 1;
  }
}

void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
  Log& log = *static_cast<Log*>(data);
  ++log.Depth;
  if (log.Depth == 2 && std::strcmp(name, "log") == 0) {
    log.Type = std::atoi(Attribute(attributes, "type").c_str());
    log.Id = Attribute(attributes, "o_id");
    if (log.Type == AddedFact) {
      log.FactAt[log.Id] = log.Facts.size();
      log.Facts.emplace_back();
    } else if (log.Type == AddedCard) {
      TakeCard(log, attributes);
    }
  } else if (log.Depth == 3) {
    log.Key = name;
    // A key that begins with a digit is written behind "___".
    if (log.Key.rfind("___", 0) == 0) log.Key.erase(0, 3);
    log.Value.clear();
  }
}

void End(void* data, const XML_Char*) {
  Log& log = *static_cast<Log*>(data);
  if (log.Depth == 3) {
    if (log.Type == AddedTag && log.Key == "name") {
      if (!log.TagNames.count(log.Id)) log.TagOrder.push_back(log.Id);
      log.TagNames[log.Id] = log.Value;
    } else if (log.Type == AddedFact) {
      log.Facts.back().Fields.emplace_back(log.Key, log.Value);
    }
  }
  if (log.Depth == 2) log.Type = 0;
  --log.Depth;
}

void Characters(void* data, const XML_Char* s, int length) {
  Log& log = *static_cast<Log*>(data);
  if (log.Depth == 3) log.Value.append(s, length);
}

// The card types Mnemosyne ships, by id: name, the keys of its fields and
// the names Mnemosyne shows for them, and the two a card shows (head and
// translation), from 0.
struct KnownType {
  const char* Id;
  const char* Name;
  std::vector<std::string> Keys, Fields;
  std::size_t Head, Translation;
  ClozeSyntax Cloze;
};

const KnownType KnownTypes[] = {
    {"1", "Front-to-back", {"f", "b"}, {"Front", "Back"}, 0, 1, ClozeSyntax::None},
    {"2",
     "Front-to-back and back-to-front",
     {"f", "b"},
     {"Front", "Back"},
     0,
     1,
     ClozeSyntax::None},
    {"3",
     "Vocabulary",
     {"f", "p_1", "m_1", "n"},
     {"Foreign word or phrase", "Pronunciation", "Meaning", "Notes"},
     0,
     2,
     ClozeSyntax::None},
    {"5", "Cloze deletion", {"text"}, {"Text"}, 0, 0, ClozeSyntax::Mnemosyne},
    {"6",
     "Sentence",
     {"f", "p_1", "m_1", "n"},
     {"Sentence", "Pronunciation", "Meaning", "Notes"},
     0,
     2,
     ClozeSyntax::MnemosyneSentence},
};

// The type of a card type's id, made at its first fact, and the keys of its
// fields: a cloned type ("3::mine") reads as the type it was made from.
std::size_t TypeOf(const Fact& fact, std::map<std::string, std::size_t>& types,
                   std::vector<std::vector<std::string>>& keys, PackageContents& contents) {
  const std::string id = fact.CardType.substr(0, fact.CardType.find("::"));
  auto at = types.find(id);
  if (at != types.end()) return at->second;
  PackageNoteType type;
  std::vector<std::string> typeKeys;
  auto known = std::find_if(std::begin(KnownTypes), std::end(KnownTypes),
                            [&](const KnownType& k) { return id == k.Id; });
  if (known != std::end(KnownTypes)) {
    type.Name = known->Name;
    type.Fields = known->Fields;
    typeKeys = known->Keys;
    type.HeadField = known->Head;
    type.TranslationField = known->Translation;
    type.Cloze = known->Cloze;
  } else {
    type.Name = "card type " + id;
    for (const auto& field : fact.Fields) type.Fields.push_back(field.first);
    typeKeys = type.Fields;
  }
  keys.push_back(std::move(typeKeys));
  types[id] = contents.Types.size();
  contents.Types.push_back(std::move(type));
  return types[id];
}

}  // namespace

bool IsMnemosyneCardSet(const std::vector<ZipMember>& members) {
  return FindMember(members, "cards.xml") != nullptr;
}

void ReadMnemosyneCardSet(std::string_view zip, const std::vector<ZipMember>& members,
                          void (*refuse)(const std::string& reason), PackageContents& contents) {
  const std::string xml = UnpackMember(zip, *FindMember(members, "cards.xml"), refuse);
  Log log;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &log);
  XML_SetElementHandler(parser, Start, End);
  XML_SetCharacterDataHandler(parser, Characters);
  const bool parsed =
      XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  const std::string failure = parsed ? ""
                                     : std::string(XML_ErrorString(XML_GetErrorCode(parser))) +
                                           " at line " +
                                           std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  if (!parsed) {
    refuse("cards.xml does not parse: " + failure);
    std::abort();
  }

  std::map<std::string, std::size_t> deckOf;
  for (const std::string& id : log.TagOrder) {
    deckOf[id] = contents.Decks.size();
    contents.Decks.push_back(log.TagNames[id]);
  }
  std::map<std::string, std::size_t> types;
  std::vector<std::vector<std::string>> keys;  // of each type's fields
  std::int64_t number = 0;
  for (const Fact& fact : log.Facts) {
    ++number;
    if (!fact.Carded) continue;
    PackageNote note;
    note.Id = number;
    note.Type = static_cast<std::uint32_t>(TypeOf(fact, types, keys, contents));
    for (const std::string& key : keys[note.Type]) {
      auto field = std::find_if(fact.Fields.begin(), fact.Fields.end(),
                                [&](const auto& f) { return f.first == key; });
      if (field != fact.Fields.end()) note.Fields += field->second;
      note.Fields.push_back('\x1f');
    }
    for (const std::string& tag : fact.Tags) {
      auto deck = deckOf.find(tag);
      if (deck != deckOf.end()) note.Decks.push_back(static_cast<std::uint32_t>(deck->second));
    }
    contents.Notes.push_back(std::move(note));
  }
  contents.Kind = "Mnemosyne card set";
}
