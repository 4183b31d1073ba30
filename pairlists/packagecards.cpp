#include "pairlists/packagecards.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "calcformat/calclength.h"
#include "calcformat/stringobject.h"
#include "cmdline/quoting.h"
#include "decks/casefold.h"
#include "pairlists/cardcheck.h"
#include "pairlists/cloze.h"
#include "pairlists/htmlclean.h"
#include "pairlists/unwrittenchars.h"
#include "platform/base/programparts.h"
#include "platform/base/runtime.h"

namespace {

constexpr std::size_t ProblemsShown = 5;

// ---- Reading ----------------------------------------------------------------

std::string RefusedFile;  // the name a refusal of the readers gives

// The readers' reasons carry what the package and its libraries say: they are
// escaped whole, so that none of it reaches the terminal raw.
void RefusePackage(const std::string& reason) {
  ErrorWrite("pairlists: " + RefusedFile + ": " + PrintableText(reason, LineBreaks::Escaped) +
             "\n");
  EndProgram(1);
}

// Being noreturn, it lets a function such as FieldNamed end in a refusal without a return value.
[[noreturn]] void Refuse(std::string_view fileName, const std::string& reason) {
  ErrorWrite("pairlists: " + std::string(fileName) + ": " + reason + "\n");
  EndProgram(1);
}

// ---- Decks --------------------------------------------------------------------

// A name as names are compared: composed (a letter and its combining mark
// are the letter made whole), then without regard to case.
std::string ComparedName(std::string_view name) { return FoldCase(ComposedName(name)); }

// The levels of a deck's name, each as names are compared.
std::vector<std::string> Levels(std::string_view name) {
  std::vector<std::string> levels;
  for (std::size_t at = 0;;) {
    const std::size_t end = name.find("::", at);
    levels.push_back(
        ComparedName(name.substr(at, end == std::string_view::npos ? name.npos : end - at)));
    if (end == std::string_view::npos) return levels;
    at = end + 2;
  }
}

// Whether the deck named `levels` is the deck `wanted` or one below it.
bool IsWithin(const std::vector<std::string>& levels, const std::vector<std::string>& wanted) {
  // The size test must come first, since std::equal reads as many levels as wanted has. Whole
  // levels are compared, so "French" takes "French::Verbs" but not "Frenchy".
  return wanted.size() <= levels.size() && std::equal(wanted.begin(), wanted.end(), levels.begin());
}

std::string DeckList(const PackageContents& contents) {
  std::vector<std::string> names = contents.Decks;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareFolded(a, b) < 0; });
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + QuotedName(name);
  return list.empty() ? "none" : list;
}

// For each deck of the package, whether --deck takes it (all of them without
// --deck); an unknown name is refused with the package's decks.
std::vector<bool> ChosenDecks(const PackageContents& contents, std::string_view fileName,
                              const std::vector<std::string>& wanted) {
  std::vector<std::vector<std::string>> levels;
  for (const std::string& name : contents.Decks) levels.push_back(Levels(name));
  std::vector<bool> chosen(contents.Decks.size(), wanted.empty());
  for (const std::string& name : wanted) {
    const std::vector<std::string> want = Levels(name);
    bool known = false;
    for (std::size_t d = 0; d < levels.size(); ++d)
      if (IsWithin(levels[d], want)) chosen[d] = known = true;
    if (!known)
      Refuse(fileName, "no deck named " + QuotedName(name) + "; the " + contents.Kind +
                           " holds these decks: " + DeckList(contents));
  }
  return chosen;
}

// ---- Fields ---------------------------------------------------------------------

std::string FieldList(const PackageNoteType& type) {
  std::string list;
  for (const std::string& f : type.Fields) list += (list.empty() ? "" : ", ") + QuotedName(f);
  return list;
}

// Indexes into a note type's Fields, counted from 0.
struct FieldPair {
  std::size_t Head = 0, Translation = 1;
};

