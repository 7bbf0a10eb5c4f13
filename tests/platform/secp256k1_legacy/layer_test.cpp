// Commitments and range proofs through the legacy layer, with a context of its own.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/sha.h>
#include <secp256k1.h>

#include <secp256k1_legacy/commitment.hpp>

#include "commitment_point.hpp"
#include "conformance.hpp"
#include "context.hpp"
#include "ct_point.hpp"
#include "double_mul.hpp"
#include "field.hpp"
#include "forger.hpp"
#include "public_point.hpp"
#include "random.hpp"
#include "scalar.hpp"

namespace {

using namespace secp256k1_legacy;
using bytes = std::vector<unsigned char>;

// The largest amount the layer handles, 2^64 - 1. Tests use it as a value, as a minimum and as the
// expected upper end of a 64-bit range, where a sum that is one too large would wrap to zero.
constexpr uint64_t u64_max = std::numeric_limits<uint64_t>::max();
// The group order n in big-endian hex. Scalars are accepted below it and refused from it upwards,
// so tests spell n, n - 1 and n + 1 out in full around this boundary.
const char* order_hex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141";
const char* prime_hex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F";

// A 32-byte big-endian number used for blinds, nonces, digests and coordinates alike. The default
// is all zero, so key32{} stands for the scalar 0.
struct key32 {
  unsigned char b[32] = {};
  // Fills all 32 bytes and then XORs `last` into the lowest one. With a zero fill this makes small
  // numbers: of(0, 2) is the number 2. With another fill it makes a near neighbour: of(0x5A, 1)
  // differs from of(0x5A) in one bit, its last byte being 0x5B.
  static key32 of(unsigned char fill, unsigned char last = 0) {
    key32 k;
    std::memset(k.b, fill, 32);
    k.b[31] ^= last;
    return k;
  }
  // Reads 64 hex digits, two per byte, most significant byte first. The length is not checked, so
  // a shorter literal would be read past its end; every constant passed here must be written out
  // with its leading zeros.
  static key32 hex(const char* h) {
    key32 k;
    for (int i = 0; i < 32; ++i)
      k.b[i] = static_cast<unsigned char>(std::stoi(std::string(h + 2 * i, 2), nullptr, 16));
    return k;
  }
};

// Shares one context among the tests of the suite, made before the first and destroyed after the
// last, because the calls under test take it as an argument and a fresh one per test would gain
// nothing. Tests written with plain TEST do without it.
class Layer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ctx = secp256k1_legacy::secp256k1_context_create(context_flag_verify | context_flag_sign |
                                                     context_flag_commit | context_flag_rangeproof);
  }
  static void TearDownTestSuite() { secp256k1_legacy::secp256k1_context_destroy(ctx); }

  // Returns the 33-byte commitment. A refusal is recorded as a test failure and the bytes are
  // still returned, so inputs that are meant to be refused, such as blind 0 with value 0, must go
  // to secp256k1_pedersen_commit directly.
  static bytes commit(const key32& blind, uint64_t value) {
    bytes c(33);
    EXPECT_TRUE(secp256k1_pedersen_commit(ctx, c.data(), blind.b, value));
    return c;
  }
  // Signs into a buffer of the largest proof size and cuts it to the length written. A refusal
  // gives an empty vector and no test failure, which lets callers check for refusals with empty().
  // `len` carries the capacity in and the proof length out, so it must be set before the call.
  static bytes sign(const bytes& c, const key32& blind, const key32& nonce, uint64_t min, int exp,
                    int bits, uint64_t value) {
    bytes proof(rangeproof_max_size);
    int len = rangeproof_max_size;
    if (!secp256k1_rangeproof_sign(ctx, proof.data(), &len, min, c.data(), blind.b, nonce.b, exp,
                                   bits, value))
      return {};
    proof.resize(len);
    return proof;
  }
  // Gives just the verdict. The proven bounds are dropped; tests that care about them call
  // secp256k1_rangeproof_verify themselves.
  static bool verify(const bytes& c, const bytes& proof) {
    uint64_t lo, hi;
    return secp256k1_rangeproof_verify(ctx, &lo, &hi, c.data(), proof.data(),
                                       static_cast<int>(proof.size()));
  }

  static secp256k1_context_t* ctx;
};
secp256k1_context_t* Layer::ctx = nullptr;

// --- the generator and the scalar arithmetic ---------------------------------------------

TEST_F(Layer, GeneratorHIsRederivedFromItsSeedText) {
  // The leading :: picks the library's own function. The layer has one of the same name in its
  // namespace, which the using directive also makes visible, so an unqualified call could mean
  // either.
  secp256k1_context* native = ::secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  const std::string seed = "vorn Pedersen commitment generator H";
  unsigned char x[32] = {};
  // Try and increment: the seed text followed by one counter byte is hashed, and the first digest
  // that is the X of a curve point wins. About half of all X values qualify, so running through
  // 256 counters without a hit is out of the question in practice.
  for (int counter = 0; counter < 256; ++counter) {
    std::string in = seed + static_cast<char>(counter);
    SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), x);
    // Prefix 0x02 asks the parser for the point with even Y, which settles which of the two points
    // sharing this X is taken.
    unsigned char ser[33] = {0x02};
    std::memcpy(ser + 1, x, 32);
    secp256k1_pubkey pk;
    // Leaving the loop here keeps the winning digest in `x`, which the comparisons below need
    // after the loop.
    if (::secp256k1_ec_pubkey_parse(native, &pk, ser, 33)) break;
  }
  ::secp256k1_context_destroy(native);
  // 0·G + 1·H is H itself: even Y, so prefix 0x08.
  bytes h = commit(key32{}, 1);
  EXPECT_EQ(h[0], 0x08);
  EXPECT_EQ(0, std::memcmp(h.data() + 1, x, 32));
  // The documented value, so that a change of the seed text cannot pass unnoticed.
  key32 documented = key32::hex("3B518696F081326E916E441600696A888C0C2E42290E6612B36E417C7981643D");
  EXPECT_EQ(0, std::memcmp(h.data() + 1, documented.b, 32));
}

