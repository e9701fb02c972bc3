// Condition expressions and "@" references against a small model with input trays, media types,
// a chapter-pages switch and a pick-one item whose options carry elements: compiling and
// evaluating the expression, and expanding its parts as value and item references.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "capsdb/constraints/condition.h"
#include "capsdb/constraints/references.h"
#include "capsdb/items/item_table.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/xml_document.h"
#include "fuzz_support.h"

namespace {

constexpr char kModel[] =
    "<psd version=\"1.0\"><model id=\"M\">"
    "<item name=\"inputtray\" type=\"pickone\" default=\"tray1\">"
    "<pickone name=\"tray1\"/><pickone name=\"tray2\"/><pickone name=\"auto\"/></item>"
    "<item name=\"mediatype\" type=\"pickone\" default=\"plain\"><pickone name=\"plain\"/>"
    "<pickone name=\"thick\"/></item>"
    "<item name=\"plain_mediatype\" type=\"pickone\" default=\"plain\"><pickone name=\"plain\"/>"
    "<pickone name=\"+thin\"/></item>"
    "<item name=\"chapterpages\" type=\"pickone\" default=\"on\"><pickone name=\"on\"/>"
    "<pickone name=\"off\"/></item>"
    "<item name=\"copies\" type=\"range\" default=\"1\"><range min=\"1\" max=\"99\" step=\"1\"/>"
    "</item>"
    "<item name=\"usercode\" type=\"string\" default=\"\"><string min=\"0\" max=\"8\" "
    "chartype=\"numeric\"/></item>"
    "<item name=\"colorspec\" category=\"attribute\" default=\"color\"/>"
    "</model></psd>";

struct Model {
  Model() {
    document = capsdb::XmlDocument::FromMemory(kModel);
    if (!document) __builtin_trap();
    capsdb::IndexedSource source(*document, nullptr, u"M");
    capsdb::XmlDescriptionReader<capsdb::IndexedSource>(source, &table).Read();
  }
  std::unique_ptr<capsdb::XmlDocument> document;
  capsdb::ItemTable table;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  // A condition keeps its texts in the model for the model's life, so one model would hold every
  // text a long run ever tried: start from a fresh one now and then.
  static std::unique_ptr<Model> fresh;
  static size_t inputs = 0;
  if (fresh == nullptr || ++inputs % 100000 == 0) fresh = std::make_unique<Model>();
  Model& model = *fresh;
  const std::u16string text =
      fuzz::Utf16(std::string_view(reinterpret_cast<const char*>(data), size));
  if (std::unique_ptr<Condition> condition = Condition::Compile(text, &model.table)) {
    condition->Evaluate();
    condition->Reason();
    ExpandItemReference(&model.table, condition->reference());
    ExpandValueReference(&model.table, condition->value());
  }
  ExpandValueReference(&model.table, text);
  ExpandValueReference(nullptr, text);
  ExpandItemReference(&model.table, text);
  FirstValue(&model.table, text);
  SplitPickOneElementReference(text);
  return 0;
}