// The field of that name: the same after composition first, then the same
// without regard to case.
std::size_t FieldNamed(const PackageNoteType& type, const std::string& name,
                       std::string_view fileName) {
  const std::string composed = ComposedName(name);
  for (std::size_t k = 0; k < type.Fields.size(); ++k)
    if (ComposedName(type.Fields[k]) == composed) return k;
  const std::string folded = FoldCase(composed);
  for (std::size_t k = 0; k < type.Fields.size(); ++k)
    if (ComparedName(type.Fields[k]) == folded) return k;
  Refuse(fileName, "the note type " + QuotedName(type.Name) + " has no field named " +
                       QuotedName(name) + "; its fields: " + FieldList(type));
}

// The two fields a normal note type gives: --columns, else its own two.
FieldPair PickFields(const PackageNoteType& type, const PackageChoice& choice,
                     std::string_view fileName) {
  FieldPair pair{type.HeadField, type.TranslationField};
  if (choice.HeadField.empty() && choice.HeadColumn == 0 && pair.Translation >= type.Fields.size())
    Refuse(fileName, "the note type " + QuotedName(type.Name) + " has " +
                         std::to_string(type.Fields.size()) + " field" +
                         (type.Fields.size() == 1 ? "" : "s") +
                         ", and a card needs two; its fields: " + FieldList(type));
  if (!choice.HeadField.empty()) {
    pair.Head = FieldNamed(type, choice.HeadField, fileName);
    pair.Translation = FieldNamed(type, choice.TranslationField, fileName);
  } else if (choice.HeadColumn > 0) {
    pair.Head = static_cast<std::size_t>(choice.HeadColumn - 1);
    pair.Translation = static_cast<std::size_t>(choice.TranslationColumn - 1);
    if (std::max(pair.Head, pair.Translation) >= type.Fields.size())
      Refuse(fileName, "the note type " + QuotedName(type.Name) + " has " +
                           std::to_string(type.Fields.size()) +
                           " fields, and the cards are read from fields " +
                           std::to_string(choice.HeadColumn) + " and " +
                           std::to_string(choice.TranslationColumn) +
                           "; its fields: " + FieldList(type));
  }
  return pair;
}

// A name the header can hold as a language.
bool FitsHeader(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& s) {
    return !s.empty() && s.find_first_of("\\|:") == std::string::npos;
  };
  return plain(a) && plain(b) && CalcTextLength(a) + CalcTextLength(b) <= 250;
}

// ---- The cards -------------------------------------------------------------------

// Why a note is left out: each cause is counted, with its first note, and
// said in a line of its own.
enum class LeftOutCause { Empty, TooLong, Bar, HeadColon, Count };

struct LeftOut {
  std::size_t Notes = 0;
  std::string First;
};

// The words after "N notes left out" for each cause, for one note and for more.
struct CauseWords {
  const char *One, *More;
};
const CauseWords LeftOutWords[] = {
    {"with an empty head or translation or an image occlusion",
     "with an empty head or translation or an image occlusion"},
    {"a field of it is longer than the calculator's 255 bytes",
     "a field of each is longer than the calculator's 255 bytes"},
    {"its head or translation holds \"|\" (which separates the calculator's entries)",
     "their heads or translations hold \"|\" (which separates the calculator's entries)"},
    {"its head holds \":\" (the calculator's text ends a head there)",
     "their heads hold \":\" (the calculator's text ends a head there)"},
};

LeftOutCause CauseOf(CardFault fault) {
  switch (fault) {
    case CardFault::TooLong: return LeftOutCause::TooLong;
    case CardFault::Bar: return LeftOutCause::Bar;
    case CardFault::HeadColon: return LeftOutCause::HeadColon;
    case CardFault::None: break;
  }
  return LeftOutCause::Empty;
}

