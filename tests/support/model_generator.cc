/*
 * Writes both XML documents as plain text in one pass, drawing each random choice from a single
 * seeded sequence, so adding, dropping or moving a draw changes everything generated after it.
 * Item kinds follow from the item number, while defaults, priorities and constraints are drawn. As
 * items are written, their names and options are recorded, and later conditions, the support items
 * and the inner document pick from those records. The model items must therefore be written before
 * the support items, and the inner document last.
 */
#include "support/model_generator.h"

#include <string>
#include <vector>

namespace capsdb::testing {

namespace {

// A small linear congruential generator: its sequence is fixed by the seed on every platform,
// unlike the standard distributions.
class Random {
 public:
  // The multiplication wraps modulo 2^32 and spreads neighbouring seeds far apart; seed 0 starts
  // from state 1.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}

  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped. The result has 24 bits.
    return state_ >> 8;
  }
  // Answers 0 to bound - 1. A bound of zero or less answers 0 without a draw, so the sequence does
  // not advance.
  int Below(int bound) { return bound <= 0 ? 0 : static_cast<int>(Next() % bound); }
  // Below(100) gives 0 to 99, so a chance of 0 never holds and 100 always does; both still use up
  // one draw.
  bool Percent(int chance) { return Below(100) < chance; }

 private:
  uint32_t state_;
};

std::string Str(int value) { return std::to_string(value); }

// The value goes in unescaped, so callers must pass text without double quotes, ampersands or
// angle brackets. An apostrophe is fine inside the double quotes.
std::string Attribute(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + value + "\"";
}

// A pick-one item a condition may test.
struct Target {
  std::string name;
  std::vector<std::string> options;
};

// Good for one Generate() call: the recorded names and the random state are not reset afterwards.
class Generator {
 public:
  explicit Generator(const GeneratorSettings& settings)
      : settings_(settings), random_(settings.seed) {}

  GeneratedDescription Generate() {
    GeneratedDescription result;
    result.modelName = "Generated " + Str(settings_.items) + "x" + Str(settings_.optionsPerItem);
    std::string& out = result.modelDocument;
    // Only an estimate to save reallocations: 100 items with 10 options reserve 100 * 14 * 120 =
    // 168000 bytes, and the text may still grow past it.
    out.reserve(static_cast<size_t>(settings_.items) *
                static_cast<size_t>(settings_.optionsPerItem + 4) * 120);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psd version=\"1.1\">\n";
    out += "<model" + Attribute("id", result.modelName) + ">\n";
    // Platform type 2 brings in the encryption fallback; odd seeds leave it out.
    out += "<item name=\"controllerplatformtype\" category=\"attribute\"" +
           Attribute("default", settings_.seed % 2 == 0 ? "2" : "1") + "/>\n";
    for (int i = 0; i < settings_.items; ++i) AppendItem(i, &out);
    // Comes after the items because one of its constraints names the first recorded device option.
    AppendSupportItems(&out);
    out += "</model>\n";
    // A second model element that nothing asks for: its items must stay out of the reading.
    out +=
        "<model id=\"Other Model\"><item name=\"stray\" type=\"pickone\" default=\"a\">"
        "<pickone name=\"a\"/></item></model>\n";
    out += "</psd>\n";
    // Reads the targets and supplements gathered by AppendItem and goes on with the same random
    // sequence, so it has to stay behind the model.
    result.innerDocument = Inner();
    return result;
  }

 private:
  // One roll from 0 to 99 picks the kind of condition. When the list a kind needs is still empty,
  // the roll falls through to the next test that holds: in item 0 nothing is recorded yet, so a
  // roll of 30 gives "missing0 is nothing".
  std::string Condition(int item) {
    const int kind = random_.Below(100);
    if (kind < 55 && !targets_.empty()) {
      const Target& target = targets_[random_.Below(static_cast<int>(targets_.size()))];
      const std::string& option =
          target.options[random_.Below(static_cast<int>(target.options.size()))];
      return target.name + (random_.Percent(70) ? " == " : " != ") + option;
    }
    if (kind < 70 && !deviceOptions_.empty()) {
      // Device options have an installed1 only from two options per item up; with fewer, this
      // condition names an option that does not exist.
      return deviceOptions_[random_.Below(static_cast<int>(deviceOptions_.size()))] +
             " == installed1";
    }
    if (kind < 80) return "missing" + Str(item) + " is nothing";
    if (kind < 85) return "feature" + Str(item) + " ==o1";                 // does not compile
    // Integer division points back to a lower item number, which need not be a feature: item 16
    // names feature8, while item 9 names feature4, a name no item has because item 4 is a media
    // type.
    if (kind < 90) return "feature" + Str(item / 2) + " == o0  trailing";  // value stops at o0
    if (kind < 95) return "@all_inputtray == tray1";
    return "@refitem:feature" + Str(item / 3) + " != o2";
  }

