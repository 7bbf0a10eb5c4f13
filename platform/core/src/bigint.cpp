#include <vorn/core/bigint.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include <openssl/bn.h>

#include <vorn/core/exception_base.hpp>

namespace vorn {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t hi64(u128 x) { return static_cast<uint64_t>(x >> 64); }

// Division instructions cost tens of nanoseconds on common x86-64 parts, so a limb divisor
// is turned into its reciprocal once and each limb is then divided with two
// multiplications (Möller and Granlund, "Improved division by invariant integers", 2011).

// floor((2^19 - 3·2^8) / d9) for the top nine bits d9 of a normalized divisor.
constexpr std::array<uint16_t, 256> reciprocal_table = [] {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i)
    t[i] = static_cast<uint16_t>(((1u << 19) - 3 * (1u << 8)) / (256 + i));
  return t;
}();

// floor((2^128 - 1) / d) - 2^64 for d with its top bit set.
constexpr uint64_t reciprocal(uint64_t d) {
  const uint64_t d0 = d & 1;
  const uint64_t d9 = d >> 55;
  const uint64_t d40 = (d >> 24) + 1;
  const uint64_t d63 = (d >> 1) + d0;
  const uint64_t v0 = reciprocal_table[d9 - 256];
  const uint64_t v1 = (v0 << 11) - ((v0 * v0 * d40) >> 40) - 1;
  const uint64_t v2 = (v1 << 13) + ((v1 * ((uint64_t(1) << 60) - v1 * d40)) >> 47);
  const uint64_t e = ((v2 >> 1) & (0 - d0)) - v2 * d63;
  const uint64_t v3 = (v2 << 31) + (hi64(u128(v2) * e) >> 1);
  const u128 p = u128(v3) * d + d;
  return v3 - hi64(p) - d;
}

struct limb_divisor {
  uint64_t d;  // normalized: top bit set
  uint64_t v;  // reciprocal(d)
};

// (u1·2^64 + u0) / d for u1 < d; the remainder goes to `r`.
inline uint64_t divide_2by1(uint64_t u1, uint64_t u0, const limb_divisor& dv, uint64_t& r) {
  u128 q = u128(dv.v) * u1;
  q += (u128(u1) << 64) | u0;
  uint64_t q1 = hi64(q) + 1;
  const uint64_t q0 = static_cast<uint64_t>(q);
  uint64_t rem = u0 - q1 * dv.d;
  if (rem > q0) {
    --q1;
    rem += dv.d;
  }
  if (rem >= dv.d) [[unlikely]] {
    ++q1;
    rem -= dv.d;
  }
  r = rem;
  return q1;
}

// 10^18, the scale of decimal fixed-point amounts, is by far the commonest divisor; its
// reciprocal is known in advance.
constexpr uint64_t scale_normalized = 1000000000000000000ull << 4;
constexpr uint64_t scale_reciprocal = reciprocal(scale_normalized);
static_assert(scale_reciprocal == static_cast<uint64_t>(~u128(0) / scale_normalized));

// q = u / d over n limbs, returning the remainder; q may be u.
uint64_t divide_by_limb(uint64_t* q, const uint64_t* u, size_t n, uint64_t d) {
  const int s = std::countl_zero(d);
  const uint64_t dn = d << s;
  const limb_divisor dv{dn, dn == scale_normalized ? scale_reciprocal : reciprocal(dn)};
  uint64_t r = 0;
  if (s == 0) {
    for (size_t i = n; i-- > 0;) q[i] = divide_2by1(r, u[i], dv, r);
    return r;
  }
  r = u[n - 1] >> (64 - s);
  for (size_t i = n; i-- > 0;) {
    const uint64_t lo = (u[i] << s) | (i ? u[i - 1] >> (64 - s) : 0);
    q[i] = divide_2by1(r, lo, dv, r);
  }
  return r >> s;
}

