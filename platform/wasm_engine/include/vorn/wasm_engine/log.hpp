#pragma once
// The engine's logger. Lines go to a sink that the embedding program (or a test) may replace.
#include <functional>
#include <string>

namespace Log {

/// What a line is about; the intrinsics log as `debug` (1).
enum class Category : int { error = 0, debug = 1, metrics = 2 };

/// Receives each formatted line, as printf made it (a trailing newline is kept).
using Sink = std::function<void(Category, const std::string& line)>;

/// Formats like std::printf and hands the line to the current sink. Calls are serialized, so
/// a sink sees one line at a time. Throws only what the sink throws.
void printf(Category category, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Installs `sink` and returns the one it replaces. An empty sink restores the default,
/// which writes every line to standard error. A sink must not log itself: calls are
/// serialized by a lock that is held while the sink runs.
Sink setSink(Sink sink);

}  // namespace Log
