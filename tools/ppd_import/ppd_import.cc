/*
 * Walks the options, choices and constraints that libcups has parsed from a PPD, copies them into
 * a model of plain strings and turns that model into an XML model description. ImportPpdFile opens
 * and closes the PPD around ImportPpd, which checks the model id and leaves the rest to one
 * Importer run. That run adds the options first, attaches constraints next and counts leftovers
 * last; the constraint pass holds pointers into the option list, so the list must not grow by
 * then. Keywords keep the PPD's spelling and serve lookups, while the encoded names go into
 * conditions and the document.
 */
#include "ppd_import.h"

#include <cups/ppd.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>

namespace capsdb::ppd {

namespace {

constexpr char kPageSize[] = "PageSize";
constexpr char kPageRegion[] = "PageRegion";

bool SameKeyword(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The choices that CUPS takes as "not chosen" when a constraint names an option without a choice.
bool IsNoneChoice(const std::string& keyword) {
  return SameKeyword(keyword, "None") || SameKeyword(keyword, "Off") ||
         SameKeyword(keyword, "False");
}

// Names the library adds on every load, builds when missing or reads with a meaning of its own.
bool IsReservedName(const std::string& name) {
  // The match is case-sensitive: "duplex" is reserved, but the keyword "Duplex" is not. After the
  // exact names come a prefix test (rfind at position 0) and two tests that match anywhere in the
  // name.
  static const std::set<std::string> kReserved = {"psdversion",
                                                  "enablecollate",
                                                  "controllerplatformtype",
                                                  "withencryption",
                                                  "duplex",
                                                  "staple",
                                                  "supportduplex",
                                                  "supportcollate",
                                                  "supportstaple",
                                                  "definedpages_setting",
                                                  "papersettings_list",
                                                  "papersettings_inputtray",
                                                  "custommediatype_info",
                                                  "colorspec",
                                                  "chapterpages",
                                                  "chapterpages_setting",
                                                  "chapterpages_combination",
                                                  "customize_enable",
                                                  "btn_webimagemonitor",
                                                  "printsize"};
  return kReserved.count(name) != 0 || name.rfind("popup_", 0) == 0 ||
         name.find("_mediatype") != std::string::npos ||
         name.find("_inputtray") != std::string::npos;
}

// Keeps valid UTF-8 that XML allows as it is and replaces every other byte with "?", so the
// text can go into XML: no overlong forms, surrogates, code points past U+10FFFF, U+FFFE/FFFF
// or control characters.
std::string CleanText(const std::string& text) {
  std::string clean;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start a
    // sequence, such as a stray continuation byte.
    const size_t length = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below reads its
    // continuation bytes.
    bool valid = length != 0 && i + length <= text.size();
    // Keeps the payload bits of the lead byte. A length of 0 lands in the last case, but valid is
    // already false, so that value goes unused.
    std::uint32_t code = length == 1   ? c
                         : length == 2 ? (c & 0x1F)
                         : length == 3 ? (c & 0x0F)
                                       : (c & 0x07);
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits: for C3 A9, 0x03 shifted left by six is 0xC0, and
      // with 0x29 it gives 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 AF decodes to 0x2F,
    // below 0x80, and is refused as overlong.
    static const std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid) {
      // Tab is the one control character below 0x20 that passes; line feeds and carriage returns
      // become "?", so cleaned text stays on one line.
      valid = code >= kSmallest[length] && code <= 0x10FFFF &&
              !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF &&
              (code >= 0x20 || code == '\t');
    }
    if (valid) {
      clean.append(text, i, length);
      i += length;
    } else {
      clean += '?';
      // Skips one byte, not the whole failed sequence, so valid text right behind a broken lead
      // byte survives: E2 41 becomes "?A".
      ++i;
    }
  }
  return clean;
}

std::string XmlEscape(const std::string& text) {
  std::string escaped;
  // Cleaning comes first, so the escapes are added to text XML can hold. The apostrophe stays as
  // it is, so attribute values built from this must stand in double quotes.
  for (char c : CleanText(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// XML comments may not hold "--" nor end with "-".
std::string CommentText(const std::string& text) {
  std::string comment;
  for (char c : CleanText(text)) {
    // Splits runs of hyphens with spaces: "a--b" becomes "a- -b".
    if (c == '-' && !comment.empty() && comment.back() == '-') comment += ' ';
    comment += c;
  }
  if (!comment.empty() && comment.back() == '-') comment += ' ';
  return comment;
}

// One member of a constraint set as the PPD names it: an option and maybe a choice.
struct Member {
  // The keyword without its leading "*".
  std::string option;
  std::string choice;  // empty: any choice but None, Off and False
};

// The tokens of a cupsUIConstraints value: "*Option [choice] *Option [choice] ...".
std::vector<Member> ParseConstraintSet(const char* value) {
  std::vector<Member> members;
  std::string token;
  const std::string text = value ? value : "";
  std::vector<std::string> tokens;
  // Runs one step past the last character so that a token ending the text is pushed too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || std::isspace(static_cast<unsigned char>(text[i]))) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += text[i];
    }
  }
  for (const std::string& word : tokens) {
    // A starred word opens a member and the next plain word becomes its choice. Plain words before
    // the first member, or after a choice is set, are dropped. "*A x *B" gives {A, x} and {B,
    // empty}.
    if (word[0] == '*') {
      members.push_back({word.substr(1), {}});
    } else if (!members.empty() && members.back().choice.empty()) {
      members.back().choice = word;
    }
  }
  return members;
}

class Importer {
 public:
  // Both pointers are borrowed and must outlive the importer.
  Importer(ppd_file_t* ppd, ImportedModel* model) : ppd_(ppd), model_(model) {}

  void Run() {
    // Must be set before the groups are walked, since AddOption, FindImported and Exists all
    // depend on it.
    page_region_follows_ = ppdFindOption(ppd_, kPageSize) != nullptr;
    // One counter runs through all groups, so priorities follow the order in which options are
    // visited.
    int order = 0;
    for (int g = 0; g < ppd_->num_groups; ++g) AddGroup(ppd_->groups[g], &order);
    // Needs the complete option list: a constraint may name an option from a later group, and the
    // pointers FindImported returns would dangle if the vector grew.
    AddConstraints();
    CountOthers();
  }

 private:
  // Takes a group's own options before those of its subgroups, which it visits by recursion with
  // the same counter.
  void AddGroup(const ppd_group_t& group, int* order) {
    const bool installable = strcasecmp(group.name, "InstallableOptions") == 0;
    for (int o = 0; o < group.num_options; ++o) AddOption(group.options[o], installable, order);
    for (int s = 0; s < group.num_subgroups; ++s) AddGroup(group.subgroups[s], order);
  }

  void AddOption(const ppd_option_t& option, bool installable, int* order) {
    const std::string keyword = option.keyword;
    if (option.ui == PPD_UI_PICKMANY) {
      model_->report.Add(kNotMappedPickMany, keyword);
      return;
    }
    if (page_region_follows_ && SameKeyword(keyword, kPageRegion)) {
      // CUPS keeps PageRegion marked like PageSize and reads its constraints as constraints on
      // the page size, so the page size item carries them.
      return;
    }
    // Compares without regard to case, because constraint lookups do so too and could not tell two
    // such options apart.
    for (const ImportedOption& existing : model_->options) {
      if (SameKeyword(existing.keyword, keyword)) {
        model_->report.Add(kNotMappedDuplicate, keyword);
        return;
      }
    }
    ImportedOption item;
    item.keyword = keyword;
    item.name = ItemName(keyword);
    if (item.name != keyword) model_->report.Add(kRenamed, keyword + " -> " + item.name);
    item.text = CleanText(option.text);
    item.category = installable ? "option" : "feature";
    if (option.section == PPD_ORDER_JCL) model_->report.Add(kJclOption, keyword);
    // A choice called "Custom" is left out only if the option also has a custom option record;
    // otherwise it is imported like any other choice.
    const bool has_custom = ppdFindCustomOption(ppd_, option.keyword) != nullptr;
    for (int c = 0; c < option.num_choices; ++c) {
      const std::string choice = option.choices[c].choice;
      if (has_custom && SameKeyword(choice, "Custom")) {
        model_->report.Add(kNotMappedCustom, keyword + "=" + choice);
        continue;
      }
      ImportedChoice imported;
      imported.keyword = choice;
      imported.name = DescriptionName(choice);
      if (imported.name != choice) {
        model_->report.Add(kRenamed, keyword + "=" + choice + " -> " + imported.name);
      }
      imported.text = CleanText(option.choices[c].text);
      item.choices.push_back(std::move(imported));
    }
    // Also reached when "Custom" was the sole choice, in which case the report gets an entry for
    // the choice and one for the option.
    if (item.choices.empty()) {
      model_->report.Add(kNotMappedEmpty, keyword);
      return;
    }
    // CUPS marks the default choice by a case-blind lookup.
    const ImportedChoice* chosen = nullptr;
    for (const ImportedChoice& choice : item.choices) {
      if (SameKeyword(choice.keyword, option.defchoice)) {
        chosen = &choice;
        break;
      }
    }
    // A default that was left out above, such as "Custom", ends up here as well. The fallback to
    // the first choice relies on the empty list having returned earlier.
    if (!chosen) {
      model_->report.Add(kDefaultMissing, keyword + "=" + option.defchoice);
      chosen = &item.choices.front();
    }
    // The name is copied while chosen still points into item.choices; item is moved away below.
    item.default_name = chosen->name;
    // Raised only for options that are kept, so priorities run 1, 2, 3 without gaps for skipped
    // ones.
    item.priority = ++*order;
    model_->options.push_back(std::move(item));
  }

  // The imported option a constraint member names, PageRegion standing for PageSize.
  ImportedOption* FindImported(const std::string& keyword) {
    const std::string wanted =
        page_region_follows_ && SameKeyword(keyword, kPageRegion) ? kPageSize : keyword;
    // The result points into model_->options and holds until that vector changes size.
    for (ImportedOption& option : model_->options) {
      if (SameKeyword(option.keyword, wanted)) return &option;
    }
    return nullptr;
  }

  // The PPD option and choice a member names (case-blind, as CUPS looks them up); false when
  // the PPD lacks either, which makes the constraint one that never holds.
  bool Exists(const Member& member) {
    ppd_option_t* option = ppdFindOption(ppd_, member.option.c_str());
    if (!option) return false;
    if (member.choice.empty()) return true;
    // PageRegion must exist as an option, but its choice is looked up under PageSize, since that
    // is the item which will carry the constraint.
    if (page_region_follows_ && SameKeyword(member.option, kPageRegion)) {
      option = ppdFindOption(ppd_, kPageSize);
    }
    return ppdFindChoice(option, member.choice.c_str()) != nullptr;
  }

  // The conditions under which a member holds, or nothing when it cannot be expressed.
  std::optional<std::vector<ImportedCondition>> Holds(const ImportedOption& option,
                                                      const Member& member) {
    if (!member.choice.empty()) {
      for (const ImportedChoice& choice : option.choices) {
        if (SameKeyword(choice.keyword, member.choice)) {
          // A named choice needs a single equality test. It uses the encoded names, as the
          // document does, not the PPD keywords.
          return std::vector<ImportedCondition>{{option.name, "==", choice.name}};
        }
      }
      return std::nullopt;  // a choice that was not imported (a custom value)
    }
    std::vector<ImportedCondition> conditions;
    // The conditions are joined by "and", so an option with both None and Off yields two "!="
    // tests and holds when its value is neither.
    for (const ImportedChoice& choice : option.choices) {
      if (IsNoneChoice(choice.keyword)) conditions.push_back({option.name, "!=", choice.name});
    }
    // Without a "none" choice any value holds; the test still needs the item to exist.
    if (conditions.empty()) conditions.push_back({option.name, "!=", ""});
    return conditions;
  }

  // Expects at least two members; with one, the condition list for its choices would be empty. All
  // checks come before the first change to the options, so a rejected set leaves nothing but its
  // report entry.
  void AddConstraintSet(const std::vector<Member>& members, const std::string& source) {
    // Runs parallel to members: options[i] is the imported option for members[i].
    std::vector<ImportedOption*> options;
    for (const Member& member : members) {
      // Tested before the import lookup so that a name the PPD lacks is reported as missing, and
      // one that was skipped on import as unmapped.
      if (!Exists(member)) {
        model_->report.Add(kConstraintMissing, source);
        return;
      }
      ImportedOption* option = FindImported(member.option);
      if (!option) {
        model_->report.Add(kConstraintUnmapped, source);
        return;
      }
      // Compares resolved options, not keywords, so a set naming both PageSize and PageRegion
      // counts as naming one option twice when PageRegion stands for PageSize.
      if (std::find(options.begin(), options.end(), option) != options.end()) {
        model_->report.Add(kConstraintSelf, source);
        return;
      }
      options.push_back(option);
    }
    std::vector<std::vector<ImportedCondition>> holds;
    for (size_t i = 0; i < members.size(); ++i) {
      auto conditions = Holds(*options[i], members[i]);
      if (!conditions) {
        model_->report.Add(kConstraintUnmapped, source);
        return;
      }
      holds.push_back(std::move(*conditions));
    }
    // Counts the set even if every constraint it yields turns out to be attached already.
    ++model_->constraint_sets;
    // Each member is disabled while all the others hold.
    for (size_t i = 0; i < members.size(); ++i) {
      // For the set A=x, B=y, C=z, choice x of A gets [B == y, C == z], y gets [A == x, C == z]
      // and z gets [A == x, B == y].
      std::vector<ImportedCondition> others;
      for (size_t k = 0; k < members.size(); ++k) {
        if (k != i) others.insert(others.end(), holds[k].begin(), holds[k].end());
      }
      // Sorting gives equal condition sets one order, which both the unique call and the duplicate
      // search below depend on.
      std::sort(others.begin(), others.end());
      others.erase(std::unique(others.begin(), others.end()), others.end());
      for (ImportedChoice& choice : options[i]->choices) {
        // Picks the choices by the same rule as Holds: the named one, or without a name every
        // choice except None, Off and False.
        const bool member_holds = members[i].choice.empty()
                                      ? !IsNoneChoice(choice.keyword)
                                      : SameKeyword(choice.keyword, members[i].choice);
        if (!member_holds) continue;
        // UIConstraints come in both directions; one constraint per condition set is enough.
        if (std::find(choice.constraints.begin(), choice.constraints.end(), others) ==
            choice.constraints.end()) {
          choice.constraints.push_back(others);
        }
      }
    }
  }

  void AddConstraints() {
    for (int i = 0; i < ppd_->num_consts; ++i) {
      const ppd_const_t& pair = ppd_->consts[i];
      const std::vector<Member> members = {{pair.option1, pair.choice1},
                                           {pair.option2, pair.choice2}};
      // Rebuilds the constraint in PPD notation as the detail text for the report.
      AddConstraintSet(members, std::string("*") + pair.option1 + " " + pair.choice1 + " *" +
                                    pair.option2 + " " + pair.choice2);
    }
    // libcups keeps the search position in the ppd_file_t, so nothing called in this loop may
    // start another attribute search on the same PPD.
    for (ppd_attr_t* attr = ppdFindAttr(ppd_, "cupsUIConstraints", nullptr); attr;
         attr = ppdFindNextAttr(ppd_, "cupsUIConstraints", nullptr)) {
      const std::vector<Member> members = ParseConstraintSet(attr->value);
      if (members.size() < 2) continue;  // CUPS ignores a set of one
      AddConstraintSet(members, attr->value ? attr->value : "");
    }
  }

  // What the PPD says that the description format has no place for.
  void CountOthers() {
    for (int i = 0; i < ppd_->num_attrs; ++i) {
      const std::string name = ppd_->attrs[i]->name;
      // The dot sits at 2 in "de.PageSize" and at 5 in "de_AT.PageSize". The two lowercase letters
      // are required as well, to leave out most other dotted names.
      const size_t dot = name.find('.');
      // Localized attributes are named "ll.Keyword" or "ll_CC.Keyword".
      if ((dot == 2 || dot == 5) && std::islower(static_cast<unsigned char>(name[0])) &&
          std::islower(static_cast<unsigned char>(name[1]))) {
        model_->report.Add(kTranslations, name + " " + ppd_->attrs[i]->spec);
      } else if (name == "cupsUIResolver") {
        model_->report.Add(kResolvers, ppd_->attrs[i]->spec);
      }
    }
  }

  ppd_file_t* ppd_;
  ImportedModel* model_;
  bool page_region_follows_ = false;
};

}  // namespace

// Matches the PPD keyword exactly, case included, and not the encoded name. The pointer is into
// choices and lasts as long as that vector is unchanged.
const ImportedChoice* ImportedOption::FindChoice(const std::string& wanted) const {
  for (const ImportedChoice& choice : choices) {
    if (choice.keyword == wanted) return &choice;
  }
  return nullptr;
}

// Keeps both views in step: every call raises one count and adds one detail line.
void ImportReport::Add(const std::string& kind, const std::string& detail) {
  ++counts[kind];
  details.push_back(kind + ": " + detail);
}

// Case-sensitive, unlike the lookups during import. PageRegion is not redirected to PageSize here.
const ImportedOption* ImportedModel::FindOption(const std::string& keyword) const {
  for (const ImportedOption& option : options) {
    if (option.keyword == keyword) return &option;
  }
  return nullptr;
}

int ImportedModel::ChoiceCount() const {
  int count = 0;
  for (const ImportedOption& option : options) count += static_cast<int>(option.choices.size());
  return count;
}

// Counts per choice, so it usually exceeds constraint_sets: a single pair A=x, B=y adds one
// constraint to x and one to y, giving 2.
int ImportedModel::ConstraintCount() const {
  int count = 0;
  for (const ImportedOption& option : options) {
    for (const ImportedChoice& choice : option.choices) {
      count += static_cast<int>(choice.constraints.size());
    }
  }
  return count;
}

std::string DescriptionName(const std::string& keyword) {
  std::string name;
  for (char c : keyword) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Encoding "%" itself keeps the result unambiguous: "A B" becomes "A%20B", while a keyword
    // already spelt "A%20B" becomes "A%2520B".
    if (byte <= 0x20 || byte >= 0x7F || c == '\'' || c == '@' || c == '%') {
      // Room for "%", two hex digits and the terminating null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      name += hex;
    } else {
      name += c;
    }
  }
  return name;
}

