// Choosing a model's documents in the description archive: the first entry, in name order,
// whose model description names the model, and the shared inner description "InnerData.psd".
#ifndef CAPSDB_PSD_MODEL_SELECTION_H_
#define CAPSDB_PSD_MODEL_SELECTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capsdb/xml/psd_document.h"

namespace capsdb {

class DescriptionArchive;

struct ModelDocument {
  std::unique_ptr<PsdDocument> document;
  std::u16string entryName;
  uint32_t psdhash = 0;
  bool checkFailed = true;
};

// Nothing when no entry describes the model. When innerDocument is given and the search parsed
// "InnerData.psd" on its way without taking it, it receives that document, so that it is not
// parsed twice.
std::optional<ModelDocument> FindModelDocument(
    DescriptionArchive& archive, const std::u16string& model,
    std::unique_ptr<PsdDocument>* innerDocument = nullptr);
// Null when "InnerData.psd" is missing, empty or not a description document.
std::unique_ptr<PsdDocument> OpenInnerDocument(DescriptionArchive& archive);

}  // namespace capsdb

#endif  // CAPSDB_PSD_MODEL_SELECTION_H_
