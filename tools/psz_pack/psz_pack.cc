// psz_pack: packs description sources into a description archive (.psz).
//
// Every input file is stored under its base name; entries are written in byte order of their
// names so that the same inputs always give the same archive. For each model description named
// with --checksum the archive also gets the matching checksum document, which tells the library
// that the description is the one that was shipped.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "capsdb/xml/xml_check.h"
#include "psz_archive.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: psz_pack OUTPUT.psz [--checksum MODEL.psd]... [--] FILE...\n"
    "\n"
    "Writes the ZIP archive OUTPUT.psz holding every FILE under its base name, in byte order\n"
    "of those names. Each FILE must be a well-formed XML document: the first fault stops the\n"
    "packing. OUTPUT.psz is replaced only when the whole archive was written.\n"
    "\n"
    "options:\n"
    "  --checksum MODEL.psd  also store MODEL.chk, a checksum document whose key is the byte\n"
    "                        sum of MODEL.psd (modulo 2^32, hexadecimal); MODEL.psd names one\n"
    "                        of the FILEs by base name or by path; may be repeated\n"
    "  -h, --help            print this text and exit\n"
    "  --                    every later argument is a FILE\n";

struct Options {
  std::string output;
  std::vector<std::string> files;
  std::vector<std::string> checksummed;  // base names of the models to checksum
};

std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool ReadFile(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;  // the stream library reports some read errors by throwing
  }
  return !in.bad();
}

// 0 when the arguments were understood, -1 after printing the help, otherwise the exit status
// to leave with.
int ParseArguments(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return -1;
    } else if (arg == "--checksum") {
      if (i + 1 == argc) {
        std::cerr << "psz_pack: --checksum needs a model file name\n" << kUsage;
        return kExitUsage;
      }
      options->checksummed.push_back(BaseName(argv[++i]));
    } else if (arg.rfind("--checksum=", 0) == 0) {
      options->checksummed.push_back(BaseName(arg.substr(std::string("--checksum=").size())));
    } else {
      std::cerr << "psz_pack: unknown option " << arg << "\n" << kUsage;
      return kExitUsage;
    }
  }
  if (positional.size() < 2) {
    std::cerr << "psz_pack: an output archive and at least one file are needed\n" << kUsage;
    return kExitUsage;
  }
  options->output = positional.front();
  options->files.assign(positional.begin() + 1, positional.end());
  return 0;
}

// Reads the entries, keyed by name so that they come out sorted. False (after a message) on
// unreadable files, documents that are not well-formed XML or clashing names.
bool CollectEntries(const Options& options, std::map<std::string, std::string>* entries) {
  for (const std::string& file : options.files) {
    const std::string name = BaseName(file);
    if (name.empty() || name == "." || name == "..") {
      std::cerr << "psz_pack: " << file << " does not name a file\n";
      return false;
    }
    std::string bytes;
    if (!ReadFile(file, &bytes)) {
      std::cerr << "psz_pack: cannot read " << file << "\n";
      return false;
    }
    // A broken document would only vanish from the archive's model list at load time.
    if (const auto problem = capsdb::FindXmlProblem(bytes)) {
      std::cerr << "psz_pack: " << file << ":" << problem->line << ": " << problem->message << "\n";
      return false;
    }
    if (!entries->emplace(name, std::move(bytes)).second) {
      std::cerr << "psz_pack: two files would both be stored as " << name << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseArguments(argc, argv, &options);
  if (parsed != 0) return parsed < 0 ? 0 : parsed;

  std::map<std::string, std::string> entries;
  if (!CollectEntries(options, &entries)) return kExitFailure;

  const std::set<std::string> models(options.checksummed.begin(), options.checksummed.end());
  std::string error;
  if (!capsdb::tool::WritePszArchive(options.output, std::move(entries), models, &error)) {
    std::cerr << "psz_pack: " << error << "\n";
    return kExitFailure;
  }
  return 0;
}
