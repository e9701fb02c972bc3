/*
 * Parses a document with libxml2 only to learn whether it is well formed and, if not, what went
 * wrong first. FindXmlProblem holds the process lock throughout and installs CapturedErrors around
 * the parse, so the handler fills a local optional instead of printing. Once the thread's own
 * handlers are back, that optional is trimmed and returned as the problem.
 */
#include "capsdb/xml/xml_check.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>
#include <mutex>

#include "capsdb/base/platform.h"

namespace capsdb {

namespace {

struct ContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Keeps the first error libxml2 raises: later ones ("premature end of data") only follow from it.
template <typename ErrorPointer>
void KeepFirstError(void* context, ErrorPointer error) {
  auto* first = static_cast<std::optional<XmlProblem>*>(context);
  // Warnings rank below XML_ERR_ERROR, so a document that draws nothing else still passes.
  if (first->has_value() || error == nullptr || error->level < XML_ERR_ERROR) return;
  *first = XmlProblem{error->line, error->message ? error->message : ""};
}
void IgnoreGenericError(void* /*context*/, const char* /*format*/, ...) {}

// Routes the calling thread's libxml2 diagnostics to KeepFirstError for a scope.
class CapturedErrors {
 public:
  explicit CapturedErrors(std::optional<XmlProblem>* first)
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    // The handler writes through this pointer, so the optional must outlive the scope.
    xmlSetStructuredErrorFunc(first, KeepFirstError);
  }
  ~CapturedErrors() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

}  // namespace

std::optional<XmlProblem> FindXmlProblem(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return XmlProblem{0, "document too large"};
  std::lock_guard<std::mutex> lock(platform::ProcessLock());
  std::optional<XmlProblem> first;
  bool wellFormed = false;
  {
    // Declared before the context and the tree, so it is destroyed after them and still catches
    // whatever freeing them reports.
    CapturedErrors capture(&first);
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context) return XmlProblem{0, "out of memory"};
    std::unique_ptr<xmlDoc, DocumentDeleter> document(xmlCtxtReadMemory(
        context.get(), bytes.data(), static_cast<int>(bytes.size()), "", nullptr, XML_PARSE_NONET));
    wellFormed = document != nullptr && context->wellFormed;
  }
  // Both are needed: an undeclared namespace prefix raises an error yet leaves wellFormed set.
  if (wellFormed && !first) return std::nullopt;
  XmlProblem problem = first.value_or(XmlProblem{});
  while (!problem.message.empty() &&
         (problem.message.back() == '\n' || problem.message.back() == ' ')) {
    problem.message.pop_back();
  }
  if (problem.message.empty()) problem.message = "not a well-formed XML document";
  return problem;
}

}  // namespace capsdb
