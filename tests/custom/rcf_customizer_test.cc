/*
 * Checks three ways an rcf document customises an item table: devicesettings sections give items
 * new defaults, modifyitem elements rewrite the limits of string items, and popupbeforeprint
 * sections create popup_ items and prefill the fields they describe. Tests add their items first,
 * run one entry point on an inline document and read values, limits or locks back from the same
 * table. The result reports whether the document had something to apply, so it can be true when no
 * item changed. The pop-up tests share a fixture, and one applies feature locks beforehand because
 * the pop-up step can release them.
 */
#include "capsdb/custom/rcf_customizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capsdb/custom/feature_lock_applier.h"
#include "capsdb/derived/wrapping_item.h"
#include "capsdb/items/feature_lock.h"
#include "support/item_fixtures.h"

namespace capsdb {
namespace {

using testing::Definition;
using testing::Limit;
using testing::ModelBuilder;
using testing::Utf8;
using Strings = std::vector<std::u16string>;

// Stands in a readable text for an absent item, so a table of expected values can list absence
// beside real values and needs no null check.
std::u16string ValueOf(ItemTable* model, const std::u16string& name) {
  CapsItem* item = model->find(name);
  return item ? item->CurrentValue() : u"(missing)";
}

// ---- Device settings ----

TEST(RcfDeviceSettings, SectionAppliesForAllDriversOrForItsOwnDriver) {
  // Using a section and finding its items are separate outcomes, so a row states both. With
  // independent set to yes the section is used for any driver, even when it names Graphic and the
  // driver is Office. With no, the name must equal the driver exactly, so office fails. A missing
  // independent or YES counts as neither.
  struct Case {
    const char* attributes;
    bool applies;
    bool setsItems;
  };
  const Case cases[] = {
      {"independent=\"yes\" drivername=\"\"", true, true},
      {"independent=\"yes\" drivername=\"Graphic\"", true, true},
      {"independent=\"yes\"", true, false},  // no drivername: the item query finds nothing
      {"independent=\"no\" drivername=\"Office\"", true, true},
      {"independent=\"no\" drivername=\"Graphic\"", false, false},
      {"independent=\"no\" drivername=\"office\"", false, false},
      {"independent=\"no\"", false, false},
      {"drivername=\"Office\"", false, false},
      {"independent=\"YES\" drivername=\"\"", false, false},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    PickOneItem* duplex =
        model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on"});
    const std::string document = std::string("<rcf><devicesettings ") + c.attributes +
                                 "><item name=\"duplex\" value=\"on\"/></devicesettings></rcf>";
    EXPECT_EQ(RcfCustomizer().ApplyDeviceSettings(model.table(), document, u"Office"), c.applies)
        << c.attributes;
    // A new default also becomes the current value, so the two are expected to change together or
    // not at all.
    EXPECT_EQ(duplex->defaultValue(), c.setsItems ? u"on" : u"off") << c.attributes;
    EXPECT_EQ(duplex->CurrentValue(), c.setsItems ? u"on" : u"off") << c.attributes;
  }
}

// A new default is taken only if the item itself would accept it. The range up to 999 takes 12 but
// not 1000, the eight-digit string takes 1234 but neither 12ab nor nine digits, and the two-column
// table takes a:b; but not the single cell a;. The attribute item keeps fixed.
TEST(RcfDeviceSettings, EachKindValidatesItsNewDefault) {
  struct Case {
    std::u16string item;
    std::string value;
    std::u16string expected;  // default and current value afterwards
  };
  const Case cases[] = {
      {u"duplex", "on", u"on"},        {u"duplex", "sideways", u"off"}, {u"copies", "12", u"12"},
      {u"copies", "1000", u"1"},       {u"usercode", "1234", u"1234"},  {u"usercode", "12ab", u""},
      {u"usercode", "123456789", u""}, {u"pages", "a:b;", u"a:b;"},     {u"pages", "a;", u""},
      {u"vendor", "other", u"fixed"},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on"});
    model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 999, 1, 1});
    model.AddString(Definition(u"usercode", u"feature", u""), {Limit(0, 8, u"numeric")});
    model.AddTable(Definition(u"pages", u"feature", u""), {u"from", u"to"},
                   {TableLimitInfo{0, 3, u"", false}});
    model.AddAttribute(u"vendor", u"fixed");
    const std::string document =
        "<rcf><devicesettings independent=\"yes\" drivername=\"\">"
        "<item name=\"" +
        Utf8(c.item) + "\" value=\"" + c.value + "\"/></devicesettings></rcf>";
    // True even for a refused value, because the section itself applied.
    EXPECT_TRUE(RcfCustomizer().ApplyDeviceSettings(model.table(), document, u"Office"));
    CapsItem* item = model.table()->find(c.item);
    EXPECT_EQ(item->defaultValue(), c.expected) << Utf8(c.item) << " " << c.value;
    EXPECT_EQ(item->CurrentValue(), c.expected) << Utf8(c.item) << " " << c.value;
  }
}

