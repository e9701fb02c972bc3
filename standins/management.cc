/*
 * Answers the device-management calls from a scenario, or from a real printer where the scenario
 * has a net part. The calls build on each other: GetWinPrnAddr ties an address to a scenario, Open
 * turns that address into a handle, and the getters and Close look the handle up. Blocks built by
 * the getters stay in the registry until FreeBlock. The public functions hold the registry's mutex
 * for their whole body, so the helpers rely on it being held. A result of 0 is success; refusals
 * for an unknown handle or a null output pointer return before anything is logged.
 */
#include "management.h"

#include <cstring>
#include <string>
#include <utility>

#include "call_log.h"
#include "net/net_device.h"
#include "registry.h"

namespace capsdb::standin::management {

namespace {

// Error numbers the stand-ins answer on their own (any non-zero number is a failure).
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kNoRoute = 1722;  // the scenario does not open this route

const char* Route(Flavour flavour) { return flavour == Flavour::kLink ? "link" : "client"; }

// An empty optional means that the scenario does not open this route. The reference points into
// the scenario, so the caller must keep that alive while using it.
const std::optional<ManagementRoute>& RouteOf(const Scenario& scenario, Flavour flavour) {
  return flavour == Flavour::kLink ? scenario.link : scenario.client;
}

std::string Result(uint32_t result) { return " -> " + std::to_string(result); }

// Answers a reference of its own, so that the scenario can still be logged after its handle is
// erased from the map.
ScenarioRef DeviceScenario(Registry& registry, uint32_t device) {
  const auto found = registry.devices.find(device);
  return found == registry.devices.end() ? nullptr : found->second;
}

// The error number a scenario sets for one call and category, if any.
std::optional<uint32_t> InjectedError(const Scenario& scenario, const char* call,
                                      uint32_t category) {
  // Keyed first by the kind of call ("category", "func_category", "info", "func_info"), then by
  // category number. Callers let a number found here replace their result, so a 0 would turn a
  // missing category into a success.
  const auto by_call = scenario.device.errors.find(call);
  if (by_call == scenario.device.errors.end()) return std::nullopt;
  const auto found = by_call->second.find(category);
  if (found == by_call->second.end()) return std::nullopt;
  return found->second;
}

// Mirrors the conditions in BuildInfo and BuildFuncInfo. A category added to one side needs the
// other as well: accepted only here, it would succeed with an empty block; added only to a
// builder, it would be refused as not supported.
bool HasCategory(const DeviceData& device, bool function, uint32_t category) {
  if (function) {
    return (category == CDB_DEV_FUNC_INTERPRETERS && device.interpreters) ||
           (category == CDB_DEV_FUNC_SECURITY_PRINT && device.securityPrintState);
  }
  switch (category) {
    case CDB_DEV_CATEGORY_GENERAL:
      return device.hasGeneral;
    case CDB_DEV_CATEGORY_TRAYS:
      return device.trays.has_value();
    case CDB_DEV_CATEGORY_OPTIONS:
      return device.optionCodes.has_value();
    case CDB_DEV_CATEGORY_GENERIC_OPTIONS:
      return device.genericOptionCodes.has_value();
    case CDB_DEV_CATEGORY_COLORANTS:
      return device.colorants.has_value();
    case CDB_DEV_CATEGORY_PLUGINS:
      return device.plugins.has_value();
    default:
      return false;
  }
}

// Keeps a built block until it is given back; answers it.
template <typename Block>
Block* Hand(Registry& registry, const ScenarioRef& scenario, std::unique_ptr<BlockArena> arena,
            Block* block) {
  // The key is the address the caller will give back. Moving the arena's owner does not move the
  // block. The scenario is stored too, so that the free can be logged even when the device handle
  // is closed by then.
  registry.blocks[block] = HandedBlock{scenario, std::move(arena)};
  return block;
}

}  // namespace

uint32_t GetWinPrnAddr(Flavour flavour, const char* printer_name, uint32_t size, char* address) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const std::string name = printer_name ? printer_name : "";
  const ScenarioRef scenario = registry.Load(name);
  if (!scenario) return kInvalidParameter;
  // Stands as the result when the scenario has no address; otherwise one of the two branches below
  // replaces it.
  uint32_t result = scenario->addressError;
  if (scenario->address) {
    const std::string& text = *scenario->address;
    // Equal sizes are refused because the terminator needs a byte too: an address of 12 characters
    // needs a size of 13, and a size of 12 answers 122.
    if (!address || size <= text.size()) {
      result = kInsufficientBuffer;
    } else {
      std::memcpy(address, text.c_str(), text.size() + 1);
      // Open and the MIB set-up find the scenario through this entry. If two printers share an
      // address, the one resolved last owns it.
      registry.byAddress[text] = scenario;
      result = 0;
    }
  }
  LogCall(scenario.get(), Route(flavour), "PMGetWinPrnAddr " + name + Result(result));
  return result;
}

