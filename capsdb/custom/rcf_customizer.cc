/*
 * Carries settings from the customisation document into the items of a model. Each public apply
 * method parses the document afresh, pools the child elements of sections that share the same key
 * attributes, and applies each pool once. Device settings change defaults and modify items change
 * string limits, both on items that already exist. The pop-up step works in stages: it adds its
 * group items as "off", switches on those the document has a section for, adds display and store
 * items for their fields, and then sets the fields themselves from the display items. The pop-up
 * table and login name must be set before fields are pre-filled.
 */
#include "capsdb/custom/rcf_customizer.h"

#include <map>
#include <memory>
#include <set>

#include "capsdb/items/attribute_item.h"
#include "capsdb/items/range_item.h"
#include "capsdb/items/string_item.h"

namespace capsdb {

namespace {

const char16_t kPopupSections[] = u"/rcf/popupbeforeprint";

std::u16string AttributeValue(const ElementRecord& element, std::u16string_view name) {
  return element.Attribute(name).Value();
}

// The field "usercode" gives "popup_usercode_display"; the store item ends in "_store" instead.
std::u16string DisplayItemName(const std::u16string& field) {
  return u"popup_" + field + u"_display";
}

std::u16string StoreItemName(const std::u16string& field) { return u"popup_" + field + u"_store"; }

void AddAttribute(ItemTable* model, std::u16string name, std::u16string value) {
  model->add(AttributeItem::Make(std::move(name), u"attribute", std::move(value)));
}

}  // namespace

bool RcfCustomizer::ApplyDeviceSettings(ItemTable* model, std::string_view document,
                                        const std::u16string& driverName) {
  std::unique_ptr<RcfReader> reader = RcfReader::Create(document);
  if (!reader || !model) return false;
  // The key values must be looked up in the order given here, independent first and then
  // drivername, which is how the pairs below are built.
  const RcfReader::Pools entries =
      reader->PoolChildren({u"devicesettings"}, {u"independent", u"drivername"}, u"item");
  // Sections with the same pair of values pool their items, so each of them applies the same
  // items; applying them once, at the last such section, leaves the same defaults behind in time
  // linear in the document.
  std::vector<std::vector<std::u16string>> applying;
  std::map<std::vector<std::u16string>, size_t> last;
  for (const ElementRecord& section : reader->SelectNodes(RcfQuery(u"/rcf/devicesettings"))) {
    const std::u16string independent = AttributeValue(section, u"independent");
    const std::u16string driver = AttributeValue(section, u"drivername");
    // A section counts if it is marked "yes", whatever driver it names, or "no" with exactly this
    // driver's name. Any other mark skips it.
    if (independent != u"yes" && !(independent == u"no" && driver == driverName)) continue;
    // The size before the push is the index this pair is about to get, so this line must stay
    // ahead of push_back.
    last[{independent, driver}] = applying.size();
    applying.push_back({independent, driver});
  }
  for (size_t i = 0; i < applying.size(); ++i) {
    // With applicable sections A, B, A the last indexes are A=2 and B=1: index 0 is skipped, B is
    // applied, then A. A's defaults therefore go in after B's, as they would if every section were
    // applied in turn.
    if (last[applying[i]] != i) continue;
    for (const XmlElement& entry : entries.Find(applying[i])) {
      if (CapsItem* item = model->find(entry.Attribute(u"name").Value())) {
        item->SetDefaultValue(entry.Attribute(u"value").Value());
      }
    }
  }
  return !applying.empty();
}

bool RcfCustomizer::ApplyModifyItems(ItemTable* model, std::string_view document) {
  std::unique_ptr<RcfReader> reader = RcfReader::Create(document);
  if (!reader || !model) return false;
  const std::vector<ElementRecord> elements =
      reader->SelectNodes(RcfQuery(u"/rcf/modifyitem/item"));
  const RcfReader::Pools strings =
      reader->PoolChildren({u"modifyitem", u"item"}, {u"name"}, u"string");
  // Every modify item of a name applies the first string child of them all: once is enough.
  std::set<std::u16string> done;
  for (const ElementRecord& element : elements) {
    const std::u16string name = AttributeValue(element, u"name");
    if (!done.insert(name).second) continue;
    CapsItem* item = model->find(name);
    // Plug-in string items keep the limits their plug-in gives them.
    if (!item || item->TypeName() != u"string" || item->IsPluginItem()) continue;
    // The limits belong to the innermost item, so wrappers are looked through before the cast.
    auto* stringItem = dynamic_cast<StringItem*>(item->Underlying());
    if (!stringItem) continue;
    const std::vector<XmlElement>& limits = strings.Find({name});
    if (limits.empty()) continue;
    const XmlElement& limit = limits.front();
    const OptionalText min = limit.Attribute(u"min");
    const OptionalText max = limit.Attribute(u"max");
    const OptionalText chartype = limit.Attribute(u"chartype");
    const OptionalText required = limit.Attribute(u"required");
    for (const auto& record : stringItem->mutableLimits()) {
      // Starting from a copy of the present limits keeps whatever the document leaves out: a
      // string child with only max="20" changes maxLength to 20 and leaves the minimum, chartype
      // and required flag alone.
      StringLimitInfo info = record->info;
      if (min.IsPresent()) info.minLength = ParseDecimal(min.Value());
      if (max.IsPresent()) info.maxLength = ParseDecimal(max.Value());
      if (chartype.IsPresent()) info.chartype = chartype.Value();
      // A present attribute with any text other than "yes" makes the item optional; an absent one
      // changes nothing.
      if (required.IsPresent()) info.required = required.Value() == u"yes";
      record->info = info;
    }
  }
  return !elements.empty();
}

void RcfCustomizer::BuildPopupTable() {
  // Ordered by group item name; within a group the fields keep the pop-up's order.
  popupFields_ = {
      {u"popup_authentications", u"loginusername", u"default", u"no", true},
      {u"popup_authentications", u"loginpassword", u"default", u"no", false},
      {u"popup_billingcode", u"billingcode", u"default", u"no", false},
      {u"popup_jobtype", u"userid", u"default", u"no", false},
      {u"popup_jobtype", u"password", u"default", u"no", false},
      {u"popup_jobtype", u"documentserver_password", u"default", u"no", false},
      {u"popup_jobtype", u"filename", u"default", u"no", false},
      {u"popup_jobtype", u"documentserver_filename", u"default", u"no", false},
      {u"popup_jobtype", u"username", u"default", u"no", false},
      {u"popup_singlesignon", u"loginusername", u"default", u"yes", true},
      {u"popup_singlesignon", u"loginpassword", u"default", u"yes", false},
      {u"popup_usercode", u"usercode", u"default", u"no", true},
  };
}

// The pointers lead into popupFields_ and become invalid when BuildPopupTable assigns the table
// again. The list is empty for an unknown group, and for every group until the table has been
// built.
std::vector<const RcfCustomizer::PopupField*> RcfCustomizer::FieldsOf(
    const std::u16string& group) const {
  std::vector<const PopupField*> fields;
  for (const PopupField& field : popupFields_) {
    if (field.group == group) fields.push_back(&field);
  }
  return fields;
}

bool RcfCustomizer::ApplyPopupBeforePrint(ItemTable* model, std::string_view document,
                                          const std::u16string& loginName, bool popupFlag) {
  loginName_ = loginName;
  std::unique_ptr<RcfReader> reader = RcfReader::Create(document);
  if (!reader || !model) return false;
  BuildPopupTable();
  const std::u16string* previousGroup = nullptr;
  for (const PopupField& field : popupFields_) {
    // Comparing with the previous row alone is enough because rows of one group stand together:
    // the twelve rows give five group items. A row placed away from its group would add that group
    // item twice.
    if (previousGroup && *previousGroup == field.group) continue;
    AddAttribute(model, field.group, u"off");
    previousGroup = &field.group;
  }

  const std::vector<ElementRecord> sections = reader->SelectNodes(RcfQuery(kPopupSections));
  // Found in a pass of its own, because the authentications section may come after the single
  // sign-on section it replaces.
  bool authentication = false;
  for (const ElementRecord& section : sections) {
    if (AttributeValue(section, u"type") == u"authentications") authentication = true;
  }
  // Sections of one type pool their items, so each applies the same configuration: it is
  // applied once, at the last section of the type, which keeps repeats linear.
  const RcfReader::Pools pools = reader->PoolChildren({u"popupbeforeprint"}, {u"type"}, u"item");
  std::map<std::u16string, size_t> lastOfType;
  for (size_t i = 0; i < sections.size(); ++i) lastOfType[AttributeValue(sections[i], u"type")] = i;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ElementRecord& section = sections[i];
    const std::u16string type = AttributeValue(section, u"type");
    // Authentication at the printer replaces single sign-on.
    if (type == u"singlesignon" && authentication) continue;
    // A type that is not in the table gives no fields, so no group is switched on and no field
    // items are added for it.
    const std::vector<const PopupField*> fields = FieldsOf(u"popup_" + type);
    if (!fields.empty()) {
      if (CapsItem* group = model->find(fields.front()->group)) {
        group->SetCurrentValue(u"on", kSetForced);
      }
      if (popupFlag) {
        // Releasing a lock resets the item to its default, so it has to happen before
        // ApplyPopupItems pre-fills the field; the other way round the pre-filled value would be
        // lost.
        for (const PopupField* field : fields) {
          if (field->release) ReleaseFieldLock(model, field->field);
        }
      }
    }
    // These items must exist before ApplyPopupItems runs, since it only looks display and store
    // items up and passes over those it can't find.
    for (const PopupField* field : fields) {
      CreatePopupFieldItems(model, field->field, field->displayMode, field->storeFlag);
    }
    // For the types usercode, jobtype, usercode the pooled items go in at index 1 for jobtype and
    // index 2 for usercode.
    if (lastOfType[type] == i) ApplyPopupItems(pools.Find({type}), model, type);
  }

