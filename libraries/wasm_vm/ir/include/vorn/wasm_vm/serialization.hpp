#pragma once
// Byte streams and the two primitive codecs of the WebAssembly binary format: 32-bit unsigned
// LEB128 numbers and length-prefixed strings. Each codec is one function for both directions:
// given an input stream it decodes into its argument, given an output stream it encodes it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Serialization {

/// Malformed serialized data. Deliberately not a std::exception: catch it by its type.
struct FatalSerializationException {
  /// What was wrong, e.g. "expected data but found end of stream".
  std::string message;

  /// An exception carrying `inMessage`.
  explicit FatalSerializationException(std::string&& inMessage) : message(std::move(inMessage)) {}
};

/// A sink of bytes written through `advance`.
class OutputStream {
 public:
  /// A pointer to `numBytes` writable bytes; the cursor moves past them. Throws
  /// std::runtime_error ("quarn assert: next + numBytes <= end") when `extendBuffer` left too
  /// little room, and whatever `extendBuffer` throws.
  uint8_t* advance(size_t numBytes) {
    if (static_cast<size_t>(end - next) < numBytes) extendBuffer(numBytes);
    if (static_cast<size_t>(end - next) < numBytes)
      throw std::runtime_error("quarn assert: next + numBytes <= end");
    uint8_t* data = next;
    next += numBytes;
    return data;
  }

 protected:
  OutputStream() : next(nullptr), end(nullptr) {}
  ~OutputStream() = default;

  /// Called when fewer than `numBytes` bytes remain; must leave room for `numBytes` at `next`.
  virtual void extendBuffer(size_t numBytes) = 0;

  uint8_t* next;  ///< where the next byte goes
  uint8_t* end;   ///< one past the last writable byte
};

/// An output stream into a growing vector.
class ArrayOutputStream : public OutputStream {
 public:
  ArrayOutputStream() = default;

  /// The bytes written, handed over by move: `std::vector<uint8_t> v = s.getBytes();`. The
  /// stream is finished afterwards. Never throws.
  [[nodiscard]] std::vector<uint8_t>&& getBytes() noexcept {
    bytes.resize(static_cast<size_t>(next - bytes.data()));
    next = nullptr;
    end = nullptr;
    return std::move(bytes);
  }

  /// Always true: the vector can always grow (or throw std::bad_alloc).
  [[nodiscard]] virtual bool canExtendBuffer(size_t numBytes) const;

 protected:
  /// Grows the vector to the larger of the bytes needed and 7/5 of its size plus 32, so that
  /// appending is amortised constant time. Throws std::bad_alloc.
  void extendBuffer(size_t numBytes) override;

  /// The buffer; its bytes before `next` are those written.
  std::vector<uint8_t> bytes;
};

/// A source of bytes read through `advance`. It never owns them.
class InputStream {
 public:
  /// A pointer to `numBytes` readable bytes; the cursor moves past them. Throws what
  /// `getMoreData` throws when they are not there.
  const uint8_t* advance(size_t numBytes) {
    if (static_cast<size_t>(end - next) < numBytes) getMoreData(numBytes);
    const uint8_t* data = next;
    next += numBytes;
    return data;
  }

  /// The number of bytes still to be read.
  [[nodiscard]] virtual size_t capacity() const = 0;

 protected:
  /// A stream over the bytes from `inNext` up to `inEnd`.
  InputStream(const uint8_t* inNext, const uint8_t* inEnd) : next(inNext), end(inEnd) {}
  ~InputStream() = default;

  /// Called when fewer than `numBytes` bytes remain; must make them available or throw.
  virtual void getMoreData(size_t numBytes) = 0;

  const uint8_t* next;  ///< the next byte to read
  const uint8_t* end;   ///< one past the last byte
};