  // The values are the candidates for fixvalue. When there are none, rolls 0 to 5 fall through to
  // the empty fixvalue, so seven constraints in ten carry an empty one and the rest carry none.
  void AppendConstraint(int item, const std::vector<std::string>& values, std::string* out) {
    *out += "<constraint";
    const int fix = random_.Below(10);
    if (fix < 6 && !values.empty()) {
      *out += Attribute("fixvalue", values[random_.Below(static_cast<int>(values.size()))]);
    } else if (fix < 7) {
      *out += Attribute("fixvalue", "");
    } else if (fix < 8 && values.size() > 1) {
      *out += Attribute("fixvalue", "@measure:" + values[0] + "," + values[1]);
    }
    // Three in ten are hidden, one in ten has an empty attribute, one in ten says "no", and half
    // leave the attribute out.
    const int hidden = random_.Below(10);
    if (hidden < 3) {
      *out += Attribute("hidden", "yes");
    } else if (hidden < 4) {
      *out += Attribute("hidden", "");
    } else if (hidden < 5) {
      *out += Attribute("hidden", "no");
    }
    // Zero to three conditions; with zero the element closes itself and applies without a
    // condition.
    const int conditions = random_.Below(4);
    if (conditions == 0) {
      *out += "/>";
      return;
    }
    *out += ">";
    for (int c = 0; c < conditions; ++c) {
      *out += "<condition" + Attribute("expression", Condition(item)) + "/>";
    }
    *out += "</constraint>";
  }

  void AppendConstraints(int item, int most, const std::vector<std::string>& values,
                         std::string* out) {
    // The count, from 0 to most inclusive, is drawn once when the loop starts.
    for (int count = random_.Below(most + 1); count > 0; --count) {
      AppendConstraint(item, values, out);
    }
  }

  // Seven in ten get a number from 1 to 900 and two in ten get no attribute. The rest are
  // malformed: one has no digits at all, the other has a leading space and a trailing letter
  // around its number.
  std::string Priority() {
    const int kind = random_.Below(10);
    if (kind < 7) return Attribute("priority", Str(1 + random_.Below(900)));
    if (kind < 9) return "";
    return Attribute("priority", random_.Percent(50) ? "abc" : " 12x");
  }

  void AppendItem(int i, std::string* out) {
    // At i = 25 the latest feature is feature19, since items 20 to 24 are of other kinds, so the
    // document gets a second feature19 and no item for the ignored kind at that place.
    if (settings_.quirks && i % 97 == 25 && !lastFeature_.empty()) {
      // Pools its nested elements with the earlier item of the same name.
      AppendFeature(i, lastFeature_, out);
      return;
    }
    // Gives names such as it's26. AppendFeature does not record them, so no condition refers to
    // them.
    if (settings_.quirks && i % 97 == 26) {
      AppendFeature(i, "it's" + Str(i), out);
      return;
    }
    // A fixed cycle of twenty: two device options, one range, two strings, one attribute, one
    // media type, one ignored item and twelve features. The seed has no part in it, so the mix
    // stays the same for every seed.
    switch (i % 20) {
      case 0:
      case 10:
        AppendDeviceOption(i, out);
        break;
      case 1:
        AppendRange(i, out);
        break;
      case 2:
      case 12:
        AppendString(i, out);
        break;
      case 3:
        AppendAttribute(i, out);
        break;
      case 4:
        // Item 4 alone gets the fixed name; later ones are numbered, such as media24_mediatype.
        AppendMediaType(i, i == 4 ? "transparency_mediatype" : "media" + Str(i) + "_mediatype",
                        out);
        break;
      case 5:
        AppendIgnored(i, out);
        break;
      default:
        AppendFeature(i, "feature" + Str(i), out);
        break;
    }
  }