std::string ItemName(const std::string& keyword) {
  const std::string name = DescriptionName(keyword);
  // The reserved test sees the encoded name, since that is what the document would hold: "duplex"
  // becomes "ppd_duplex".
  return IsReservedName(name) ? "ppd_" + name : name;
}

std::optional<ImportedModel> ImportPpd(ppd_file_t* ppd, std::string* error) {
  const std::string model_id = ppd->modelname ? CleanText(ppd->modelname) : std::string();
  // A missing ModelName and an empty one end in the same message.
  if (model_id.empty()) {
    *error = "the PPD has no ModelName";
    return std::nullopt;
  }
  if (model_id.find('\'') != std::string::npos) {
    *error = "the ModelName \"" + model_id + "\" holds an apostrophe, which no model id may";
    return std::nullopt;
  }
  ImportedModel model;
  model.model_id = model_id;
  Importer(ppd, &model).Run();
  return model;
}

std::optional<ImportedModel> ImportPpdFile(const std::string& path, std::string* error) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (!ppd) {
    int line = 0;
    // Asked for straight after the failed open, because libcups keeps only the latest error; the
    // call also fills in line.
    const ppd_status_t status = ppdLastError(&line);
    *error =
        "cannot read the PPD (line " + std::to_string(line) + ": " + ppdErrorString(status) + ")";
    return std::nullopt;
  }
  // The result is held in a variable so that the PPD is closed on success and failure alike.
  // Closing is possible at this point because the model keeps copies, not pointers into the PPD.
  std::optional<ImportedModel> model = ImportPpd(ppd, error);
  ppdClose(ppd);
  return model;
}

