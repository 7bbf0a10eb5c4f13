// The "name" section reader and writer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorn/wasm_vm/module_names.hpp>
#include <vorn/wasm_vm/serialization.hpp>

#include "../log_capture.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using IR::ModuleNames;
using IR::ValueType;

const std::string kLogFormatStart =
    "FatalSerializationException while deserializing WASM user name section: ";

// Two imported functions (1 and 2 parameters), then three defined ones with 0, 1 and 2
// parameters and 1, 0 and 3 further locals; two tables, one memory, three globals.
IR::Module sampleModule() {
  IR::Module m;
  // The functions below refer to these types by index: {2} is the one without parameters.
  m.types = {IR::FunctionType::get(IR::ResultType::none, {ValueType::i32}),
             IR::FunctionType::get(IR::ResultType::i32, {ValueType::i32, ValueType::i64}),
             IR::FunctionType::get(IR::ResultType::none)};
  m.functions.imports = {{{0}, "env", "a"}, {{1}, "env", "b"}};
  m.functions.defs = {{{2}, {ValueType::i32}, {}},
                      {{0}, {}, {}},
                      {{1}, {ValueType::f32, ValueType::f64, ValueType::i64}, {}}};
  // Only the number of tables, memories and globals matters here, so their entries keep default
  // values.
  m.tables.imports.resize(1);
  m.tables.defs.resize(1);
  m.memories.defs.resize(1);
  m.globals.imports.resize(2);
  m.globals.defs.resize(1);
  return m;
}

ModuleNames read(const IR::Module& m) {
  ModuleNames names;
  IR::getModuleNames(m, names);
  return names;
}

std::vector<std::string> functionNames(const ModuleNames& names) {
  std::vector<std::string> out;
  for (const auto& f : names.functions) out.push_back(f.name);
  return out;
}

