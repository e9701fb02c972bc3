/*
 * Provides a text item whose value is fetched lazily and a button whose constraint refers to that
 * item by name. Constructing the address item contacts nothing; the reading methods defined here
 * go through FetchOnce, so the first of them pays for the fetch and later ones use the stored
 * result. The button holds no value and exists for its description and constraint.
 */
#include "capsdb/derived/web_image_monitor.h"

#include <utility>
#include <vector>

#include "capsdb/constraints/condition.h"
#include "capsdb/constraints/constraint.h"
#include "capsdb/items/item_table.h"

namespace capsdb {

namespace {

ItemDefinition FeatureDefinition(std::u16string name, int32_t priority) {
  ItemDefinition definition;
  definition.name = std::move(name);
  definition.category = u"feature";
  definition.priority = priority;
  return definition;
}

}  // namespace

WebImageMonitorAddress::WebImageMonitorAddress(DataStore dataStore, HostStrings hostStrings,
                                               PrinterAddressFetcher fetcher)
    : StringItem(FeatureDefinition(u"wimportname", 300), {}),
      dataStore_(dataStore),
      hostStrings_(hostStrings),
      fetcher_(std::move(fetcher)) {}

void WebImageMonitorAddress::FetchOnce() {
  if (!fetchPending_) return;
  // Cleared before the call, so a read made from inside the fetcher does not start a second fetch,
  // and a failure is not retried.
  fetchPending_ = false;
  std::u16string address;
  // The fetcher is tested first because calling an empty std::function throws. The address goes
  // into a local, so anything written by a fetch that then fails is discarded in favour of the
  // default.
  if (fetcher_ && fetcher_(dataStore_, hostStrings_, &address)) {
    currentValue_ = std::move(address);
  } else {
    currentValue_ = defaultValue();
  }
}

std::u16string WebImageMonitorAddress::CurrentValue() {
  FetchOnce();
  return currentValue_;
}

std::u16string WebImageMonitorAddress::CopyCurrentValue() { return CurrentValue(); }

ItemDescription WebImageMonitorAddress::Describe() {
  // The base class knows nothing of the pending fetch, so it has to be done before the description
  // is built.
  FetchOnce();
  return StringItem::Describe();
}

WebImageMonitorButton::WebImageMonitorButton(ItemDefinition definition)
    : CapsItem(std::move(definition)) {}

// Reports success while ignoring the value, so a caller that sets many items does not see the
// button as a failure.
bool WebImageMonitorButton::SetCurrentValue(const std::u16string&, int32_t) { return true; }

bool WebImageMonitorButton::Reevaluate() { return false; }

bool WebImageMonitorButton::ResetToDefault() { return true; }

ItemDescription WebImageMonitorButton::Describe() {
  ApplyConstraints();
  ItemDescription description = DescribeBase();
  description.typeName = TypeName();
  return description;
}

std::u16string WebImageMonitorButton::TypeName() const { return u"string"; }

std::u16string WebImageMonitorButton::DataValue(int32_t) { return std::u16string(); }

std::unique_ptr<CapsItem> MakeWebImageMonitorAddress(DataStore dataStore, HostStrings hostStrings,
                                                     PrinterAddressFetcher fetcher) {
  return std::make_unique<WebImageMonitorAddress>(dataStore, hostStrings, std::move(fetcher));
}

std::unique_ptr<CapsItem> MakeWebImageMonitorButton(ItemTable* model) {
  auto button =
      std::make_unique<WebImageMonitorButton>(FeatureDefinition(u"btn_webimagemonitor", 800));
  std::vector<std::unique_ptr<Condition>> conditions;
  conditions.push_back(std::make_unique<Condition>(u"wimportname", u"==", u"", model));
  // Attached after construction through the mutable constraint list, because FeatureDefinition
  // fills in only the name, category and priority.
  button->mutableConstraints().emplace_back(OptionalText(), OptionalText(), std::move(conditions),
                                            model);
  return button;
}

}  // namespace capsdb
