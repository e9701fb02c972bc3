/*
 * Turns a JSON scenario into a Scenario object that callers share read-only. ReadScenario loads
 * the file and passes its text to ParseScenario, which parses it and calls ReadRoot; from there
 * the sections go down through nested readers, which end in small ones for numbers, texts and
 * lists. Along the way a "where" string grows into the path of the value being read, so that a
 * failure deep inside can name its place. Failures travel up as exceptions and become a null
 * result and a message in ParseScenario. No state is kept between calls, and a scenario is handed
 * out whole or not at all.
 */
#include "scenario.h"

#include <iconv.h>
#include <json/json.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace capsdb::standin {

namespace {

// Thrown by the readers below and turned into the error message at the top.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Being noreturn lets value-returning readers end in a call to this without a return of their own.
// A message reads like "device.trays[2].name: expected a text, null or an object".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ScenarioError(where + ": " + what);
}

// The iconv name for an IANA character-set MIB enum number that display names may use.
const char* IconvNameForCharset(uint32_t mib_enum) {
  // A null result is not an error in itself: ReadText refuses such a charset, while ReadMediaType
  // then keeps the name in UTF-8.
  switch (mib_enum) {
    case 3:
      return "ASCII";
    case 4:
      return "ISO-8859-1";
    case 17:
      return "SHIFT_JIS";
    case 18:
      return "EUC-JP";
    case 38:
      return "EUC-KR";
    case 106:
      return "UTF-8";
    case 2024:
      return "CP932";
    case 2025:
      return "EUC-CN";
    case 2026:
      return "BIG5";
    case 2250:
      return "CP1250";
    case 2251:
      return "CP1251";
    case 2252:
      return "CP1252";
    case 2253:
      return "CP1253";
    case 2254:
      return "CP1254";
    case 2257:
      return "CP1257";
    default:
      return nullptr;
  }
}

// UTF-8 text (as JSON holds it) in another character set.
std::string Convert(const std::string& utf8, const char* to, const std::string& where) {
  // The conversion is strict: a character the target set cannot hold makes iconv fail, and with it
  // the whole scenario, rather than being dropped.
  iconv_t converter = iconv_open(to, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) Fail(where, std::string("no converter to ") + to);
  // iconv takes a pointer to non-const input and moves it forward, hence the copy.
  std::string input = utf8;
  // Four output bytes per input byte leave room for the conversions used here; UTF-16LE, for one,
  // at most doubles the length, as ASCII does. The extra 16 keep the buffer non-empty for an empty
  // text.
  std::string output(input.size() * 4 + 16, '\0');
  char* in = input.data();
  size_t in_left = input.size();
  char* out = output.data();
  size_t out_left = output.size();
  const size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  // Closed before the result is looked at, because Fail throws and would otherwise leak the
  // converter.
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) Fail(where, std::string("cannot be written in ") + to);
  // out_left is what iconv did not use. "AB" to UTF-16LE starts with 2 * 4 + 16 = 24 bytes, leaves
  // 20 and is cut to 4.
  output.resize(output.size() - out_left);
  return output;
}

