// A customisation document applied to a sample model, as a load applies it: modify items,
// device settings and feature locks, the pop-up section with or without the pop-up, and the
// resolution pass afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "capsdb/custom/customisation_pass.h"
#include "capsdb/items/item_table.h"
#include "capsdb/psd/indexed_source.h"
#include "capsdb/psd/xml_description_reader.h"
#include "capsdb/xml/xml_document.h"
#include "custom/rcf_test_support.h"
#include "fuzz_support.h"

namespace {

struct SampleModel {
  std::unique_ptr<capsdb::XmlDocument> model = capsdb::XmlDocument::FromMemory(
      capsdb::fuzz::ReadSourceFile("samples/psd/zorel_quillet_m4.psd"));
  std::unique_ptr<capsdb::XmlDocument> inner =
      capsdb::XmlDocument::FromMemory(capsdb::fuzz::ReadSourceFile("samples/psd/InnerData.psd"));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace capsdb;
  static const SampleModel sample;
  if (!sample.model || !sample.inner) __builtin_trap();
  ItemTable table;
  IndexedSource source(*sample.model, sample.inner.get(), u"Zorel Quillet M420");
  XmlDescriptionReader<IndexedSource>(source, &table).Read();

  testing::FakeStore store;
  store.Put(u"UI_Customize", std::string(reinterpret_cast<const char*>(data), size));
  testing::FakeHost host(u"Office");
  CustomisationPass pass(store.Store(), &table, u"alice");
  pass.ApplyBeforePlugins(host.Strings());
  pass.ApplyAfterPlugins(size % 2 == 1);
  pass.Finish(false);
  table.reevaluate();
  for (const auto& item : table.items()) item->CurrentValue();
  return 0;
}
