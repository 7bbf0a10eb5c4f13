// The LEB128 and string codecs over a memory stream, against a reading of the same bytes
// done here: values and strings must agree, and so must the first error, word for word.
// Every value and string read is written back in the shortest form and read again; a value
// above 2^32 - 1 is refused by the writer, which then writes nothing.
//
// Input: one byte whose bits, lowest first and repeated, choose a value (0) or a string (1)
// for each read; the rest is the stream.
#include <string>
#include <vector>

#include <vorn/wasm_vm/serialization.hpp>

#include "fuzz.hpp"

namespace {

using Serialization::ArrayOutputStream;
using Serialization::FatalSerializationException;
using Serialization::MemoryInputStream;

const char end_of_stream[] = "expected data but found end of stream";
const char unused_bits[] = "Invalid unsigned LEB encoding: unused bits in final byte must be 0";

// A reading of the stream by the rules of the format. Each read either succeeds or leaves
// the message of its error.
class expected_reader {
 public:
  expected_reader(const uint8_t* data, size_t size) : _p(data), _end(data + size) {}

  bool value(size_t& out, std::string& error, bool& shortest) {
    out = 0;
    const uint8_t* start = _p;
    for (int i = 0; i < 5; ++i) {
      if (_p == _end) return error = end_of_stream, false;
      const uint8_t b = *_p++;
      if (i == 4 && (b & 0xF0)) return error = unused_bits, false;
      out |= static_cast<size_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Shortest unless a byte after the first carries nothing.
    shortest = _p - start == 1 || _p[-1] != 0;
    return true;
  }

  bool string(std::string& out, std::string& error, bool& shortest) {
    size_t n = 0;
    if (!value(n, error, shortest)) return false;
    if (static_cast<size_t>(_end - _p) < n) return error = end_of_stream, false;
    if (n >= 8192) {
      error = "Trying to deserialize string of size : " + std::to_string(n) +
              ", which is over by " + std::to_string(n - 8192) + " bytes";
      return false;
    }
    out.assign(reinterpret_cast<const char*>(_p), n);
    _p += n;
    return true;
  }

  const uint8_t* position() const { return _p; }
  size_t remaining() const { return static_cast<size_t>(_end - _p); }

 private:
  const uint8_t* _p;
  const uint8_t* _end;
};

std::vector<uint8_t> written_value(size_t v) {
  ArrayOutputStream out;
  Serialization::serializeVarUInt32(out, v);
  return out.getBytes();
}

std::vector<uint8_t> written_string(const std::string& s) {
  ArrayOutputStream out;
  Serialization::serialize(out, s);
  return out.getBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t program = data[0];
  const uint8_t* stream_data = data + 1;
  const size_t stream_size = size - 1;
  MemoryInputStream stream(stream_data, stream_size);
  expected_reader expected(stream_data, stream_size);

  for (unsigned step = 0;; ++step) {
    const bool is_string = program >> (step % 8) & 1;
    const uint8_t* start = expected.position();
    std::string error, want;
    size_t want_value = 0;
    bool shortest = false;
    const bool ok = is_string ? expected.string(want, error, shortest)
                              : expected.value(want_value, error, shortest);
    try {
      if (is_string) {
        std::string got = "untouched";
        Serialization::serialize(stream, got);
        FUZZ_CHECK(ok, "read a string where the format says: " + error);
        FUZZ_CHECK(got == want, "read \"" + fuzz::hex(got) + "\" instead of \"" + fuzz::hex(want) + "\"");
        const std::vector<uint8_t> back = written_string(got);
        MemoryInputStream again(back.data(), back.size());
        std::string reread;
        Serialization::serialize(again, reread);
        FUZZ_CHECK(reread == got && again.capacity() == 0);
        if (shortest)
          FUZZ_CHECK(back == std::vector<uint8_t>(start, expected.position()), "a string is written as it was read");
      } else {
        size_t got = 0xdeadbeefdead;
        Serialization::serializeVarUInt32(stream, got);
        FUZZ_CHECK(ok, "read a value where the format says: " + error);
        FUZZ_CHECK(got == want_value, std::to_string(got) + " instead of " + std::to_string(want_value));
        const std::vector<uint8_t> back = written_value(got);
        MemoryInputStream again(back.data(), back.size());
        size_t reread = 0;
        Serialization::serializeVarUInt32(again, reread);
        FUZZ_CHECK(reread == got && again.capacity() == 0);
        if (shortest)
          FUZZ_CHECK(back == std::vector<uint8_t>(start, expected.position()), "a value is written as it was read");
      }
      FUZZ_CHECK(stream.capacity() == expected.remaining(), "the stream and the format disagree on what is left");
    } catch (const FatalSerializationException& e) {
      FUZZ_CHECK(!ok, "refused where the format reads: " + e.message);
      FUZZ_CHECK(e.message == error, "\"" + e.message + "\" instead of \"" + error + "\"");
      break;
    }
    if (stream.capacity() == 0) break;
  }

  // The writer refuses values past 32 bits, whole, and writes nothing.
  fuzz::reader in(data, size);
  size_t big = in.u64();
  if (big > UINT32_MAX) {
    ArrayOutputStream out;
    try {
      Serialization::serializeVarUInt32(out, big);
      FUZZ_FAIL("wrote " + std::to_string(big));
    } catch (const FatalSerializationException& e) {
      FUZZ_CHECK(e.message == "out-of-range value: 0<=" + std::to_string(big) + "<=4294967295", e.message);
      FUZZ_CHECK(out.getBytes().empty());
    }
  }
  return 0;
}