// Naming the byte order in "UTF-16LE" keeps iconv from putting a byte order mark in front. A
// character beyond U+FFFF comes out as two units, a surrogate pair.
std::u16string Utf16FromUtf8(const std::string& utf8, const std::string& where) {
  const std::string bytes = Convert(utf8, "UTF-16LE", where);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The low byte comes first: AC 20 gives 0xAC | 0x20 << 8 = 0x20AC. Without the casts to
    // uint8_t a byte from 0x80 up could be sign-extended and set the upper bits.
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

// A value of -1 becomes 4294967295. Null fails, and since a missing key reads as null, a required
// number that was left out is reported rather than taken as zero.
uint32_t ReadUnsigned(const Json::Value& value, const std::string& where) {
  if (value.isUInt()) return value.asUInt();
  // Negative numbers are allowed where the blocks hold them as 32-bit patterns (-1 sizes).
  if (value.isInt()) return static_cast<uint32_t>(value.asInt());
  Fail(where, "expected a 32-bit integer");
}

// Stricter than ReadUnsigned at the upper end: 2147483647 is the largest value taken, so
// 4294967295 does not pass as another spelling of -1.
int32_t ReadSigned(const Json::Value& value, const std::string& where) {
  if (value.isInt()) return value.asInt();
  Fail(where, "expected a signed 32-bit integer");
}

// "0x100", "256" or 256.
uint32_t ReadNumberKey(const std::string& key, const std::string& where) {
  // strtoull sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 picks the base from the prefix: "0x10" is 16, "10" is 10 and "010" is octal, so 8.
  const unsigned long long number = std::strtoull(key.c_str(), &end, 0);
  // An empty key needs its own test: strtoull stops at once on the terminator and returns 0, which
  // would look like a complete number.
  if (key.empty() || *end != '\0' || errno != 0 || number > UINT32_MAX) {
    Fail(where, "\"" + key + "\" is not a 32-bit number");
  }
  return static_cast<uint32_t>(number);
}

// Refusing unknown keys turns a misspelt one into an error instead of a silent default. The object
// check comes first because jsoncpp throws a less telling error when members of a number or text
// are asked for. An empty object passes, so required keys are up to the caller.
void CheckKeys(const Json::Value& object, const std::vector<std::string>& known,
               const std::string& where) {
  if (!object.isObject()) Fail(where, "expected an object");
  for (const std::string& key : object.getMemberNames()) {
    bool found = false;
    for (const std::string& name : known) found = found || name == key;
    if (!found) Fail(where, "unknown key \"" + key + "\"");
  }
}

// A narrow text: "text", null, {"text": "...", "charset": N}, {"bytes": [...]} or
// {"unterminated": "..."}.
BlockText ReadText(const Json::Value& value, const std::string& where) {
  // A plain string keeps its UTF-8 bytes. In an object "unterminated" is looked at first, then
  // "bytes", then "text", and "charset" acts on "text" alone. An object with none of the first
  // three gives an empty text, not a null one, because jsoncpp reads a missing value as "".
  BlockText text;
  if (value.isNull()) {
    text.kind = BlockText::Kind::kNull;
  } else if (value.isString()) {
    text.bytes = value.asString();
  } else if (value.isObject()) {
    CheckKeys(value, {"text", "charset", "bytes", "unterminated"}, where);
    if (value.isMember("unterminated")) {
      text.kind = BlockText::Kind::kUnterminated;
      text.bytes = value["unterminated"].asString();
      if (text.bytes.empty()) Fail(where, "\"unterminated\" needs a non-empty text");
    } else if (value.isMember("bytes")) {
      for (const Json::Value& byte : value["bytes"]) {
        const uint32_t number = ReadUnsigned(byte, where + ".bytes");
        // This also stops negative numbers, which ReadUnsigned returns as large patterns: -1
        // arrives as 4294967295.
        if (number > 255) Fail(where, "byte out of range");
        text.bytes.push_back(static_cast<char>(number));
      }
    } else {
      text.bytes = value["text"].asString();
      if (value.isMember("charset")) {
        const uint32_t charset = ReadUnsigned(value["charset"], where + ".charset");
        const char* name = IconvNameForCharset(charset);
        if (!name) Fail(where, "no known conversion for charset " + std::to_string(charset));
        text.bytes = Convert(text.bytes, name, where);
      }
    }
  } else {
    Fail(where, "expected a text, null or an object");
  }
  return text;
}

// 256 bytes from [[position, value], ...]; zero elsewhere.
MediaBytes ReadMediaBytes(const Json::Value& value, const std::string& where) {
  // The braces zero the array, so only positions that differ from zero need listing: [[0, 1],
  // [255, 8]] sets the first and last byte. When a position is repeated, the last pair wins.
  MediaBytes bytes{};
  if (!value.isArray()) Fail(where, "expected [[position, value], ...]");
  for (const Json::Value& pair : value) {
    if (!pair.isArray() || pair.size() != 2) Fail(where, "expected [position, value]");
    const uint32_t position = ReadUnsigned(pair[0], where);
    const uint32_t byte = ReadUnsigned(pair[1], where);
    // The position must be checked before it is used as an index below; a negative one is caught
    // too, as it arrives as a large unsigned number.
    if (position > 255 || byte > 255) Fail(where, "position or value out of range");
    bytes[position] = static_cast<uint8_t>(byte);
  }
  return bytes;
}

// A list: [entries...] (null entries are null pointers) or {"count": N} without an array.
template <typename T, typename ReadEntry>
BlockList<T> ReadList(const Json::Value& value, const std::string& where, ReadEntry read_entry) {
  BlockList<T> list;
  if (value.isObject()) {
    CheckKeys(value, {"count"}, where);
    // This form describes a count with no array behind it, so entries stays empty. The array form
    // below leaves count and nullArray as they were initialised. An object without "count" fails
    // in ReadUnsigned.
    list.nullArray = true;
    list.count = ReadUnsigned(value["count"], where + ".count");
    return list;
  }
  if (!value.isArray()) Fail(where, "expected an array or {\"count\": N}");
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (value[i].isNull()) {
      // A null keeps its place in the list, so the entries after it keep their index. The entry
      // reader is not called for it.
      list.entries.emplace_back();
    } else {
      list.entries.emplace_back(read_entry(value[i], at));
    }
  }
  return list;
}