struct Gathering {
  std::string_view File;
  CardDeck Deck;
  const PackageContents* Contents = nullptr;
  PackageNotes* Notes = nullptr;
  bool Strict = false;
  std::vector<std::int64_t> NoteOfCard;  // the id of each card's note
  LeftOut Left[static_cast<std::size_t>(LeftOutCause::Count)];
  std::size_t Problems = 0;  // cards refused under --strict
  // The cards of the note being taken, made plain, each head followed by its
  // translation: kept from note to note, so that their room is made once.
  std::vector<std::string> Clean;
};

std::string NotePlace(const Gathering& g, std::int64_t noteId) {
  const std::int64_t deck = g.Notes->DeckOf(g.Notes->Reader, noteId);
  return "note " + std::to_string(noteId) + " (" +
         (deck < 0 ? std::string("no deck")
                   : "deck " + QuotedName(g.Contents->Decks[static_cast<std::size_t>(deck)])) +
         ")";
}

void LeaveOut(Gathering& g, std::int64_t noteId, LeftOutCause cause) {
  LeftOut& left = g.Left[static_cast<std::size_t>(cause)];
  if (left.Notes++ == 0) left.First = NotePlace(g, noteId);
}

// A card of a note before its text is made plain: its head and translation
// with their markup.
struct RawCard {
  std::string_view Head, Translation;
};

// The cards of a note, taken all or none: a card with an empty head or
// translation is left out (and the note counted), and a card the
// calculator's text cannot hold leaves the whole note out, or under --strict
// is refused. Each field is made plain once, and the cards kept go side by
// side into the deck's few large texts.
void TakeNote(Gathering& g, std::int64_t noteId, std::span<const RawCard> raw) {
  if (g.Clean.size() < 2 * raw.size()) g.Clean.resize(2 * raw.size());
  std::size_t kept = 0;
  bool empty = raw.empty();
  CardFault fault = CardFault::None;
  for (const RawCard& r : raw) {
    std::string& head = g.Clean[kept];
    std::string& translation = g.Clean[kept + 1];
    head.clear();
    translation.clear();
    if (AppendCleanHtml(head, r.Head) == 0 || AppendCleanHtml(translation, r.Translation) == 0) {
      empty = true;
      continue;
    }
    if (const CardFault f = CardFaultOf({head, translation}); f != CardFault::None) {
      if (g.Strict && g.Problems++ < ProblemsShown)
        ErrorWrite("pairlists: " + std::string(g.File) + ": " + NotePlace(g, noteId) + ": " +
                   CardTextProblem({head, translation}) + "\n");
      if (fault == CardFault::None) fault = f;
      continue;
    }
    kept += 2;
  }
  if (empty) LeaveOut(g, noteId, LeftOutCause::Empty);
  if (fault != CardFault::None) {
    if (!g.Strict) LeaveOut(g, noteId, CauseOf(fault));
    return;
  }
  for (std::size_t k = 0; k < kept; k += 2) {
    const std::string_view both = HoldSideBySide(g.Deck.Texts, g.Clean[k], g.Clean[k + 1]);
    g.Deck.Cards.push_back({both.substr(0, g.Clean[k].size()), both.substr(g.Clean[k].size())});
    g.NoteOfCard.push_back(noteId);
  }
}

// The cards of a note of a cloze type: one per cloze number; a Mnemosyne
// sentence first gives the sentence shown whole against its meaning. The
// texts they are views into are kept in texts.
std::vector<RawCard> ClozeCards(const PackageNoteType& type, std::string_view fields,
                                std::vector<ClozeCard>& texts) {
  const std::string_view text = FieldAt(fields, 0);
  std::vector<RawCard> raw;
  if (type.Cloze == ClozeSyntax::Anki && IsImageOcclusion(text)) return raw;
  texts = type.Cloze == ClozeSyntax::Anki ? AnkiClozeCards(text) : MnemosyneClozeCards(text);
  if (type.Cloze == ClozeSyntax::MnemosyneSentence) {
    ClozeCard shown;
    shown.Head = MnemosyneSentenceShown(text);
    texts.insert(texts.begin(), std::move(shown));
  }
  for (const ClozeCard& c : texts) raw.push_back({c.Head, c.Translation});
  if (type.Cloze == ClozeSyntax::MnemosyneSentence)
    raw.front().Translation = FieldAt(fields, type.TranslationField);
  return raw;
}

