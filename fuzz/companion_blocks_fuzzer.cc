// libFuzzer target for what the companion libraries hand back during an update from the printer:
// trays, media types, option codes, plug-in names, interpreters, memory, MIB answers and the
// bidirectional port's values, with their error codes, all built from the input by the tests'
// in-process stand-in (which can also answer null arrays, null names and texts that fill their
// buffer without a terminator). An object over a sample model runs the update through the
// exported functions and is then read as a dialog would read it. Afterwards every block must have
// been freed and every device, MIB and port handle closed.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capsdb/base/platform.h"
#include "capsdb/capsdb.h"
#include "fuzz_support.h"
#include "support/fake_companion.h"
#include "support/zip_writer.h"

namespace {

using capsdb::testing::FakeDriverHost;
using capsdb::testing::FakeMediaType;
using capsdb::testing::FakePrinter;
using capsdb::testing::FakeTray;

constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
constexpr char kInterpreters[] = ".1.3.6.1.2.1.43.15.1.1.5.1";

const char* const kModels[] = {"Zorel Pebbet C210", "Zorel Quillet M420", "Zorel Quillet M425",
                               "Zorel Tellumo C3560", "Zorel Printer"};
constexpr size_t kLastModel = sizeof(kModels) / sizeof(kModels[0]) - 1;

// The sample descriptions, zipped once beside a library path the platform layer is told about,
// so that objects load them as the installed library would.
void InstallSampleArchive() {
  static const bool installed = [] {
    std::vector<capsdb::testing::ZipEntry> entries;
    const std::filesystem::path samples = std::filesystem::path(CAPSDB_SOURCE_DIR) / "samples/psd";
    for (const auto& file : std::filesystem::directory_iterator(samples)) {
      const std::string name = file.path().filename().string();
      entries.push_back({name, capsdb::fuzz::ReadSourceFile("samples/psd/" + name)});
    }
    char directory[] = "/tmp/capsdb_companion_fuzz_XXXXXX";
    if (mkdtemp(directory) == nullptr) std::abort();
    if (!capsdb::testing::WriteZip(std::string(directory) + "/libvomelqcd.psz", entries)) {
      std::abort();
    }
    capsdb::platform::SetThreadModulePathForTesting(std::string(directory) + "/libvomelqcd.so");
    return true;
  }();
  (void)installed;
}

std::string Text(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return kModels[in.ConsumeIntegralInRange<size_t>(0, kLastModel)];
  return in.ConsumeRandomLengthString(40);
}

std::vector<uint8_t> Bytes(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return {};
  return in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 300));
}

// Mostly success, sometimes an error code.
uint32_t ErrorCode(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<uint32_t>() : 0;
}

std::map<uint32_t, uint32_t> Errors(FuzzedDataProvider& in) {
  std::map<uint32_t, uint32_t> errors;
  const size_t count = in.ConsumeIntegralInRange(0, 2);
  for (size_t i = 0; i < count; ++i) {
    // The categories are single bits; any number may come back all the same.
    const uint32_t category =
        in.ConsumeBool() ? 1u << in.ConsumeIntegralInRange(0, 15) : in.ConsumeIntegral<uint32_t>();
    errors[category] = in.ConsumeIntegral<uint32_t>();
  }
  return errors;
}

std::vector<uint32_t> Codes(FuzzedDataProvider& in) {
  std::vector<uint32_t> codes(in.ConsumeIntegralInRange(0, 6));
  for (uint32_t& code : codes) {
    code = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 400)
                            : in.ConsumeIntegral<uint32_t>();
  }
  return codes;
}