Tray ReadTray(const Json::Value& value, const std::string& where) {
  CheckKeys(
      value,
      {"name", "height_mm", "width_mm", "media_flag", "current", "custom_current", "paper_flags"},
      where);
  Tray tray;
  // A tray without "name" gets the same null text as one with "name": null, since a missing key
  // reads as null. The numbers below are different: when left out they keep the defaults of Tray,
  // and when given as null they fail.
  tray.name = ReadText(value["name"], where + ".name");
  if (value.isMember("height_mm")) tray.heightMm = ReadSigned(value["height_mm"], where);
  if (value.isMember("width_mm")) tray.widthMm = ReadSigned(value["width_mm"], where);
  if (value.isMember("media_flag")) tray.mediaFlag = ReadUnsigned(value["media_flag"], where);
  if (value.isMember("current")) tray.current = ReadMediaBytes(value["current"], where);
  if (value.isMember("custom_current")) {
    tray.customCurrent = ReadMediaBytes(value["custom_current"], where);
  }
  if (value.isMember("paper_flags")) tray.paperFlags = ReadUnsigned(value["paper_flags"], where);
  return tray;
}

Plugin ReadPlugin(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"name", "state"}, where);
  Plugin plugin;
  // As with trays, a missing name becomes a null text.
  plugin.name = ReadText(value["name"], where + ".name");
  if (value.isMember("state")) plugin.state = ReadUnsigned(value["state"], where + ".state");
  return plugin;
}

MediaType ReadMediaType(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"name", "charset", "base", "media_flag", "current", "custom_current"}, where);
  MediaType type;
  // Read before the name, whose conversion depends on it.
  if (value.isMember("charset")) type.charset = ReadUnsigned(value["charset"], where + ".charset");
  // A plain text is written in the entry's own character set.
  if (value["name"].isString() && IconvNameForCharset(type.charset)) {
    Json::Value converted(Json::objectValue);
    converted["text"] = value["name"];
    converted["charset"] = type.charset;
    type.name = ReadText(converted, where + ".name");
  } else {
    type.name = ReadText(value["name"], where + ".name");
  }
  if (value.isMember("base")) type.baseReference = ReadUnsigned(value["base"], where + ".base");
  if (value.isMember("media_flag")) type.mediaFlag = ReadUnsigned(value["media_flag"], where);
  if (value.isMember("current")) type.current = ReadMediaBytes(value["current"], where);
  if (value.isMember("custom_current")) {
    type.customCurrent = ReadMediaBytes(value["custom_current"], where);
  }
  return type;
}

uint32_t ReadCode(const Json::Value& value, const std::string& where) {
  return ReadUnsigned(value, where);
}

// ReadList handles null entries itself, so a null text does not reach this reader.
BlockText ReadListText(const Json::Value& value, const std::string& where) {
  return ReadText(value, where);
}

