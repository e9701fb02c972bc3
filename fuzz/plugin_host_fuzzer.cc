// libFuzzer target for what a caller's plug-in host hands over: item definitions, item
// descriptions, option records, reasons and the answers to sets, all built from the input by the
// tests' fake host, which can also answer null names, null types, null records, definition chains
// that loop back and descriptions of another type than the definition named. The plug-in items
// join a small model as a load adds them and are then driven through the exported functions as a
// driver would: name lists, item records, static information, data items, sets and resets. When
// the object is gone, every record the host handed out must have come back exactly once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "capsdb/capsdb.h"
#include "fuzz_support.h"
#include "support/fake_plugin_host.h"
#include "support/item_fixtures.h"

namespace {

using capsdb::ConditionReason;
using capsdb::ConstraintReason;
using capsdb::testing::FakePluginHost;

// Names drawn from a few shared words meet each other (plug-in items named like model items or
// like each other, values that are option names); the rest are whatever the input holds.
std::u16string Text(FuzzedDataProvider& in) {
  static const char16_t* const kWords[] = {u"a",  u"b",          u"on",     u"off",
                                           u"",   u"plain",      u"copies", u"1",
                                           u"-5", u"2147483648", u"p1",     u"@measure"};
  constexpr size_t kLast = sizeof(kWords) / sizeof(kWords[0]) - 1;
  if (in.ConsumeBool()) return kWords[in.ConsumeIntegralInRange<size_t>(0, kLast)];
  return capsdb::fuzz::Utf16(in.ConsumeRandomLengthString(24));
}

std::u16string TypeName(FuzzedDataProvider& in) {
  static const char16_t* const kTypes[] = {u"pickone", u"string", u"range", u"table", u"storage"};
  if (in.ConsumeProbability<float>() < 0.9f) return kTypes[in.ConsumeIntegralInRange(0, 4)];
  return Text(in);
}

// Rarely true, so that the hostile answers do not drown the ordinary ones.
bool Rarely(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange(0, 15) == 0; }

std::vector<ConstraintReason> Reasons(FuzzedDataProvider& in) {
  std::vector<ConstraintReason> reasons(in.ConsumeIntegralInRange(0, 2));
  for (ConstraintReason& reason : reasons) {
    reason.active = in.ConsumeBool();
    reason.conditions.resize(in.ConsumeIntegralInRange(0, 2));
    for (ConditionReason& condition : reason.conditions) {
      condition = {Text(in), in.ConsumeBool() ? u"==" : u"!=", Text(in)};
    }
  }
  return reasons;
}

FakePluginHost::Item Item(FuzzedDataProvider& in) {
  FakePluginHost::Item item;
  item.name = Text(in);
  item.type = TypeName(in);
  item.defaultValue = Text(in);
  item.hidden = in.ConsumeBool();
  item.priority = in.ConsumeIntegral<int32_t>();
  item.resettable = in.ConsumeBool();
  item.nullName = Rarely(in);
  item.nullType = Rarely(in);
  item.value = Text(in);
  if (Rarely(in)) item.describedType = TypeName(in);
  item.constrained = in.ConsumeBool();
  item.describedHidden = in.ConsumeBool();
  const size_t options = in.ConsumeIntegralInRange(0, 5);
  for (size_t i = 0; i < options; ++i) {
    std::vector<std::u16string> values(in.ConsumeIntegralInRange(0, 2));
    for (std::u16string& value : values) value = Text(in);
    FakePluginHost::Option option(Text(in), Text(in), in.ConsumeBool(), std::move(values),
                                  Reasons(in));
    option.nullName = Rarely(in);
    item.options.push_back(std::move(option));
  }
  if (in.ConsumeBool()) {
    capsdb::StringLimitInfo limit;
    limit.minLength = in.ConsumeIntegral<int32_t>();
    limit.maxLength = in.ConsumeIntegral<int32_t>();
    static const char16_t* const kCharTypes[] = {u"ascii", u"numeric", u"ansi", u"", u"x"};
    limit.chartype = kCharTypes[in.ConsumeIntegralInRange(0, 4)];
    limit.reservedFlag = in.ConsumeBool();
    limit.required = in.ConsumeBool();
    item.stringLimit = limit;
  }
  if (in.ConsumeBool()) {
    item.range = capsdb::RangeLimits{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                                     in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
  }
  item.reasons = Reasons(in);
  item.describeNull = Rarely(in);
  item.acceptSet = in.ConsumeBool();
  item.evaluates = in.ConsumeBool();
  return item;
}

std::vector<FakePluginHost::Plugin> Plugins(FuzzedDataProvider& in) {
  std::vector<FakePluginHost::Plugin> plugins(in.ConsumeIntegralInRange(0, 3));
  for (FakePluginHost::Plugin& plugin : plugins) {
    plugin.name = Text(in);
    plugin.listNull = Rarely(in);
    plugin.loopDefinitions = Rarely(in);
    plugin.generatedItems = Rarely(in) ? in.ConsumeIntegralInRange(0, 40) : 0;
    const size_t items = in.ConsumeIntegralInRange(0, 6);
    for (size_t i = 0; i < items; ++i) plugin.items.push_back(Item(in));
  }
  return plugins;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  FakePluginHost host(Plugins(in));
  {
    capsdb::testing::ModelBuilder model;
    model.AddPickOne(capsdb::testing::Definition(u"a", u"feature", u"on"), {u"on", u"off"});
    model.AddAttribute(u"b", u"1");
    capsdb::testing::PluginObject object(host, model);
    const CDB_HANDLE handle = object.handle();
    capsdb::fuzz::ReadEveryItem(handle);
    while (in.remaining_bytes() > 0) {
      const std::u16string name = Text(in);
      const std::u16string value = Text(in);
      switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1:
          CDB_SetItemCurrentValue(handle, name.c_str(), value.c_str(),
                                  in.ConsumeIntegralInRange(0, 2));
          break;
        case 2:
          CDB_ResetItemCurrentValue(handle, name.c_str());
          break;
        default:
          capsdb::fuzz::ReadEveryItem(handle);
          break;
      }
    }
    capsdb::fuzz::ReadEveryItem(handle);
  }
  // A record kept, freed by the library or given back twice is the library's fault.
  if (!host.AllGivenBackOnce() || host.strayReleases() != 0) std::abort();
  return 0;
}