// Later sections overwrite earlier ones: duplex becomes on, then auto. The unknown item at the
// start does not keep the elements after it from being applied.
TEST(RcfDeviceSettings, SectionsAreAppliedInDocumentOrderSkippingUnknownItems) {
  ModelBuilder model;
  model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on", u"auto"});
  model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 999, 1, 1});
  const std::string document =
      "<rcf><devicesettings independent=\"yes\" drivername=\"\">"
      "<item name=\"nosuchitem\" value=\"1\"/><item name=\"duplex\" value=\"on\"/>"
      "</devicesettings>"
      "<devicesettings independent=\"no\" drivername=\"Office\">"
      "<item name=\"duplex\" value=\"auto\"/><item name=\"copies\" value=\"3\"/>"
      "</devicesettings></rcf>";
  EXPECT_TRUE(RcfCustomizer().ApplyDeviceSettings(model.table(), document, u"Office"));
  EXPECT_EQ(ValueOf(model.table(), u"duplex"), u"auto");
  EXPECT_EQ(ValueOf(model.table(), u"copies"), u"3");
}

// Read as query text, this driver name would hold for both sections and set margin to 9. The
// result is still true, because the first section carries exactly this driver name, but neither
// section has its items applied.
TEST(RcfDeviceSettings, DriverNameWithAnApostropheReachesNoOtherSection) {
  ModelBuilder model;
  model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 999, 1, 1});
  model.AddRange(Definition(u"margin", u"feature", u"0"), {0, 99, 1, 1});
  const std::u16string driver = u"D' or '1'='1";
  const std::string document =
      "<rcf><devicesettings independent=\"no\" drivername=\"D' or '1'='1\">"
      "<item name=\"copies\" value=\"2\"/></devicesettings>"
      "<devicesettings independent=\"no\" drivername=\"Other\">"
      "<item name=\"margin\" value=\"9\"/></devicesettings></rcf>";
  EXPECT_TRUE(RcfCustomizer().ApplyDeviceSettings(model.table(), document, driver));
  EXPECT_EQ(ValueOf(model.table(), u"margin"), u"0");
  EXPECT_EQ(ValueOf(model.table(), u"copies"), u"1") << "its own items cannot be selected either";
}

// Covers empty text, a document cut off inside a section that would otherwise apply, and a
// well-formed document with no section. All three report false.
TEST(RcfDeviceSettings, UnreadableDocumentChangesNothing) {
  for (const char* document :
       {"", "<rcf><devicesettings independent=\"yes\" drivername=\"\">", "<rcf/>"}) {
    ModelBuilder model;
    model.AddRange(Definition(u"copies", u"feature", u"1"), {1, 999, 1, 1});
    EXPECT_FALSE(RcfCustomizer().ApplyDeviceSettings(model.table(), document, u"Office"))
        << document;
    EXPECT_EQ(ValueOf(model.table(), u"copies"), u"1");
  }
}

// ---- Modify items ----

// A string item that reports itself as coming from a plug-in.
class PluginLikeStringItem : public StringItem {
 public:
  PluginLikeStringItem(ItemDefinition definition, std::vector<std::unique_ptr<StringLimit>> limits)
      : StringItem(std::move(definition), std::move(limits)) {
    // An inherited member cannot be named in the initialiser list, so it is set once the base is
    // built.
    pluginItem_ = true;
  }
};

// The plug-in class takes limits it will own, while AddString accepts plain infos. This makes one
// owned limit per info in the same order, and leaves everything in the limit except info at its
// initial state.
std::vector<std::unique_ptr<StringLimit>> Limits(const std::vector<StringLimitInfo>& infos) {
  std::vector<std::unique_ptr<StringLimit>> limits;
  for (const StringLimitInfo& info : infos) {
    limits.push_back(std::make_unique<StringLimit>());
    limits.back()->info = info;
  }
  return limits;
}

