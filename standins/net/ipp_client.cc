/*
 * Asks a printer for a fixed set of attributes over IPP and turns the reply into the device data
 * that management answers are built from. FetchPrinterFacts sends the request and hands a
 * successful response to ReadFacts, which copies what it needs into IppPrinterFacts before the
 * response is freed. DeviceDataFromFacts is a later step without network access: it names trays,
 * rounds paper sizes, maps media types to flag bits and derives colorants and interpreters. Facts
 * the printer left out stay empty, -1 or unset in between, so that step can tell unknown from
 * known.
 */
#include "net/ipp_client.h"

#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace capsdb::standin::net {

namespace {

// The interpreter name the library looks for among a printer's interpreters.
constexpr char kPclXlInterpreter[] = "PCL XL Emulation";

// Each name here has its own branch in ReadFacts; a name added without one is requested and then
// ignored.
const char* const kWanted[] = {"printer-make-and-model", "media-col-ready",
                               "printer-input-tray",     "color-supported",
                               "marker-colors",          "document-format-supported"};

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "name=main" out of a printer-input-tray value ("type=...;name=main;").
std::string InputTrayName(const std::string& value) {
  size_t position = 0;
  while (position < value.size()) {
    // Without a closing ';' find gives npos, which is cut to the text's size, so the last field is
    // still read and the loop then ends. In "type=x;name=main" the fields are bytes 0 to 5 and 7
    // to 15.
    const size_t end = std::min(value.find(';', position), value.size());
    const std::string field = value.substr(position, end - position);
    if (field.rfind("name=", 0) == 0) return field.substr(5);
    position = end + 1;
  }
  return std::string();
}

int IntegerMember(ipp_t* collection, const char* name) {
  // A dimension sent as a range has another value tag, so it is not found and gives -1, as a
  // missing one does.
  ipp_attribute_t* attribute = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
  return attribute ? ippGetInteger(attribute, 0) : -1;
}

std::string KeywordMember(ipp_t* collection, const char* name) {
  // IPP_TAG_ZERO matches any value type, since a media type may arrive as a keyword or as a name.
  ipp_attribute_t* attribute = ippFindAttribute(collection, name, IPP_TAG_ZERO);
  const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
  return text ? text : "";
}

void ReadFacts(ipp_t* response, IppPrinterFacts* facts) {
  std::vector<IppTray> listed_trays;  // from printer-input-tray, used without media-col-ready
  bool have_ready = false;
  // Every attribute by name: a printer may send one twice (its own and configured formats).
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
       attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    // Separators between attribute groups have no name, and strcmp below must not get null.
    if (!name || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) continue;
    const int count = ippGetCount(attribute);
    if (std::strcmp(name, "printer-make-and-model") == 0) {
      const char* text = ippGetString(attribute, 0, nullptr);
      if (text) facts->makeAndModel = text;
    } else if (std::strcmp(name, "media-col-ready") == 0 &&
               ippGetValueTag(attribute) == IPP_TAG_BEGIN_COLLECTION) {
      // Set only for real collections: a media-col-ready sent as "no-value" has another tag and
      // leaves the printer-input-tray list in use.
      have_ready = true;
      for (int i = 0; i < count; ++i) {
        ipp_t* media = ippGetCollection(attribute, i);
        IppTray tray;
        tray.source = KeywordMember(media, "media-source");
        tray.mediaType = KeywordMember(media, "media-type");
        if (ipp_attribute_t* size =
                ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
          ipp_t* dimensions = ippGetCollection(size, 0);
          tray.xHundredths = IntegerMember(dimensions, "x-dimension");
          tray.yHundredths = IntegerMember(dimensions, "y-dimension");
        }
        facts->trays.push_back(tray);
      }
    } else if (std::strcmp(name, "printer-input-tray") == 0) {
      for (int i = 0; i < count; ++i) {
        int length = 0;
        const void* bytes = ippGetOctetString(attribute, i, &length);
        if (!bytes || length <= 0) continue;
        IppTray tray;
        tray.source = InputTrayName(std::string(static_cast<const char*>(bytes), length));
        listed_trays.push_back(tray);
      }
    } else if (std::strcmp(name, "color-supported") == 0 &&
               ippGetValueTag(attribute) == IPP_TAG_BOOLEAN) {
      facts->colorSupported = ippGetBoolean(attribute, 0) != 0;
    } else if (std::strcmp(name, "marker-colors") == 0) {
      for (int i = 0; i < count; ++i) {
        const char* text = ippGetString(attribute, i, nullptr);
        // "none" marks a supply without a colour, such as a waste container, and must not count as
        // a colorant.
        if (text && std::strcmp(text, "none") != 0) facts->markerColors.push_back(text);
      }
    } else if (std::strcmp(name, "document-format-supported") == 0) {
      for (int i = 0; i < count; ++i) {
        const char* text = ippGetString(attribute, i, nullptr);
        if (text) facts->documentFormats.push_back(text);
      }
    }
  }
  // Decided after the loop because the two tray attributes may arrive in either order.
  if (!have_ready) facts->trays = std::move(listed_trays);
}

struct MediaFlag {
  const char* keyword;  // IPP media-type
  uint32_t flag;        // the media flag bit of the management tray entry
  int position = -1;    // with the table flag: the byte and bit in the current array
  uint8_t bit = 0;
};