// Checks the scalar operators against BN arithmetic modulo n. Results are compared as numbers
// after to_bytes, so the internal limb form of a scalar plays no part in the comparison.
TEST(Scalar, AgreesWithOpenSslModuloTheOrder) {
  using detail::scalar;
  BN_CTX* bn = BN_CTX_new();
  // `n` starts as null because BN_hex2bn allocates the number itself when handed a null pointer;
  // the others are filled by later calls and must exist beforehand.
  BIGNUM *n = nullptr, *a = BN_new(), *b = BN_new(), *r = BN_new();
  BN_hex2bn(&n, order_hex);
  auto to_bn = [](const scalar& s, BIGNUM* out) {
    unsigned char buf[32];
    s.to_bytes(buf);
    BN_bin2bn(buf, 32, out);
  };
  auto same = [&](const scalar& s, const BIGNUM* expected) {
    BIGNUM* got = BN_new();
    to_bn(s, got);
    bool eq = BN_cmp(got, expected) == 0;
    BN_free(got);
    return eq;
  };
  // The edges are 0, 1, n - 1 and (n + 1) / 2. The last is the inverse of 2, so doubling it passes
  // n by exactly one and must come out as 1.
  std::vector<key32> edges = {
      key32{}, key32::hex("0000000000000000000000000000000000000000000000000000000000000001"),
      key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140"),
      key32::hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A1")};
  for (int i = 0; i < 200; ++i) {
    key32 k;
    vorn::testing::random_bytes(k.b, 32);
    // Clearing the top bit keeps the number below 2^255, hence below n, so that from_bytes accepts
    // it and the ASSERT in the loop cannot fail by chance.
    k.b[0] &= 0x7F;
    edges.push_back(k);
  }
  for (size_t i = 0; i < edges.size(); ++i) {
    scalar x, y;
    ASSERT_TRUE(scalar::from_bytes(edges[i].b, x));
    // The partner is picked by a fixed stride. With 204 entries and a stride of 7, which share no
    // factor, each entry serves as the second operand exactly once; index 0, for example, is
    // paired with index 3.
    ASSERT_TRUE(scalar::from_bytes(edges[(i * 7 + 3) % edges.size()].b, y));
    to_bn(x, a);
    to_bn(y, b);
    BN_mod_mul(r, a, b, n, bn);
    EXPECT_TRUE(same(x * y, r)) << i;
    BN_mod_add(r, a, b, n, bn);
    EXPECT_TRUE(same(x + y, r)) << i;
    BN_mod_sub(r, a, b, n, bn);
    EXPECT_TRUE(same(x - y, r)) << i;
    // Zero has no inverse, so the product check would not hold for it.
    if (!x.is_zero()) {
      EXPECT_TRUE((x * x.inverse()) == scalar::from_u64(1)) << i;
    }
  }
  // n and above are refused.
  scalar s;
  // The smallest refused value is n itself: from_bytes rejects it where from_bytes_mod, used for
  // the point tests, would reduce it to 0.
  EXPECT_FALSE(scalar::from_bytes(key32::hex(order_hex).b, s));
  EXPECT_FALSE(scalar::from_bytes(key32::of(0xFF).b, s));
  BN_free(n), BN_free(a), BN_free(b), BN_free(r);
  BN_CTX_free(bn);
}

// Checks the field operators against BN arithmetic modulo p, on reduced inputs read through
// from_bytes. Each result is compared after to_bytes, which gives the reduced residue whatever
// limbs the operation left.
TEST(Field, AgreesWithOpenSslModuloThePrime) {
  using detail::field;
  BN_CTX* bn = BN_CTX_new();
  BIGNUM *p = nullptr, *a = BN_new(), *b = BN_new(), *r = BN_new(), *got = BN_new();
  BN_hex2bn(&p, prime_hex);
  auto to_bn = [](const field& f, BIGNUM* out) {
    unsigned char buf[32];
    f.to_bytes(buf);
    BN_bin2bn(buf, 32, out);
  };
  // Edges where the folds and the final subtraction of the reduction carry.
  std::vector<key32> values = {
      key32{},
      key32::of(0, 1),
      key32::of(0, 2),
      key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2E"),
      key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2D"),
      key32::hex("0000000000000000000000000000000000000000000000000000000100000000"),
      key32::hex("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF7FFFFE18"),
      key32::hex("8000000000000000000000000000000000000000000000000000000000000000")};
  // Unlike in the scalar test, the top bit stays as drawn: p lies so close to 2^256 that a random
  // value at or above it is vanishingly rare, and the loop skips one if it comes.
  for (int i = 0; i < 200; ++i) {
    key32 k;
    vorn::testing::random_bytes(k.b, 32);
    values.push_back(k);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    field x, y;
    if (!field::from_bytes(values[i].b, x)) continue;  // a random value at or above p
    // The second operand comes from the eight fixed edges, all below p, so this read must succeed.
    // Steps of 5 modulo 8 visit all eight in turn: 1, 6, 3, 0, 5, 2, 7, 4.
    ASSERT_TRUE(field::from_bytes(values[(i * 5 + 1) % 8].b, y));
    to_bn(x, a);
    to_bn(y, b);
    BN_mod_mul(r, a, b, p, bn);
    to_bn(x * y, got);
    EXPECT_EQ(BN_cmp(got, r), 0) << i;
    BN_mod_add(r, a, b, p, bn);
    to_bn(x + y, got);
    EXPECT_EQ(BN_cmp(got, r), 0) << i;
    BN_mod_sub(r, a, b, p, bn);
    to_bn(x - y, got);
    EXPECT_EQ(BN_cmp(got, r), 0) << i;
    BN_mod_sqr(r, a, p, bn);
    to_bn(x.square(), got);
    EXPECT_EQ(BN_cmp(got, r), 0) << i;
    // `b` is overwritten with the small factor here, so the operations that need y's value have to
    // come before this line.
    BN_set_word(b, 21);
    BN_mod_mul(r, a, b, p, bn);
    to_bn(mul_small(x, 21), got);
    EXPECT_EQ(BN_cmp(got, r), 0) << i;
    // zero_mask is all ones for zero and 0 otherwise, so it reads as a plain condition here.
    // BN_mod_inverse has no answer for zero; the layer's result for that input is checked after
    // the loop.
    if (!x.zero_mask()) {
      BN_mod_inverse(r, a, p, bn);
      to_bn(x.inverse(), got);
      EXPECT_EQ(BN_cmp(got, r), 0) << i;
    }
  }
  field f;
  EXPECT_FALSE(field::from_bytes(key32::hex(prime_hex).b, f));
  // The field inverse has no failure result: zero maps to zero. Code that inverts a coordinate
  // which may be zero has to track that case on its own.
  EXPECT_TRUE(field{}.inverse().zero_mask());
  BN_free(p), BN_free(a), BN_free(b), BN_free(r), BN_free(got);
  BN_CTX_free(bn);
}

TEST_F(Layer, ConstantTimePointsMatchTheLibrary) {
  // Secret points are added, doubled, multiplied and encoded by the layer's own code; each
  // result must equal the library's, including the cases a complete formula exists for: a
  // doubling, a sum at infinity and infinity on either side.
  using namespace detail;
  using encoded = std::array<unsigned char, 33>;
  const ::secp256k1_context* native = secp256k1_legacy::native(ctx);
  // The expected value a·G + b·H, computed by the library-backed `point` functions and serialized.
  // Both sides are compared as 33 encoded bytes, because one point has many projective
  // representations and their coordinates cannot be compared directly.
  auto library_gh = [&](const scalar& a, const scalar& b) {
    point ag = mul_g(native, a), bh = mul_pub(native, generator_h(native), b);
    encoded out;
    EXPECT_TRUE(serialize(native, add(native, ag, bh), out.data()));
    return out;
  };
  // Brings a projective point to affine form as a batch of one, then encodes it. The infinity mask
  // must be passed on to compress, since an affine pair alone cannot stand for that point.
  auto ours = [](const proj& p) {
    affine a;
    uint64_t inf;
    to_affine(&p, 1, &a, &inf);
    encoded out;
    detail::compress(a, inf, out.data());
    return out;
  };
  // The point at infinity is encoded as 33 zero bytes. No finite point looks like that, because
  // compressed points start with 0x02 or 0x03.
  const encoded infinity_bytes{};
  // Fixed pairs that put a zero on either side, then n - 1 together with the largest 64-bit value,
  // then two small scalars. The random pairs appended below start at index 4.
  std::vector<std::pair<scalar, scalar>> pairs = {{scalar::from_u64(1), scalar{}},
                                                  {scalar{}, scalar::from_u64(1)},
                                                  {-scalar::from_u64(1), scalar::from_u64(u64_max)},
                                                  {scalar::from_u64(15), scalar::from_u64(16)}};
  for (int i = 0; i < 20; ++i) {
    key32 a, b;
    vorn::testing::random_bytes(a.b, 32);
    vorn::testing::random_bytes(b.b, 32);
    // from_bytes_mod reduces instead of refusing, so the random bytes need no masking to stay
    // below n.
    pairs.push_back({scalar::from_bytes_mod(a.b), scalar::from_bytes_mod(b.b)});
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto& [a, b] = pairs[i];
    EXPECT_EQ(ours(mul_gh(native, a, b)), library_gh(a, b)) << i;
  }
  EXPECT_EQ(ours(mul_gh(native, scalar{}, scalar{})), infinity_bytes);
  // The optional last argument limits how many windows of the second scalar are processed. The
  // result must still match the full multiplication for an amount-sized scalar such as 77.
  EXPECT_EQ(ours(mul_gh(native, scalar{}, scalar::from_u64(77), comb_value_windows)),
            library_gh(scalar{}, scalar::from_u64(77)));

  // Indexes 5 and 6 fall among the random pairs, so x and y are unrelated scalars and p + q below
  // is an ordinary addition of two different points.
  scalar x = pairs[5].first, y = pairs[6].first;
  // A default-constructed proj is the point at infinity, which is why `inf` needs no initial
  // value.
  proj p = mul_gh(native, x, scalar{}), q = mul_gh(native, y, scalar{}), inf;
  affine qa;
  uint64_t qinf;
  to_affine(&q, 1, &qa, &qinf);
  const encoded sum = library_gh(x + y, scalar{}), two_x = library_gh(x + x, scalar{});
  EXPECT_EQ(ours(p + q), sum);
  EXPECT_EQ(ours(p + qa), sum);
  EXPECT_EQ(ours(p + p), two_x);
  EXPECT_EQ(ours(twice(p)), two_x);
  EXPECT_EQ(ours(twice(inf)), infinity_bytes);
  EXPECT_EQ(ours(p + -p), infinity_bytes);
  // The two operands are the same point reached by different routes, q with the coordinates the
  // multiplication left and qa rescaled to affine. The sum must reach infinity even though their
  // coordinates differ by a factor.
  EXPECT_EQ(ours(q + -proj::from(qa)), infinity_bytes);
  EXPECT_EQ(ours(-q + qa), infinity_bytes);
  EXPECT_EQ(ours(inf + p), ours(p));
  EXPECT_EQ(ours(p + inf), ours(p));
  EXPECT_EQ(ours(inf + qa), ours(q));
  // Equality with an affine point, and a batch conversion with infinity in the middle.
  EXPECT_EQ(equal_mask(q, qa), ~uint64_t{0});
  EXPECT_EQ(equal_mask(p, qa), 0u);
  EXPECT_EQ(equal_mask(inf, qa), 0u);
  // Infinity sits between two finite points because it has no affine coordinates of its own. It
  // must be flagged in its own slot and leave the conversion of both neighbours correct, which the
  // two equal_mask checks confirm.
  proj batch[] = {p, inf, q};
  affine out[3];
  uint64_t infinity[3];
  to_affine(batch, 3, out, infinity);
  EXPECT_EQ(infinity[0] | infinity[2], 0u);
  EXPECT_EQ(infinity[1], ~uint64_t{0});
  EXPECT_EQ(equal_mask(q, out[2]), ~uint64_t{0});
  EXPECT_EQ(equal_mask(p, out[0]), ~uint64_t{0});
}

// Runs the layer's tweak multiplication and the library's side by side on the same key, for both
// encodings, and then feeds the layer the inputs it has to refuse.
TEST_F(Layer, TweakMulMatchesTheLibraryAndRefusesTheSameTweaks) {
  // The multiplication by a secret runs on the constant-time Diffie-Hellman call; its bytes and
  // its failures must be those of the library's tweak multiplication.
  secp256k1_context* native = ::secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  key32 base = key32::of(0x2B);
  secp256k1_pubkey pk;
  ASSERT_TRUE(::secp256k1_ec_pubkey_create(native, &pk, base.b));
  // Tweak 1 must give the key back, and n - 1, the largest valid tweak, must give its negation:
  // the same X with the other Y.
  std::vector<key32> tweaks = {
      key32::of(0, 1), key32::of(0x3C),
      key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140")};
  for (int i = 0; i < 8; ++i) {
    key32 k;
    vorn::testing::random_bytes(k.b, 32);
    k.b[0] &= 0x7F;
    tweaks.push_back(k);
  }
  // A key of 33 bytes is compressed and one of 65 bytes carries Y in full. The layer's call gets
  // the length as an argument and must return the key in the form it came in.
  for (size_t form : {size_t{33}, size_t{65}}) {
    bytes ser(form);
    size_t len = form;
    ::secp256k1_ec_pubkey_serialize(
        native, ser.data(), &len, &pk,
        form == 33 ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    for (const key32& t : tweaks) {
      secp256k1_pubkey want = pk;
      ASSERT_TRUE(::secp256k1_ec_pubkey_tweak_mul(native, &want, t.b));
      bytes want_ser(form);
      // The serializer reads `len` as the room available and overwrites it with the size written,
      // so it is set again before each use.
      len = form;
      ::secp256k1_ec_pubkey_serialize(
          native, want_ser.data(), &len, &want,
          form == 33 ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
      bytes got = ser;
      ASSERT_TRUE(secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul(ctx, got.data(), int(form), t.b));
      EXPECT_EQ(got, want_ser);
    }
    // Zero, n and above, and bytes that are no point, leave the key as it was.
    for (const key32& bad : {key32{}, key32::hex(order_hex), key32::of(0xFF)}) {
      // The call works in place on the key, so a refusal must happen before any output is written.
      // Comparing with `ser` afterwards shows that the bytes were left alone.
      bytes got = ser;
      EXPECT_FALSE(
          secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul(ctx, got.data(), int(form), bad.b));
      EXPECT_EQ(got, ser);
    }
    // X = 5 is not on the curve; nor is a changed Y.
    bytes off_curve = ser;
    // The compressed form is spoiled through X, as it holds no Y. The uncompressed form is spoiled
    // through the low bit of Y, leaving a pair that does not satisfy the curve equation.
    if (form == 33) {
      std::fill(off_curve.begin() + 1, off_curve.end(), 0);
      off_curve[32] = 5;
    } else {
      off_curve[64] ^= 1;
    }
    EXPECT_FALSE(secp256k1_legacy::secp256k1_ec_pubkey_tweak_mul(ctx, off_curve.data(), int(form),
                                                                 tweaks[1].b));
  }
  ::secp256k1_context_destroy(native);
}

TEST(Nonce, DigestsAtAndAboveTheOrderAreReducedFirst) {
  // The digest seeds the generator reduced modulo n: n itself is 0, n + 1 is 1.
  const key32 secret = key32::of(0x3D);
  auto nonce = [&](const key32& digest) {
    key32 out;
    EXPECT_TRUE(
        secp256k1_legacy::secp256k1_nonce_function_rfc6979(out.b, digest.b, secret.b, 0, nullptr));
    return std::string(reinterpret_cast<const char*>(out.b), 32);
  };
  // Each digest is paired with its residue modulo n, and both must give the same nonce. All ones
  // is 2^256 - 1, whose residue is 2^256 - 1 - n. The last case, n - 1, is already reduced and
  // must pass through unchanged; subtracting n there would be an off-by-one at the boundary.
  const struct {
    key32 digest, reduced;
  } cases[] = {
      {key32::hex(order_hex), key32{}},
      {key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364142"),
       key32::of(0, 1)},
      {key32::of(0xFF),
       key32::hex("000000000000000000000000000000014551231950B75FC4402DA1732FC9BEBE")},
      {key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140"),
       key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140")},
  };
  for (const auto& t : cases) EXPECT_EQ(nonce(t.digest), nonce(t.reduced));
}

TEST(Nonce, AKeptGeneratorGivesEachAttemptsNonceAndNeverGoesBack) {
  // The generator that signing keeps across its canonical retries must give, attempt for
  // attempt, what the generator started afresh gives, skipped attempts included.
  const key32 secret = key32::of(0x3E), digest = key32::of(0x7C);
  // The reference: a stateless call that starts the generator anew and runs it up to the requested
  // attempt.
  auto fresh = [&](unsigned attempt) {
    key32 out;
    EXPECT_TRUE(secp256k1_legacy::secp256k1_nonce_function_rfc6979(out.b, digest.b, secret.b,
                                                                   attempt, nullptr));
    return std::string(reinterpret_cast<const char*>(out.b), 32);
  };
  // Three ways to walk the attempts: without gaps from 0, with gaps (2 to 5 skips 3 and 4), and a
  // first request that is already past 0. In the gaps the kept generator has to step over the
  // skipped nonces and still land on the same output.
  for (const std::vector<unsigned>& attempts :
       {std::vector<unsigned>{0, 1, 2, 3}, std::vector<unsigned>{1, 2, 5, 6}, {4}}) {
    secp256k1_legacy::rfc6979_nonces kept;
    for (unsigned a : attempts) {
      key32 out;
      ASSERT_TRUE(kept.generate(out.b, digest.b, secret.b, a)) << a;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.b), 32), fresh(a)) << a;
    }
    // The same attempt again, an earlier one and another message are refused, the output
    // left alone; the generator then goes on as before.
    const unsigned last = attempts.back();
    key32 untouched = key32::of(0xEE), other = key32::of(0x7D);
    // Three requests the kept generator cannot serve: the attempt just given, the one before it,
    // and a later attempt for another message. The smallest `last` is 3, so last - 1 does not wrap
    // below zero.
    for (auto [msg, attempt] :
         {std::pair{digest, last}, std::pair{digest, last - 1}, std::pair{other, last + 1}}) {
      key32 out = untouched;
      EXPECT_FALSE(kept.generate(out.b, msg.b, secret.b, attempt)) << attempt;
      EXPECT_EQ(0, std::memcmp(out.b, untouched.b, 32));
    }
    key32 out;
    // A refused request must not move the state on. If one of the three refusals had consumed an
    // output, this nonce would be that of a later attempt and differ from the fresh one.
    ASSERT_TRUE(kept.generate(out.b, digest.b, secret.b, last + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.b), 32), fresh(last + 1));
    EXPECT_FALSE(kept.generate(nullptr, digest.b, secret.b, last + 2));
  }
  // Its state, secret, is wiped when it goes.
  alignas(secp256k1_legacy::rfc6979_nonces) unsigned char
      storage[sizeof(secp256k1_legacy::rfc6979_nonces)];
  // The generator is built inside a plain byte array so that its memory can still be inspected
  // after the destructor has run. The destructor is called by hand, and nothing else may end the
  // object's life.
  auto* g = new (storage) secp256k1_legacy::rfc6979_nonces;
  key32 out;
  // Generating first puts key material into the object; without it, an all-zero object would say
  // little about the wipe.
  ASSERT_TRUE(g->generate(out.b, digest.b, secret.b, 1));
  g->~rfc6979_nonces();
  // Requires every byte of the object to be zero, so a field added to the generator has to be
  // wiped by its destructor too, flags and counters included.
  EXPECT_EQ(std::count(storage, storage + sizeof storage, 0), static_cast<long>(sizeof storage));
}

TEST_F(Layer, RingStepsReachEveryMemberIncludingOneWhoseXIsTheOrder) {
  // A verifier computes s·G - e·P for every member: the point whose X is n itself (it is on
  // the curve), one whose X is above n and the point at infinity are members like any other.
  using namespace detail;
  const ::secp256k1_context* native = secp256k1_legacy::native(ctx);
  point at_n, ordinary = mul_g(native, scalar::from_u64(12345)), high;
  ASSERT_TRUE(lift(native, key32::hex(order_hex).b, 1, at_n));
  key32 x = key32::hex(order_hex);
  // Searches upwards from n for the next X that is on the curve, starting at n + 1. Only the
  // lowest byte is counted up: it starts at 0x41 and leaves 190 steps before it would wrap, while
  // about every second X succeeds.
  do ++x.b[31];
  while (!lift(native, x.b, 0, high));
  const scalar s = scalar::from_u64(777), e = scalar::from_u64(0x5DEECE66D);
  for (const point& p : {at_n, ordinary, high, point{}}) {
    unsigned char ser[33], got[1][33], want[33];
    ASSERT_TRUE(serialize(native, p, ser));
    // For the point at infinity `member` keeps its default value, which double_mul must take as
    // infinity. The expected result is then s·G alone, here 777·G.
    public_affine member;
    if (!p.inf) {
      ASSERT_TRUE(lift(ser + 1, ser[0] & 1, member));
    }
    // double_mul adds its two products, so the minus sign of s·G - e·P is put into the scalar: -e
    // times the member plus s times G.
    const jacobian r = double_mul(member, -e, s);
    compress(&r, 1, got);
    // The same sum built from separate library-backed steps, so that the combined multiplication
    // is compared with a different route to the point.
    ASSERT_TRUE(serialize(
        native, add(native, mul_g(native, s), negate(native, mul_pub(native, p, e))), want));
    EXPECT_EQ(0, std::memcmp(got[0], want, 33));
  }
}

// --- commitments, blind sums, tallies -----------------------------------------------------

TEST_F(Layer, CommitIsDeterministicHidesNothingTwiceAndRefusesBadBlinds) {
  key32 b = key32::of(0x11);
  EXPECT_EQ(commit(b, 5), commit(b, 5));
  EXPECT_NE(commit(b, 5), commit(b, 6));
  EXPECT_NE(commit(b, 5), commit(key32::of(0x12), 5));
  for (uint64_t v : {uint64_t{0}, uint64_t{1}, u64_max}) {
    // Zero, one and the largest amount all have a commitment when the blind is not zero. The first
    // byte is 0x08 or 0x09 depending on Y, unlike the 0x02 and 0x03 of public keys.
    bytes c = commit(b, v);
    EXPECT_TRUE(c[0] == 0x08 || c[0] == 0x09);
  }
  unsigned char out[33];
  EXPECT_FALSE(secp256k1_pedersen_commit(ctx, out, key32::hex(order_hex).b, 1));
  EXPECT_FALSE(secp256k1_pedersen_commit(ctx, out, key32{}.b, 0));  // the point at infinity
  // A zero blind is acceptable as long as the value is not zero: the commitment is then 7·H, a
  // finite point. It is the sum at infinity that is refused, not the blind.
  EXPECT_TRUE(secp256k1_pedersen_commit(ctx, out, key32{}.b, 7));
}

TEST_F(Layer, BlindSumAddsPositivesAndSubtractsNegatives) {
  key32 b1 = key32::of(0x21), b2 = key32::of(0x42), sum;
  const unsigned char* one[] = {b1.b};
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, sum.b, one, 1, 1));
  EXPECT_EQ(0, std::memcmp(sum.b, b1.b, 32));
  // The last argument counts how many of the leading inputs are added; the rest are subtracted.
  // With two inputs and a count of 1 this is b1 - b1.
  const unsigned char* same[] = {b1.b, b1.b};
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, sum.b, same, 2, 1));
  EXPECT_EQ(0, std::memcmp(sum.b, key32{}.b, 32));  // zero is a valid sum
  const unsigned char* negs[] = {b1.b};
  // With a count of 0 the single input is subtracted, giving n - b1. Adding b1 to it in the next
  // call has to return to zero.
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, sum.b, negs, 1, 0));
  const unsigned char* back[] = {sum.b, b1.b};
  key32 zero;
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, zero.b, back, 2, 2));
  EXPECT_EQ(0, std::memcmp(zero.b, key32{}.b, 32));
  // b1 + b2 wraps past n: 0x42.. + 0x21.. > n is not, but (n-1) + 2 is.
  key32 top = key32::hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140"),
        two = key32::of(0, 2);
  // (n - 1) + 2 is n + 1, which must be reduced to 1.
  const unsigned char* wrap[] = {top.b, two.b};
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, sum.b, wrap, 2, 2));
  EXPECT_EQ(0, std::memcmp(sum.b, key32::of(0, 1).b, 32));
  const unsigned char* both[] = {b1.b, b2.b};
  // Three positives out of two inputs would read past the array, so the counts are checked against
  // each other; the next line does the same for a negative number of inputs.
  EXPECT_FALSE(secp256k1_pedersen_blind_sum(ctx, sum.b, both, 2, 3));
  EXPECT_FALSE(secp256k1_pedersen_blind_sum(ctx, sum.b, both, -1, 0));
  key32 over = key32::hex(order_hex);
  // The out-of-range blind stands in the subtracted part, so the range check has to cover the
  // negative inputs as well as the positive ones.
  const unsigned char* bad[] = {b1.b, over.b};
  EXPECT_FALSE(secp256k1_pedersen_blind_sum(ctx, sum.b, bad, 2, 1));
}