// Long division (Knuth, TAOCP vol. 2, 4.3.1, algorithm D) of the m limbs of u by the n limbs
// of v, m >= n >= 2, v[n-1] != 0. Writes m-n+1 quotient limbs to q and, when r is not null,
// n remainder limbs to r. `un` (m+1 limbs) and `vn` (n limbs) are scratch.
void divide_long(uint64_t* q, uint64_t* r, const uint64_t* u, size_t m, const uint64_t* v, size_t n,
                 uint64_t* un, uint64_t* vn) {
  const int s = std::countl_zero(v[n - 1]);
  if (s == 0) {
    std::copy(v, v + n, vn);
    std::copy(u, u + m, un);
    un[m] = 0;
  } else {
    for (size_t i = n - 1; i > 0; --i) vn[i] = (v[i] << s) | (v[i - 1] >> (64 - s));
    vn[0] = v[0] << s;
    un[m] = u[m - 1] >> (64 - s);
    for (size_t i = m - 1; i > 0; --i) un[i] = (u[i] << s) | (u[i - 1] >> (64 - s));
    un[0] = u[0] << s;
  }
  const limb_divisor top{vn[n - 1], reciprocal(vn[n - 1])};
  for (size_t j = m - n + 1; j-- > 0;) {
    const uint64_t u2 = un[j + n], u1 = un[j + n - 1], u0 = un[j + n - 2];
    uint64_t qhat, rhat;
    bool rhat_big = false;  // rhat >= 2^64: the estimate needs no refinement
    if (u2 >= top.d) {
      qhat = ~uint64_t(0);
      const u128 t = u128(u1) + top.d;
      rhat = static_cast<uint64_t>(t);
      rhat_big = hi64(t) != 0;
    } else {
      qhat = divide_2by1(u2, u1, top, rhat);
    }
    while (!rhat_big && u128(qhat) * vn[n - 2] > ((u128(rhat) << 64) | u0)) {
      --qhat;
      const u128 t = u128(rhat) + top.d;
      rhat = static_cast<uint64_t>(t);
      rhat_big = hi64(t) != 0;
    }
    // un[j..j+n] -= qhat·vn
    uint64_t carry = 0, borrow = 0;
    for (size_t i = 0; i < n; ++i) {
      const u128 p = u128(qhat) * vn[i] + carry;
      carry = hi64(p);
      const uint64_t plo = static_cast<uint64_t>(p);
      const uint64_t t = un[i + j] - plo;
      const uint64_t b1 = un[i + j] < plo;
      un[i + j] = t - borrow;
      borrow = b1 + (t < borrow);
    }
    const uint64_t t = un[j + n] - carry;
    const bool negative = (un[j + n] < carry) | (t < borrow);
    un[j + n] = t - borrow;
    if (negative) [[unlikely]] {
      --qhat;
      uint64_t c = 0;
      for (size_t i = 0; i < n; ++i) {
        const u128 sum = u128(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<uint64_t>(sum);
        c = hi64(sum);
      }
      un[j + n] += c;
    }
    q[j] = qhat;
  }
  if (r) {
    if (s == 0) {
      std::copy(un, un + n, r);
    } else {
      for (size_t i = 0; i + 1 < n; ++i) r[i] = (un[i] >> s) | (un[i + 1] << (64 - s));
      r[n - 1] = un[n - 1] >> s;
    }
  }
}

// Scratch limbs on the stack for the common sizes, on the heap beyond them.
template <size_t N>
class scratch {
 public:
  explicit scratch(size_t n)
      : _p(n <= N ? _stack : (_heap = std::make_unique<uint64_t[]>(n)).get()) {}
  uint64_t* get() { return _p; }

 private:
  uint64_t _stack[N];
  std::unique_ptr<uint64_t[]> _heap;
  uint64_t* _p;
};

[[noreturn]] void divide_by_zero() {
  throw exception(log_message(VORN_LOG_CONTEXT(error), "bigint division by zero"));
}

}  // namespace

bigint::bigint(const char* data, size_t length) : bigint() {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  while (length && *p == 0) ++p, --length;
  const size_t n = (length + 7) / 8;
  uint64_t* limbs = reserve(n);
  std::fill(limbs, limbs + n, 0);
  for (size_t i = 0; i < length; ++i) limbs[i / 8] |= uint64_t(p[length - 1 - i]) << (8 * (i % 8));
  set_size(n);
}

bigint::bigint(const bignum_st* n) : bigint() {
  if (!n) return;
  std::vector<unsigned char> buf(static_cast<size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, buf.data());
  *this = bigint(reinterpret_cast<const char*>(buf.data()), buf.size());
}

bigint::bigint(const bigint& o) : _size(o._size) {
  if (o._size <= inline_limbs) {
    std::copy(o.data(), o.data() + o._size, _small);
  } else {
    _heap = new uint64_t[o._size];
    _capacity = o._size;
    std::copy(o._heap, o._heap + o._size, _heap);
  }
}

bigint::bigint(bigint&& o) noexcept : _size(o._size), _capacity(o._capacity) {
  if (o.is_heap()) {
    _heap = o._heap;
    o._capacity = inline_limbs;
  } else {
    std::copy(o._small, o._small + o._size, _small);
  }
  o._size = 0;
}

bigint& bigint::operator=(const bigint& o) {
  if (this != &o) assign(o.data(), o._size);
  return *this;
}

bigint& bigint::operator=(bigint&& o) noexcept {
  if (this == &o) return *this;
  if (o.is_heap()) {
    if (is_heap()) delete[] _heap;
    _heap = o._heap;
    _capacity = o._capacity;
    _size = o._size;
    o._capacity = inline_limbs;
    o._size = 0;
  } else {
    // Fits inline, so no allocation can happen here.
    assign(o._small, o._size);
  }
  return *this;
}