// The inner text is inserted as it stands, so a case can supply no string element, one, two or a
// different element.
std::string ModifyDocument(const std::string& name, const std::string& strings) {
  return "<rcf><modifyitem><item name=\"" + name + "\">" + strings + "</item></modifyitem></rcf>";
}

// Covers the four fields that a string element can rewrite. A plain bool lets the caller report
// the label of the failing row.
bool SameLimit(const StringLimitInfo& a, const StringLimitInfo& b) {
  return a.minLength == b.minLength && a.maxLength == b.maxLength && a.chartype == b.chartype &&
         a.required == b.required;
}

// Attributes that are present are written to both limits, and absent ones leave the old field
// alone. The limits start out different, so max="16" giving 1 to 16 numeric and 0 to 16 validpjl
// shows both halves of that rule.
TEST(RcfModifyItems, RewritesOnlyTheGivenFieldsOfEveryLimit) {
  struct Case {
    const char* label;
    // Numbers are read leniently and stored without a range check: "  -3x" gives -3 and abc gives
    // 0. A required attribute with any text but yes clears the flag, and an empty chartype
    // replaces the old one, since being present is what counts.
    std::string strings;
    StringLimitInfo first;
    StringLimitInfo second;
  };
  const Case cases[] = {
      {"max only", "<string max=\"16\"/>", Limit(1, 16, u"numeric", true),
       Limit(0, 16, u"validpjl", false)},
      {"every field", "<string min=\"2\" max=\"4\" chartype=\"alphabet;0x2D\" required=\"yes\"/>",
       Limit(2, 4, u"alphabet;0x2D", true), Limit(2, 4, u"alphabet;0x2D", true)},
      {"numbers read like atoi", "<string min=\"  -3x\" max=\"abc\"/>",
       Limit(-3, 0, u"numeric", true), Limit(-3, 0, u"validpjl", false)},
      {"required only when yes", "<string required=\"YES\"/>", Limit(1, 8, u"numeric", false),
       Limit(0, 32, u"validpjl", false)},
      {"empty chartype is a chartype", "<string chartype=\"\"/>", Limit(1, 8, u"", true),
       Limit(0, 32, u"", false)},
      {"first string element only", "<string max=\"5\"/><string max=\"6\"/>",
       Limit(1, 5, u"numeric", true), Limit(0, 5, u"validpjl", false)},
      {"no string element", "<other max=\"5\"/>", Limit(1, 8, u"numeric", true),
       Limit(0, 32, u"validpjl", false)},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    StringItem* usercode =
        model.AddString(Definition(u"usercode", u"feature", u""),
                        {Limit(1, 8, u"numeric", true), Limit(0, 32, u"validpjl", false)});
    EXPECT_TRUE(
        RcfCustomizer().ApplyModifyItems(model.table(), ModifyDocument("usercode", c.strings)))
        << c.label;
    // Guards the indexing below, and shows that limits are edited in place, with none added or
    // removed.
    ASSERT_EQ(usercode->limits().size(), 2u);
    EXPECT_TRUE(SameLimit(usercode->limits()[0]->info, c.first)) << c.label;
    EXPECT_TRUE(SameLimit(usercode->limits()[1]->info, c.second)) << c.label;
  }
}

TEST(RcfModifyItems, LeavesOtherKindsAndPluginStringsAlone) {
  ModelBuilder model;
  PickOneItem* duplex =
      model.AddPickOne(Definition(u"duplex", u"feature", u"off"), {u"off", u"on"});
  // The maximum is 4 and the document asks for 3, so a rewrite of this item would be noticed.
  auto* plugin = model.Add(std::make_unique<PluginLikeStringItem>(
      Definition(u"pin", u"feature", u""), Limits({Limit(0, 4, u"numeric")})));
  const std::string document =
      "<rcf><modifyitem>"
      "<item name=\"duplex\"><string max=\"3\"/></item>"
      "<item name=\"pin\"><string max=\"3\"/></item>"
      "<item name=\"nosuchitem\"><string max=\"3\"/></item>"
      "</modifyitem></rcf>";
  // Still true although none of the three elements changes anything: one names a pick-one item,
  // one a plug-in string and one an item that does not exist.
  EXPECT_TRUE(RcfCustomizer().ApplyModifyItems(model.table(), document));
  EXPECT_EQ(plugin->limits().front()->info.maxLength, 4);
  EXPECT_EQ(duplex->CurrentValue(), u"off");
}