TEST_F(Layer, TallyBalancesThroughThePointAtInfinity) {
  key32 b1 = key32::of(0x31), b2 = key32::of(0x52), b12;
  const unsigned char* both[] = {b1.b, b2.b};
  ASSERT_TRUE(secp256k1_pedersen_blind_sum(ctx, b12.b, both, 2, 2));
  // Blinds and values add up together: b12 = b1 + b2 and 40 + 2 = 42, so c1 + c2 - c12 is the
  // point at infinity. c12_off has the same blind and a value one too high, which leaves exactly
  // one H over.
  bytes c1 = commit(b1, 40), c2 = commit(b2, 2), c12 = commit(b12, 42), c12_off = commit(b12, 43);
  const unsigned char* pos[] = {c1.data(), c2.data()};
  const unsigned char* neg[] = {c12.data()};
  const unsigned char* neg_off[] = {c12_off.data()};
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, pos, 2, neg, 1, 0));
  EXPECT_FALSE(secp256k1_pedersen_verify_tally(ctx, pos, 2, neg_off, 1, 0));
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, neg_off, 1, pos, 2, 1));  // excess: 43 - 42
  // The excess is the value of the positives minus that of the negatives: 42 - 43 = -1. With +1
  // instead, two H would remain, and the next line expects a refusal.
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, pos, 2, neg_off, 1, -1));
  EXPECT_FALSE(secp256k1_pedersen_verify_tally(ctx, pos, 2, neg_off, 1, 1));
  // Two empty sides balance, and the null arrays must not be read when their counts are zero.
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, nullptr, 0, nullptr, 0, 0));
  // A commitment to a value with blind zero balances against the excess alone.
  bytes plain = commit(key32{}, 9);
  const unsigned char* p1[] = {plain.data()};
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, p1, 1, nullptr, 0, 9));
  EXPECT_TRUE(secp256k1_pedersen_verify_tally(ctx, nullptr, 0, p1, 1, -9));
  // The smallest int64_t is -2^63, whose magnitude does not fit in an int64_t. The tally must form
  // it as an unsigned number; negating the signed value would overflow.
  bytes max_plain = commit(key32{}, uint64_t{1} << 63);
  const unsigned char* p2[] = {max_plain.data()};
  EXPECT_TRUE(
      secp256k1_pedersen_verify_tally(ctx, nullptr, 0, p2, 1, std::numeric_limits<int64_t>::min()));
  // A public key's prefix is not a commitment's.
  bytes as_key = c1;
  // Subtracting 6 turns prefix 0x08 into 0x02 and 0x09 into 0x03. X and the parity of Y stay
  // meaningful, so the prefix is the sole reason for the refusal.
  as_key[0] = static_cast<unsigned char>(as_key[0] - 6);
  const unsigned char* bad[] = {as_key.data(), c2.data()};
  EXPECT_FALSE(secp256k1_pedersen_verify_tally(ctx, bad, 2, neg, 1, 0));
}

