// Steps of a run around the object's creation that the store takes part in: a customisation
// document checked before it may replace the stored one, saved settings applied after creation,
// and the accepted sets of "capsdb set" saved. The caller owns the store, session and report.
#ifndef CAPSDB_TOOLS_CAPSDB_RUN_STEPS_H_
#define CAPSDB_TOOLS_CAPSDB_RUN_STEPS_H_

#include <optional>
#include <ostream>
#include <string>

#include "file_store.h"
#include "report.h"
#include "saved_settings.h"
#include "session.h"

namespace capsdb::tool {

// Reads and checks the document given with --rcf and lets the store answer it to the library
// in place of the stored one, without storing it yet. The failure message, or nothing.
std::optional<std::string> OfferCustomisation(const std::string& path, FileStore& store,
                                              std::string* bytes);

// After the object was created from it: warns on err about names the model lacks, then stores
// the document. The failure message, or nothing.
std::optional<std::string> KeepCustomisation(const std::string& path, const std::string& bytes,
                                             const Session& session, FileStore& store,
                                             std::ostream& err);

// The customisation document in force: the one given, else the stored one, else none.
std::optional<Customisation> CustomisationInForce(const std::optional<std::string>& given,
                                                  FileStore* store);

// Applies the saved settings as validated sets, in order; a refused one is warned about on err
// with its reason and stays saved. Fills report->saved_settings.
void ApplySavedSettings(const SavedSettings& settings, Session& session, Report* report,
                        std::ostream& err);

// Saves the accepted sets of the report (capsdb set) after the saved settings. The failure
// message, or nothing.
std::optional<std::string> SaveAcceptedSets(SavedSettings settings, FileStore& store,
                                            Report* report);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_CAPSDB_RUN_STEPS_H_