FakePrinter Printer(FuzzedDataProvider& in) {
  FakePrinter printer;
  printer.linkPresent = in.ConsumeProbability<float>() < 0.8f;
  printer.clientPresent = in.ConsumeProbability<float>() < 0.8f;
  printer.address = in.ConsumeBool() ? "192.0.2.10" : in.ConsumeRandomLengthString(20);
  printer.addressError = ErrorCode(in);
  printer.linkOpenError = ErrorCode(in);
  printer.linkConnectError = ErrorCode(in);
  printer.clientOpenError = ErrorCode(in);
  printer.clientConnectError = ErrorCode(in);
  printer.categoryErrors = Errors(in);
  printer.infoErrors = Errors(in);
  if (in.ConsumeBool()) printer.emptyCategories.insert(1u << in.ConsumeIntegralInRange(0, 15));
  printer.model = Text(in);
  printer.memoryBytes = in.ConsumeIntegral<uint32_t>();
  printer.trays.resize(in.ConsumeIntegralInRange(0, 4));
  for (FakeTray& tray : printer.trays) {
    tray.displayName = in.ConsumeRandomLengthString(30);
    tray.heightMm = in.ConsumeIntegral<int32_t>();
    tray.widthMm = in.ConsumeIntegral<int32_t>();
    tray.mediaFlag = in.ConsumeIntegral<uint32_t>();
    tray.current = Bytes(in);
    tray.customCurrent = Bytes(in);
    tray.paperFlags = in.ConsumeIntegral<uint32_t>();
    tray.nullName = in.ConsumeIntegralInRange(0, 7) == 0;
  }
  printer.optionCodes = Codes(in);
  printer.genericOptionCodes = Codes(in);
  printer.nullOptionArray = in.ConsumeIntegralInRange(0, 7) == 0;
  printer.unterminatedNames = in.ConsumeIntegralInRange(0, 7) == 0;
  printer.nullPluginNames = in.ConsumeIntegralInRange(0, 7) == 0;
  if (in.ConsumeBool()) printer.colorants = in.ConsumeIntegral<uint32_t>();
  printer.plugins.resize(in.ConsumeIntegralInRange(0, 3));
  for (auto& [name, state] : printer.plugins) {
    name = in.ConsumeRandomLengthString(20);
    state = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  }
  printer.interpreters.resize(in.ConsumeIntegralInRange(0, 2));
  for (std::string& interpreter : printer.interpreters) {
    interpreter = in.ConsumeBool() ? "PCL XL Emulation" : in.ConsumeRandomLengthString(20);
  }
  if (in.ConsumeBool()) printer.securityPrintState = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  printer.mediaListError = ErrorCode(in);
  printer.mediaTypes.resize(in.ConsumeIntegralInRange(0, 4));
  for (FakeMediaType& media : printer.mediaTypes) {
    media.displayName = in.ConsumeRandomLengthString(30);
    static const uint32_t kCharsets[] = {2252, 2024, 65001, 0};
    media.charset = in.ConsumeBool() ? kCharsets[in.ConsumeIntegralInRange(0, 3)]
                                     : in.ConsumeIntegral<uint32_t>();
    media.baseReference = in.ConsumeIntegralInRange<uint32_t>(0, 20);
    media.mediaFlag = in.ConsumeBool() ? 16777216u : in.ConsumeIntegral<uint32_t>();
    media.current = Bytes(in);
    media.customCurrent = Bytes(in);
  }

  printer.mibLoads = in.ConsumeProbability<float>() < 0.9f;
  if (in.ConsumeBool()) printer.mibTexts[kSysName] = Text(in);
  if (in.ConsumeBool()) printer.mibColumns[kInterpreters] = printer.interpreters;
  if (in.ConsumeBool()) {
    printer.mibIntegers[in.ConsumeRandomLengthString(30)] = in.ConsumeIntegral<uint32_t>();
  }
  printer.mibUnterminated = in.ConsumeIntegralInRange(0, 7) == 0;

  printer.portOpenResult = in.ConsumeBool() ? 1 : in.ConsumeIntegral<int32_t>();
  printer.portState = in.ConsumeIntegralInRange<uint32_t>(0, 8);
  printer.groupErrors = Errors(in);
  const size_t values = in.ConsumeIntegralInRange(0, 4);
  for (size_t i = 0; i < values; ++i) {
    printer.portValues[in.ConsumeIntegralInRange<uint32_t>(0, 64)] = Bytes(in);
  }
  if (in.ConsumeBool()) printer.failingValues.insert(in.ConsumeIntegralInRange<uint32_t>(0, 64));
  const std::string portModel = Text(in);
  printer.portModel.assign(portModel.begin(), portModel.end());
  printer.portTextError = ErrorCode(in);
  printer.portTableIncomplete = in.ConsumeIntegralInRange(0, 7) == 0;
  return printer;
}

// What a driver's store holds after the model was loaded once (its cached description), taken
// once per model with no printer installed; most inputs start from it, as most loads do, and
// spend their time in the update instead of in reading XML.
const std::map<std::string, std::string>& LoadedOnce(const std::string& model) {
  static std::map<std::string, std::map<std::string, std::string>> stores;
  auto found = stores.find(model);
  if (found == stores.end()) {
    FakeDriverHost host;
    const std::u16string wide(model.begin(), model.end());
    CDB_ReleaseObject(
        CDB_CreateObject(wide.c_str(), host.store(), host.strings(), u"", 0, 0, nullptr));
    found = stores.emplace(model, host.values).first;
  }
  return found->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallSampleArchive();
  FuzzedDataProvider in(data, size);
  const std::string model = kModels[in.ConsumeIntegralInRange<size_t>(0, kLastModel)];
  FakeDriverHost host;
  if (in.ConsumeProbability<float>() < 0.8f) host.values = LoadedOnce(model);
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      host.community = u"tondel";  // the one the stand-in's MIB accepts by default
      break;
    case 1:
      host.community = capsdb::fuzz::Utf16(in.ConsumeRandomLengthString(16));
      break;
    default:
      break;  // none: the library's default
  }
  FakePrinter printer = Printer(in);
  {
    capsdb::testing::FakePrinterScope scope(&printer);
    const std::u16string wide(model.begin(), model.end());
    const CDB_HANDLE handle =
        CDB_CreateObject(wide.c_str(), host.store(), host.strings(), u"", 0, 0, nullptr);
    if (handle == nullptr) std::abort();  // the sample models always load
    const int updates = in.ConsumeIntegralInRange(1, 2);
    for (int i = 0; i < updates; ++i) {
      const int32_t result = CDB_DoUpdateNow(handle);
      if (result != 0 && result != 1 && result != 2 && result != 4 && result != 5 && result != 6) {
        std::abort();  // outside the documented result codes
      }
      capsdb::fuzz::ReadEveryItem(handle);
    }
    CDB_ReleaseObject(handle);
  }
  // Whatever the printer answered, the update gives back what it was handed and closes what it
  // opened.
  if (printer.outstanding != 0 || printer.openDevices != 0 || printer.loadedMibs != 0 ||
      printer.openPorts != 0 || printer.mibSessionsOpen != 0) {
    std::abort();
  }
  return 0;
}
