// Writes the conformance vectors into the directory given as the only argument:
//   make_conformance_vectors tests/vectors/vorn
// Every value comes from fixed seeds, so the files are the same on every run; the test
// conformance_vectors_unchanged regenerates them and compares them with the committed set.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "vectors.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    conformance::write_keys(dir);
    conformance::write_signatures(dir);
    conformance::write_ecdh(dir);
    conformance::write_commitments(dir);
    conformance::write_range_proofs(dir);
    conformance::write_values(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_conformance_vectors: %s\n", e.what());
    return 1;
  }
  return 0;
}