uint32_t Open(Flavour flavour, const char* address, uint32_t* device, const char* community) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.byAddress.find(address ? address : "");
  if (found == registry.byAddress.end() || !device) return kInvalidParameter;
  const ScenarioRef scenario = found->second;
  const std::optional<ManagementRoute>& route = RouteOf(*scenario, flavour);
  // A route the scenario leaves out fails with 1722; one it has answers its own open error, where
  // 0 lets the open go on.
  uint32_t result = !route ? kNoRoute : route->openError;
  if (result == 0) {
    *device = registry.NewHandle();
    // Without a net part, or with a plain PMDevOpen, the handle uses the registered scenario
    // itself and a given community shows only in the log.
    if (scenario->net && community) {
      // A real printer's connection probe speaks with the community the caller opened with.
      auto opened = std::make_shared<Scenario>(*scenario);
      opened->net->community = community;
      registry.devices[*device] = opened;
    } else {
      registry.devices[*device] = scenario;
    }
  }
  std::string line = community ? "PMDevOpenEx " + std::string(address) + " " + community
                               : "PMDevOpen " + std::string(address);
  LogCall(scenario.get(), Route(flavour), line + Result(result));
  return result;
}

uint32_t Close(Flavour flavour, uint32_t device) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario) return kInvalidHandle;
  // A second close finds no handle and answers 6. Blocks already handed out survive, as they are
  // kept apart from the handles and still need their free call.
  registry.devices.erase(device);
  LogCall(scenario.get(), Route(flavour), "PMDevClose" + Result(0));
  return 0;
}

uint32_t ConnectInfo(Flavour flavour, uint32_t device, uint32_t* state) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario) return kInvalidHandle;
  // Open gives out no handle for a flavour without a route, which is what this dereference relies
  // on. A handle therefore belongs to the library that opened it.
  uint32_t result = RouteOf(*scenario, flavour)->connectResult;
  if (scenario->net) {
    // A real printer is asked now; its answers lead every later call on this handle.
    ScenarioRef connected;
    result = net::ConnectRealPrinter(*scenario, &connected);
    // The scenario's own connect result plays no part for a real printer. After a failure the
    // handle keeps its former scenario, so the caller can connect again.
    if (result == 0) registry.devices[device] = connected;
  }
  // The state is 1 when connected and 0 for any error; the error number itself is only in the
  // result.
  if (state) *state = result == 0 ? 1 : 0;
  LogCall(scenario.get(), Route(flavour), "PMDevConnectInfo" + Result(result));
  return result;
}

uint32_t GetCategory(Flavour flavour, bool function, uint32_t device, uint32_t* category) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario || !category) return kInvalidHandle;
  const char* call = function ? "func_category" : "category";
  uint32_t result = HasCategory(scenario->device, function, *category) ? 0 : kNotSupported;
  // Checked last, so it wins over the data: a category the device has answers 5 if the scenario
  // sets 5 for it.
  if (std::optional<uint32_t> error = InjectedError(*scenario, call, *category)) result = *error;
  LogCall(scenario.get(), Route(flavour),
          std::string(function ? "PMDevGetFuncCategory " : "PMDevGetCategory ") +
              std::to_string(*category) + Result(result));
  return result;
}

