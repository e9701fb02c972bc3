// The exception types that carry failures inside capsdb.
//
// CapsDBError is the library's own error; the device code throws and catches it within one
// operation. The three lower-case classes are the translated hardware faults, and
// AllocationError is what record building throws when a record cannot be allocated. The
// exported query functions catch all of them and answer null.
#ifndef CAPSDB_BASE_ERRORS_H_
#define CAPSDB_BASE_ERRORS_H_

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace capsdb {

class CapsDBError : public std::runtime_error {
 public:
  explicit CapsDBError(const std::string& text = std::string()) : std::runtime_error(text) {}
};

// Fault codes in the form the translator takes.
inline constexpr uint32_t kAccessViolationCode = 0xC0000005u;
inline constexpr uint32_t kFloatDivideByZeroCode = 0xC000008Eu;
inline constexpr uint32_t kIntegerDivideByZeroCode = 0xC0000094u;
inline constexpr uint32_t kPrivilegedInstructionCode = 0xC0000096u;
// Signals without a system fault code of their own get this bit pattern ORed with the signal
// number; the customer bit keeps them apart from every system code.
inline constexpr uint32_t kOtherSignalCodeBase = 0xE0000000u;

// A hardware or system fault that unwound as a C++ exception.
class structured_exception : public std::exception {
 public:
  explicit structured_exception(uint32_t code);
  ~structured_exception() override;

  // "unspecified Structured Exception0x<code in lower-case hex>\n".
  const char* what() const noexcept override;
  uint32_t code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }

 private:
  uint32_t code_;
  std::string message_;
};

class access_violation : public structured_exception {
 public:
  explicit access_violation(uint32_t code) : structured_exception(code) {}
  const char* what() const noexcept override;
};

class divide_by_zero : public structured_exception {
 public:
  explicit divide_by_zero(uint32_t code) : structured_exception(code) {}
  const char* what() const noexcept override;
};

// Throws the class that matches the fault code; never returns.
[[noreturn]] void TranslateStructuredException(uint32_t code);

// The fault code of a synchronous signal, given its number and si_code. SIGSEGV and SIGBUS are
// access violations, SIGFPE's integer and floating divisions and SIGILL's privileged opcode
// have their system codes; every other signal or sub-code maps to
// kOtherSignalCodeBase | signal_number.
uint32_t StructuredCodeForSignal(int signal_number, int signal_code);

// Thrown when a result record cannot be allocated.
class AllocationError : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

// True on the thread that loaded the library, the only thread on which faults would be
// translated.
bool IsLoadingThread();

}  // namespace capsdb

#endif  // CAPSDB_BASE_ERRORS_H_