// Sections that are left out keep the defaults of DeviceData. Leaving one out is not the same as
// null: "trays": null reaches ReadList and fails there.
DeviceData ReadDevice(const Json::Value& value, const std::string& where) {
  CheckKeys(value,
            {"model", "memory_bytes", "trays", "option_codes", "generic_option_codes", "colorants",
             "plugins", "interpreters", "security_print", "media_types", "errors"},
            where);
  DeviceData device;
  // Either key is enough to mark the general data as present. With "memory_bytes" alone, the model
  // becomes a null text.
  if (value.isMember("model") || value.isMember("memory_bytes")) {
    device.hasGeneral = true;
    device.model = ReadText(value.get("model", Json::Value()), where + ".model");
    if (value.isMember("memory_bytes")) {
      device.memoryBytes = ReadUnsigned(value["memory_bytes"], where + ".memory_bytes");
    }
  }
  if (value.isMember("trays")) {
    device.trays = ReadList<Tray>(value["trays"], where + ".trays", ReadTray);
  }
  if (value.isMember("option_codes")) {
    device.optionCodes =
        ReadList<uint32_t>(value["option_codes"], where + ".option_codes", ReadCode);
  }
  if (value.isMember("generic_option_codes")) {
    device.genericOptionCodes = ReadList<uint32_t>(value["generic_option_codes"],
                                                   where + ".generic_option_codes", ReadCode);
  }
  if (value.isMember("colorants")) {
    device.colorants = ReadUnsigned(value["colorants"], where + ".colorants");
  }
  if (value.isMember("plugins")) {
    device.plugins = ReadList<Plugin>(value["plugins"], where + ".plugins", ReadPlugin);
  }
  if (value.isMember("interpreters")) {
    device.interpreters =
        ReadList<BlockText>(value["interpreters"], where + ".interpreters", ReadListText);
  }
  if (value.isMember("security_print")) {
    device.securityPrintState = ReadUnsigned(value["security_print"], where + ".security_print");
  }
  if (value.isMember("media_types")) {
    device.mediaTypes =
        ReadList<MediaType>(value["media_types"], where + ".media_types", ReadMediaType);
  }
  if (value.isMember("errors")) {
    const Json::Value& errors = value["errors"];
    const std::string at = where + ".errors";
    CheckKeys(errors, {"category", "info", "func_category", "func_info", "media_types"}, at);
    // "media_types" takes a single error number, while the other calls take one per category. For
    // example {"category": {"0x10": 5}} stores errors["category"][16] = 5.
    for (const std::string& call : errors.getMemberNames()) {
      if (call == "media_types") {
        device.mediaTypesError = ReadUnsigned(errors[call], at + ".media_types");
        continue;
      }
      const Json::Value& by_category = errors[call];
      if (!by_category.isObject()) Fail(at + "." + call, "expected {\"CATEGORY\": ERROR}");
      for (const std::string& category : by_category.getMemberNames()) {
        // The map is keyed by number, so "16" and "0x10" mean the same entry, although the JSON
        // parser sees two different keys.
        device.errors[call][ReadNumberKey(category, at + "." + call)] =
            ReadUnsigned(by_category[category], at + "." + call + "." + category);
      }
    }
  }
  return device;
}

// Both fields are optional, and a key left out keeps the default of ManagementRoute.
ManagementRoute ReadRoute(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"open_error", "connect"}, where);
  ManagementRoute route;
  if (value.isMember("open_error")) route.openError = ReadUnsigned(value["open_error"], where);
  if (value.isMember("connect")) route.connectResult = ReadUnsigned(value["connect"], where);
  return route;
}

// Writes the lowest byte first, whatever the byte order of the host: 0x01020304 becomes 04 03 02
// 01. The cast keeps the low eight bits of the shifted value.
void AppendDword(std::string* bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<char>(value >> shift));
}

BidiValue ReadBidiValue(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"dwords", "bytes", "texts", "text", "error"}, where);
  // With exactly one key there is no order of preference to settle, and the last branch below can
  // take it for granted that the key is "text".
  if (value.size() != 1) Fail(where, "expected exactly one of dwords, bytes, texts, text, error");
  BidiValue result;
  if (value.isMember("error")) {
    result.error = ReadUnsigned(value["error"], where + ".error");
  } else if (value.isMember("dwords")) {
    for (const Json::Value& dword : value["dwords"]) {
      AppendDword(&result.bytes, ReadUnsigned(dword, where + ".dwords"));
    }
  } else if (value.isMember("bytes")) {
    for (const Json::Value& byte : value["bytes"]) {
      const uint32_t number = ReadUnsigned(byte, where + ".bytes");
      if (number > 255) Fail(where, "byte out of range");
      result.bytes.push_back(static_cast<char>(number));
    }
  } else if (value.isMember("texts")) {
    // Zero-terminated texts one after another, ended by an empty one.
    for (const Json::Value& text : value["texts"]) {
      // Just the bytes of the text are used, not its kind, so a null entry adds nothing but its
      // terminator. ["ab", "c"] becomes "ab", 0, "c", 0, 0, six bytes in all; an empty list
      // becomes a single zero byte.
      result.bytes += ReadText(text, where + ".texts").bytes;
      result.bytes.push_back('\0');
    }
    result.bytes.push_back('\0');
  } else {
    result.bytes = ReadText(value["text"], where + ".text").bytes;
    result.bytes.push_back('\0');
  }
  return result;
}