void EndIfProblems(const Gathering& g) {
  if (g.Problems == 0) return;
  // With 7 problems, five were written by Take, and this line reports 2 more and 7 in all.
  if (g.Problems > ProblemsShown)
    ErrorWrite("pairlists: " + std::string(g.File) + ": " +
               std::to_string(g.Problems - ProblemsShown) + " more card" +
               (g.Problems - ProblemsShown == 1 ? "" : "s") + " refused (" +
               std::to_string(g.Problems) + " in all)\n");
  EndProgram(1);
}

void SayLeftOut(const Gathering& g) {
  for (std::size_t c = 0; c < static_cast<std::size_t>(LeftOutCause::Count); ++c) {
    const LeftOut& left = g.Left[c];
    if (left.Notes == 0) continue;
    ErrorWrite("pairlists: " + std::string(g.File) + ": " + std::to_string(left.Notes) + " note" +
               (left.Notes == 1 ? "" : "s") + " left out, " +
               (left.Notes == 1 ? LeftOutWords[c].One : LeftOutWords[c].More) +
               "; the first: " + left.First + "\n");
  }
}

// Refuses a deck whose text passes what one calculator string (or text
// variable) holds, saying how many of its first cards fit.
void CheckLength(const Gathering& g, bool text) {
  const DeckFit fit = text ? FitInOneText(g.Deck) : FitInOneString(g.Deck);
  if (fit.Fits()) return;
  Refuse(g.File, DeckFitProblem(fit) + " (up to " +
                     NotePlace(g, g.NoteOfCard[fit.Fit == 0 ? 0 : fit.Fit - 1]) +
                     "); --deck takes fewer, --split writes the deck as several " +
                     (text ? "texts" : "strings"));
}

bool NoteChosen(const PackageNoteView& note, const std::vector<bool>& chosen, bool everyNote) {
  return everyNote || std::any_of(note.Decks, note.Decks + note.DeckCount,
                                  [&](std::uint32_t d) { return chosen[d]; });
}

// The header: the languages asked for, else the names of the two fields when
// every normal note type taken gives the same two.
std::string DeckHeader(const PackageContents& contents, const PackageChoice& choice,
                       const std::vector<bool>& typeUsed, const std::vector<FieldPair>& pairs) {
  if (!choice.HeadLanguage.empty())
    return CalcHeader(choice.HeadLanguage, choice.TranslationLanguage);
  const std::string *headName = nullptr, *translationName = nullptr;
  for (std::size_t t = 0; t < contents.Types.size(); ++t) {
    const PackageNoteType& type = contents.Types[t];
    if (!typeUsed[t] || type.Cloze != ClozeSyntax::None) continue;
    const std::string& h = type.Fields[pairs[t].Head];
    const std::string& tr = type.Fields[pairs[t].Translation];
    if (headName == nullptr) {
      headName = &h;
      translationName = &tr;
    } else if (h != *headName || tr != *translationName) {
      return DefaultCalcHeader();
    }
  }
  if (headName != nullptr && FitsHeader(*headName, *translationName))
    return CalcHeader(*headName, *translationName);
  return DefaultCalcHeader();
}

}  // namespace

