// The streams' out-of-line parts, and the "name" section reader and writer.
#include <string>

#include <vorn/wasm_engine/log.hpp>
#include <vorn/wasm_vm/module_names.hpp>
#include <vorn/wasm_vm/serialization.hpp>

namespace Serialization {

bool ArrayOutputStream::canExtendBuffer(size_t) const { return true; }

void ArrayOutputStream::extendBuffer(size_t numBytes) {
  const size_t nextIndex = static_cast<size_t>(next - bytes.data());
  const size_t grown = bytes.size() * 7 / 5 + 32;
  bytes.resize(nextIndex + numBytes > grown ? nextIndex + numBytes : grown);
  next = bytes.data() + nextIndex;
  end = bytes.data() + bytes.size();
}

void MemoryInputStream::getMoreData(size_t) {
  throw FatalSerializationException("expected data but found end of stream");
}

namespace detail {

void throwOutOfRange(uint64_t value, uint64_t min, uint64_t max) {
  throw FatalSerializationException("out-of-range value: " + std::to_string(min) +
                                    "<=" + std::to_string(value) + "<=" + std::to_string(max));
}

void throwUnusedBits() {
  throw FatalSerializationException(
      "Invalid unsigned LEB encoding: unused bits in final byte must be 0");
}

static std::string stringTooLongMessage(size_t size) {
  return "Trying to deserialize string of size : " + std::to_string(size) + ", which is over by " +
         std::to_string(size - (maxStringBytes + 1)) + " bytes";
}

void throwStringTooLong(size_t size) {
  throw FatalSerializationException(stringTooLongMessage(size));
}

}  // namespace detail
}  // namespace Serialization

namespace IR {

using Serialization::FatalSerializationException;

bool findUserSection(const Module& module, const char* name, size_t& outIndex) noexcept {
  for (size_t i = 0; i < module.userSections.size(); ++i) {
    if (module.userSections[i].name == name) {
      outIndex = i;
      return true;
    }
  }
  return false;
}

namespace {

// Reads one function entry: its name, then its local names. Names past the function's
// locals are read all the same, to stay aligned, and dropped. The codec changes its target
// only once a whole string was read, so names go straight into their slots.
void readFunctionNames(Serialization::MemoryInputStream& stream, ModuleNames::Function& function) {
  Serialization::serialize(stream, function.name);
  size_t numLocals = 0;
  Serialization::serializeVarUInt32(stream, numLocals);
  std::string dropped;
  for (size_t j = 0; j < numLocals; ++j)
    Serialization::serialize(stream, j < function.locals.size() ? function.locals[j] : dropped);
}

void logMalformedSection(const FatalSerializationException& exception) {
  Log::printf(Log::Category::debug,
              "FatalSerializationException while deserializing WASM user name section: %s\n",
              exception.message.c_str());
}

// Reads the stored entries into a record's functions one at a time, until the stored count is
// reached or the section proves malformed (which is logged once).
class NameSectionReader {
 public:
  NameSectionReader(const Module& module, size_t numFunctions) : stream_(nullptr, 0) {
    size_t index = 0;
    if (!findUserSection(module, "name", index)) return;
    const UserSection& section = module.userSections[index];
    stream_ = Serialization::MemoryInputStream(section.data.data(), section.data.size());
    try {
      Serialization::serializeVarUInt32(stream_, numEntries_);
      if (numEntries_ > numFunctions) numEntries_ = numFunctions;
    } catch (FatalSerializationException exception) {
      logMalformedSection(exception);
    }
  }

  // Fills function `index` if the section has an entry for it.
  void read(size_t index, ModuleNames::Function& function) {
    if (index >= numEntries_) return;
    try {
      readFunctionNames(stream_, function);
    } catch (FatalSerializationException exception) {
      logMalformedSection(exception);
      numEntries_ = 0;
    }
  }

 private:
  Serialization::MemoryInputStream stream_;
  size_t numEntries_ = 0;
};

}  // namespace

void getModuleNames(const Module& module, ModuleNames& outNames) {
  // Each function's slots are made and filled in one pass, so that a large record is walked
  // once rather than twice.
  std::vector<ModuleNames::Function>& functions = outNames.functions;
  NameSectionReader reader(module, functions.size() + module.functions.size());
  for (size_t i = 0; i < functions.size(); ++i) reader.read(i, functions[i]);
  functions.reserve(functions.size() + module.functions.size());
  auto add = [&](size_t numLocals) {
    ModuleNames::Function function;
    function.locals.resize(numLocals);
    reader.read(functions.size(), function);
    functions.push_back(std::move(function));
  };
  for (const auto& import : module.functions.imports)
    add(module.types[import.type.index]->parameters.size());
  for (const FunctionDef& def : module.functions.defs)
    add(module.types[def.type.index]->parameters.size() + def.nonParameterLocalTypes.size());

  outNames.types.resize(outNames.types.size() + module.types.size());
  outNames.tables.resize(outNames.tables.size() + module.tables.size());
  outNames.memories.resize(outNames.memories.size() + module.memories.size());
  outNames.globals.resize(outNames.globals.size() + module.globals.size());
}

namespace {

// The reader refuses such a name and every name after it, so it is refused here, with the
// reader's words, before the module changes.
void checkReadable(const std::string& name, size_t function, const size_t* local) {
  if (name.size() <= Serialization::maxStringBytes) return;
  std::string where = local ? "local " + std::to_string(*local) + " of function " : "function ";
  throw FatalSerializationException(Serialization::detail::stringTooLongMessage(name.size()) +
                                    " (the name of " + where + std::to_string(function) + ")");
}

}  // namespace

void setModuleNames(Module& module, const ModuleNames& names) {
  // The payload is complete before the module changes, so a refused name leaves it as it was.
  Serialization::ArrayOutputStream stream;
  const size_t numFunctions = names.functions.size();
  Serialization::serializeVarUInt32(stream, numFunctions);
  for (size_t i = 0; i < numFunctions; ++i) {
    const ModuleNames::Function& function = names.functions[i];
    checkReadable(function.name, i, nullptr);
    Serialization::serialize(stream, function.name);
    const size_t numLocals = function.locals.size();
    Serialization::serializeVarUInt32(stream, numLocals);
    for (size_t j = 0; j < numLocals; ++j) {
      checkReadable(function.locals[j], i, &j);
      Serialization::serialize(stream, function.locals[j]);
    }
  }

  size_t sectionIndex = 0;
  if (!findUserSection(module, "name", sectionIndex)) {
    sectionIndex = module.userSections.size();
    module.userSections.push_back(UserSection{"name", {}});
  }
  module.userSections[sectionIndex].data = stream.getBytes();
}

}  // namespace IR
