#include "call_log.h"

#include <cstdio>

namespace capsdb::standin {

void LogCall(const Scenario* scenario, const char* route, const std::string& line) {
  if (!scenario || scenario->callLog.empty()) return;
  // Opened for each line, so that the log is complete whenever the test reads it and nothing
  // stays open when the library is unloaded.
  std::FILE* file = std::fopen(scenario->callLog.c_str(), "a");
  if (!file) return;
  std::fprintf(file, "%s %s\n", route, line.c_str());
  std::fclose(file);
}

std::string Hex(uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", number);
  return text;
}

}  // namespace capsdb::standin
