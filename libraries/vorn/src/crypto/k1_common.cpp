// The K1 public key: encodings, recovery and text form.
#include "k1_context.hpp"
