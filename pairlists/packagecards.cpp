#include "pairlists/packagecards.h"

#include <algorithm>

#include "cmdline/quoting.h"
#include "decks/casefold.h"
#include "pairlists/cardcheck.h"
#include "pairlists/cloze.h"
#include "pairlists/htmlclean.h"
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

[[noreturn]] void Refuse(std::string_view fileName, const std::string& reason) {
  ErrorWrite("pairlists: " + std::string(fileName) + ": " + reason + "\n");
  EndProgram(1);
}

// ---- Decks --------------------------------------------------------------------

std::vector<std::string> Levels(std::string_view name) {
  std::vector<std::string> levels;
  for (std::size_t at = 0;;) {
    const std::size_t end = name.find("::", at);
    levels.push_back(
        FoldCase(name.substr(at, end == std::string_view::npos ? name.npos : end - at)));
    if (end == std::string_view::npos) return levels;
    at = end + 2;
  }
}

// Whether the deck named `levels` is the deck `wanted` or one below it.
bool IsWithin(const std::vector<std::string>& levels, const std::vector<std::string>& wanted) {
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

bool NoteChosen(const PackageNote& note, const std::vector<bool>& chosen, bool everyNote) {
  if (everyNote) return true;
  return std::any_of(note.Decks.begin(), note.Decks.end(),
                     [&](std::size_t d) { return chosen[d]; });
}

// ---- Fields ---------------------------------------------------------------------

std::string FieldList(const PackageNoteType& type) {
  std::string list;
  for (const std::string& f : type.Fields) list += (list.empty() ? "" : ", ") + QuotedName(f);
  return list;
}

struct FieldPair {
  std::size_t Head = 0, Translation = 1;
};

std::size_t FieldNamed(const PackageNoteType& type, const std::string& name,
                       std::string_view fileName) {
  for (std::size_t k = 0; k < type.Fields.size(); ++k)
    if (type.Fields[k] == name) return k;
  const std::string folded = FoldCase(name);
  for (std::size_t k = 0; k < type.Fields.size(); ++k)
    if (FoldCase(type.Fields[k]) == folded) return k;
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

std::string FieldOf(const PackageNote& note, std::size_t k) {
  return std::string(NoteField(note, k));
}

// A name the header can hold as a language.
bool FitsHeader(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& s) {
    return !s.empty() && s.find_first_of("\\|:") == std::string::npos;
  };
  return plain(a) && plain(b) && a.size() + b.size() <= 250;
}

// ---- The cards -------------------------------------------------------------------

struct Gathering {
  std::string_view File;
  CardDeck Deck;
  const PackageContents* Contents = nullptr;
  std::vector<const PackageNote*> Notes;  // of each card
  std::size_t LeftOut = 0;
  std::string FirstLeftOut;
  std::size_t Problems = 0;
};

std::string NotePlace(const PackageContents& contents, const PackageNote& note) {
  const std::string deck = note.Decks.empty() ? std::string("no deck")
                                              : "deck " + QuotedName(contents.Decks[note.Decks[0]]);
  return "note " + std::to_string(note.Id) + " (" + deck + ")";
}

void LeaveOut(Gathering& g, const PackageNote& note) {
  if (g.LeftOut++ == 0) g.FirstLeftOut = NotePlace(*g.Contents, note);
}

void Take(Gathering& g, const PackageNote& note, std::string_view head,
          std::string_view translation) {
  std::string cleanHead = CleanHtml(head), cleanTranslation = CleanHtml(translation);
  if (cleanHead.empty() || cleanTranslation.empty()) {
    LeaveOut(g, note);
    return;
  }
  if (std::string problem = CardTextProblem({cleanHead, cleanTranslation}); !problem.empty()) {
    if (g.Problems++ < ProblemsShown)
      ErrorWrite("pairlists: " + std::string(g.File) + ": " + NotePlace(*g.Contents, note) + ": " +
                 problem + "\n");
    return;
  }
  // The notes' fields are given up as the cards are taken: the deck keeps
  // its own text of each card, the head and the translation side by side.
  const std::size_t headSize = cleanHead.size();
  const std::string_view both = Hold(g.Deck.Texts, std::move(cleanHead.append(cleanTranslation)));
  g.Deck.Cards.push_back({both.substr(0, headSize), both.substr(headSize)});
  g.Notes.push_back(&note);
}

void TakeCloze(Gathering& g, const PackageNoteType& type, const PackageNote& note) {
  const std::string text = FieldOf(note, 0);
  if (type.Cloze == ClozeSyntax::Anki && IsImageOcclusion(text)) {
    LeaveOut(g, note);
    return;
  }
  const std::vector<ClozeCard> cards =
      type.Cloze == ClozeSyntax::Anki ? AnkiClozeCards(text) : MnemosyneClozeCards(text);
  if (cards.empty()) LeaveOut(g, note);
  for (const ClozeCard& c : cards) Take(g, note, c.Head, c.Translation);
}

void EndIfProblems(const Gathering& g) {
  if (g.Problems == 0) return;
  if (g.Problems > ProblemsShown)
    ErrorWrite("pairlists: " + std::string(g.File) + ": " +
               std::to_string(g.Problems - ProblemsShown) + " more card" +
               (g.Problems - ProblemsShown == 1 ? "" : "s") + " refused (" +
               std::to_string(g.Problems) + " in all)\n");
  EndProgram(1);
}

// Refuses a deck whose text passes what one calculator string holds, saying
// how many of its first cards fit.
void CheckLength(const Gathering& g) {
  const DeckFit fit = FitInOneString(g.Deck);
  if (fit.Fits()) return;
  Refuse(g.File, DeckFitProblem(fit) + " (up to " +
                     NotePlace(*g.Contents, *g.Notes[fit.Fit == 0 ? 0 : fit.Fit - 1]) +
                     "); --deck takes fewer, --split writes the deck as several strings");
}

}  // namespace