uint64_t* bigint::grow(size_t n) {
  const size_t capacity = std::max<size_t>(n, 2 * size_t(_capacity));
  auto* p = new uint64_t[capacity];
  std::copy(data(), data() + _size, p);
  if (is_heap()) delete[] _heap;
  _heap = p;
  _capacity = static_cast<uint32_t>(capacity);
  return p;
}

int bigint::compare(const bigint& a, const bigint& b) {
  if (a._size != b._size) return a._size < b._size ? -1 : 1;
  const uint64_t *x = a.data(), *y = b.data();
  for (size_t i = a._size; i-- > 0;)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bigint& bigint::operator+=(const bigint& o) {
  const size_t n = std::max(_size, o._size);
  uint64_t* p = reserve(n + 1);
  const uint64_t* q = o.data();  // after reserve: o may be *this
  std::fill(p + _size, p + n + 1, 0);
  uint64_t carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const u128 sum = u128(p[i]) + (i < o._size ? q[i] : 0) + carry;
    p[i] = static_cast<uint64_t>(sum);
    carry = hi64(sum);
  }
  p[n] = carry;
  set_size(n + 1);
  return *this;
}

namespace {

// r (an + bn limbs) = a·b, schoolbook; r may not overlap a or b.
void multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
  for (size_t j = 0; j < bn; ++j) r[j] = 0;
  for (size_t i = 0; i < an; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < bn; ++j) {
      const u128 p = u128(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint64_t>(p);
      carry = hi64(p);
    }
    r[i + bn] = carry;
  }
}

}  // namespace

bigint& bigint::operator*=(const bigint& o) {
  if (_size == 0 || o._size == 0) {
    _size = 0;
    return *this;
  }
  const size_t n = _size + o._size;
  if (n <= inline_limbs) {
    uint64_t r[inline_limbs];
    multiply(r, data(), _size, o.data(), o._size);
    assign(r, n);
  } else {
    scratch<2 * inline_limbs> buf(n);
    multiply(buf.get(), data(), _size, o.data(), o._size);
    assign(buf.get(), n);
  }
  return *this;
}

void bigint::divide(const bigint& o, bool want_remainder) {
  if (o._size == 0) divide_by_zero();
  if (compare(*this, o) < 0) {
    if (!want_remainder) _size = 0;
    return;
  }
  if (o._size == 1) {
    const uint64_t r = divide_by_limb(data(), data(), _size, o.data()[0]);
    if (want_remainder) {
      data()[0] = r;
      set_size(1);
    } else {
      set_size(_size);
    }
    return;
  }
  const size_t m = _size, n = o._size;
  scratch<3 * inline_limbs + 2> buf(2 * m + 2);
  uint64_t* un = buf.get();   // m + 1 limbs
  uint64_t* vn = un + m + 1;  // n limbs
  uint64_t* q = vn + n;       // m - n + 1 limbs
  divide_long(q, want_remainder ? un : nullptr, data(), m, o.data(), n, un, vn);
  if (want_remainder)
    assign(un, n);
  else
    assign(q, m - n + 1);
}

bigint& bigint::operator/=(const bigint& o) {
  divide(o, false);
  return *this;
}

bigint& bigint::operator%=(const bigint& o) {
  divide(o, true);
  return *this;
}

bigint& bigint::operator<<=(unsigned bits) {
  if (_size == 0) return *this;
  const size_t limbs = bits / 64, s = bits % 64, n = _size;
  uint64_t* p = reserve(n + limbs + 1);
  p[n + limbs] = s ? p[n - 1] >> (64 - s) : 0;
  for (size_t i = n; i-- > 0;) p[i + limbs] = (p[i] << s) | (s && i ? p[i - 1] >> (64 - s) : 0);
  std::fill(p, p + limbs, 0);
  set_size(n + limbs + 1);
  return *this;
}

bigint& bigint::operator>>=(unsigned bits) {
  const size_t limbs = bits / 64, s = bits % 64;
  if (limbs >= _size) {
    _size = 0;
    return *this;
  }
  uint64_t* p = data();
  const size_t n = _size - limbs;
  for (size_t i = 0; i < n; ++i)
    p[i] = (p[i + limbs] >> s) | (s && i + limbs + 1 < _size ? p[i + limbs + 1] << (64 - s) : 0);
  set_size(n);
  return *this;
}

size_t bigint::bit_length() const {
  return _size ? 64 * (_size - 1) + (64 - std::countl_zero(data()[_size - 1])) : 0;
}

std::vector<char> bigint::bytes() const {
  std::vector<char> out;
  if (_size == 0) return out;
  out.reserve(8 * _size);
  const uint64_t* p = data();
  for (size_t i = _size; i-- > 0;)
    for (int b = 7; b >= 0; --b) out.push_back(static_cast<char>(p[i] >> (8 * b)));
  out.erase(out.begin(), std::find_if(out.begin(), out.end(), [](char c) { return c != 0; }));
  return out;
}

}  // namespace vorn