  if (!popupFlag) {
    // This goes over all sections, including a single sign-on section skipped above; its two
    // fields are the same ones that authentications uses.
    for (const ElementRecord& section : sections) {
      for (const PopupField* field : FieldsOf(u"popup_" + AttributeValue(section, u"type"))) {
        if (CapsItem* item = model->find(field->field)) item->SetRequired(false);
      }
    }
  }
  return !sections.empty();
}

void RcfCustomizer::CreatePopupFieldItems(ItemTable* model, const std::u16string& field,
                                          const std::u16string& displayMode,
                                          const std::u16string& storeFlag) {
  if (!model) return;
  AddAttribute(model, DisplayItemName(field), displayMode);
  AddAttribute(model, StoreItemName(field), storeFlag);
}

// Relies on the table and login name left by an earlier ApplyPopupBeforePrint. Without them it
// sets display and store items but pre-fills nothing.
bool RcfCustomizer::ApplyPopupSection(const RcfReader& reader, ItemTable* model,
                                      const std::u16string& type) {
  return ApplyPopupItems(
      reader.PoolChildren({u"popupbeforeprint"}, {u"type"}, u"item").Find({type}), model, type);
}

// Works in two rounds: first every element's display and store settings are written, then each
// field of the type is pre-filled. Pre-filling reads the display item back, so it has to wait
// until the document's choices are in.
bool RcfCustomizer::ApplyPopupItems(const std::vector<XmlElement>& items, ItemTable* model,
                                    const std::u16string& type) {
  for (const XmlElement& element : items) {
    const std::u16string field = element.Attribute(u"name").Value();
    const std::u16string display = element.Attribute(u"defaultstring").Value();
    const std::u16string store = element.Attribute(u"store").Value();
    SetPopupDisplay(display, model, DisplayItemName(field));
    SetPopupStore(store, model, StoreItemName(field));
    // The document server fields follow the job's own password and file name.
    if (field == u"password" || field == u"filename") {
      SetPopupDisplay(display, model, DisplayItemName(u"documentserver_" + field));
      SetPopupStore(store, model, StoreItemName(u"documentserver_" + field));
    }
  }
  for (const PopupField* field : FieldsOf(u"popup_" + type)) {
    // When the pre-fill fails, for example because the field refuses the login name, the display
    // item goes back to "default" so that it doesn't announce a value the field never got.
    if (!PrefillField(model, *field)) {
      SetPopupDisplay(u"default", model, DisplayItemName(field->field));
    }
  }
  return true;
}