/// An input stream over a block of memory that the caller keeps alive meanwhile.
class MemoryInputStream final : public InputStream {
 public:
  /// A stream over the `numBytes` bytes at `begin`.
  MemoryInputStream(const uint8_t* begin, size_t numBytes) : InputStream(begin, begin + numBytes) {}

  [[nodiscard]] size_t capacity() const override { return static_cast<size_t>(end - next); }

 protected:
  /// Always throws FatalSerializationException ("expected data but found end of stream").
  [[noreturn]] void getMoreData(size_t numBytes) override;
};

namespace detail {
template <typename Stream>
constexpr bool isInput = std::is_base_of_v<InputStream, Stream>;
template <typename Stream>
constexpr bool isOutput = std::is_base_of_v<OutputStream, Stream>;

[[noreturn]] void throwOutOfRange(uint64_t value, uint64_t min, uint64_t max);
[[noreturn]] void throwUnusedBits();
[[noreturn]] void throwStringTooLong(size_t size);
}  // namespace detail

/// The longest string that the string codec reads.
constexpr size_t maxStringBytes = 8191;

/// LEB128 for 32-bit unsigned numbers.
/// Decoding stores a value in 0..4294967295. It accepts over-long encodings of up to five
/// bytes and throws FatalSerializationException ("Invalid unsigned LEB encoding: unused bits
/// in final byte must be 0") when a fifth byte carries bits above bit 31 or a continuation
/// bit, or the stream's end-of-data exception when the encoding is cut off.
/// Encoding writes the shortest form; it throws FatalSerializationException ("out-of-range
/// value: 0<=V<=4294967295") and writes nothing for a value above 4294967295.
template <typename Stream, typename Value>
requires std::is_same_v<std::remove_const_t<Value>, size_t>
void serializeVarUInt32(Stream& stream, Value& value) {
  static_assert(detail::isInput<Stream> || detail::isOutput<Stream>, "not a stream");
  if constexpr (detail::isInput<Stream>) {
    static_assert(!std::is_const_v<Value>, "decoding needs a value to write to");
    size_t result = 0;
#pragma GCC unroll 5
    for (unsigned i = 0; i < 5; ++i) {
      const uint8_t byte = *stream.advance(1);
      // The fifth byte may carry only bits 28..31 and no continuation.
      if (i == 4 && (byte & 0xF0)) detail::throwUnusedBits();
      result |= static_cast<size_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
    }
    value = result;
  } else {
    if (value > UINT32_MAX) detail::throwOutOfRange(value, 0, UINT32_MAX);
    size_t remaining = value;
    do {
      uint8_t byte = remaining & 0x7F;
      remaining >>= 7;
      if (remaining != 0) byte |= 0x80;
      *stream.advance(1) = byte;
    } while (remaining != 0);
  }
}

/// Strings as a LEB128 byte length and the bytes, taken as they are (no character set, no
/// terminator). Decoding throws FatalSerializationException ("Trying to deserialize string of
/// size : N, which is over by K bytes") for a length above maxStringBytes, but only after the
/// bytes were found, so a length past the data gives the end-of-data error and never a large
/// allocation. Encoding writes any length that LEB128 can carry.
template <typename Stream, typename String>
requires std::is_same_v<std::remove_const_t<String>, std::string>
void serialize(Stream& stream, String& string) {
  static_assert(detail::isInput<Stream> || detail::isOutput<Stream>, "not a stream");
  if constexpr (detail::isInput<Stream>) {
    static_assert(!std::is_const_v<String>, "decoding needs a string to write to");
    size_t size = 0;
    serializeVarUInt32(stream, size);
    const uint8_t* data = stream.advance(size);
    if (size > maxStringBytes) detail::throwStringTooLong(size);
    string.assign(reinterpret_cast<const char*>(data), size);
    string.shrink_to_fit();
  } else {
    size_t size = string.size();
    serializeVarUInt32(stream, size);
    uint8_t* data = stream.advance(size);
    if (size) std::memcpy(data, string.data(), size);
  }
}

}  // namespace Serialization