// --- range proofs -------------------------------------------------------------------------

struct round_trip_case {
  // Inputs to signing, followed by what the proof must state. The proven maximum is want_min +
  // (2^want_mantissa - 1)·10^exp, and a mantissa of 0 means an exact value. For example 7,
  // exponent 2 and 4 bits give 7 + 15·100 = 1507.
  uint64_t min, value;
  int exp, min_bits;
  uint64_t want_min, want_max;
  int want_mantissa;
};

// Signs each case, then requires verify, info and rewind to agree on the range, and rewind to
// return the value and blind that went in. In the 123456789 case, exponent 3 splits off 789 into
// the minimum and leaves 123456, which needs 17 bits as it lies between 2^16 and 2^17.
TEST_F(Layer, RangeProofsRoundTripAcrossExponentsBitsAndMinimums) {
  const round_trip_case cases[] = {
      {0, 0, 0, 0, 0, 0, 0},  // an exact zero
      {0, 1, 0, 0, 0, 1, 1},
      {0, 0, 0, 64, 0, u64_max, 64},       // the full 64-bit range, its lower end
      {0, u64_max, 0, 0, 0, u64_max, 64},  // and its upper end
      {0, u64_max, 0, 64, 0, u64_max, 64},
      {1000, 1000, 0, 8, 1000, 1255, 8},                   // value at the minimum
      {1000, 1255, 0, 8, 1000, 1255, 8},                   // value at the maximum
      {0, 5, 0, 3, 0, 7, 3},                               // odd mantissa: a last ring of two
      {0, 123456789, 3, 0, 789, 789 + 131071 * 1000, 17},  // low digits join the minimum
      {7, 1007, 2, 4, 7, 7 + 15 * 100, 4},
      {0, 12000000000000000000ull, 18, 4, 0, 15000000000000000000ull, 4},
      {0, 42, -1, 20, 42, 42, 0},  // exponent -1: the value itself
      {5, u64_max, -1, 0, u64_max, u64_max, 0},
      {u64_max, u64_max, 0, 0, u64_max, u64_max, 0},
  };
  key32 nonce = key32::of(0x5A);
  for (const auto& t : cases) {
    SCOPED_TRACE("min " + std::to_string(t.min) + " value " + std::to_string(t.value) + " exp " +
                 std::to_string(t.exp) + " bits " + std::to_string(t.min_bits));
    key32 blind = key32::of(0x13, static_cast<unsigned char>(t.value));
    bytes c = commit(blind, t.value);
    bytes proof = sign(c, blind, nonce, t.min, t.exp, t.min_bits, t.value);
    ASSERT_FALSE(proof.empty());
    EXPECT_LE(proof.size(), size_t(rangeproof_max_size));
    // A 64-bit mantissa is the widest, so its proof must fill rangeproof_max_size exactly. The
    // helpers size their buffers by that constant.
    if (t.want_mantissa == 64) {
      EXPECT_EQ(proof.size(), size_t(rangeproof_max_size));
    }

    uint64_t lo = 0, hi = 0;
    ASSERT_TRUE(
        secp256k1_rangeproof_verify(ctx, &lo, &hi, c.data(), proof.data(), int(proof.size())));
    EXPECT_EQ(lo, t.want_min);
    EXPECT_EQ(hi, t.want_max);
    EXPECT_TRUE(lo <= t.value && t.value <= hi);

    // The outputs start with values no case expects, so a field that info fails to set shows up in
    // the comparisons.
    int exp = 99, mantissa = 99;
    uint64_t ilo = 1, ihi = 1;
    ASSERT_TRUE(secp256k1_rangeproof_info(ctx, &exp, &mantissa, &ilo, &ihi, proof.data(),
                                          int(proof.size())));
    EXPECT_EQ(exp, t.exp);
    EXPECT_EQ(mantissa, t.want_mantissa);
    EXPECT_EQ(ilo, lo);
    EXPECT_EQ(ihi, hi);

    key32 blind_out;
    uint64_t value_out = 0;
    unsigned char msg[16];
    // On input the length is the room in `msg`; on return it is the length of the recovered
    // message, which is 0 because signing here takes no message.
    int msg_len = sizeof msg;
    ASSERT_TRUE(secp256k1_rangeproof_rewind(ctx, blind_out.b, &value_out, msg, &msg_len, nonce.b,
                                            &lo, &hi, c.data(), proof.data(), int(proof.size())));
    EXPECT_EQ(value_out, t.value);
    EXPECT_EQ(0, std::memcmp(blind_out.b, blind.b, 32));
    EXPECT_EQ(msg_len, 0);

    // A nonce differing in one bit must make rewind fail outright, not return a wrong value. The
    // proof is also bound to its commitment: with the same blind and the value's lowest bit
    // flipped, it must not verify.
    key32 wrong = key32::of(0x5A, 1);
    EXPECT_FALSE(secp256k1_rangeproof_rewind(ctx, blind_out.b, &value_out, msg, &msg_len, wrong.b,
                                             &lo, &hi, c.data(), proof.data(), int(proof.size())));
    EXPECT_FALSE(verify(commit(blind, t.value ^ 1), proof));
  }
}