// One byte is a complete LEB128 length only below 128, so this helper is for short strings; longer
// ones need their length bytes written by hand.
void appendString(Bytes& b, const std::string& s) {
  b.push_back(static_cast<uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

TEST(GetModuleNames, WithoutSectionGivesAnEmptySlotForEverything) {
  vorn::testing::LogCapture log;
  ModuleNames names = read(sampleModule());
  EXPECT_EQ(names.types.size(), 3u);
  EXPECT_EQ(names.tables.size(), 2u);
  EXPECT_EQ(names.memories.size(), 1u);
  EXPECT_EQ(names.globals.size(), 3u);
  ASSERT_EQ(names.functions.size(), 5u);
  std::vector<size_t> locals;
  for (const auto& f : names.functions) {
    EXPECT_EQ(f.name, "");
    for (const auto& l : f.locals) EXPECT_EQ(l, "");
    locals.push_back(f.locals.size());
  }
  // Parameters come first among the locals, then the declared ones: 1, 2, 0 + 1, 1 + 0 and 2 + 3.
  EXPECT_EQ(locals, (std::vector<size_t>{1, 2, 1, 1, 5}));
  // A module without the section is normal and must not be logged as an error.
  EXPECT_TRUE(log.lines.empty());
}

TEST(SetModuleNames, WritesTheDocumentedPayload) {
  IR::Module m;
  ModuleNames names;
  // The module has no functions at all: the writer goes by the entries in `names`, not by the
  // module.
  names.functions.resize(1);
  names.functions[0].name = "f";
  names.functions[0].locals = {"a", ""};
  IR::setModuleNames(m, names);
  ASSERT_EQ(m.userSections.size(), 1u);
  EXPECT_EQ(m.userSections[0].name, "name");
  // One function; a name of length 1, "f"; two locals; a name of length 1, "a"; then length 0 for
  // the empty name, which is written out so that later locals keep their positions.
  EXPECT_EQ(m.userSections[0].data, (Bytes{0x01, 0x01, 0x66, 0x02, 0x01, 0x61, 0x00}));
}

TEST(ModuleNames, RoundTripInIndexSpaceOrderImportsFirst) {
  IR::Module m = sampleModule();
  // An unrelated section, which must stay in front when the name section is appended.
  m.userSections.push_back({"other", {1, 2, 3}});
  ModuleNames names = read(m);
  const char* functionNamesIn[] = {"imp0", "imp1", "def0", "", "def2"};
  for (size_t i = 0; i < 5; ++i) {
    names.functions[i].name = functionNamesIn[i];
    for (size_t j = 0; j < names.functions[i].locals.size(); ++j)
      names.functions[i].locals[j] = std::to_string(i * 10 + j);
  }
  names.functions[4].locals[3] = "";
  // The explicit length of 10 keeps the embedded zero byte. Names are plain bytes here: neither
  // that zero nor the invalid UTF-8 byte 0xFF may cut or change one.
  names.functions[4].locals[1] = std::string("with\0zero\xff", 10);
  // The payload has no place for type names, so this one has to read back empty.
  names.types[0] = "not written";

  IR::setModuleNames(m, names);
  ASSERT_EQ(m.userSections.size(), 2u);
  EXPECT_EQ(m.userSections[1].name, "name");  // appended at the end
  ModuleNames back = read(m);
  EXPECT_EQ(functionNames(back), functionNames(names));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(back.functions[i].locals, names.functions[i].locals);
  EXPECT_EQ(back.types[0], "");

  // A second write replaces the payload of the section it appended.
  names.functions[0].name = "again";
  IR::setModuleNames(m, names);
  ASSERT_EQ(m.userSections.size(), 2u);
  EXPECT_EQ(read(m).functions[0].name, "again");
}

TEST(GetModuleNames, ReadsOnlyAsManyEntriesAsTheModuleHasFunctions) {
  struct Case {
    const char* what;
    Bytes payload;
    std::vector<std::string> names;
  };
  // Announces seven functions where the module has five. Five complete entries follow, each a name
  // and a local count of zero.
  Bytes seven = {0x07};
  for (const char* n : {"a", "b", "c", "d", "e"}) {
    appendString(seven, n);
    seven.push_back(0x00);
  }
  seven.insert(seven.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // malformed, never reached
  // The first function lists three locals but has room for one. The reader must still consume the
  // two surplus names, or it would take "dropped" for the start of the next function and miss "b".
  Bytes extraLocals = {0x02};
  appendString(extraLocals, "a");
  extraLocals.push_back(0x03);  // the first import has one local
  for (const char* n : {"x", "dropped", "dropped too"}) appendString(extraLocals, n);
  appendString(extraLocals, "b");
  extraLocals.push_back(0x00);
  const Case cases[] = {
      {"count zero", {0x00, 0xFF, 0xFF}, {"", "", "", "", ""}},
      {"count above the functions", seven, {"a", "b", "c", "d", "e"}},
      {"extra local names", extraLocals, {"a", "b", "", "", ""}},
  };
  for (const Case& c : cases) {
    vorn::testing::LogCapture log;
    IR::Module m = sampleModule();
    m.userSections.push_back({"name", c.payload});
    ModuleNames names = read(m);
    EXPECT_EQ(functionNames(names), c.names) << c.what;
    // Surplus entries are dropped silently; only malformed data is logged.
    EXPECT_TRUE(log.lines.empty()) << c.what;
    // `c` refers to an element of `cases`, so comparing the pointers is enough to pick out the
    // third case.
    if (c.what == cases[2].what) {
      EXPECT_EQ(names.functions[0].locals, std::vector<std::string>{"x"});
    }
  }
}

TEST(GetModuleNames, MalformedSectionIsLoggedOnceAndKeepsWhatWasRead) {
  // Five functions are announced, but the data ends in the third name, which claims four bytes and
  // has two.
  Bytes payload = {0x05};
  appendString(payload, "f0");
  payload.insert(payload.end(), {0x01, 0x01, 'p'});
  appendString(payload, "f1");
  payload.push_back(0x00);
  payload.insert(payload.end(), {0x04, 'f', '2'});  // cut inside the third name

  Bytes tooLong = {0x01};
  appendString(tooLong, "f0");
  // One local whose length is the LEB128 pair 0x80 0x40, that is 0 + 64 * 128 = 8192.
  tooLong.insert(tooLong.end(), {0x01, 0x80, 0x40});
  tooLong.insert(tooLong.end(), 8192, 'x');

  // In the second case the length takes five LEB128 bytes. The first four give 28 bits, so the
  // last may add only 4 of the 32, and 0x7F sets 7.
  const std::pair<Bytes, std::string> cases[] = {
      {payload, "expected data but found end of stream"},
      {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       "Invalid unsigned LEB encoding: unused bits in final byte must be 0"},
      {tooLong, "Trying to deserialize string of size : 8192, which is over by 0 bytes"},
  };
  for (const auto& [bytes, message] : cases) {
    vorn::testing::LogCapture log;
    IR::Module m = sampleModule();
    m.userSections.push_back({"name", bytes});
    ModuleNames names = read(m);
    // Reading stops at the first error, and the exception ends up as this one log line instead of
    // reaching the caller.
    ASSERT_EQ(log.lines.size(), 1u) << message;
    EXPECT_EQ(log.lines[0], kLogFormatStart + message + "\n");
    EXPECT_EQ(log.categories[0], Log::Category::debug);
    ASSERT_EQ(names.functions.size(), 5u);
    // The entries finished before the cut survive, including the local "p"; the third function
    // keeps its empty name.
    if (bytes == payload) {
      EXPECT_EQ(functionNames(names), (std::vector<std::string>{"f0", "f1", "", "", ""}));
      EXPECT_EQ(names.functions[0].locals, std::vector<std::string>{"p"});
    }
  }
}

TEST(ModuleNames, TheFirstOfTwoNameSectionsIsReadAndWritten) {
  IR::Module m = sampleModule();
  Bytes first = {0x01}, second = {0x01};
  appendString(first, "first");
  first.push_back(0x00);
  appendString(second, "second");
  second.push_back(0x00);
  // "names" holds a well-formed payload naming a function "x", so a lookup that matched only a
  // prefix would read the wrong section.
  m.userSections = {{"names", {0x01, 0x01, 'x', 0x00}}, {"name", first}, {"name", second}};
  // A start value that is no valid index here, so the next check proves that the lookup stored its
  // result.
  size_t index = 99;
  EXPECT_TRUE(IR::findUserSection(m, "name", index));
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(IR::findUserSection(m, "nam", index));
  // A failed lookup leaves the index as it was.
  EXPECT_EQ(index, 1u);

  EXPECT_EQ(read(m).functions[0].name, "first");
  ModuleNames names = read(m);
  names.functions[0].name = "rewritten";
  IR::setModuleNames(m, names);
  ASSERT_EQ(m.userSections.size(), 3u);
  EXPECT_EQ(read(m).functions[0].name, "rewritten");
  // Rewriting changes the section that is read and leaves the later duplicate byte for byte.
  EXPECT_EQ(m.userSections[2].data, second);
}

// The message of the FatalSerializationException that setModuleNames throws.
std::string refusal(IR::Module& m, const ModuleNames& names) {
  // Only this exception type is turned into text; another one would escape and fail the calling
  // test.
  try {
    IR::setModuleNames(m, names);
  } catch (const Serialization::FatalSerializationException& e) {
    return e.message;
  }
  return "no error";
}

TEST(SetModuleNames, RefusesANameTheReaderWouldDropAndLeavesTheModuleAlone) {
  ModuleNames names = read(sampleModule());
  names.functions[0].name = "kept";
  names.functions[3].locals[0] = std::string(8191, 'x');  // the longest readable name

  IR::Module fresh = sampleModule();
  IR::setModuleNames(fresh, names);
  EXPECT_EQ(read(fresh).functions[3].locals[0].size(), 8191u);

  // One byte above the longest readable name. A size must stay below 8192, which is why the
  // message speaks of being over by 0 bytes.
  names.functions[4].locals[2] = std::string(8192, 'y');
  for (bool hasSection : {false, true}) {
    IR::Module m = sampleModule();
    if (hasSection) IR::setModuleNames(m, read(m));
    // A copy taken before the refused write, to show that neither a new section nor a partial
    // payload is left behind.
    const std::vector<IR::UserSection> before = m.userSections;
    EXPECT_EQ(refusal(m, names),
              "Trying to deserialize string of size : 8192, which is over by 0 bytes "
              "(the name of local 2 of function 4)");
    ASSERT_EQ(m.userSections.size(), before.size());
    if (hasSection) {
      EXPECT_EQ(m.userSections[0].data, before[0].data);
    }
  }

  // With the long local gone, the function name set next is the only one to refuse.
  names.functions[4].locals[2].clear();
  // 10000 - 8192 gives the 1808 bytes in the message. For a function's own name, the message
  // mentions no local.
  names.functions[1].name = std::string(10000, 'z');
  IR::Module m;
  EXPECT_EQ(refusal(m, names),
            "Trying to deserialize string of size : 10000, which is over by 1808 bytes "
            "(the name of function 1)");
  EXPECT_TRUE(m.userSections.empty());
}

}  // namespace