BidiPort ReadBidi(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"open", "state", "open_error", "model", "model_error", "groups"}, where);
  BidiPort port;
  if (value.isMember("open")) port.openResult = ReadSigned(value["open"], where + ".open");
  if (value.isMember("state")) port.state = ReadUnsigned(value["state"], where + ".state");
  if (value.isMember("open_error")) port.openError = ReadUnsigned(value["open_error"], where);
  if (value.isMember("model_error")) port.modelError = ReadUnsigned(value["model_error"], where);
  // Three outcomes: a text sets the model, {"unterminated": TEXT} sets it and marks it as lacking
  // its terminator, and null or a missing key leaves port.model without a value.
  const Json::Value& model = value["model"];
  if (model.isString()) {
    port.model = Utf16FromUtf8(model.asString(), where + ".model");
  } else if (model.isObject()) {
    CheckKeys(model, {"unterminated"}, where + ".model");
    port.model = Utf16FromUtf8(model["unterminated"].asString(), where + ".model");
    port.modelUnterminated = true;
    // Also catches an object without the "unterminated" key, which reads as an empty text.
    if (port.model->empty()) Fail(where + ".model", "\"unterminated\" needs a non-empty text");
  } else if (!model.isNull()) {
    Fail(where + ".model", "expected a text or {\"unterminated\": TEXT}");
  }
  if (value.isMember("groups")) {
    const Json::Value& groups = value["groups"];
    if (!groups.isObject()) Fail(where + ".groups", "expected an object");
    for (const std::string& key : groups.getMemberNames()) {
      const std::string at = where + ".groups." + key;
      // Indexing creates the group even if its object is empty, so a group that is known but holds
      // no values differs from one that is not listed.
      BidiGroup& group = port.groups[ReadNumberKey(key, at)];
      const Json::Value& entry = groups[key];
      if (!entry.isObject()) Fail(at, "expected an object");
      for (const std::string& id : entry.getMemberNames()) {
        // "error" is the one key here that is not a number; any other must parse as a 32-bit id or
        // the scenario is refused.
        if (id == "error") {
          group.error = ReadUnsigned(entry[id], at + ".error");
        } else {
          group.values[ReadNumberKey(id, at)] = ReadBidiValue(entry[id], at + "." + id);
        }
      }
    }
  }
  return port;
}

// The JSON type alone chooses the kind: null is a failing object, a text or text object a text, an
// integer a number, an array a column. An empty array is a column without rows, which is not the
// same as null.
MibValue ReadMibValue(const Json::Value& value, const std::string& where) {
  MibValue result;
  if (value.isNull()) {
    result.kind = MibValue::Kind::kFail;
  } else if (value.isString() || value.isObject()) {
    result.kind = MibValue::Kind::kText;
    result.text = ReadText(value, where);
    if (result.text.kind == BlockText::Kind::kNull) Fail(where, "a MIB text cannot be null");
  } else if (value.isIntegral()) {
    // An integer too wide for 32 bits also takes this branch, and ReadUnsigned then refuses it.
    result.kind = MibValue::Kind::kInteger;
    result.integer = ReadUnsigned(value, where);
  } else if (value.isArray()) {
    result.kind = MibValue::Kind::kColumn;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      result.column.push_back(ReadText(value[i], at));
      if (result.column.back().kind == BlockText::Kind::kNull) Fail(at, "a row cannot be null");
    }
  } else {
    Fail(where, "expected a text, an integer, an array of texts or null");
  }
  return result;
}

