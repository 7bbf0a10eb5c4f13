#pragma once
// What the `vorn` tool's messages may repeat of their input: words shaped like a secret
// never, the committed value never, and control bytes only escaped.
#include <exception>
#include <string>
#include <string_view>

namespace vorn_cli {

/// `text` with every byte that a terminal would act on shown as \xNN: control bytes,
/// DEL, the C1 controls and bytes that are not UTF-8. Other text, UTF-8 included, is kept.
std::string printable(std::string_view text);

/// True for a text in the shape of a private key: 64 hex digits, or the chain's private-key
/// prefix. Such a text is never echoed.
bool looks_private(std::string_view text) noexcept;

/// Registers the decimal text of the committed value: a library message that holds it as a
/// number of its own is withheld.
void withhold_value(std::string text);

/// Registers a word of the command line shaped like a secret: no message holds it.
void withhold_word(std::string text);
/// True when `text` holds a word registered with withhold_word.
bool mentions_withheld_word(std::string_view text) noexcept;

/// The text of a library exception for an error line: its first message, rendered, or a
/// neutral text when it holds the committed value or a word registered with withhold_word.
std::string library_message(const std::exception& e);

}  // namespace vorn_cli