CardDeck PackageCards(const PackageContents& contents, PackageNotes& notes,
                      std::string_view fileName, const PackageChoice& choice) {
  const std::vector<bool> chosen = ChosenDecks(contents, fileName, choice.Decks);
  Gathering g;
  g.File = fileName;
  g.Contents = &contents;
  g.Notes = &notes;
  g.Strict = choice.Strict;
  // The fields of a normal note type are picked at its first note.
  std::vector<FieldPair> pairs(contents.Types.size());
  std::vector<bool> typeUsed(contents.Types.size(), false);
  std::vector<ClozeCard> clozeTexts;
  // A note of a normal type gives one card: room for them is made at once.
  g.Deck.Cards.reserve(notes.Count);
  g.NoteOfCard.reserve(notes.Count);
  PackageNoteView note;
  while (notes.Next(notes.Reader, note)) {
    if (!NoteChosen(note, chosen, choice.Decks.empty())) continue;
    const PackageNoteType& type = contents.Types[note.Type];
    if (!typeUsed[note.Type] && type.Cloze == ClozeSyntax::None)
      pairs[note.Type] = PickFields(type, choice, fileName);
    typeUsed[note.Type] = true;
    if (type.Cloze != ClozeSyntax::None) {
      TakeNote(g, note.Id, ClozeCards(type, note.Fields, clozeTexts));
      continue;
    }
    const FieldPair& pair = pairs[note.Type];
    const RawCard card{FieldAt(note.Fields, pair.Head), FieldAt(note.Fields, pair.Translation)};
    TakeNote(g, note.Id, {&card, 1});
  }
  g.Deck.Header = DeckHeader(contents, choice, typeUsed, pairs);
  EndIfProblems(g);
  SayLeftOut(g);
  if (g.Deck.Cards.empty())
    Refuse(fileName,
           std::string("no cards: the ") + contents.Kind +
               " holds no note with a head and a translation that the calculator's text can hold" +
               (choice.Decks.empty() ? "" : " in the decks asked for"));
  if (choice.SayChars)
    g.Deck.CharsSaid = SayUnwrittenChars(g.Deck, fileName, choice.Strict, [&](std::size_t card) {
      return NotePlace(g, g.NoteOfCard[card]);
    });
  // Split, every card fits a string of its own: its fields are short.
  if (!choice.Split) CheckLength(g, choice.Text);
  return std::move(g.Deck);
}

CardDeck PackageCards(const PackageContents& contents, std::string_view fileName,
                      const PackageChoice& choice) {
  HeldNotes held{&contents};
  PackageNotes notes = GiveHeldNotes(held);
  return PackageCards(contents, notes, fileName, choice);
}

namespace {

// A level of the deck tree: a deck of the package, or a parent named only by
// the decks below it.
struct DeckLevel {
  std::string Name;                   // the full name: its parent's, then its own level
  std::vector<std::string> Compared;  // its levels, as names are compared
  std::size_t Parent = 0;             // the level above; NoLevel at the top
  bool Filtered = false;
  std::size_t Notes = 0;
  std::size_t LastNote = 0;  // the note (from 1) counted last, so that each counts once
};
constexpr std::size_t NoLevel = static_cast<std::size_t>(-1);

// Every level of every deck name, and the level of each deck.
std::vector<DeckLevel> DeckTree(const PackageContents& contents,
                                std::vector<std::size_t>& levelOfDeck) {
  std::vector<DeckLevel> tree;
  std::unordered_map<std::string, std::size_t> byName;  // levels joined by 0x1F
  levelOfDeck.assign(contents.Decks.size(), NoLevel);
  for (std::size_t d = 0; d < contents.Decks.size(); ++d) {
    const std::string& name = contents.Decks[d];
    const std::vector<std::string> levels = Levels(name);
    std::string key;
    std::size_t parent = NoLevel, start = 0;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      key += (k ? "\x1f" : "") + levels[k];
      const std::size_t end = name.find("::", start);
      const auto [at, isNew] = byName.try_emplace(key, tree.size());
      if (isNew) {
        // Below the name its parent is listed by, as this deck spells its own level.
        DeckLevel level;
        level.Name = (parent == NoLevel ? std::string() : tree[parent].Name + "::") +
                     name.substr(start, end == std::string::npos ? end : end - start);
        level.Compared.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(k + 1));
        level.Parent = parent;
        tree.push_back(std::move(level));
      }
      parent = at->second;
      start = end + 2;
    }
    levelOfDeck[d] = parent;
  }
  for (std::uint32_t d : contents.FilteredDecks)
    if (d < levelOfDeck.size()) tree[levelOfDeck[d]].Filtered = true;
  return tree;
}