uint32_t GetInfo(Flavour flavour, uint32_t device, uint32_t category, uint32_t level,
                 CDB_DevInfo** info) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario || !info) return kInvalidHandle;
  uint32_t result = HasCategory(scenario->device, false, category) ? 0 : kNotSupported;
  if (std::optional<uint32_t> error = InjectedError(*scenario, "info", category)) result = *error;
  // The caller's pointer is written only on success; after a failure it holds whatever it held
  // before.
  if (result == 0) {
    // Everything the block points to is allocated from this arena, so handing over the arena below
    // hands over the whole tree.
    auto arena = std::make_unique<BlockArena>();
    CDB_DevInfo* block = BuildInfo(scenario->device, category, flavour, arena.get());
    *info = Hand(registry, scenario, std::move(arena), block);
  }
  LogCall(scenario.get(), Route(flavour),
          "PMDevGetInfo " + std::to_string(category) + " level " + std::to_string(level) +
              Result(result));
  return result;
}

uint32_t GetFuncInfo(Flavour flavour, uint32_t device, uint32_t category, uint32_t level,
                     CDB_DevFuncInfo** info) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario || !info) return kInvalidHandle;
  uint32_t result = HasCategory(scenario->device, true, category) ? 0 : kNotSupported;
  // Looked up under a different key than in GetCategory, so a scenario can confirm a category
  // there and still fail the fetch here.
  if (std::optional<uint32_t> error = InjectedError(*scenario, "func_info", category)) {
    result = *error;
  }
  if (result == 0) {
    auto arena = std::make_unique<BlockArena>();
    CDB_DevFuncInfo* block = BuildFuncInfo(scenario->device, category, arena.get());
    *info = Hand(registry, scenario, std::move(arena), block);
  }
  LogCall(scenario.get(), Route(flavour),
          "PMDevGetFuncInfo " + std::to_string(category) + " level " + std::to_string(level) +
              Result(result));
  return result;
}

uint32_t GetMediaTypeList(Flavour flavour, uint32_t device, CDB_DevMediaTypeList** list) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const ScenarioRef scenario = DeviceScenario(registry, device);
  if (!scenario || !list) return kInvalidHandle;
  uint32_t result = scenario->device.mediaTypes ? 0 : kNotSupported;
  // This call has no category, so its error is a single field instead of an entry in the error
  // map. A 0 here without media types would hand out an empty list.
  if (scenario->device.mediaTypesError) result = *scenario->device.mediaTypesError;
  if (result == 0) {
    auto arena = std::make_unique<BlockArena>();
    CDB_DevMediaTypeList* block = BuildMediaTypeList(scenario->device, arena.get());
    *list = Hand(registry, scenario, std::move(arena), block);
  }
  LogCall(scenario.get(), Route(flavour), "PMDevGetMediaTypeList" + Result(result));
  return result;
}

// Matches by address alone: the name is not checked against the kind of block. A second free of
// the same block ends in the unknown-block branch.
uint32_t FreeBlock(Flavour flavour, const char* name, const void* block) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.blocks.find(block);
  if (found == registry.blocks.end()) {
    // Logged against the last scenario: a free of something never handed out is a fault of
    // the caller that a test wants to see.
    LogCall(registry.current.get(), Route(flavour),
            std::string(name) + " unknown-block" + Result(kInvalidParameter));
    return kInvalidParameter;
  }
  // Taken before the erase, which destroys the arena with the block and the registry's own
  // reference to the scenario. The log line below still needs the scenario.
  const ScenarioRef scenario = found->second.scenario;
  registry.blocks.erase(found);
  LogCall(scenario.get(), Route(flavour), std::string(name) + Result(0));
  return 0;
}

}  // namespace capsdb::standin::management