TEST(RcfModifyItems, ReachesAStringItemBehindAWrapper) {
  ModelBuilder model;
  StringItem* usercode =
      model.AddString(Definition(u"usercode", u"feature", u""), {Limit(0, 8, u"numeric")});
  // The table now returns the wrapper for usercode, so the customiser has to look through it to
  // reach the limits. They are read back from the wrapped item.
  ReplaceItem(model.table(), MakeValueRuleWrapper(u"usercode", usercode, model.table(), {}));
  EXPECT_TRUE(RcfCustomizer().ApplyModifyItems(model.table(),
                                               ModifyDocument("usercode", "<string max=\"12\"/>")));
  EXPECT_EQ(usercode->limits().front()->info.maxLength, 12);
}

// An item element inside modifyitem is enough for true, whether or not the model knows its name.
// An empty section, an item under featurelock and an unclosed document all give false.
TEST(RcfModifyItems, ResultSaysWhetherTheDocumentHasModifyItems) {
  struct Case {
    std::string document;
    bool result;
  };
  const Case cases[] = {
      {ModifyDocument("nosuchitem", "<string max=\"1\"/>"), true},
      {"<rcf><modifyitem/></rcf>", false},
      {"<rcf><featurelock><item name=\"a\"/></featurelock></rcf>", false},
      {"<rcf><modifyitem><item name=\"usercode\">", false},
  };
  for (const Case& c : cases) {
    ModelBuilder model;
    model.AddString(Definition(u"usercode", u"feature", u""), {Limit(0, 8, u"numeric")});
    EXPECT_EQ(RcfCustomizer().ApplyModifyItems(model.table(), c.document), c.result) << c.document;
  }
}

// The element that carries this name has no string child of its own. Read as query text, the name
// would also match the element called y and lower the maximum from 8 to 2.
TEST(RcfModifyItems, NameWithAnApostropheModifiesNothing) {
  ModelBuilder model;
  StringItem* quoted =
      model.AddString(Definition(u"x' or @name='y", u"feature", u""), {Limit(0, 8, u"numeric")});
  const std::string document =
      "<rcf><modifyitem><item name=\"x' or @name='y\"/>"
      "<item name=\"y\"><string max=\"2\"/></item></modifyitem></rcf>";
  EXPECT_TRUE(RcfCustomizer().ApplyModifyItems(model.table(), document));
  EXPECT_EQ(quoted->limits().front()->info.maxLength, 8);
}

// ---- Pop-up before print ----

// A model with every pop-up field as a required string item, and the customiser's entry point.
struct Popup {
  // The fields start at preset, a text that is neither blank nor a login name used here, so a
  // prefill always shows. The default limit is required, which lets the tests see the flag being
  // dropped. Without fields the table stays empty, for the case where a section refers to items
  // that are not there.
  explicit Popup(const std::vector<StringLimitInfo>& limits = {Limit(1, 8, u"alphanumeric", true)},
                 bool withFields = true) {
    if (!withFields) return;
    for (const char16_t* field : {u"usercode", u"userid", u"password", u"documentserver_password",
                                  u"filename", u"documentserver_filename", u"username",
                                  u"billingcode", u"loginusername", u"loginpassword"}) {
      model.AddString(Definition(field, u"feature", u"preset"), limits);
    }
  }

  // The flag defaults to false, the setting under which required flags are dropped. The default
  // login name has five characters and fits the fixture's default limit of eight.
  bool Apply(const std::string& sections, bool popupFlag = false,
             const std::u16string& loginName = u"alice") {
    return RcfCustomizer().ApplyPopupBeforePrint(
        model.table(), "<rcf version=\"1.0\">" + sections + "</rcf>", loginName, popupFlag);
  }
  std::u16string Value(const std::u16string& name) { return ValueOf(model.table(), name); }
  // The cast is unchecked, so use this only for the string fields added by the constructor. The
  // popup_ items are attributes and must be read through Value.
  StringItem* Field(const std::u16string& name) {
    return static_cast<StringItem*>(model.table()->find(name));
  }

  ModelBuilder model;
};

