// Decimal amounts with 18 fractional digits: parsing, exact products and quotients, and
// what a division by zero or an out-of-range result reports.
#include <cstdio>
#include <string>

#include <vorn/fixed_real.hpp>

#include "demo.hpp"

using demo::holds;
using vorn::fixed_real;

// Runs fixed_real through ordinary arithmetic and then through the inputs it must refuse. The
// first section prints results and checks that the largest value survives a trip through text. The
// second expects an exception from each of four operations, and holds(false) after the operation
// fails the demo if none comes.
DEMO_SECTION(40, "Fixed-point amounts: parse, multiply, divide") {
  const fixed_real price("19.99"), quantity("3"), rate(".075"),
      third = fixed_real(1) / fixed_real(3);
  // The products need no truncation: 19.99 x 3 = 59.97, 59.97 x 0.075 = 4.49775, and the total is
  // 64.46775.
  const fixed_real subtotal = price * quantity;
  const fixed_real tax = subtotal * rate;
  std::printf("price %s x quantity %s = %s\n", std::string(price).c_str(),
              std::string(quantity).c_str(), std::string(subtotal).c_str());
  std::printf("tax at %s: %s; total %s\n", std::string(rate).c_str(), std::string(tax).c_str(),
              std::string(subtotal + tax).c_str());
  std::printf("1 / 3 = %s (truncated, never rounded); 2 / 3 = %s\n", std::string(third).c_str(),
              std::string(fixed_real(2) / fixed_real(3)).c_str());
  std::printf("\"12abc\" reads as %s, \"1.2.3\" as %s, and digits past the 18th are dropped: %s\n",
              std::string(fixed_real("12abc")).c_str(), std::string(fixed_real("1.2.3")).c_str(),
              std::string(fixed_real("0.0000000000000000019999")).c_str());
  // All 128 bits set is 2^128 - 1 units of 10^-18, which is
  // 340282366920938463463.374607431768211455.
  const fixed_real largest = fixed_real::from_fixed(vorn::uint128(-1));
  std::printf("the largest value is %s; it reads back %s\n", std::string(largest).c_str(),
              holds(fixed_real(std::string(largest)) == largest) ? "unchanged" : "CHANGED");
}

DEMO_SECTION(41, "Fixed-point errors") {
  fixed_real amount("4.5");
  try {
    amount /= fixed_real(0);
    holds(false);
  } catch (const vorn::assert_exception& e) {
    // A refused division must leave its left operand as it was.
    holds(amount == fixed_real("4.5"));
    std::printf("4.5 / 0 is refused, and 4.5 stays %s:\n%s", std::string(amount).c_str(),
                e.to_detail_string().c_str());
  }
  try {
    // 4 x 10^20 is above the largest value, about 3.4 x 10^20.
    fixed_real("400000000000000000000.5");
    holds(false);
  } catch (const vorn::exception& e) {
    std::printf("a text out of range: %s\n", e.get_log().front().get_message().c_str());
  }
  // Both factors fit on their own; only their product, 4 x 10^20, does not.
  try {
    (void)(fixed_real("200000000000000000000") * fixed_real(2));
    holds(false);
  } catch (const vorn::exception& e) {
    std::printf("a product out of range: %s\n", e.get_log().front().get_message().c_str());
  }
  try {
    // The raw value is unsigned, so there is no negative amount to represent.
    fixed_real("-1");
    holds(false);
  } catch (const vorn::assert_exception& e) {
    std::printf("a text with a sign: %s\n", e.get_log().front().get_message().c_str());
  }
}
