/*
 * Checks how faults and failures surface as C++ exceptions, using tables of inputs and expected
 * results. A fault code goes through TranslateStructuredException, which throws, and the tests
 * look at the thrown class, its code and its texts; StructuredCodeForSignal derives such codes
 * from a POSIX signal and its signal code. The library's own error classes are caught through
 * their standard base classes. The tests share no state, so they can run in any order.
 */
#include "capsdb/base/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <typeinfo>

namespace capsdb {
namespace {

// The two derived classes have different texts: for 0xC0000094 what() gives "divide by zero",
// while message() still gives the text with the hex code. For other codes both give the hex text,
// without leading zeros, so 1 shows as 0x1.
TEST(ErrorsTranslator, ThrowsTheClassOfTheFaultCode) {
  enum Kind { kAccessViolation, kDivideByZero, kOther };
  struct Case {
    uint32_t code;
    Kind kind;
    const char* what;
    const char* message;
  } const kCases[] = {
      {0xC0000005u, kAccessViolation, "access violation",
       "unspecified Structured Exception0xc0000005\n"},
      {0xC000008Eu, kDivideByZero, "divide by zero",
       "unspecified Structured Exception0xc000008e\n"},
      {0xC0000094u, kDivideByZero, "divide by zero",
       "unspecified Structured Exception0xc0000094\n"},
      {0xC0000096u, kOther, "unspecified Structured Exception0xc0000096\n",
       "unspecified Structured Exception0xc0000096\n"},
      {0x80000003u, kOther, "unspecified Structured Exception0x80000003\n",
       "unspecified Structured Exception0x80000003\n"},
      {0x1u, kOther, "unspecified Structured Exception0x1\n",
       "unspecified Structured Exception0x1\n"},
  };
  for (const Case& c : kCases) {
    try {
      TranslateStructuredException(c.code);
      ADD_FAILURE() << "no exception for " << c.code;
    } catch (const structured_exception& e) {
      // Catching by reference keeps the dynamic type, so typeid names the derived class; a catch
      // by value would slice it to structured_exception.
      const std::type_info& thrown = typeid(e);
      const std::type_info& expected = c.kind == kAccessViolation ? typeid(access_violation)
                                       : c.kind == kDivideByZero  ? typeid(divide_by_zero)
                                                                  : typeid(structured_exception);
      EXPECT_EQ(thrown, expected) << c.code;
      EXPECT_EQ(e.code(), c.code);
      EXPECT_STREQ(e.what(), c.what);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(ErrorsTranslator, FaultsAreCaughtAsStandardExceptions) {
  try {
    TranslateStructuredException(0xC0000094u);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "divide by zero");
    return;
  }
  ADD_FAILURE() << "not caught as std::exception";
}

// The signal code matters as well as the signal: SIGFPE splits into integer and floating-point
// division. Pairs without a fault code of their own get 0xE0000000 with the signal number in the
// low bits, so FPE_FLTOVF gives 0xE0000008, SIGFPE being 8.
TEST(ErrorsTranslator, SignalsMapToFaultCodes) {
  struct Case {
    int signal_number;
    int signal_code;
    uint32_t fault_code;
  } const kCases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, 0xC0000005u},
      {SIGBUS, BUS_ADRALN, 0xC0000005u},   {SIGFPE, FPE_INTDIV, 0xC0000094u},
      {SIGFPE, FPE_FLTDIV, 0xC000008Eu},   {SIGFPE, FPE_FLTOVF, 0xE0000000u | SIGFPE},
      {SIGILL, ILL_PRVOPC, 0xC0000096u},   {SIGILL, ILL_ILLOPC, 0xE0000000u | SIGILL},
      {SIGTRAP, 0, 0xE0000000u | SIGTRAP}, {SIGABRT, 0, 0xE0000000u | SIGABRT},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(StructuredCodeForSignal(c.signal_number, c.signal_code), c.fault_code)
        << "signal " << c.signal_number << " code " << c.signal_code;
  }
}

TEST(ErrorsCapsDBError, CarriesItsText) {
  EXPECT_STREQ(CapsDBError().what(), "");
  EXPECT_STREQ(CapsDBError("[Session]Bad CommunityName\n").what(), "[Session]Bad CommunityName\n");
  try {
    throw CapsDBError("[Session]Cannot allocate memories\n");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[Session]Cannot allocate memories\n");
  }
}

TEST(ErrorsAllocationError, IsABadAllocWithTheLibraryText) {
  try {
    throw AllocationError();
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "allocation error\n");
    return;
  }
  ADD_FAILURE() << "not caught as std::bad_alloc";
}

TEST(ErrorsLifecycle, RecognisesTheLoadingThread) {
  // The test program loads the library on its main thread, which also runs the tests.
  EXPECT_TRUE(IsLoadingThread());
  // Starts as true so that the check fails unless the thread really stores false; join() finishes
  // that write before it is read.
  bool other_thread = true;
  std::thread([&] { other_thread = IsLoadingThread(); }).join();
  EXPECT_FALSE(other_thread);
}

}  // namespace
}  // namespace capsdb
