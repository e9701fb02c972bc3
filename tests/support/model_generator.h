// Generates description documents of a chosen size for comparing readings and for benchmarks:
// a model of N items with M options each, mixing every element the format has (constraints,
// datainfo, datavalues, string limits, ranges, device options with option attributes and codes,
// combination options, support items) plus an inner document with new and supplementing items.
// The output depends only on the settings, so every run and every reader sees the same bytes.
#ifndef CAPSDB_TESTS_SUPPORT_MODEL_GENERATOR_H_
#define CAPSDB_TESTS_SUPPORT_MODEL_GENERATOR_H_

#include <cstdint>
#include <string>

namespace capsdb::testing {

struct GeneratorSettings {
  int items = 100;
  int optionsPerItem = 10;
  uint32_t seed = 1;
  // Adds the quirks the format's paths produce: a name used by two items, an item name with an
  // apostrophe, a supplement naming no item and an inner item reusing a model item's name.
  bool quirks = true;
};

struct GeneratedDescription {
  std::string modelName;      // ASCII, also the model element's id
  std::string modelDocument;  // root psd, version 1.1
  std::string innerDocument;  // root innerpsd
};

GeneratedDescription GenerateDescription(const GeneratorSettings& settings);

}  // namespace capsdb::testing

#endif  // CAPSDB_TESTS_SUPPORT_MODEL_GENERATOR_H_
