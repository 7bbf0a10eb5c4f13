/*
 * Derives repeatable digests from labelled text, turns the exception being handled into a message,
 * and gathers JSON vectors in memory until they are written out as one file. Failed checks throw
 * through require, so add stops a bad vector before storing it. write then emits the stored
 * vectors in the order they were added.
 */
#include "vectors.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>

#include <vorn/core/exception_base.hpp>

namespace conformance {

vorn::sha256 seeded(const std::string& label, unsigned i) {
  return vorn::sha256::hash("vorn conformance vectors/" + label + "/" + std::to_string(i));
}

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

vorn::sha256 digest(const std::string& hex64) {
  const std::vector<unsigned char> b = vorn::testing::unhex(hex64);
  if (b.size() != 32) throw std::invalid_argument("not 32 bytes: " + hex64);
  vorn::sha256 d;
  std::copy(b.begin(), b.end(), reinterpret_cast<unsigned char*>(d.data()));
  return d;
}

std::string dec(uint64_t v) { return std::to_string(v); }

std::string current_message() {
  try {
    // Rethrowing a null exception_ptr is undefined, so with nothing being handled this falls
    // through to the empty string.
    if (std::current_exception()) std::rethrow_exception(std::current_exception());
  } catch (const vorn::exception& e) {
    return e.get_log().empty() ? e.name() : e.get_log().front().get_message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "";
}

std::string hex_text_refusal(const std::string& message) {
  // Any message without this phrase, even an empty one, counts as "digit".
  return message.find("must be 64 hex digits") != std::string::npos ? "length" : "digit";
}

vector_file::vector_file(std::string name, std::string description)
    : _name(std::move(name)), _description(std::move(description)) {}

void vector_file::add(json v) {
  // contains comes first because operator[] on a non-const json would insert a null "id" where
  // none exists.
  require(v.contains("id") && v["id"].is_string(), _name + ": a vector without an id");
  const std::string id = v["id"];
  require(std::find(_ids.begin(), _ids.end(), id) == _ids.end(), _name + ": repeated id " + id);
  _ids.push_back(id);
  _vectors.push_back(std::move(v));
}

void vector_file::write(const std::filesystem::path& dir) const {
  std::ofstream out(dir / _name, std::ios::binary | std::ios::trunc);
  out << "{\n  \"description\": " << json(_description).dump() << ",\n  \"vectors\": [\n";
  for (size_t i = 0; i < _vectors.size(); ++i)
    out << "    " << _vectors[i].dump() << (i + 1 < _vectors.size() ? ",\n" : "\n");
  out << "  ]\n}\n";
  // Closing flushes the buffer, so a late write error sets the stream's fail state before the
  // check below reads it.
  out.close();
  require(static_cast<bool>(out), "cannot write " + (dir / _name).string());
}

}  // namespace conformance