// The media flag bits of the tray entry and, for types only the current byte array names,
// their byte and bit there.
constexpr uint32_t kCurrentTableFlag = 8388608;
// Keywords must be lower case, because DeviceDataFromFacts lowers the printer's media type before
// comparing. A type that is not listed sets no flag.
const MediaFlag kMediaFlags[] = {
    {"stationery", 1},
    {"stationery-recycled", 2},
    {"stationery-colored", 8},
    {"stationery-letterhead", 16},
    {"stationery-preprinted", 32},
    {"tab-stock", 1024},
    {"labels", 128},
    {"stationery-fine", 256},
    {"cardstock", 512},
    {"transparency", 2048},
    {"stationery-heavyweight", 4096},
    {"stationery-lightweight", 32768},
    {"photographic-glossy", 65536},
    {"stationery-glossy", 65536},
    {"envelope", kCurrentTableFlag, 1, 16},
    {"stationery-coated", kCurrentTableFlag, 2, 16},
    {"other", 4},
};

}  // namespace

IppStatus FetchPrinterFacts(const std::string& uri, int timeout_ms, IppPrinterFacts* facts) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // Errors are below HTTP_URI_STATUS_OK, including a part too long for its buffer; warnings above
  // it are accepted.
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return IppStatus::kRefused;
  }
  // With ipps the connection is encrypted from the start; with ipp it is upgraded only on request.
  const http_encryption_t encryption =
      std::strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
  http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, timeout_ms, nullptr);
  if (!http) return IppStatus::kNoAnswer;
  // A read that waits longer gives up (no time-out callback: the request then fails).
  httpSetTimeout(http, timeout_ms / 1000.0, nullptr, nullptr);

  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(sizeof kWanted / sizeof kWanted[0]), nullptr, kWanted);
  // cupsDoRequest frees the request whether or not it succeeds, so only the response is deleted
  // below.
  ipp_t* response = cupsDoRequest(http, request, resource[0] ? resource : "/");
  IppStatus status = IppStatus::kOk;
  if (!response) {
    // The successful codes end at this one, so a printer that merely ignored some requested
    // attributes is still read.
    status = IppStatus::kNoAnswer;
  } else if (ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    status = IppStatus::kRefused;
  } else {
    ReadFacts(response, facts);
  }
  // ippDelete accepts null, so a failed request shares this clean-up.
  ippDelete(response);
  httpClose(http);
  return status;
}

std::string TrayDisplayName(const std::string& source) {
  // The size test is needed because all_of is true for an empty range: a bare "tray-" would
  // otherwise become "Tray ". "tray-12" gives "Tray 12", while "tray-1a" falls through to the
  // empty result.
  if (source.rfind("tray-", 0) == 0 && source.size() > 5 &&
      std::all_of(source.begin() + 5, source.end(),
                  [](unsigned char c) { return std::isdigit(c); })) {
    return "Tray " + source.substr(5);
  }
  if (source == "main") return "Tray 1";
  if (source == "alternate") return "Tray 2";
  if (source == "by-pass-tray" || source == "manual") return "Bypass Tray";
  if (source == "large-capacity") return "LCT";
  return std::string();
}

DeviceData DeviceDataFromFacts(const IppPrinterFacts& facts) {
  DeviceData device;
  device.hasGeneral = true;
  device.model = BlockText{BlockText::Kind::kText, facts.makeAndModel};

  BlockList<Tray> trays;
  for (const IppTray& from : facts.trays) {
    const std::string name = TrayDisplayName(from.source);
    // Sources without a display name, such as "auto", are dropped here, so the device can have
    // fewer trays than the facts.
    if (name.empty()) continue;
    Tray tray;
    tray.name = BlockText{BlockText::Kind::kText, name};
    // Hundredths of a millimetre to whole millimetres, rounded; unknown stays -1.
    if (from.xHundredths > 0 && from.yHundredths > 0) {
      // Adding 50 before the integer division rounds to nearest: 21590 gives 21640 / 100 = 216,
      // and 27940 gives 279. Both sides must be known, so a tray never gets only one of them.
      tray.widthMm = (from.xHundredths + 50) / 100;
      tray.heightMm = (from.yHundredths + 50) / 100;
    }
    const std::string type = Lower(from.mediaType);
    for (const MediaFlag& flag : kMediaFlags) {
      if (type != flag.keyword) continue;
      tray.mediaFlag = flag.flag;
      if (flag.position >= 0) {
        // The other bytes are zero, so "envelope" yields an array with just 16 in byte 1. Types
        // without a position leave tray.current alone.
        MediaBytes bytes{};
        bytes[static_cast<size_t>(flag.position)] = flag.bit;
        tray.current = bytes;
      }
      break;
    }
    trays.entries.push_back(tray);
  }
  device.trays = std::move(trays);

  // Four colorants make a colour printer for the library.
  if (!facts.markerColors.empty()) {
    // The marker list wins over color-supported: four colours plus a "none" entry give 4. With
    // neither attribute, colorants keeps its default.
    device.colorants = static_cast<uint32_t>(facts.markerColors.size());
  } else if (facts.colorSupported) {
    device.colorants = *facts.colorSupported ? 4u : 1u;
  }

  BlockList<BlockText> interpreters;
  bool pcl_xl = false;
  for (const std::string& format : facts.documentFormats) {
    interpreters.entries.push_back(BlockText{BlockText::Kind::kText, format});
    // The PCL XL page description language is registered as a vendor type ending in "pclxl".
    const std::string lower = Lower(format);
    // The length test comes first because size() - 5 would wrap around for a shorter format and
    // compare would throw.
    pcl_xl = pcl_xl || (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "pclxl") == 0);
  }
  // Added after the loop, so the name appears once however many formats end in "pclxl", and after
  // the formats themselves.
  if (pcl_xl) interpreters.entries.push_back(BlockText{BlockText::Kind::kText, kPclXlInterpreter});
  device.interpreters = std::move(interpreters);
  return device;
}

}  // namespace capsdb::standin::net