Mib ReadMib(const Json::Value& value, const std::string& where) {
  CheckKeys(value, {"loads", "community", "values"}, where);
  Mib mib;
  if (value.isMember("loads")) mib.loads = value["loads"].asBool();
  // A single text becomes a list of one. A missing or null community leaves the optional empty.
  const Json::Value& community = value["community"];
  if (community.isString()) {
    mib.communities = std::vector<std::string>{community.asString()};
  } else if (community.isArray()) {
    // Engages the optional before the loop, so [] gives a list that is present but has no names,
    // unlike a community that was left out.
    mib.communities.emplace();
    for (const Json::Value& name : community) mib.communities->push_back(name.asString());
  } else if (!community.isNull()) {
    Fail(where + ".community", "expected a text or an array of texts");
  }
  const Json::Value& values = value["values"];
  // Null is let through because jsoncpp returns no member names for it, so the loop below does
  // nothing.
  if (!values.isNull() && !values.isObject()) Fail(where + ".values", "expected an object");
  for (const std::string& oid : values.getMemberNames()) {
    // The object identifier is kept as written, not parsed, so ".1.3" and "1.3" would be two
    // separate entries.
    mib.values[oid] = ReadMibValue(values[oid], where + ".values." + oid);
  }
  return mib;
}

Scenario ReadRoot(const Json::Value& root) {
  // "comment" is accepted but not read, which leaves a place for notes, as the parser is set to
  // refuse JSON comments.
  CheckKeys(root, {"comment", "call_log", "address", "bidi", "link", "client", "device", "mib"},
            "scenario");
  Scenario scenario;
  if (root.isMember("call_log")) scenario.callLog = root["call_log"].asString();
  // The address is a text or an error number, not both; null or a missing key leaves both fields
  // at their defaults.
  const Json::Value& address = root["address"];
  if (address.isString()) {
    scenario.address = address.asString();
  } else if (address.isObject()) {
    CheckKeys(address, {"error"}, "address");
    scenario.addressError = ReadUnsigned(address["error"], "address.error");
  } else if (!address.isNull()) {
    Fail("address", "expected a text or {\"error\": N}");
  }
  if (root.isMember("bidi")) scenario.bidi = ReadBidi(root["bidi"], "bidi");
  if (root.isMember("link")) scenario.link = ReadRoute(root["link"], "link");
  if (root.isMember("client")) scenario.client = ReadRoute(root["client"], "client");
  if (root.isMember("device")) scenario.device = ReadDevice(root["device"], "device");
  if (root.isMember("mib")) scenario.mib = ReadMib(root["mib"], "mib");
  return scenario;
}

}  // namespace

// On failure the result is null and the message goes to *error, so error must point to a string.
// On success *error is left untouched.
std::shared_ptr<const Scenario> ParseScenario(const std::string& text, const std::string& path,
                                              std::string* error) {
  Json::CharReaderBuilder builder;
  // Without this a repeated key would silently replace the earlier one.
  builder["rejectDupKeys"] = true;
  builder["allowComments"] = false;
  Json::Value root;
  std::string parse_errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(builder, in, &root, &parse_errors)) {
    *error = path + ": not JSON: " + parse_errors;
    return nullptr;
  }
  // Catching std::exception rather than ScenarioError also covers what jsoncpp itself throws, for
  // instance when asString meets an array.
  try {
    auto scenario = std::make_shared<Scenario>(ReadRoot(root));
    scenario->path = path;
    return scenario;
  } catch (const std::exception& failure) {
    *error = path + ": " + failure.what();
    return nullptr;
  }
}

// An empty path cannot be opened and gives null with a message; Registry::Load does not print that
// message when the printer name is empty.
std::shared_ptr<const Scenario> ReadScenario(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return nullptr;
  }
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::shared_ptr<const Scenario> scenario = ParseScenario(text, path, error);
  // The null test has to come first, as the others look inside the scenario. An absolute log path,
  // or none, needs no change.
  if (!scenario || scenario->callLog.empty() || scenario->callLog[0] == '/') return scenario;
  // A relative log path is taken from the scenario file's folder.
  auto resolved = std::make_shared<Scenario>(*scenario);
  // For "/tmp/case/a.json" the last slash is at 9, so substr(0, 10) is "/tmp/case/" and
  // "calls.log" becomes "/tmp/case/calls.log". A path without a slash leaves the log path as
  // written, relative to the working directory.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) resolved->callLog = path.substr(0, slash + 1) + resolved->callLog;
  return resolved;
}

}  // namespace capsdb::standin