// Five group items are created whatever the document says, and only the one with a section is on.
// Display and store items appear just for the fields of that group, so usercode has them while
// userid, a jobtype field, does not.
TEST(RcfPopup, OneSectionSwitchesItsGroupAndCreatesItsFieldItems) {
  Popup popup;
  EXPECT_TRUE(popup.Apply("<popupbeforeprint type=\"usercode\"/>"));
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"popup_usercode", u"on"},
      {u"popup_jobtype", u"off"},
      {u"popup_billingcode", u"off"},
      {u"popup_authentications", u"off"},
      {u"popup_singlesignon", u"off"},
      {u"popup_usercode_display", u"default"},
      {u"popup_usercode_store", u"no"},
      {u"popup_userid_display", u"(missing)"},
      {u"popup_loginusername_store", u"(missing)"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(popup.Value(name), value) << Utf8(name);
  CapsItem* group = popup.model.table()->find(u"popup_usercode");
  EXPECT_EQ(group->Category(), u"attribute");
  EXPECT_EQ(group->TypeName(), u"attribute");
  // The display mode default means no prefill, so the field keeps its own value.
  EXPECT_EQ(popup.Value(u"usercode"), u"preset");
}

// Both sections configure the same field, and authentications wins. Its loginname mode fills in
// alice, where the single sign-on section would have blanked the field, and its group item is the
// one switched on.
TEST(RcfPopup, AuthenticationSectionSupersedesSingleSignOn) {
  Popup popup;
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"singlesignon\">"
                  "<item name=\"loginusername\" defaultstring=\"blank\"/></popupbeforeprint>"
                  "<popupbeforeprint type=\"authentications\">"
                  "<item name=\"loginusername\" defaultstring=\"loginname\"/></popupbeforeprint>"));
  EXPECT_EQ(popup.Value(u"popup_authentications"), u"on");
  EXPECT_EQ(popup.Value(u"popup_singlesignon"), u"off");
  EXPECT_EQ(popup.Value(u"popup_loginusername_store"), u"no") << "the authentication row's flag";
  EXPECT_EQ(popup.Value(u"popup_loginusername_display"), u"loginname");
  EXPECT_EQ(popup.Value(u"loginusername"), u"alice");
}

// The starting store flag depends on the group, not on the field. The same login fields start at
// yes here but at no under authentications.
TEST(RcfPopup, SingleSignOnAloneStartsWithStoredFields) {
  Popup popup;
  EXPECT_TRUE(popup.Apply("<popupbeforeprint type=\"singlesignon\"/>"));
  EXPECT_EQ(popup.Value(u"popup_singlesignon"), u"on");
  EXPECT_EQ(popup.Value(u"popup_loginusername_store"), u"yes");
  EXPECT_EQ(popup.Value(u"popup_loginpassword_store"), u"yes");
}

// Both attributes are matched exactly, letter case included. Blank is not blank and falls back to
// default, and true is not yes and falls back to no. Missing attributes give the same fallbacks.
TEST(RcfPopup, ItemElementsConfigureDisplayAndStore) {
  struct Case {
    const char* label;
    std::string item;
    std::u16string display;
    std::u16string store;
  };
  const Case cases[] = {
      {"both", "<item name=\"userid\" defaultstring=\"blank\" store=\"yes\"/>", u"blank", u"yes"},
      {"unknown display mode", "<item name=\"userid\" defaultstring=\"Blank\" store=\"no\"/>",
       u"default", u"no"},
      {"unknown store flag", "<item name=\"userid\" defaultstring=\"default\" store=\"true\"/>",
       u"default", u"no"},
      {"attributes missing", "<item name=\"userid\"/>", u"default", u"no"},
  };
  for (const Case& c : cases) {
    Popup popup;
    EXPECT_TRUE(popup.Apply("<popupbeforeprint type=\"jobtype\">" + c.item + "</popupbeforeprint>"))
        << c.label;
    EXPECT_EQ(popup.Value(u"popup_userid_display"), c.display) << c.label;
    EXPECT_EQ(popup.Value(u"popup_userid_store"), c.store) << c.label;
  }
}

// One element for password or filename also sets up the documentserver_ field of that name,
// including its prefill: blank empties documentserver_password and loginname puts alice into
// documentserver_filename. The username field is configured by its own element, and userid, which
// has none, stays at default with its value untouched.
TEST(RcfPopup, PasswordAndFileNameAlsoConfigureTheirDocumentServerFields) {
  Popup popup;
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"jobtype\">"
                  "<item name=\"password\" defaultstring=\"blank\" store=\"yes\"/>"
                  "<item name=\"filename\" defaultstring=\"loginname\" store=\"yes\"/>"
                  "<item name=\"username\" defaultstring=\"blank\" store=\"yes\"/>"
                  "</popupbeforeprint>"));
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"popup_documentserver_password_display", u"blank"},
      {u"popup_documentserver_password_store", u"yes"},
      {u"documentserver_password", u""},
      {u"popup_documentserver_filename_display", u"loginname"},
      {u"documentserver_filename", u"alice"},
      {u"popup_username_display", u"blank"},
      {u"username", u""},
      {u"popup_userid_display", u"default"},
      {u"userid", u"preset"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(popup.Value(name), value) << Utf8(name);
}