// The bytes of proofs and commitments are fixed by the format: peers rewind proofs made here
// with the same generator. They are those of the conformance vectors (tests/vectors/vorn/),
// which an implementation written from docs/range_proof.md alone checks independently; a
// change to signing that alters any proof or commitment fails here.
key32 key_field(const nlohmann::json& v, const char* field) {
  return key32::hex(v.at(field).get<std::string>().c_str());
}

TEST_F(Layer, ProofBytesAreThoseOfTheConformanceVectors) {
  VORN_REQUIRE_CONFORMANCE(proofs, "range_proofs.json");
  const auto cases = vorn::testing::vectors_of_type(proofs, "proof");
  // Without this check an empty vector list would skip the loop and let the test pass having
  // compared nothing.
  ASSERT_FALSE(cases.empty());
  for (const auto& v : cases) {
    const key32 blind = key_field(v, "blind"), nonce = key_field(v, "nonce");
    // The amounts are stored as decimal strings, since a JSON number read as a double is exact
    // only up to 2^53 and these range over 64 bits.
    const uint64_t value = std::stoull(v.at("value").get<std::string>());
    const uint64_t min = std::stoull(v.at("min_value").get<std::string>());
    const bytes c = commit(blind, value);
    EXPECT_EQ(vorn::testing::hex(c), v.at("commitment")) << v.at("id");
    const bytes proof =
        sign(c, blind, nonce, min, v.at("exp").get<int>(), v.at("min_bits").get<int>(), value);
    EXPECT_EQ(vorn::testing::hex(proof), v.at("proof")) << v.at("id");

    key32 blind_out;
    uint64_t value_out = 0, lo = 0, hi = 0;
    unsigned char msg[16];
    int msg_len = sizeof msg;
    ASSERT_TRUE(secp256k1_rangeproof_rewind(ctx, blind_out.b, &value_out, msg, &msg_len, nonce.b,
                                            &lo, &hi, c.data(), proof.data(), int(proof.size())))
        << v.at("id");
    EXPECT_EQ(std::to_string(value_out), v.at("rewind").at("value")) << v.at("id");
    EXPECT_EQ(vorn::testing::hex(blind_out.b, 32), v.at("rewind").at("blind")) << v.at("id");
    EXPECT_EQ(std::to_string(lo), v.at("proven").at("min")) << v.at("id");
    EXPECT_EQ(std::to_string(hi), v.at("proven").at("max")) << v.at("id");
  }
}

