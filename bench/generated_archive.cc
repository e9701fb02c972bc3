// Writes one generated model description as a description archive and prints the model's name,
// so that the tool can run the same models against two builds of the library and their outputs
// can be compared (scripts/resolution-diff.sh).
// Usage: capsdb_generated_archive ITEMS SEED OPTIONS_PER_ITEM FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/model_generator.h"
#include "support/zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ITEMS SEED OPTIONS_PER_ITEM FILE\n", argv[0]);
    return 2;
  }
  capsdb::testing::GeneratorSettings settings;
  settings.items = std::atoi(argv[1]);
  settings.seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  settings.optionsPerItem = std::atoi(argv[3]);
  const capsdb::testing::GeneratedDescription description =
      capsdb::testing::GenerateDescription(settings);
  if (!capsdb::testing::WriteZip(argv[4], {{"model.psd", description.modelDocument},
                                           {"InnerData.psd", description.innerDocument}})) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("%s\n", description.modelName.c_str());
  return 0;
}