// The login name has 13 characters and the first limit allows 8, so the first eight are kept.
// Shortening counts as a successful prefill, and the display stays at loginname.
TEST(RcfPopup, LoginNamePrefillIsShortenedToTheFirstLimit) {
  Popup popup;
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"jobtype\">"
                  "<item name=\"userid\" defaultstring=\"loginname\"/></popupbeforeprint>",
                  false, u"administrator"));
  EXPECT_EQ(popup.Value(u"userid"), u"administ");
  EXPECT_EQ(popup.Value(u"popup_userid_display"), u"loginname");
}

// The display item must not announce a prefill that did not happen. When the limit refuses the
// text, the mode returns to default and the field keeps preset. For example, a.b is short enough
// but its dot is outside the alphabet class, while bob passes.
TEST(RcfPopup, FailedPrefillPutsTheDisplayBackToDefault) {
  struct Case {
    const char* label;
    StringLimitInfo limit;
    std::u16string loginName;
    const char* mode;
    std::u16string display;
    std::u16string value;
  };
  const Case cases[] = {
      {"login name outside the character class", Limit(0, 8, u"alphabet"), u"a.b", "loginname",
       u"default", u"preset"},
      {"login name accepted", Limit(0, 8, u"alphabet"), u"bob", "loginname", u"loginname", u"bob"},
      // The empty chartype refuses every value, the empty one included.
      {"blank refused by the limit", Limit(0, 8, u""), u"alice", "blank", u"default", u"preset"},
      {"blank accepted", Limit(0, 8, u"alphabet", true), u"alice", "blank", u"blank", u""},
  };
  for (const Case& c : cases) {
    // The limit of the row is the only one the field has, so it alone decides whether the prefill
    // succeeds.
    Popup popup({c.limit});
    EXPECT_TRUE(popup.Apply(std::string("<popupbeforeprint type=\"billingcode\">"
                                        "<item name=\"billingcode\" defaultstring=\"") +
                                c.mode + "\"/></popupbeforeprint>",
                            false, c.loginName))
        << c.label;
    EXPECT_EQ(popup.Value(u"popup_billingcode_display"), c.display) << c.label;
    EXPECT_EQ(popup.Value(u"billingcode"), c.value) << c.label;
  }
}

// The display item is created even though there is no usercode item to fill. The requested
// loginname mode cannot be carried out, so it ends at default like a refused prefill.
TEST(RcfPopup, MissingFieldItemLeavesTheDisplayAtDefault) {
  Popup popup({}, false);
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"usercode\">"
                  "<item name=\"usercode\" defaultstring=\"loginname\"/>"
                  "</popupbeforeprint>"));
  EXPECT_EQ(popup.Value(u"popup_usercode_display"), u"default");
}

// The required flag is cleared for the fields of groups that have a section. Here userid and
// billingcode belong to groups without one and keep theirs.
TEST(RcfPopup, RequiredFlagsDropWithoutThePopup) {
  Popup popup;
  // The single sign-on section is skipped but its fields still lose the flag.
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"singlesignon\"/>"
                  "<popupbeforeprint type=\"usercode\"/>"
                  "<popupbeforeprint type=\"authentications\"/>",
                  false));
  for (const char16_t* field : {u"loginusername", u"loginpassword", u"usercode"}) {
    EXPECT_FALSE(popup.Field(field)->limits().front()->info.required) << Utf8(field);
  }
  for (const char16_t* field : {u"userid", u"billingcode"}) {
    EXPECT_TRUE(popup.Field(field)->limits().front()->info.required) << Utf8(field);
  }
}

