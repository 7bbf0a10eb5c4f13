// The K1 private key and compact signing.
#include "k1_context.hpp"
