/*
 * Maps signals to fault codes and fault codes to exception classes; a code from the first step can
 * be thrown by the second.
 */
#include "capsdb/base/errors.h"

#include <csignal>
#include <cstdio>

namespace capsdb {

namespace {

std::string StructuredMessage(uint32_t code) {
  // Eight hex digits and the terminator are the most a 32-bit code needs.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  return std::string("unspecified Structured Exception0x") + hex + "\n";
}

}  // namespace

structured_exception::structured_exception(uint32_t code)
    : code_(code), message_(StructuredMessage(code)) {}

structured_exception::~structured_exception() = default;

// The text is built in the constructor, so this allocates nothing; the pointer lasts as long as
// the exception.
const char* structured_exception::what() const noexcept { return message_.c_str(); }

// message() still gives the base class's text with the code.
const char* access_violation::what() const noexcept { return "access violation"; }

const char* divide_by_zero::what() const noexcept { return "divide by zero"; }

void TranslateStructuredException(uint32_t code) {
  switch (code) {
    case kAccessViolationCode:
      throw access_violation(code);
    case kFloatDivideByZeroCode:
    case kIntegerDivideByZeroCode:
      throw divide_by_zero(code);
    default:
      // kPrivilegedInstructionCode also ends here, its text ending in 0xc0000096.
      throw structured_exception(code);
  }
}

uint32_t StructuredCodeForSignal(int signal_number, int signal_code) {
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
      return kAccessViolationCode;
    case SIGFPE:
      if (signal_code == FPE_INTDIV) return kIntegerDivideByZeroCode;
      if (signal_code == FPE_FLTDIV) return kFloatDivideByZeroCode;
      break;
    case SIGILL:
      if (signal_code == ILL_PRVOPC) return kPrivilegedInstructionCode;
      break;
    default:
      break;
  }
  // The mask keeps the base's high bits intact: signal 6 gives 0xE0000006.
  return kOtherSignalCodeBase | (static_cast<uint32_t>(signal_number) & 0xFFFFu);
}

const char* AllocationError::what() const noexcept { return "allocation error\n"; }

}  // namespace capsdb
