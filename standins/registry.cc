#include "registry.h"

#include <cstdio>

#include "net/net_printer.h"

namespace capsdb::standin {

ScenarioRef Registry::Load(const std::string& printer_name) {
  std::string error;
  ScenarioRef scenario = net::NetworkScenario(printer_name);
  if (scenario) {
    current = scenario;
    return scenario;
  }
  scenario = ReadScenario(printer_name, &error);
  // A run without a printer name is an ordinary "no printer"; anything else deserves a word.
  if (!scenario && !printer_name.empty())
    std::fprintf(stderr, "printer stand-in: %s\n", error.c_str());
  current = scenario;
  return scenario;
}

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace capsdb::standin