std::string ModelDocument(const ImportedModel& model) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Imported from a PPD by capsdb import-ppd. -->\n"
      "<psd version=\"1.1\">\n  <model id=\"" +
      XmlEscape(model.model_id) + "\">\n";
  for (const ImportedOption& option : model.options) {
    // Human-readable text goes into XML comments, so it needs CommentText rather than XmlEscape.
    if (!option.text.empty()) xml += "    <!-- " + CommentText(option.text) + " -->\n";
    // The category is written unescaped because the importer sets it to one of two fixed words.
    xml += "    <item name=\"" + XmlEscape(option.name) + "\" category=\"" + option.category +
           "\" type=\"pickone\" default=\"" + XmlEscape(option.default_name) + "\" priority=\"" +
           std::to_string(option.priority) + "\">\n";
    for (const ImportedChoice& choice : option.choices) {
      // Text that merely repeats the keyword is left out.
      const bool text = !choice.text.empty() && choice.text != choice.keyword;
      xml += "      <pickone name=\"" + XmlEscape(choice.name) + "\"";
      // Without constraints the element closes itself; otherwise it stays open for them and is
      // closed after the loop.
      if (choice.constraints.empty()) {
        xml += text ? "/> <!-- " + CommentText(choice.text) + " -->\n" : "/>\n";
        continue;
      }
      xml += text ? "> <!-- " + CommentText(choice.text) + " -->\n" : ">\n";
      // Separate constraint elements are alternatives, while the conditions inside one must all
      // hold together.
      for (const std::vector<ImportedCondition>& constraint : choice.constraints) {
        xml += "        <constraint>";
        for (const ImportedCondition& condition : constraint) {
          // Escaping is needed for names that hold "<", "&" or a double quote. An empty value from
          // Holds leaves nothing after the operator.
          xml += "<condition expression=\"" + XmlEscape(condition.Expression()) + "\"/>";
        }
        xml += "</constraint>\n";
      }
      xml += "      </pickone>\n";
    }
    xml += "    </item>\n";
  }
  xml += "  </model>\n</psd>\n";
  return xml;
}

std::string EntryNameFor(const std::string& model_id, std::vector<std::string>* taken) {
  std::string stem;
  for (char c : model_id) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The range test keeps the stem ASCII even where the locale counts higher bytes as letters.
    if (std::isalnum(byte) && byte < 0x80) {
      stem += static_cast<char>(std::tolower(byte));
    } else if (!stem.empty() && stem.back() != '_') {
      stem += '_';
    }
  }
  while (!stem.empty() && stem.back() == '_') stem.pop_back();
  // An id without ASCII letters or digits still gets a stem, "model_", and an id that reduces to
  // "innerdata" is moved off that name.
  if (stem.empty() || stem == "innerdata") stem = "model_" + stem;
  std::string name = stem + ".psd";
  // Ids that differ only in case or punctuation share a stem, so numbering starts at 2: "x.psd",
  // then "x_2.psd", then "x_3.psd".
  for (int n = 2; std::find(taken->begin(), taken->end(), name) != taken->end(); ++n) {
    name = stem + "_" + std::to_string(n) + ".psd";
  }
  // Recording the name here is what keeps later calls with the same list from choosing it again.
  taken->push_back(name);
  return name;
}

std::string EmptyInnerDocument() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<innerpsd/>\n";
}

}  // namespace capsdb::ppd