TEST_F(Layer, CommitmentBytesAreThoseOfTheConformanceVectors) {
  VORN_REQUIRE_CONFORMANCE(commitments, "commitments.json");
  for (const auto& v : vorn::testing::vectors_of_type(commitments, "commit")) {
    const key32 blind = key_field(v, "blind");
    bytes c(33);
    // Calls the layer directly because the vectors carry a `valid` flag and may hold inputs that
    // are to be refused; the commit helper would count such a refusal as a failure.
    const int ok = secp256k1_pedersen_commit(ctx, c.data(), blind.b,
                                             std::stoull(v.at("value").get<std::string>()));
    EXPECT_EQ(ok == 1, v.at("valid").get<bool>()) << v.at("id");
    if (ok) {
      EXPECT_EQ(vorn::testing::hex(c), v.at("commitment")) << v.at("id");
    }
  }
}

TEST_F(Layer, SigningIsDeterministicInTheNonce) {
  key32 blind = key32::of(0x44);
  bytes c = commit(blind, 77);
  EXPECT_EQ(sign(c, blind, key32::of(1), 0, 0, 8, 77), sign(c, blind, key32::of(1), 0, 0, 8, 77));
  EXPECT_NE(sign(c, blind, key32::of(1), 0, 0, 8, 77), sign(c, blind, key32::of(2), 0, 0, 8, 77));
}

TEST_F(Layer, ProofsOfCommitmentsWithAZeroBlindHandleTheInfinitePoint) {
  // With blind zero and value = min, C - min·H is the point at infinity.
  bytes c = commit(key32{}, 500);
  // With 0 bits the proof is of an exact value, with 2 it has one ring of four, and with 3 it has
  // a ring of four and one of two. The infinite point thus meets each shape of the last ring.
  for (int bits : {0, 2, 3}) {
    bytes proof = sign(c, key32{}, key32::of(9), 500, 0, bits, 500);
    ASSERT_FALSE(proof.empty()) << bits;
    EXPECT_TRUE(verify(c, proof)) << bits;
    // Starts non-zero so that the recovered blind, which is zero here, proves that rewind wrote
    // it.
    key32 blind_out = key32::of(1);
    uint64_t v = 0, lo, hi;
    unsigned char msg[1];
    int ml = 0;
    ASSERT_TRUE(secp256k1_rangeproof_rewind(ctx, blind_out.b, &v, msg, &ml, key32::of(9).b, &lo,
                                            &hi, c.data(), proof.data(), int(proof.size())));
    EXPECT_EQ(v, 500u);
    EXPECT_EQ(0, std::memcmp(blind_out.b, key32{}.b, 32));
  }
}

