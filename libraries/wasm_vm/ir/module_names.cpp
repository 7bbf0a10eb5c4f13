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
  throw FatalSerializationException("out-of-range value: " + std::to_string(min) + "<=" +
                                    std::to_string(value) + "<=" + std::to_string(max));
}

void throwUnusedBits() {
  throw FatalSerializationException("Invalid unsigned LEB encoding: unused bits in final byte must be 0");
}

static std::string stringTooLongMessage(size_t size) {
  return "Trying to deserialize string of size : " + std::to_string(size) + ", which is over by " +
         std::to_string(size - (maxStringBytes + 1)) + " bytes";
}

void throwStringTooLong(size_t size) { throw FatalSerializationException(stringTooLongMessage(size)); }

}  // namespace detail
}  // namespace Serialization

namespace IR {

using Serialization::FatalSerializationException;

bool findUserSection(const Module& module, const char* name, size_t& outIndex) {
  for (size_t i = 0; i < module.userSections.size(); ++i) {
    if (module.userSections[i].name == name) {
      outIndex = i;
      return true;
    }
  }
  return false;
}

void getModuleNames(const Module& module, ModuleNames& outNames) {
  for (const auto& import : module.functions.imports) {
    ModuleNames::Function function;
    function.locals.resize(module.types[import.type.index]->parameters.size());
    outNames.functions.push_back(std::move(function));
  }
  for (const FunctionDef& def : module.functions.defs) {
    ModuleNames::Function function;
    function.locals.resize(module.types[def.type.index]->parameters.size() +
                           def.nonParameterLocalTypes.size());
    outNames.functions.push_back(std::move(function));
  }
  outNames.types.resize(outNames.types.size() + module.types.size());
  outNames.tables.resize(outNames.tables.size() + module.tables.size());
  outNames.memories.resize(outNames.memories.size() + module.memories.size());
  outNames.globals.resize(outNames.globals.size() + module.globals.size());

  size_t sectionIndex = 0;
  if (!findUserSection(module, "name", sectionIndex)) return;
  const UserSection& section = module.userSections[sectionIndex];
  Serialization::MemoryInputStream stream(section.data.data(), section.data.size());
  try {
    size_t numFunctions = 0;
    Serialization::serializeVarUInt32(stream, numFunctions);
    if (numFunctions > outNames.functions.size()) numFunctions = outNames.functions.size();
    for (size_t i = 0; i < numFunctions; ++i) {
      ModuleNames::Function& function = outNames.functions[i];
      Serialization::serialize(stream, function.name);
      size_t numLocals = 0;
      Serialization::serializeVarUInt32(stream, numLocals);
      for (size_t j = 0; j < numLocals; ++j) {
        // Names past the function's locals are read all the same, to stay aligned.
        std::string localName;
        Serialization::serialize(stream, localName);
        if (j < function.locals.size()) function.locals[j] = std::move(localName);
      }
    }
  } catch (FatalSerializationException exception) {
    Log::printf(Log::Category::debug,
                "FatalSerializationException while deserializing WASM user name section: %s\n",
                exception.message.c_str());
  }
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
  for (size_t i = 0; i < names.functions.size(); ++i) {
    checkReadable(names.functions[i].name, i, nullptr);
    for (size_t j = 0; j < names.functions[i].locals.size(); ++j)
      checkReadable(names.functions[i].locals[j], i, &j);
  }

  size_t sectionIndex = 0;
  if (!findUserSection(module, "name", sectionIndex)) {
    sectionIndex = module.userSections.size();
    module.userSections.push_back(UserSection{"name", {}});
  }

  Serialization::ArrayOutputStream stream;
  const size_t numFunctions = names.functions.size();
  Serialization::serializeVarUInt32(stream, numFunctions);
  for (const ModuleNames::Function& function : names.functions) {
    Serialization::serialize(stream, function.name);
    const size_t numLocals = function.locals.size();
    Serialization::serializeVarUInt32(stream, numLocals);
    for (const std::string& local : function.locals) Serialization::serialize(stream, local);
  }
  module.userSections[sectionIndex].data = stream.getBytes();
}

}  // namespace IR