const char* KindWord(ClozeSyntax cloze) {
  switch (cloze) {
    case ClozeSyntax::None: return "normal";
    case ClozeSyntax::MnemosyneSentence: return "sentence";
    case ClozeSyntax::Anki:
    case ClozeSyntax::Mnemosyne: break;
  }
  return "cloze";
}

}  // namespace

std::string PackageListing(const PackageContents& contents) {
  std::vector<std::size_t> levelOfDeck;
  std::vector<DeckLevel> tree = DeckTree(contents, levelOfDeck);
  std::vector<std::size_t> typeNotes(contents.Types.size(), 0);
  // Each note counts once in each level at or above one of its decks: a
  // walk up from a deck stops at a level this note has counted already.
  for (std::size_t n = 0; n < contents.Notes.size(); ++n) {
    const PackageNote& note = contents.Notes[n];
    if (note.Type < typeNotes.size()) ++typeNotes[note.Type];
    for (std::uint32_t d : note.Decks)
      for (std::size_t at = levelOfDeck[d]; at != NoLevel && tree[at].LastNote != n + 1;
           at = tree[at].Parent) {
        tree[at].LastNote = n + 1;
        ++tree[at].Notes;
      }
  }
  std::vector<std::size_t> order(tree.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return tree[a].Compared < tree[b].Compared; });
  std::string out = "Decks (notes, subdecks' included):\n";
  for (std::size_t k : order)
    out += "  " + QuotedName(tree[k].Name) + "  " + std::to_string(tree[k].Notes) +
           (tree[k].Filtered ? "  filtered\n" : "\n");
  out += "Note types (kind, fields, notes):\n";
  for (std::size_t t = 0; t < contents.Types.size(); ++t) {
    const PackageNoteType& type = contents.Types[t];
    out += "  " + QuotedName(type.Name) + "  " + KindWord(type.Cloze) + "  " + FieldList(type) +
           "  " + std::to_string(typeNotes[t]) + "\n";
  }
  return out;
}

namespace {

const PackageReaderCall& PackageReader() {
  static const auto read = reinterpret_cast<PackageReaderCall>(
      ProgramPartSymbol("pairlists", PackageReaderFile, PackageReaderSymbol));
  return read;
}

struct CardTaking {
  std::string* Bytes = nullptr;
  std::string_view FileName;
  const PackageChoice* Choice = nullptr;
  CardDeck Deck;
};

}  // namespace

void ReadPackageFile(std::string_view bytes, std::string_view fileName, PackageContents& contents) {
  RefusedFile = fileName;
  PackageRequest request;
  request.Bytes = bytes;
  request.Refuse = RefusePackage;
  PackageReader()(&request, &contents);
}

CardDeck ReadPackageCards(std::string& bytes, std::string_view fileName,
                          const PackageChoice& choice) {
  RefusedFile = fileName;
  CardTaking taking{&bytes, fileName, &choice, {}};
  PackageRequest request;
  request.Bytes = bytes;
  request.Refuse = RefusePackage;
  request.NotesWithDecks = !choice.Decks.empty();
  request.Taker = &taking;
  request.Take = [](void* taker, const PackageContents& contents, PackageNotes& notes) {
    auto& t = *static_cast<CardTaking*>(taker);
    std::string().swap(*t.Bytes);
    t.Deck = PackageCards(contents, notes, t.FileName, *t.Choice);
  };
  PackageContents contents;
  PackageReader()(&request, &contents);
  return std::move(taking.Deck);
}