TEST_F(Layer, SigningRefusesWhatItCannotProve) {
  key32 blind = key32::of(0x66), nonce = key32::of(0x77);
  bytes c = commit(blind, 100);
  // Each case breaks one rule and keeps the other arguments valid for the commitment to 100, so a
  // refusal can be put down to the rule named in `why`.
  struct bad_case {
    const char* why;
    uint64_t min;
    int exp, bits;
    uint64_t value;
  } cases[] = {
      {"value below the minimum", 101, 0, 0, 100},
      {"exponent below -1", 0, -2, 0, 100},
      {"exponent above 18", 0, 19, 0, 100},
      {"min_bits above 64", 0, 0, 65, 100},
      {"negative min_bits", 0, 0, -1, 100},
      {"value that the commitment does not hold", 0, 0, 0, 101},
  };
  for (const auto& t : cases)
    EXPECT_TRUE(sign(c, blind, nonce, t.min, t.exp, t.bits, t.value).empty()) << t.why;
  bytes proof(rangeproof_max_size);
  int len = 100;  // too small for 64 bits
  EXPECT_FALSE(secp256k1_rangeproof_sign(ctx, proof.data(), &len, 0, c.data(), blind.b, nonce.b, 0,
                                         64, 100));
  key32 over = key32::hex(order_hex);
  // The capacity is restored first; with the 100 bytes of the previous call, the refusal could
  // come from the buffer and not from the blind being n.
  len = rangeproof_max_size;
  EXPECT_FALSE(
      secp256k1_rangeproof_sign(ctx, proof.data(), &len, 0, c.data(), over.b, nonce.b, 0, 0, 100));
}

// Example: with minimum 1, 64 bits would end at 1 + 2^64 - 1 = 2^64, one too high, so 63 bits are
// used and the range ends at 2^63. With exponent 1, 61 bits would end near 2.3·10^19, above 2^64,
// which leaves 60 bits and a top of 10·(2^60 - 1).
TEST_F(Layer, SigningNarrowsAMantissaThatWouldEndAbove2To64) {
  // min_bits asks for more than fits above the minimum: the widest mantissa whose range ends
  // at or below 2^64 - 1 is used while it covers the value, and only a value beyond it is
  // refused.
  struct narrow_case {
    uint64_t min, value;
    int exp, min_bits;
    int want_mantissa;  // -1: refused
    uint64_t want_min, want_max;
  } cases[] = {
      {1, 100, 0, 64, 63, 1, uint64_t{1} << 63},
      {1, uint64_t{1} << 63, 0, 64, 63, 1, uint64_t{1} << 63},  // the top of the narrowed range
      {1, (uint64_t{1} << 63) + 1, 0, 64, -1, 0, 0},            // one above it
      {0, 100, 1, 64, 60, 0, 11529215046068469750ull},
      {0, 11529215046068469759ull, 1, 64, 60, 9, 11529215046068469759ull},
      {0, 11529215046068469760ull, 1, 61, -1, 0, 0},  // a scaled value of 2^60 needs 61 bits
      {0, 100, 18, 64, 4, 100, 100 + 15000000000000000000ull},
  };
  key32 nonce = key32::of(0x78);
  for (const auto& t : cases) {
    SCOPED_TRACE("min " + std::to_string(t.min) + " value " + std::to_string(t.value) + " exp " +
                 std::to_string(t.exp));
    key32 blind = key32::of(0x67);
    bytes c = commit(blind, t.value);
    bytes proof = sign(c, blind, nonce, t.min, t.exp, t.min_bits, t.value);
    // A mantissa of -1 marks the cases where the value lies beyond the widest range that fits, so
    // no proof may come out.
    if (t.want_mantissa < 0) {
      EXPECT_TRUE(proof.empty());
      continue;
    }
    ASSERT_FALSE(proof.empty());
    int exp, mantissa;
    uint64_t lo, hi;
    ASSERT_TRUE(
        secp256k1_rangeproof_info(ctx, &exp, &mantissa, &lo, &hi, proof.data(), int(proof.size())));
    EXPECT_EQ(mantissa, t.want_mantissa);
    EXPECT_EQ(lo, t.want_min);
    EXPECT_EQ(hi, t.want_max);
    key32 blind_out;
    uint64_t value_out = 0;
    unsigned char msg[1];
    int msg_len = 0;
    ASSERT_TRUE(secp256k1_rangeproof_rewind(ctx, blind_out.b, &value_out, msg, &msg_len, nonce.b,
                                            &lo, &hi, c.data(), proof.data(), int(proof.size())));
    EXPECT_EQ(value_out, t.value);
  }
}

TEST(Amount, DivisionByPowersOfTenAndBitLengthAgreeWithTheHardware) {
  // Signing splits the secret amount without the divider and without a bit scan.
  std::vector<uint64_t> xs = {0,
                              1,
                              2,
                              9,
                              10,
                              11,
                              99,
                              100,
                              101,
                              u64_max,
                              u64_max - 1,
                              uint64_t{1} << 63,
                              (uint64_t{1} << 63) - 1,
                              18446744073709551610ull,
                              10000000000000000000ull};
  // Shifting by 0 to 63 spreads the random numbers over all bit lengths. Unshifted ones would
  // nearly all have their top bits set and leave small quotients untested.
  for (int i = 0; i < 300; ++i) {
    xs.push_back(vorn::testing::random_u64() >> (i % 64));
  }
  for (int e = 0; e <= 18; ++e) {
    const uint64_t d = detail::pow10(e);
    std::vector<uint64_t> edges = xs;
    // Adds the multiples of 10^e and their neighbours on both sides, where an estimated quotient
    // is most easily off by one: k·d - 1 must give quotient k - 1 and remainder d - 1. The largest
    // k reaches the last multiple below 2^64; for e = 0 adding one wraps to 0, which is still a
    // valid input.
    for (uint64_t k : {uint64_t{1}, uint64_t{2}, uint64_t{7}, u64_max / d})
      for (uint64_t delta : {uint64_t{0}, uint64_t{1}})
        edges.push_back(k * d - delta), edges.push_back(k * d + delta);
    for (uint64_t x : edges) {
      uint64_t q, r;
      detail::divide_pow10(x, e, q, r);
      ASSERT_EQ(q, x / d) << x << " / 10^" << e;
      ASSERT_EQ(r, x % d) << x << " / 10^" << e;
    }
  }
  for (uint64_t x : xs) {
    // Counts how far x must be shifted until nothing is left: 0 gives 0 and 9 gives 4. The bound
    // of 64 is tested first because shifting a 64-bit number by 64 is undefined.
    uint64_t want = 0;
    while (want < 64 && (x >> want)) ++want;
    EXPECT_EQ(detail::bit_length(x), want) << x;
  }
}

