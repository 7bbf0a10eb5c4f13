// The "name" section read into a module's names and written back.
//
// Input: the module's shape, then the section's payload:
//   byte 0      bits 0-1: function types (1 to 4); bits 2-3: imported functions (0 to 3);
//               bits 4-6: defined functions (0 to 7); bit 7: a second "name" section and
//               an unrelated one, which neither operation may touch
//   then        per type one byte (parameter count, 0 to 3); per imported function one byte
//               (its type); per defined function one byte (bits 0-1 its type, bits 2-4 its
//               other locals); one byte of table, memory and global counts (2 bits each)
//   the rest    the payload
//
// Reading is checked against a reading done here by the rules of the format: the stored
// count, lowered to the module's functions, then per function its name and local names,
// extra local names read and dropped, and at the first error one log line and no more
// names. Writing back gives a payload that reads back to the same names, and writing those
// again gives the same bytes; a payload in exactly the writer's form is written back as it
// was read.
#include <string>
#include <vector>

#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_vm/module_names.hpp>

#include "fuzz.hpp"

namespace {

using Serialization::FatalSerializationException;
using Serialization::MemoryInputStream;

std::vector<std::string>& log_lines() {
  static std::vector<std::string> lines;
  static const bool installed = (Log::setSink([](Log::Category category, const std::string& line) {
                                   FUZZ_CHECK(category == Log::Category::debug);
                                   lines.push_back(line);
                                 }),
                                 true);
  (void)installed;
  return lines;
}

// The payload read by the rules of the format into `names`, which has the module's slots.
// Returns the error's message, or "" when there was none; `canonical` is set when the payload
// is exactly what the writer makes of the names read.
std::string read_expected(const std::vector<uint8_t>& payload, IR::ModuleNames& names,
                          bool& canonical) {
  MemoryInputStream in(payload.data(), payload.size());
  canonical = true;
  auto shortest = [&](size_t v, size_t before) {
    size_t n = 1;
    while (v >>= 7) ++n;
    return before - in.capacity() == n;
  };
  auto value = [&] {
    size_t v = 0;
    const size_t before = in.capacity();
    Serialization::serializeVarUInt32(in, v);
    canonical = canonical && shortest(v, before);
    return v;
  };
  // The codecs are fuzzed on their own; here they only read.
  auto string = [&](std::string& out) {
    const size_t before = in.capacity();
    Serialization::serialize(in, out);
    size_t n = out.size();
    size_t prefix = 1;
    while (n >>= 7) ++prefix;
    canonical = canonical && before - in.capacity() == prefix + out.size();
  };
  try {
    size_t count = value();
    canonical = canonical && count == names.functions.size();
    if (count > names.functions.size()) count = names.functions.size();
    for (size_t i = 0; i < count; ++i) {
      IR::ModuleNames::Function& f = names.functions[i];
      string(f.name);
      const size_t locals = value();
      canonical = canonical && locals == f.locals.size();
      for (size_t j = 0; j < locals; ++j) {
        std::string name;
        string(name);
        if (j < f.locals.size()) f.locals[j] = std::move(name);
      }
    }
    canonical = canonical && in.capacity() == 0;
    return "";
  } catch (const FatalSerializationException& e) {
    canonical = false;
    return e.message;
  }
}

bool same_functions(const IR::ModuleNames& a, const IR::ModuleNames& b) {
  if (a.functions.size() != b.functions.size()) return false;
  for (size_t i = 0; i < a.functions.size(); ++i)
    if (a.functions[i].name != b.functions[i].name ||
        a.functions[i].locals != b.functions[i].locals)
      return false;
  return true;
}

const std::vector<uint8_t>& first_name_section(const IR::Module& module) {
  size_t index = 0;
  FUZZ_CHECK(IR::findUserSection(module, "name", index));
  return module.userSections[index].data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reader in(data, size);
  const uint8_t shape = in.byte();
  const size_t types = 1 + (shape & 3), imports = (shape >> 2) & 3, defs = (shape >> 4) & 7;
  const bool extra_sections = shape >> 7;

  IR::Module module;
  for (size_t i = 0; i < types; ++i)
    module.types.push_back(IR::FunctionType::get(
        IR::ResultType::none, std::vector<IR::ValueType>(in.byte() % 4, IR::ValueType::i32)));
  for (size_t i = 0; i < imports; ++i) {
    IR::Import<IR::IndexedFunctionType> import;
    import.type.index = static_cast<uint32_t>(in.byte() % types);
    module.functions.imports.push_back(import);
  }
  for (size_t i = 0; i < defs; ++i) {
    const uint8_t b = in.byte();
    IR::FunctionDef def;
    def.type.index = static_cast<uint32_t>((b & 3) % types);
    def.nonParameterLocalTypes.assign((b >> 2) & 7, IR::ValueType::i64);
    module.functions.defs.push_back(def);
  }
  const uint8_t counts = in.byte();
  module.tables.defs.resize(counts & 3);
  module.memories.imports.resize((counts >> 2) & 3);
  module.globals.defs.resize((counts >> 4) & 3);
  module.globals.imports.resize((counts >> 6) & 3);

  const std::vector<char> rest = in.rest_bytes();
  const std::vector<uint8_t> payload(rest.begin(), rest.end());
  if (extra_sections) module.userSections.push_back({"nam", {1, 2, 3}});
  module.userSections.push_back({"name", payload});
  if (extra_sections) module.userSections.push_back({"name", {0}});
  const std::vector<IR::UserSection> sections_before = module.userSections;

  // The slots every module gets, named or not.
  IR::ModuleNames expected;
  for (const auto& import : module.functions.imports)
    expected.functions.push_back(
        {"", std::vector<std::string>(module.types[import.type.index]->parameters.size())});
  for (const auto& def : module.functions.defs)
    expected.functions.push_back(
        {"", std::vector<std::string>(module.types[def.type.index]->parameters.size() +
                                      def.nonParameterLocalTypes.size())});
  bool canonical = false;
  const std::string error = read_expected(payload, expected, canonical);

  std::vector<std::string>& lines = log_lines();
  lines.clear();
  IR::ModuleNames names;
  IR::getModuleNames(module, names);
  FUZZ_CHECK(same_functions(names, expected), "the names differ from those the payload holds");
  FUZZ_CHECK(names.types.size() == types && names.tables.size() == module.tables.size() &&
             names.memories.size() == module.memories.size() && names.globals.size() == module.globals.size());
  if (error.empty()) {
    FUZZ_CHECK(lines.empty(), "logged a well-formed payload: " + (lines.empty() ? "" : lines[0]));
  } else {
    FUZZ_CHECK(lines.size() == 1, std::to_string(lines.size()) + " log lines for one malformed payload");
    FUZZ_CHECK(lines[0] == "FatalSerializationException while deserializing WASM user name section: " + error + "\n",
               lines[0]);
  }
  FUZZ_CHECK(module.userSections.size() == sections_before.size(), "reading changed the module");

  IR::setModuleNames(module, names);
  FUZZ_CHECK(module.userSections.size() == sections_before.size(), "writing added a section to a module that had one");
  for (size_t i = 0; i < module.userSections.size(); ++i) {
    FUZZ_CHECK(module.userSections[i].name == sections_before[i].name);
    if (i != (extra_sections ? 1u : 0u))
      FUZZ_CHECK(module.userSections[i].data == sections_before[i].data, "writing changed another section");
  }
  const std::vector<uint8_t> written = first_name_section(module);
  if (canonical)
    FUZZ_CHECK(written == payload, "a payload in the writer's form was not written back as it was");

  lines.clear();
  IR::ModuleNames again;
  IR::getModuleNames(module, again);
  FUZZ_CHECK(lines.empty(), "the written payload is malformed: " + (lines.empty() ? "" : lines[0]));
  FUZZ_CHECK(same_functions(again, names), "the written payload reads back to other names");
  IR::setModuleNames(module, again);
  FUZZ_CHECK(first_name_section(module) == written, "writing the same names twice gave different bytes");

  // A module without the section gets one, at the end, with the same payload.
  IR::Module bare = module;
  bare.userSections.clear();
  bare.userSections.push_back({"other", {}});
  IR::setModuleNames(bare, names);
  FUZZ_CHECK(bare.userSections.size() == 2 && bare.userSections[1].name == "name" &&
             bare.userSections[1].data == written);
  return 0;
}