  std::vector<std::string> OptionNames(int count) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) names.push_back("o" + Str(k));
    return names;
  }

  // Needs at least one option. Sixteen rolls in twenty name a real option, two combine the second
  // and third, one matches nothing and one is empty. With fewer than three options the default is
  // always a real one.
  std::string Default(const std::vector<std::string>& options) {
    const int kind = random_.Below(20);
    if (kind < 16 || options.size() < 3) {
      return options[random_.Below(static_cast<int>(options.size()))];
    }
    if (kind < 18) return "@measure:" + options[1] + "," + options[2];
    return kind == 18 ? "nomatch" : "";  // such items are discarded
  }

  void AppendFeature(int i, const std::string& name, std::string* out) {
    // Default() indexes into this list, so a setting below one still yields the single option o0.
    const std::vector<std::string> options =
        OptionNames(settings_.optionsPerItem < 1 ? 1 : settings_.optionsPerItem);
    // Drawn once for the whole item: with a layout, the item has a datainfo and each option a
    // datavalue for it. Without one, about a fifth of the options still get a datavalue whose id
    // matches no datainfo.
    const bool layout = random_.Percent(50);
    *out += "<item" + Attribute("name", name) + " category=\"feature\" type=\"pickone\"" +
            Attribute("default", Default(options)) + Priority();
    if (random_.Percent(10)) *out += Attribute("hidden", random_.Percent(50) ? "yes" : "Yes");
    *out += ">\n";
    if (layout) {
      *out +=
          "<datainfo id=\"0\"" + Attribute("offset", Str(i * 2)) + " type=\"short\" size=\"2\"/>";
      if (random_.Percent(20))
        *out += "<datainfo id=\"1\" offset=\"-1\" type=\"char\" size=\"1\"/>";
    }
    AppendConstraints(i, 2, options, out);
    for (size_t k = 0; k < options.size(); ++k) {
      *out += "<pickone" + Attribute("name", options[k]) + ">";
      if (layout || random_.Percent(20)) {
        *out += "<datavalue id=\"0\"" + Attribute("value", Str(static_cast<int>(k) * 3)) + "/>";
      }
      // Passes no values, so constraints inside an option never fix a named option, only an empty
      // value or none.
      if (random_.Percent(30)) AppendConstraints(i, 2, {}, out);
      *out += "</pickone>\n";
    }
    *out += "</item>\n";
    // Recorded only after the item is written, so its own constraints drew from earlier entries.
    // Names with an apostrophe stay out of all the records and cannot be the name that a later
    // item reuses.
    if (name.find('\'') == std::string::npos) {
      lastFeature_ = name;
      targets_.push_back(Target{name, options});
      // About one feature in ten is also kept for the inner document, which adds data to it.
      if (random_.Percent(10)) supplements_.push_back(targets_.back());
    }
  }

  void AppendDeviceOption(int i, std::string* out) {
    const std::string name = "option" + Str(i);
    // Called for multiples of ten, so items 10, 50 and 90 are plugins and 0, 20, 30 and 40 are
    // plain options.
    const bool plugin = i % 40 == 10;
    *out += "<item" + Attribute("name", name) +
            Attribute("category", plugin ? "plugin" : "option") +
            " type=\"pickone\" default=\"notinstalled\"" + Priority() + ">\n";
    *out += "<pickone name=\"notinstalled\"/>\n";
    std::vector<std::string> options{"notinstalled"};
    // Starts at 1 because notinstalled is the first option. Ids are i * 100 + k, so item 10 gives
    // installed3 the id 1003; they stay distinct between items while k is below 100.
    for (int k = 1; k < settings_.optionsPerItem; ++k) {
      const std::string option = "installed" + Str(k);
      options.push_back(option);
      *out += "<pickone" + Attribute("name", option) + ">";
      *out += "<option" + Attribute("id", Str(i * 100 + k)) + "/>";
      if (random_.Percent(40)) *out += "<localoption" + Attribute("id", Str(k)) + "/>";
      *out += "<optionattribute" + Attribute("name", "capacity" + Str((i + k) % 5)) +
              Attribute("value", "v" + Str(i) + "_" + Str(k)) + "/>";
      if (random_.Percent(20)) {
        *out += "<optionattribute" + Attribute("name", "Speed") + Attribute("value", Str(k)) + "/>";
      }
      if (plugin) *out += "<plgfunc" + Attribute("id", "plugin" + Str(k)) + "/>";
      if (random_.Percent(20)) AppendConstraints(i, 1, {}, out);
      *out += "</pickone>\n";
    }
    *out += "</item>\n";
    // Stands in both lists, so a condition can reach it as a general target, with any of its
    // options, or as a device option tested for installed1.
    deviceOptions_.push_back(name);
    targets_.push_back(Target{name, options});
  }

  void AppendRange(int i, std::string* out) {
    *out += "<item" + Attribute("name", "range" + Str(i)) +
            " category=\"feature\" type=\"range\" default=\"1\"" + Priority() + ">";
    // One item in ten has no range at all, the others one or two. Two ranges overlap: item 1 gets
    // 0 to 100 and 1 to 100.
    const int ranges = random_.Percent(10) ? 0 : 1 + random_.Below(2);
    for (int r = 0; r < ranges; ++r) {
      *out += "<range" + Attribute("min", Str(r)) + Attribute("max", Str(99 + i)) +
              Attribute("step", "1") +
              (random_.Percent(50) ? Attribute("magnification", "10") : "") + "/>";
    }
    if (random_.Percent(50)) *out += "<datainfo id=\"0\" offset=\"4\" type=\"long\" size=\"4\"/>";
    AppendConstraints(i, 2, {"1", "2"}, out);
    *out += "</item>\n";
  }

  void AppendString(int i, std::string* out) {
    *out += "<item" + Attribute("name", "text" + Str(i)) + " category=\"feature\"" +
            Attribute("type", i % 20 == 2 ? "string" : "stringlimit") + " default=\"\"" +
            Priority() + ">";
    // None in one item of ten, otherwise one to three limits whose bounds shift by one and whose
    // character types alternate: the second allows 1 to 9 characters.
    const int limits = random_.Percent(10) ? 0 : 1 + random_.Below(3);
    for (int l = 0; l < limits; ++l) {
      *out += "<string" + Attribute("min", Str(l)) + Attribute("max", Str(8 + l)) +
              Attribute("chartype", l % 2 == 0 ? "numeric" : "alphanumeric;0x2D") +
              (random_.Percent(30) ? Attribute("required", "yes") : "") + ">";
      AppendConstraints(i, 2, {}, out);
      *out += "</string>";
    }
    // The empty string is a candidate here, so an empty fixvalue can also come from the list.
    AppendConstraints(i, 1, {"", "x"}, out);
    *out += "</item>\n";
  }

  void AppendAttribute(int i, std::string* out) {
    // Children and other attributes of an attribute item are never read.
    *out += "<item" + Attribute("name", "fact" + Str(i)) +
            " category=\"attribute\" type=\"pickone\" hidden=\"yes\" priority=\"3\"" +
            Attribute("default", "value" + Str(i)) +
            "><pickone name=\"a\"/><constraint fixvalue=\"b\"/><datainfo id=\"0\"/></item>\n";
  }

  void AppendMediaType(int i, const std::string& name, std::string* out) {
    *out += "<item" + Attribute("name", name) +
            " category=\"feature\" type=\"pickone\" default=\"plain\"" + Priority() + ">\n";
    std::vector<std::string> options{"plain", "transparency", "thick"};
    // Fills up to the requested count after the three fixed names: 10 options add +custom1 to
    // +custom7. Below four, the three fixed ones remain.
    for (int k = 1; k + 3 <= settings_.optionsPerItem; ++k) options.push_back("+custom" + Str(k));
    for (const std::string& option : options) {
      *out += "<pickone" + Attribute("name", option) + ">";
      if (random_.Percent(30)) AppendConstraints(i, 1, {}, out);
      *out += "</pickone>\n";
    }
    *out += "</item>\n";
    targets_.push_back(Target{name, options});
  }

  void AppendIgnored(int i, std::string* out) {
    static const char* const kTypes[] = {"table", "storage", "other", nullptr};
    // The null entry leaves the type attribute out. These items are not recorded, so no condition
    // picks them from the lists.
    const char* type = kTypes[random_.Below(4)];
    *out += "<item" + Attribute("name", "ignored" + Str(i)) + " category=\"feature\"" +
            (type ? Attribute("type", type) : "") + " default=\"a\"><pickone name=\"a\"/></item>\n";
  }

  void AppendSupportItems(std::string* out) {
    *out +=
        "<item name=\"supportduplex\" category=\"attribute\" default=\"on\">"
        "<pickone name=\"off\"/><pickone name=\"on\"/>";
    // Numbers past the last item, 100 to 103 for 100 items, go into the names these conditions
    // build.
    for (int c = 0; c < 4; ++c) AppendConstraint(settings_.items + c, {}, out);
    if (!deviceOptions_.empty()) {
      *out += "<constraint fixvalue=\"off\"><condition" +
              Attribute("expression", deviceOptions_.front() + " == notinstalled") +
              "/></constraint>";
    }
    *out += "</item>\n";
    *out += "<item name=\"supportstaple\"><pickone name=\"off\"/></item>\n";
    *out += "<item name=\"supportcollate\"><pickone name=\"on\"/></item>\n";
  }

  // Adds three new items, then one supplement for each recorded feature. The constraint of shared0
  // tests shared0 itself.
  std::string Inner() {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<innerpsd>\n";
    for (int n = 0; n < 3; ++n) {
      out += "<item" + Attribute("name", "shared" + Str(n)) +
             " category=\"feature\" type=\"pickone\" default=\"off\" priority=\"100\">"
             "<datainfo id=\"0\"" +
             Attribute("offset", Str(900 + n)) +
             " type=\"char\" size=\"1\"/>"
             "<constraint fixvalue=\"off\"><condition expression=\"shared0 == on\"/></constraint>"
             "<pickone name=\"off\"><datavalue id=\"0\" value=\"0\"/></pickone>"
             "<pickone name=\"on\"><datavalue id=\"0\" value=\"1\"/></pickone></item>\n";
    }
    for (const Target& target : supplements_) {
      out += "<item" + Attribute("name", target.name) + " inneritem=\"yes\"" +
             (random_.Percent(70) ? Attribute("priority", "5") : "") + ">";
      out += "<datainfo id=\"0\" offset=\"700\" type=\"char\" size=\"1\"/>";
      // Takes every second option, so o0 and o2 get the values inner0 and inner2 while o1 gets
      // nothing from the supplement.
      for (size_t k = 0; k < target.options.size(); k += 2) {
        out += "<pickone" + Attribute("name", target.options[k]) + "><datavalue id=\"0\"" +
               Attribute("value", "inner" + Str(static_cast<int>(k))) + "/></pickone>";
      }
      out += "</item>\n";
    }
    if (settings_.quirks) {
      out +=
          "<item name=\"nosuchitem\" inneritem=\"yes\" priority=\"9\">"
          "<datainfo id=\"0\" offset=\"1\" type=\"char\" size=\"1\"/></item>\n";
      // The first target is option0 whenever the model has items. It is repeated here without
      // inneritem, unlike the supplements.
      if (!targets_.empty()) {
        out += "<item" + Attribute("name", targets_.front().name) +
               " category=\"feature\" type=\"pickone\" default=\"x\" priority=\"1\">"
               "<pickone name=\"x\"/></item>\n";
      }
    }
    out += "</innerpsd>\n";
    return out;
  }

  // A reference, so the settings must outlive the generator.
  const GeneratorSettings& settings_;
  Random random_;
  // Every recorded item, in document order; a reused feature name appears twice.
  std::vector<Target> targets_;
  std::vector<std::string> deviceOptions_;
  std::vector<Target> supplements_;
  // Empty until item 6, the first feature, is written.
  std::string lastFeature_;
};

}  // namespace

GeneratedDescription GenerateDescription(const GeneratorSettings& settings) {
  // A fresh generator for each call, so nothing carries over from one description to the next.
  return Generator(settings).Generate();
}

}  // namespace capsdb::testing