CardDeck PackageCards(PackageContents& contents, std::string_view fileName,
                      const PackageChoice& choice) {
  const std::vector<bool> chosen = ChosenDecks(contents, fileName, choice.Decks);
  Gathering g;
  g.File = fileName;
  g.Contents = &contents;
  // The languages: the names of the two fields, when every normal note type
  // taken gives the same two.
  std::string headName, translationName;
  bool sameNames = true, anyNormal = false;
  std::vector<FieldPair> pairs(contents.Types.size());
  std::vector<bool> typeUsed(contents.Types.size(), false);
  for (const PackageNote& note : contents.Notes)
    if (NoteChosen(note, chosen, choice.Decks.empty())) typeUsed[note.Type] = true;
  for (std::size_t t = 0; t < contents.Types.size(); ++t) {
    const PackageNoteType& type = contents.Types[t];
    if (!typeUsed[t] || type.Cloze != ClozeSyntax::None) continue;
    pairs[t] = PickFields(type, choice, fileName);
    const std::string& h = type.Fields[pairs[t].Head];
    const std::string& tr = type.Fields[pairs[t].Translation];
    if (!anyNormal) {
      headName = h;
      translationName = tr;
    } else if (h != headName || tr != translationName) {
      sameNames = false;
    }
    anyNormal = true;
  }
  if (!choice.HeadLanguage.empty())
    g.Deck.Header = "T89:" + choice.HeadLanguage + "\\" + choice.TranslationLanguage;
  else if (anyNormal && sameNames && FitsHeader(headName, translationName))
    g.Deck.Header = "T89:" + headName + "\\" + translationName;
  else g.Deck.Header = "T89:Francais\\English";

  g.Deck.Cards.reserve(contents.Notes.size());
  for (PackageNote& note : contents.Notes) {
    if (!NoteChosen(note, chosen, choice.Decks.empty())) continue;
    const PackageNoteType& type = contents.Types[note.Type];
    if (type.Cloze != ClozeSyntax::None) TakeCloze(g, type, note);
    else
      Take(g, note, FieldOf(note, pairs[note.Type].Head),
           FieldOf(note, pairs[note.Type].Translation));
    std::string().swap(note.Fields);
  }
  EndIfProblems(g);
  if (g.LeftOut > 0)
    ErrorWrite("pairlists: " + std::string(fileName) + ": " + std::to_string(g.LeftOut) + " note" +
               (g.LeftOut == 1 ? "" : "s") + " left out, with an empty head or translation" +
               " or an image occlusion; the first: " + g.FirstLeftOut + "\n");
  if (g.Deck.Cards.empty())
    Refuse(fileName, std::string("no cards: the ") + contents.Kind +
                         " holds no note with a head and a translation" +
                         (choice.Decks.empty() ? "" : " in the decks asked for"));
  // Split, every card fits a string of its own: its fields are short.
  if (!choice.Split) CheckLength(g);
  return std::move(g.Deck);
}

std::string PackageListing(const PackageContents& contents) {
  std::vector<std::vector<std::string>> levels;
  for (const std::string& name : contents.Decks) levels.push_back(Levels(name));
  std::vector<std::size_t> order(contents.Decks.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
  std::string out = "Decks (notes, subdecks' included):\n";
  for (std::size_t d : order) {
    std::size_t notes = 0;
    for (const PackageNote& note : contents.Notes)
      notes += std::any_of(note.Decks.begin(), note.Decks.end(),
                           [&](std::size_t n) { return IsWithin(levels[n], levels[d]); });
    out += "  " + QuotedName(contents.Decks[d]) + "  " + std::to_string(notes) + "\n";
  }
  out += "Note types (kind, fields, notes):\n";
  for (std::size_t t = 0; t < contents.Types.size(); ++t) {
    const PackageNoteType& type = contents.Types[t];
    const std::size_t notes = std::count_if(contents.Notes.begin(), contents.Notes.end(),
                                            [&](const PackageNote& n) { return n.Type == t; });
    out += "  " + QuotedName(type.Name) + "  " +
           (type.Cloze == ClozeSyntax::None ? "normal" : "cloze") + "  " + FieldList(type) + "  " +
           std::to_string(notes) + "\n";
  }
  return out;
}

void ReadPackageFile(std::string_view bytes, std::string_view fileName, PackageContents& contents) {
  static const auto read = reinterpret_cast<PackageReaderCall>(
      ProgramPartSymbol("pairlists", PackageReaderFile, PackageReaderSymbol));
  RefusedFile = fileName;
  PackageRequest request;
  request.Bytes = bytes;
  request.Refuse = RefusePackage;
  read(&request, &contents);
}