TEST_F(Layer, EveryFlippedBitOfASmallProofIsRejected) {
  key32 blind = key32::of(0x19), nonce = key32::of(0x29);
  bytes c = commit(blind, 1000 + 3 * 10 + 2 * 40);  // digits 3 and 2 of a 4-bit mantissa
  bytes proof = sign(c, blind, nonce, 1000, 1, 4, 1000 + 110);
  // Ten header bytes, one byte of parity bits, the X of the one stored digit commitment, the
  // 32-byte e0 and eight s values, four for each of the two rings: 331 bytes.
  ASSERT_EQ(proof.size(), 10u + 1 + 32 + 32 + 8 * 32);
  ASSERT_TRUE(verify(c, proof));
  // Flips one bit in each byte, moving to the next bit position from byte to byte, so header,
  // parity bits, X, e0 and all s values are touched in turn.
  for (size_t i = 0; i < proof.size(); ++i) {
    bytes bad = proof;
    bad[i] ^= static_cast<unsigned char>(1u << (i % 8));
    EXPECT_FALSE(verify(c, bad)) << "byte " << i;
  }
}

TEST_F(Layer, MalformedProofsGiveZeroEverywhere) {
  key32 blind = key32::of(0x3C), nonce = key32::of(0x4C);
  bytes c = commit(blind, 9);
  bytes proof = sign(c, blind, nonce, 0, 0, 4, 9);  // two rings: one stored digit commitment
  ASSERT_TRUE(verify(c, proof));
  // Offsets in this two-ring proof: 10 header bytes and 1 parity byte put X at 11, e0 follows at
  // 11 + 32 = 43 and the first s at 43 + 32 = 75. They hold for this mantissa alone; more rings
  // would store more X values and shift the rest.
  const size_t x_off = 11, e0_off = 43, s_off = 75;
  auto with = [&](size_t at, std::initializer_list<unsigned char> b) {
    bytes p = proof;
    std::copy(b.begin(), b.end(), p.begin() + at);
    return p;
  };
  bytes x_off_curve = proof, s_too_big = proof, s_is_n = proof;
  // X = 5 is not on the curve (5^3 + 7 = 132 has no square root modulo p).
  std::fill(x_off_curve.begin() + x_off, x_off_curve.begin() + e0_off, 0);
  x_off_curve[e0_off - 1] = 5;
  std::fill(s_too_big.begin() + s_off, s_too_big.begin() + s_off + 32, 0xFF);
  std::memcpy(s_is_n.data() + s_off, key32::hex(order_hex).b, 32);
  bytes trailing = proof, short_one = proof;
  trailing.push_back(0);
  short_one.pop_back();
  // Exponent 19 with mantissa 0 or 1: the maximum (min + 10^19 at most) still fits in 64 bits,
  // so only the exponent's own bound refuses them.
  bytes exact = sign(commit(blind, 7), blind, nonce, 7, 0, 0, 7),
        one_bit = sign(commit(blind, 1), blind, nonce, 0, 0, 1, 1);
  // An exact proof is header, e0 and one s: 10 + 32 + 32. A one-bit proof has a ring of two, hence
  // 10 + 32 + 64 = 106. With one ring no digit commitment is stored, and there is no parity byte
  // either. The sizes are pinned because the next line edits byte 0 as the exponent.
  ASSERT_EQ(exact.size(), 74u);
  ASSERT_EQ(one_bit.size(), 106u);
  exact[0] = one_bit[0] = 19;
  // Each entry spoils one thing in an otherwise valid proof. Byte 0 is the exponent as a signed
  // byte (0xFE is -2), byte 1 the mantissa and bytes 2 to 9 the minimum. An all-ones minimum plus
  // the 15 that four bits add passes 2^64. Two rings use a single parity bit, so the top bit of
  // byte 10 must be zero.
  const std::pair<const char*, bytes> cases[] = {
      {"empty", {}},
      {"header only", bytes(proof.begin(), proof.begin() + 10)},
      {"trailing byte", trailing},
      {"missing byte", short_one},
      {"exponent 19", with(0, {19})},
      {"exponent 19, mantissa 0", exact},
      {"exponent 19, mantissa 1", one_bit},
      {"exponent -2", with(0, {0xFE})},
      {"mantissa 65", with(1, {65})},
      {"exponent -1 with a mantissa", with(0, {0xFF})},
      {"maximum above 2^64 - 1", with(2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"unused parity bit set", with(10, {static_cast<unsigned char>(proof[10] | 0x80)})},
      {"X not on the curve", x_off_curve},
      {"s above n", s_too_big},
      {"s equal to n", s_is_n},
  };
  for (const auto& [why, p] : cases) {
    SCOPED_TRACE(why);
    // The empty proof is passed as a null pointer with length 0, so the length has to be checked
    // before any byte is read.
    const unsigned char* data = p.empty() ? nullptr : p.data();
    int len = static_cast<int>(p.size());
    uint64_t lo, hi, v;
    int exp, mantissa, ml = 0;
    key32 b;
    unsigned char msg[1];
    EXPECT_FALSE(secp256k1_rangeproof_verify(ctx, &lo, &hi, c.data(), data, len));
    EXPECT_FALSE(secp256k1_rangeproof_info(ctx, &exp, &mantissa, &lo, &hi, data, len));
    EXPECT_FALSE(secp256k1_rangeproof_rewind(ctx, b.b, &v, msg, &ml, nonce.b, &lo, &hi, c.data(),
                                             data, len));
  }
  uint64_t lo, hi;
  // A negative length must be refused as it stands; converted to an unsigned size it would look
  // enormous.
  EXPECT_FALSE(secp256k1_rangeproof_verify(ctx, &lo, &hi, c.data(), proof.data(), -1));
  bytes not_commitment = c;
  not_commitment[0] = 0x02;
  EXPECT_FALSE(verify(not_commitment, proof));
}

TEST_F(Layer, AForgedDigitOutsideItsRingFailsToVerify) {
  // The forger commits to a value whose top digit is 4 more than the one it proves: the
  // implied last digit commitment then matches no member of its ring.
  key32 blind = key32::of(0x71), nonce = key32::of(0x72);
  for (auto [exp, bits, value] : {std::tuple{0, 4, uint64_t{9}}, std::tuple{0, 3, uint64_t{5}},
                                  std::tuple{2, 6, uint64_t{4200}}}) {
    // Recomputes the weight of the top digit: 10^exp times 4^(rings - 1). For exponent 2 and 6
    // bits that is 100·16 = 1600, so 4200 is committed to as 4200 + 6400 = 10600. The scale covers
    // exponents 0 and 2, the ones in the list; another exponent needs its own power of ten here.
    uint64_t scale = exp ? 100 : 1;
    int rings = (bits + 1) / 2;
    uint64_t top = scale << (2 * (rings - 1));
    bytes honest = commit(blind, value), forged = commit(blind, value + 4 * top);
    bytes proof(rangeproof_max_size);
    int len = rangeproof_max_size;
    ASSERT_TRUE(forge_range_proof(ctx, proof.data(), &len, 0, honest.data(), blind.b, nonce.b, exp,
                                  bits, value));
    proof.resize(len);
    EXPECT_TRUE(verify(honest, proof));  // the forger is the real prover when honest
    // The first call left the proof's length in `len` and the vector was cut to it, so both go
    // back to full capacity before signing again.
    len = rangeproof_max_size;
    proof.resize(len);
    // Signing succeeds here because the forger skips the check that the blind and value open the
    // commitment. secp256k1_rangeproof_sign would refuse, and verification would then have nothing
    // to reject.
    ASSERT_TRUE(forge_range_proof(ctx, proof.data(), &len, 0, forged.data(), blind.b, nonce.b, exp,
                                  bits, value));
    proof.resize(len);
    EXPECT_FALSE(verify(forged, proof)) << value + 4 * top;
  }
}

}  // namespace
