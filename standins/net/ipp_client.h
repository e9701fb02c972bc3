// The IPP side of a real printer: one Get-Printer-Attributes request over libcups, and the
// facts the stand-in management functions answer from (model, loaded trays, colorants,
// document formats). FetchPrinterFacts waits at most the given time for the connection and
// for the answer. DeviceDataFromFacts turns the facts into the scenario device data that the
// management blocks are built from, so both modes hand out blocks the same way.
#ifndef CAPSDB_STANDINS_NET_IPP_CLIENT_H_
#define CAPSDB_STANDINS_NET_IPP_CLIENT_H_

#include <optional>
#include <string>
#include <vector>

#include "scenario.h"

namespace capsdb::standin::net {

struct IppTray {
  std::string source;     // media-source keyword, e.g. "tray-1", "by-pass-tray"
  int xHundredths = -1;   // media-size x-dimension (cross-feed), hundredths of a millimetre
  int yHundredths = -1;   // media-size y-dimension (feed direction)
  std::string mediaType;  // media-type keyword, e.g. "stationery"
};

struct IppPrinterFacts {
  std::string makeAndModel;
  std::vector<IppTray> trays;
  std::optional<bool> colorSupported;
  std::vector<std::string> markerColors;
  std::vector<std::string> documentFormats;
};

enum class IppStatus { kOk, kNoAnswer, kRefused };

// kNoAnswer when the printer cannot be reached or does not answer in time; kRefused when it
// answers with an IPP error.
IppStatus FetchPrinterFacts(const std::string& uri, int timeout_ms, IppPrinterFacts* facts);

DeviceData DeviceDataFromFacts(const IppPrinterFacts& facts);

// The display name the tray tables know for a media-source keyword ("tray-2" gives "Tray 2");
// empty for sources that are no tray ("auto").
std::string TrayDisplayName(const std::string& source);

}  // namespace capsdb::standin::net

#endif  // CAPSDB_STANDINS_NET_IPP_CLIENT_H_