// With the flag set, required stays and a lock on a releasable field is removed, provided that its
// group has a section. The locks must be in place before the pop-up step runs, as it only takes
// away what it finds.
TEST(RcfPopup, WithThePopupRequiredFlagsStayAndReleasableLocksGo) {
  Popup popup;
  const std::string locks =
      "<rcf><featurelock><item name=\"usercode\" fixvalue=\"1234\"/>"
      "<item name=\"userid\" fixvalue=\"@loginname\"/>"
      "<item name=\"loginusername\" fixvalue=\"@loginname\"/></featurelock></rcf>";
  FeatureLockApplier().ApplyFeatureLocks(popup.model.table(), locks, u"alice");
  // Confirms that there is a lock to release and that it moved the value, so that the checks after
  // the pop-up step mean something.
  ASSERT_NE(popup.Field(u"usercode")->lock(), nullptr);
  ASSERT_EQ(popup.Value(u"usercode"), u"1234");

  // The jobtype section is there for the sake of userid. Its group is present, so its lock
  // survives because of the field itself and not for want of a section.
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"usercode\"/>"
                  "<popupbeforeprint type=\"jobtype\"/>",
                  true));
  EXPECT_EQ(popup.Field(u"usercode")->lock(), nullptr);
  // The 1234 came from the lock. Releasing it resets the field and does not leave the formerly
  // fixed value behind.
  EXPECT_EQ(popup.Value(u"usercode"), u"preset") << "back on its default";
  EXPECT_NE(popup.Field(u"userid")->lock(), nullptr) << "not a field the pop-up releases";
  EXPECT_NE(popup.Field(u"loginusername")->lock(), nullptr) << "its group has no section";
  EXPECT_TRUE(popup.Field(u"usercode")->limits().front()->info.required);
}

// A group item is named popup_ plus the type, so the type usercode_display would spell the name of
// an existing display item. If unknown types were switched on like known ones, that item would
// read on instead of default.
TEST(RcfPopup, TypesOutsideTheTableSwitchNoGroup) {
  Popup popup;
  EXPECT_TRUE(
      popup.Apply("<popupbeforeprint type=\"usercode\"/>"
                  "<popupbeforeprint type=\"usercode_display\"/>"));
  EXPECT_EQ(popup.Value(u"popup_usercode_display"), u"default");
}

TEST(RcfPopup, TypeWithAnApostropheReachesNoOtherSection) {
  Popup popup;
  // Read as written, the last section's query would pick up the skipped single sign-on items.
  EXPECT_TRUE(popup.Apply(
      "<popupbeforeprint type=\"authentications\">"
      "<item name=\"loginusername\" defaultstring=\"loginname\" store=\"no\"/></popupbeforeprint>"
      "<popupbeforeprint type=\"singlesignon\">"
      "<item name=\"loginusername\" defaultstring=\"blank\" store=\"yes\"/></popupbeforeprint>"
      "<popupbeforeprint type=\"x' or @type='singlesignon\"/>"));
  // If the last section picked up the skipped items, these three would read blank, yes and an
  // empty value.
  EXPECT_EQ(popup.Value(u"popup_loginusername_display"), u"loginname");
  EXPECT_EQ(popup.Value(u"popup_loginusername_store"), u"no");
  EXPECT_EQ(popup.Value(u"loginusername"), u"alice");
}

// False here does not mean that the table is untouched. The document can be read, so the five
// group items are added and set to off, but without a section no field gets its display and store
// items.
TEST(RcfPopup, DocumentWithoutSectionsStillGetsTheGroupItems) {
  Popup popup;
  EXPECT_FALSE(popup.Apply("<featurelock/>"));
  for (const char16_t* group : {u"popup_authentications", u"popup_billingcode", u"popup_jobtype",
                                u"popup_singlesignon", u"popup_usercode"}) {
    EXPECT_EQ(popup.Value(group), u"off") << Utf8(group);
  }
  EXPECT_EQ(popup.Value(u"popup_usercode_display"), u"(missing)");
}

// A document that cannot be parsed stops the step before any change, so not even the group items
// appear.
TEST(RcfPopup, UnreadableDocumentAddsNothing) {
  Popup popup;
  const size_t before = popup.model.table()->size();
  EXPECT_FALSE(RcfCustomizer().ApplyPopupBeforePrint(
      popup.model.table(), "<rcf><popupbeforeprint type=\"usercode\">", u"alice", false));
  EXPECT_EQ(popup.model.table()->size(), before);
  // The flag passed is false, which would have cleared required had the usercode section been
  // processed.
  EXPECT_TRUE(popup.Field(u"usercode")->limits().front()->info.required);
}

}  // namespace
}  // namespace capsdb