bool RcfCustomizer::PrefillField(ItemTable* model, const PopupField& field) {
  CapsItem* display = model ? model->find(DisplayItemName(field.field)) : nullptr;
  CapsItem* item = model ? model->find(field.field) : nullptr;
  if (!display || !item) return false;
  const std::u16string mode = display->CurrentValue();
  // "default" counts as success without touching the field, which keeps the value it has.
  if (mode == u"default") return true;
  if (mode == u"loginname") return item->SetCurrentValue(loginName_, kSetFromLoginName);
  if (mode == u"blank") return item->SetCurrentValue(std::u16string(), kSetForced);
  return false;
}

bool RcfCustomizer::SetPopupDisplay(const std::u16string& value, ItemTable* model,
                                    const std::u16string& name) {
  // Any other text is turned away before the lookup, so the display item keeps the mode it already
  // had.
  if (value != u"default" && value != u"loginname" && value != u"blank") return false;
  CapsItem* item = model ? model->find(name) : nullptr;
  return item && item->SetCurrentValue(value, kSetForced);
}

bool RcfCustomizer::SetPopupStore(const std::u16string& value, ItemTable* model,
                                  const std::u16string& name) {
  if (value != u"yes" && value != u"no") return false;
  CapsItem* item = model ? model->find(name) : nullptr;
  return item && item->SetCurrentValue(value, kSetForced);
}

void RcfCustomizer::ReleaseFieldLock(ItemTable* model, const std::u16string& field) {
  CapsItem* item = model ? model->find(field) : nullptr;
  // ReleaseLock also puts the item back on its default value.
  if (item && item->Underlying()->lock()) item->ReleaseLock();
}

}  // namespace capsdb
